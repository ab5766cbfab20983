#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kavelo {

struct PhysicalSize {
    double widthMm = 0;
    double heightMm = 0;
    long long widthPx = 0;
    long long heightPx = 0;
    double dpi = 300;

    double widthInch() const { return widthMm / 25.4; }
    double heightInch() const { return heightMm / 25.4; }
    std::string mm() const;    // "16.76 × 16.76 mm"
    std::string inch() const;  // "0.660 × 0.660 in"
    std::string px() const;    // "198 × 198 px"

    // Whole modules at whole dots per module; millimetres follow from the dots.
    static PhysicalSize fromModules(long long widthModules, long long heightModules, long long moduleDots, double dpi);
};

struct LogoBudget {
    double coverage = 0;
    double budget = 0;
    double maxSafeSideMm = 0;
};

struct SizeResult {
    PhysicalSize physical;
    // The symbol's modules across and down, quiet zones excluded (0 when the data does not fit): what
    // the raster image's size is worked out from (SymbolImage).
    int modulesWide = 0;
    int modulesHigh = 0;
    std::string description;
    int byteCount = 0;
    std::optional<int> byteCapacity;
    std::optional<LogoBudget> logo;
    bool fits = true;
    std::vector<std::string> warnings;
};

}  // namespace kavelo
