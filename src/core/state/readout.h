#pragma once
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/model/size_result.h"

namespace kavelo {

struct LogoLine {
    bool ok = true;
    std::string text;
    LogoBudget budget;
    static std::optional<LogoLine> from(const SizeResult& result);
};

// What the size readout shows for the workspace's mode: outer size, description, bytes, logo, warnings.
struct Readout {
    std::optional<PhysicalSize> outer;
    std::string description = "\u2014";
    std::optional<int> byteCount;
    std::optional<int> byteCapacity;
    std::optional<bool> fits;
    std::optional<LogoLine> logo;
    std::vector<std::string> warnings;

    std::string mmLine() const;      // the outer size in mm, or "—"
    std::string inchPxLine() const;  // "0.660 × 0.660 in   ·   198 × 198 px @ 300 DPI", or empty
    std::optional<std::string> byteLine() const;
    // The text lines in reading order: caption, mm, inch/px, description line(s), bytes, logo, warnings.
    std::vector<std::string> lines() const;
    nlohmann::ordered_json toJson() const;
};

}  // namespace kavelo
