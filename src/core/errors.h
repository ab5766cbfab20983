#pragma once
#include <optional>
#include <stdexcept>
#include <string>

namespace kavelo {

// The one base of every failure this product reports: its message is what the person sees, as it is.
// Code that presents results (the studio's status line, kavelo-cli, an export plan's reason) catches
// Error or one of its kinds, never more: anything else escaping is a fault of ours and must surface.
// Error itself is thrown where no kind below fits (our own PDF or PNG writer failing to produce).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bad data: the message is what the user sees; the offending text (and, where it helps, a position)
// lets a caller point at the culprit.
class FormatError : public Error {
public:
    explicit FormatError(const std::string& message, std::optional<std::string> offending = std::nullopt,
                         std::optional<long long> position = std::nullopt)
        : Error(message), offending_(std::move(offending)), position_(position) {}
    const std::optional<std::string>& offending() const { return offending_; }
    std::optional<long long> position() const { return position_; }

private:
    std::optional<std::string> offending_;
    std::optional<long long> position_;
};

// A value outside its allowed range.
class ArgumentError : public Error {
public:
    ArgumentError(const std::string& message, std::string name = {}, std::string value = {})
        : Error(message), name_(std::move(name)), value_(std::move(value)) {}
    const std::string& name() const { return name_; }
    const std::string& value() const { return value_; }

private:
    std::string name_;
    std::string value_;
};

// A file that could not be read or written; the message names the path and the system's reason
// ("Could not write PATH: No space left on device").
class FileError : public Error {
public:
    FileError(const std::string& message, std::string path) : Error(message), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Text that is not a project file: malformed JSON, a limit broken, a section that is not an object.
// The message says what is wrong, without the "Not a Kavelo project" lead-in the reader adds.
class ProjectError : public Error {
public:
    using Error::Error;
};

// Long work stopped because the person asked it to: whatever it was writing is left as it was before.
class Cancelled : public Error {
public:
    Cancelled() : Error("Cancelled; nothing was written.") {}
};

}  // namespace kavelo
