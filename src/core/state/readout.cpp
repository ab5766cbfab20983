/*
 * Formats an already computed readout, as text lines for display and as JSON. The logo line is
 * prepared beforehand from a size result, and lines() then joins it with the size, description,
 * byte and warning texts. Nothing here measures a symbol; absent values become a dash, an empty
 * string, a skipped line or a JSON null.
 */
#include "core/state/readout.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/text.h"

namespace kavelo {

std::optional<LogoLine> LogoLine::from(const SizeResult& result) {
    if (!result.logo) return std::nullopt;
    const LogoBudget& b = *result.logo;
    LogoLine line;
    // Compared before rounding, so 7.004% against 7% is not ok although both print as 7.0%.
    line.ok = b.coverage <= b.budget;
    line.text = "Logo " + text::fixed(b.coverage * 100, 1) + "% of " + text::fixed(b.budget * 100, 1) +
                "% budget \u00b7 max \u2248 " + text::fixed(b.maxSafeSideMm, 1) + " mm";
    line.budget = b;
    return line;
}

std::string Readout::mmLine() const {
    return outer ? outer->mm() : "\u2014";
}

std::string Readout::inchPxLine() const {
    if (!outer) return {};
    return outer->inch() + "   \u00b7   " + outer->px() + " @ " + std::to_string(std::llround(outer->dpi)) + " DPI";
}

// A count of 12 reads "12 bytes", or "12 / 20 bytes used" with a capacity of 20.
std::optional<std::string> Readout::byteLine() const {
    if (!byteCount) return std::nullopt;
    if (!byteCapacity) return std::to_string(*byteCount) + " bytes";
    return std::to_string(*byteCount) + " / " + std::to_string(*byteCapacity) + " bytes used";
}

std::vector<std::string> Readout::lines() const {
    // These three lines are present even without an outer size, the third then being empty.
    std::vector<std::string> out{"Outer perimeter", mmLine(), inchPxLine()};
    // A serialized run's description holds a line break before its grid part, so it becomes two
    // entries.
    std::istringstream desc(description);
    for (std::string line; std::getline(desc, line);) out.push_back(line);
    if (auto b = byteLine()) out.push_back(*b);
    if (logo) out.push_back(logo->text);
    for (const auto& w : warnings) out.push_back("\u26a0  " + w);
    return out;
}

// Every key is written in a fixed order, with null for what is absent, so a consumer needn't test
// for missing keys.
nlohmann::ordered_json Readout::toJson() const {
    nlohmann::ordered_json j;
    if (outer) {
        j["outer"] = {{"widthMm", outer->widthMm},
                      {"heightMm", outer->heightMm},
                      {"widthPx", outer->widthPx},
                      {"heightPx", outer->heightPx},
                      {"dpi", outer->dpi}};
    } else {
        j["outer"] = nullptr;
    }
    j["description"] = description;
    j["byteCount"] = byteCount ? nlohmann::ordered_json(*byteCount) : nlohmann::ordered_json(nullptr);
    j["byteCapacity"] = byteCapacity ? nlohmann::ordered_json(*byteCapacity) : nlohmann::ordered_json(nullptr);
    j["fits"] = fits ? nlohmann::ordered_json(*fits) : nlohmann::ordered_json(nullptr);
    if (logo) {
        j["logo"] = {{"coverage", logo->budget.coverage},
                     {"budget", logo->budget.budget},
                     {"maxSafeSideMm", logo->budget.maxSafeSideMm},
                     {"ok", logo->ok}};
    } else {
        j["logo"] = nullptr;
    }
    j["warnings"] = warnings;
    return j;
}

}  // namespace kavelo
