#pragma once
#include <optional>
#include <string>

namespace kavelo {

struct ProjectMeta {
    std::optional<std::string> path;
    bool dirty = false;

    // The file name shown in the title row: the last path segment, "Untitled" when there is none.
    std::string name() const;
    // "new", "not saved", "saved" or "edited".
    std::string stateWord() const;
};

}  // namespace kavelo
