#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace kavelo {

// Every enumeration keeps one constexpr table of its members, in declaration order, with the name
// that project files store. These two helpers read such a table.
template <typename E, std::size_t N, typename Row>
constexpr const Row& rowOf(const std::array<Row, N>& table, E value) {
    for (const Row& r : table)
        if (r.value == value) return r;
    return table[0];
}

template <typename E, std::size_t N, typename Row>
std::optional<E> byName(const std::array<Row, N>& table, std::string_view name) {
    for (const Row& r : table)
        if (name == r.name) return r.value;
    return std::nullopt;
}

}  // namespace kavelo
