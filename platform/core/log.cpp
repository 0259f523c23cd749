/*
 * Sends each message to stderr, subject to a threshold, and then to the registered sinks, which
 * get it whatever its level. Threshold, sinks and the id counter live in one process-wide state
 * without a lock. LogCapture is a sink tied to an object's lifetime: it registers on construction,
 * stores copies of the lines and unregisters on destruction.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <utility>

namespace engine {

namespace {
struct LogState {
    LogLevel threshold = LogLevel::Info;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
};
LogState& State() {
    // Built on first use, so code running during static initialization can already log.
    static LogState state;
    return state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    if (level >= s.threshold) {
        // The explicit length is needed because a string_view need not end in a null character.
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()),
                     message.data());
    }
    if (s.sinks.empty()) return;
    // A sink may remove itself while being called.
    auto sinks = s.sinks;
    // Iterating the copy means a sink removed during this pass still gets this message, and one
    // added gets only later ones.
    for (auto& [id, sink] : sinks) sink(level, message);
}

void Log::SetConsoleThreshold(LogLevel level) {
    State().threshold = level;
}
LogLevel Log::ConsoleThreshold() {
    return State().threshold;
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    const int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().sinks;
    for (auto it = sinks.begin(); it != sinks.end(); ++it) {
        if (it->first == id) {
            sinks.erase(it);
            return;
        }
    }
}

LogCapture::LogCapture() {
    // The sink holds this object's address, so the destructor must remove it.
    m_Id = Log::AddSink([this](LogLevel level, std::string_view text) {
        m_Lines.push_back(Line{level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(m_Id);
}

int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (const Line& l : m_Lines) n += l.text.find(text) != std::string::npos;
    return n;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    int n = 0;
    for (const Line& l : m_Lines) n += l.level == level && l.text.find(text) != std::string::npos;
    return n;
}

}  // namespace engine
