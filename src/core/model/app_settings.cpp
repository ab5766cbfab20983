#include "core/model/app_settings.h"

#include <algorithm>
#include <cmath>

namespace kavelo {

double AppSettings::safe(double value, double min, double max, double fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, min, max);
}

}  // namespace kavelo
