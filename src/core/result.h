#pragma once
#include <string>
#include <utility>
#include <variant>

namespace kavelo {

// The kinds of Error (errors.h), for a caller that answers them differently without catching.
enum class ErrorKind { format, argument, file, project };

// Why a Result holds no value: the kind and the one-line message a person sees.
struct Failure {
    ErrorKind kind = ErrorKind::format;
    std::string message;
};

// A value or the reason there is none, for operations whose failure is an ordinary outcome the
// caller must decide about (a file that is not a project) rather than a fault to unwind from.
// Spelled like std::expected so that it can give way to it; `value()` and `error()` on the wrong
// alternative throw std::bad_variant_access, which no presenting code catches.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

}  // namespace kavelo
