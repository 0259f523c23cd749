#pragma once
#include <functional>
#include <string_view>

namespace Core::Data {

// Log lines of the save machinery. Never pass it a key, a device identifier or decrypted
// text.
enum class SaveLogLevel { Info, Warning, Error };
void SaveLog(SaveLogLevel level, std::string_view message);

// Tests read the lines through a sink (null removes it).
void SetSaveLogSink(std::function<void(SaveLogLevel, std::string_view)> sink);

}  // namespace Core::Data
