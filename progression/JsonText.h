#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Core::Data {

// Members keep the order in which they are written.
using Json = nlohmann::ordered_json;

// Strict parse of a whole document (UTF-8, nothing after it, nesting no deeper than
// kMaxJsonDepth). Throws SaveFileError; the message never quotes the text.
constexpr int kMaxJsonDepth = 16;
Json ParseJsonText(std::string_view text);
std::string DumpJsonText(const Json& json);

// Member readers that check the member is there with the right type and a value the
// field can hold; each throws SaveFileError naming the member.
const Json& RequireMember(const Json& object, const char* name);
// A finite number within float range.
float ReadFloatMember(const Json& object, const char* name);
// An integer within int range.
int ReadIntMember(const Json& object, const char* name);
std::string ReadStringMember(const Json& object, const char* name);
const Json& ReadArrayMember(const Json& object, const char* name);

// The float as the shortest decimal that reads back as the same float (0.9f is written
// 0.9, not 0.899999976158142). Throws SaveFileError for NaN and infinities, which JSON
// cannot hold.
Json FloatToJson(float value, const char* name);

}  // namespace Core::Data
