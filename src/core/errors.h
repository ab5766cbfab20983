#pragma once
#include <optional>
#include <stdexcept>
#include <string>

namespace kavelo {

// Bad data: the message is what the user sees; the offending text (and, where it helps, a position)
// lets a caller point at the culprit.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message, std::optional<std::string> offending = std::nullopt,
                         std::optional<long long> position = std::nullopt)
        : std::runtime_error(message), offending_(std::move(offending)), position_(position) {}
    const std::optional<std::string>& offending() const { return offending_; }
    std::optional<long long> position() const { return position_; }

private:
    std::optional<std::string> offending_;
    std::optional<long long> position_;
};

// A value outside its allowed range.
class ArgumentError : public std::runtime_error {
public:
    ArgumentError(const std::string& message, std::string name = {}, std::string value = {})
        : std::runtime_error(message), name_(std::move(name)), value_(std::move(value)) {}
    const std::string& name() const { return name_; }
    const std::string& value() const { return value_; }

private:
    std::string name_;
    std::string value_;
};

}  // namespace kavelo
