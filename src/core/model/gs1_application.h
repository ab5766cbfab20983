#pragma once
#include <array>
#include <string_view>

#include "core/enum_names.h"

namespace kavelo {

// Where the printed symbols will be scanned. GS1 gives each application its own X-dimension and bar
// height limits (the symbol specification tables of the GS1 General Specifications); "none" checks no
// sizes. Project files store the name, so members are only ever appended and names never change.
enum class Gs1Application {
    none,
    retailPos,             // table 1
    generalDistribution,   // table 2
    healthcare,            // table 6: regulated healthcare, non-retail, not in general distribution
    healthcareRetail,      // table 10: regulated healthcare retail, not in general distribution
    pharmacyDistribution,  // table 8: retail or non-retail pharmacy and general distribution
};

struct Gs1ApplicationInfo {
    Gs1Application value;
    std::string_view name;
    std::string_view label;
};

inline constexpr std::array<Gs1ApplicationInfo, 6> kGs1Applications{{
    {Gs1Application::none, "none", "None"},
    {Gs1Application::retailPos, "retailPos", "Retail point of sale"},
    {Gs1Application::generalDistribution, "generalDistribution", "General distribution"},
    {Gs1Application::healthcare, "healthcare", "Healthcare, non-retail"},
    {Gs1Application::healthcareRetail, "healthcareRetail", "Healthcare retail"},
    {Gs1Application::pharmacyDistribution, "pharmacyDistribution", "Pharmacy and general distribution"},
}};

constexpr std::string_view name(Gs1Application a) {
    return rowOf(kGs1Applications, a).name;
}
constexpr std::string_view label(Gs1Application a) {
    return rowOf(kGs1Applications, a).label;
}

}  // namespace kavelo
