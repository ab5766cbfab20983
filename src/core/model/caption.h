#pragma once
#include <string>

namespace kavelo {

// The human-readable caption under an exported symbol: a regular part and a bold tail (serialized
// items embolden the digits that change from item to item).
struct LabelCaption {
    std::string text;
    std::string boldTail;

    bool isNotEmpty() const { return !text.empty() || !boldTail.empty(); }

    // The value in regular weight, with `tail` split off in bold when the value ends with it.
    static LabelCaption hri(const std::string& value, const std::string& tail = {}) {
        if (!tail.empty() && value.size() >= tail.size() &&
            value.compare(value.size() - tail.size(), tail.size(), tail) == 0)
            return {value.substr(0, value.size() - tail.size()), tail};
        return {value, {}};
    }
};

}  // namespace kavelo
