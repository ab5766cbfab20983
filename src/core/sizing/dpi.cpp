#include "core/sizing/dpi.h"

#include <cmath>

namespace kavelo {

long long Dpi::moduleDots(double xDimensionMm, double dpi) {
    const long long dots = Dpi::dots(xDimensionMm, dpi);
    return dots < 1 ? 1 : dots;
}

long long Dpi::dots(double mm, double dpi) {
    return std::llround(mm / 25.4 * dpi);
}

}  // namespace kavelo
