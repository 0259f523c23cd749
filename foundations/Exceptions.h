#pragma once
#include <stdexcept>
#include <string>

namespace Core::Utilities {

// Misuse of the generic helpers is reported with these, carrying the exact message and, where
// one is named, the offending parameter.
class ArgumentException : public std::invalid_argument {
public:
    ArgumentException(const std::string& message, std::string paramName = "")
        : std::invalid_argument(message), m_ParamName(std::move(paramName)) {}
    const std::string& paramName() const { return m_ParamName; }

private:
    std::string m_ParamName;
};

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(const std::string& paramName)
        : ArgumentException("Value cannot be null.", paramName) {}
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(
        const std::string& paramName,
        const std::string& message = "Specified argument was out of the range of valid values.")
        : ArgumentException(message, paramName) {}
};

class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace Core::Utilities
