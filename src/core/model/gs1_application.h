#pragma once
#include <array>
#include <string_view>

#include "core/enum_names.h"

namespace kavelo {

// Where the printed symbols will be scanned. GS1 gives each application its own X-dimension and bar
// height limits; "none" checks no sizes.
enum class Gs1Application { none, retailPos, generalDistribution, healthcare };

struct Gs1ApplicationInfo {
    Gs1Application value;
    std::string_view name;
    std::string_view label;
};

inline constexpr std::array<Gs1ApplicationInfo, 4> kGs1Applications{{
    {Gs1Application::none, "none", "None"},
    {Gs1Application::retailPos, "retailPos", "Retail point of sale"},
    {Gs1Application::generalDistribution, "generalDistribution", "General distribution"},
    {Gs1Application::healthcare, "healthcare", "Healthcare"},
}};

constexpr std::string_view name(Gs1Application a) {
    return rowOf(kGs1Applications, a).name;
}
constexpr std::string_view label(Gs1Application a) {
    return rowOf(kGs1Applications, a).label;
}

}  // namespace kavelo
