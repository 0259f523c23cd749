#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

const char* LogLevelName(LogLevel level);

// The platform log. Lines go to stderr (at or above the threshold) and to every sink;
// tests install a sink to read what was logged.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Write(LogLevel level, std::string_view message);
    static void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }

    // Lines below this level are not printed to stderr (sinks still see them).
    static void SetConsoleThreshold(LogLevel level);
    static LogLevel ConsoleThreshold();

    static int AddSink(Sink sink);
    static void RemoveSink(int id);
};

// Collects log lines while it lives; a test fixture keeps one.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return m_Lines; }
    // How many lines of this level (any level when omitted) contain the text.
    int Count(std::string_view text) const;
    int Count(LogLevel level, std::string_view text) const;
    bool Contains(std::string_view text) const { return Count(text) > 0; }
    void Clear() { m_Lines.clear(); }

private:
    std::vector<Line> m_Lines;
    int m_Id;
};

}  // namespace engine
