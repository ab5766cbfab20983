#include "core/lenient_json.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <system_error>

namespace kavelo::lenient {
namespace {

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isAsciiSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isAsciiSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::size_t digitRun(std::string_view s, std::size_t i) {
    std::size_t n = 0;
    while (i + n < s.size() && s[i + n] >= '0' && s[i + n] <= '9') ++n;
    return n;
}

// A decimal number written out in full: [+-] digits [. digits] [e [+-] digits]. Words such as
// "NaN" or "Infinity", hexadecimal and trailing text are not numbers here.
std::optional<double> parseDecimal(std::string_view text) {
    std::string_view s = trimmed(text);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t intDigits = digitRun(s, i);
    i += intDigits;
    std::size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        fracDigits = digitRun(s, i);
        i += fracDigits;
    }
    if (intDigits + fracDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t expDigits = digitRun(s, i);
        if (expDigits == 0) return std::nullopt;
        i += expDigits;
    }
    if (i != s.size()) return std::nullopt;

    std::string_view body = s;
    if (body.front() == '+') body.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Whole numbers saturate at the int range instead of overflowing.
int clampToInt(long double v) {
    if (v >= static_cast<long double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<long double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

std::optional<int> parseInteger(std::string_view text) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || digitRun(s, 0) != s.size()) return std::nullopt;
    s.remove_prefix(std::min(s.find_first_not_of('0'), s.size() - 1));  // leading zeros carry nothing
    if (s.size() > 10) return negative ? INT_MIN : INT_MAX;
    long long magnitude = 0;
    std::from_chars(s.data(), s.data() + s.size(), magnitude);  // at most ten digits: always fits
    return clampToInt(static_cast<long double>(negative ? -magnitude : magnitude));
}

}  // namespace

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<double> number(const Json* v) {
    if (v == nullptr) return std::nullopt;
    if (v->is_number()) {
        const double d = v->get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (v->is_string()) return parseDecimal(v->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<int> integer(const Json* v) {
    if (v == nullptr) return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(u);
    }
    if (v->is_number_integer()) return clampToInt(static_cast<long double>(v->get<std::int64_t>()));
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return clampToInt(std::trunc(static_cast<long double>(d)));
    }
    if (v->is_string()) return parseInteger(v->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<std::string> string(const Json* v) {
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> boolean(const Json* v) {
    if (v == nullptr || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

}  // namespace kavelo::lenient
