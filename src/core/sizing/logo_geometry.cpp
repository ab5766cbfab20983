#include "core/sizing/logo_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/sizing/dpi.h"

namespace kavelo {

double LogoGeometry::coverage() const {
    if (symbolModules <= 0) return 0;
    const double ratio = static_cast<double>(squareModules) / symbolModules;
    return ratio * ratio;
}

double LogoGeometry::largestSideWithin(double share) const {
    if (symbolModules <= 0 || !(share > 0)) return 0;
    const double n = symbolModules;
    // The square keeps the symbol's parity, so only every other side is possible.
    long long k = std::min<long long>(symbolModules, static_cast<long long>(std::floor(n * std::sqrt(share))) + 1);
    while (k > 0 && (static_cast<double>(k * k) > share * n * n || (symbolModules - k) % 2 != 0)) --k;
    return static_cast<double>(k) * moduleMm;
}

LogoGeometry LogoGeometry::forSymbol(int symbolModules, double logoSideMm, long long moduleDots, double dpi) {
    LogoGeometry g;
    const long long m = std::max(1LL, moduleDots);
    g.symbolModules = std::max(0, symbolModules);
    g.moduleMm = static_cast<double>(m) / dpi * 25.4;
    g.logoModules = logoSideMm / 25.4 * dpi / static_cast<double>(m);
    long long k = std::max(1L, std::lround(g.logoModules));
    if ((g.symbolModules - k) % 2 != 0) ++k;
    g.squareModules = static_cast<int>(std::min<long long>(k, g.symbolModules));
    return g;
}

std::optional<LogoGeometry> LogoGeometry::forConfig(const EncodeConfig& config, int symbolModules) {
    if (!is2D(config.symbology) || !(config.logoSideMm > 0) || symbolModules <= 0) return std::nullopt;
    return forSymbol(symbolModules, config.logoSideMm, Dpi::moduleDots(config.xDimensionMm, config.dpi), config.dpi);
}

}  // namespace kavelo
