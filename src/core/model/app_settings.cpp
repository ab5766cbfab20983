#include "core/model/app_settings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavelo {

double AppSettings::safe(double value, double min, double max, double fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, min, max);
}

PrintFields AppSettings::safePrintFields() const {
    PrintFields f;
    f.ecLevel = ecLevel;
    f.dpi = safeDpi();
    f.xDimensionMm = safeXDimensionMm();
    f.barHeightMm = safeBarHeightMm();
    f.logoSideMm = safeLogoSideMm();
    f.logoEcBudget = safeLogoEcBudget();
    return f;
}

EncodeConfig AppSettings::encodeConfig(Symbology symbology, std::string data, bool gs1ElementString,
                                       PrintUse use) const {
    return EncodeConfig::of(symbology, std::move(data), gs1ElementString, safePrintFields(), use);
}

}  // namespace kavelo
