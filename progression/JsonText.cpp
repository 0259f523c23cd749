/*
 * Converts save text to a JSON tree and back, and reads single members out of that tree. Parsing
 * and dumping turn the JSON library's exceptions into SaveFileError. The typed readers go through
 * RequireMember first and check the type before taking the value.
 */
#include "progression/JsonText.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "progression/SaveFileError.h"

namespace Core::Data {

Json ParseJsonText(std::string_view text) {
    bool tooDeep = false;
    Json::parser_callback_t limitDepth = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        // The outermost container arrives with depth 0, so 16 nested levels pass (depths 0 to 15)
        // and the 17th is refused.
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth) {
            tooDeep = true;
            return false;  // skip it: nothing of it is kept
        }
        // After the limit is hit the rest is discarded but still parsed, so a later syntax error
        // is reported instead.
        return !tooDeep;
    };
    Json json;
    try {
        json = Json::parse(text.begin(), text.end(), limitDepth, true, false);
    } catch (const Json::exception&) {
        throw SaveFileError("the save data is not valid JSON");
    }
    if (tooDeep) throw SaveFileError("the save data nests too deeply");
    return json;
}

std::string DumpJsonText(const Json& json) {
    try {
        return json.dump();
    } catch (const Json::exception&) {
        throw SaveFileError("the save data holds text that is not UTF-8");
    }
}

// The result points into object, which must outlive it. A member holding null counts as present
// and is left to the caller's type check.
const Json& RequireMember(const Json& object, const char* name) {
    if (!object.is_object()) throw SaveFileError(std::string("expected an object around ") + name);
    auto it = object.find(name);
    if (it == object.end()) throw SaveFileError(std::string("member ") + name + " is missing");
    return *it;
}

float ReadFloatMember(const Json& object, const char* name) {
    const Json& v = RequireMember(object, name);
    if (!v.is_number()) throw SaveFileError(std::string("member ") + name + " is not a number");
    const double d = v.get<double>();
    // Checked before the cast: 1e39 is a finite double but exceeds FLT_MAX, and converting it to
    // float would be undefined.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        throw SaveFileError(std::string("member ") + name + " is out of range");
    return static_cast<float>(d);
}

int ReadIntMember(const Json& object, const char* name) {
    const Json& v = RequireMember(object, name);
    // Parsed non-negative integers are stored as unsigned, and is_number_integer is true for them
    // too, so this case comes first. 3000000000 fails here; 3.0 counts as a float and reaches the
    // last throw.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX))
            throw SaveFileError(std::string("member ") + name + " is out of range");
        return static_cast<int>(v.get<std::uint64_t>());
    }
    if (v.is_number_integer()) {
        const std::int64_t i = v.get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX)
            throw SaveFileError(std::string("member ") + name + " is out of range");
        return static_cast<int>(i);
    }
    throw SaveFileError(std::string("member ") + name + " is not an integer");
}

std::string ReadStringMember(const Json& object, const char* name) {
    const Json& v = RequireMember(object, name);
    if (!v.is_string()) throw SaveFileError(std::string("member ") + name + " is not a string");
    return v.get<std::string>();
}

const Json& ReadArrayMember(const Json& object, const char* name) {
    const Json& v = RequireMember(object, name);
    if (!v.is_array()) throw SaveFileError(std::string("member ") + name + " is not an array");
    return v;
}

Json FloatToJson(float value, const char* name) {
    if (!std::isfinite(value))
        throw SaveFileError(std::string("member ") + name + " is not a finite number");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Widening the float directly would carry its rounding error into the double that dump prints.
    // to_chars writes no terminator, so the string ends at result.ptr.
    return Json(std::strtod(std::string(buffer, result.ptr).c_str(), nullptr));
}

}  // namespace Core::Data
