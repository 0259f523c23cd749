/*
 * Writes each message to standard error, then passes it to one optional sink held in a
 * function-local static, which is built on first use.
 */
#include "progression/SaveLog.h"

#include <iostream>

namespace Core::Data {

namespace {
std::function<void(SaveLogLevel, std::string_view)>& Sink() {
    static std::function<void(SaveLogLevel, std::string_view)> sink;
    return sink;
}
}  // namespace

void SaveLog(SaveLogLevel level, std::string_view message) {
    static const char* const names[] = {"info", "warning", "error"};
    std::cerr << "[" << names[static_cast<int>(level)] << "] " << message << "\n";
    // Calling an empty std::function would throw, hence the test.
    if (Sink()) Sink()(level, message);
}

void SetSaveLogSink(std::function<void(SaveLogLevel, std::string_view)> sink) {
    Sink() = std::move(sink);
}

}  // namespace Core::Data
