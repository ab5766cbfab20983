#pragma once
#include <array>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/enum_names.h"

// How a project file's values are read, one rule per type, the same for the workspace sections and
// the label layout: a value of the wrong type never refuses the file, it gives the caller's fallback
// (the default, or the value already there). Only the shape of the file (a section that is not an
// object) is grounds for refusal, and that is the project reader's to decide.
namespace kavelo::lenient {

using Json = nlohmann::ordered_json;

// The member, or nullptr when the key is missing. A null member reads as the fallback under every rule.
const Json* member(const Json& object, std::string_view key);

// A JSON number, or a string holding a decimal number written out in full ("600", " 72.5 ",
// "2.5e-1"); never NaN or infinite.
std::optional<double> number(const Json* value);
// As number, truncated toward zero; a string must hold a whole decimal number. Saturates at the int range.
std::optional<int> integer(const Json* value);
std::optional<std::string> string(const Json* value);  // a JSON string only
std::optional<bool> boolean(const Json* value);        // true or false only; never "true" or 1

// The member of `table` whose name the string value is (first match in declaration order).
template <typename E, std::size_t N, typename Row>
std::optional<E> enumeration(const std::array<Row, N>& table, const Json* value) {
    const std::optional<std::string> text = string(value);
    return text ? byName<E>(table, *text) : std::nullopt;
}

inline double numberOr(const Json& object, std::string_view key, double fallback) {
    return number(member(object, key)).value_or(fallback);
}
inline int integerOr(const Json& object, std::string_view key, int fallback) {
    return integer(member(object, key)).value_or(fallback);
}
inline std::string stringOr(const Json& object, std::string_view key, std::string fallback) {
    return string(member(object, key)).value_or(std::move(fallback));
}
inline bool boolOr(const Json& object, std::string_view key, bool fallback) {
    return boolean(member(object, key)).value_or(fallback);
}
template <typename E, std::size_t N, typename Row>
E enumOr(const std::array<Row, N>& table, const Json& object, std::string_view key, E fallback) {
    return enumeration<E>(table, member(object, key)).value_or(fallback);
}

}  // namespace kavelo::lenient
