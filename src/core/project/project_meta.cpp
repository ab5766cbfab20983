#include "core/project/project_meta.h"

#include <algorithm>

namespace kavelo {

std::string ProjectMeta::name() const {
    if (!path) return "Untitled";
    // Paths from Windows arrive with backslashes; the name is whatever follows the last separator.
    std::string p = *path;
    std::replace(p.begin(), p.end(), '\\', '/');
    const auto slash = p.find_last_of('/');
    std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
    return last.empty() ? "Untitled" : last;
}

std::string ProjectMeta::stateWord() const {
    if (!path) return dirty ? "not saved" : "new";
    return dirty ? "edited" : "saved";
}

}  // namespace kavelo
