#include "core/sizing/symbol_image.h"

#include <algorithm>
#include <cmath>

#include "core/sizing/dpi.h"

namespace kavelo {

namespace {

// The human-readable band of a linear symbol, as shares of the bar height.
constexpr double kTextGapShare = 0.04;
constexpr double kTextHeightShare = 0.18;

// Floors a quotient that is meant to be whole without losing it to a last-bit shortfall.
long long wholeModules(double length, double modules) {
    if (!(modules > 0) || !(length > 0)) return 1;
    return std::max(1LL, static_cast<long long>(std::floor(length / modules + 1e-9)));
}

}  // namespace

SymbolImage SymbolImage::of(const EncodeConfig& config, int columns, int rows) {
    return of(config, columns, rows, Dpi::moduleDots(config.xDimensionMm, config.dpi));
}

SymbolImage SymbolImage::of(const EncodeConfig& config, int columns, int rows, long long moduleDots) {
    SymbolImage image;
    image.moduleDots = std::max(1LL, moduleDots);
    const long long m = image.moduleDots;
    if (columns <= 0 || rows <= 0) return image;
    if (is2D(config.symbology)) {
        const long long q = m * quietZoneModules(config.symbology);
        const long long s = m * std::max(columns, rows);
        image.widthPx = image.heightPx = 2 * q + s;
        image.boxLeftPx = image.boxTopPx = q;
        image.boxWidthPx = s;
        image.boxHeightPx = static_cast<double>(s);
        return image;
    }
    const long long qL = m * quietZoneModules(config.symbology);
    const long long qR = m * rightQuietZoneModules(config.symbology);
    const long long s = m * columns;
    const double g = config.barHeightMm / 25.4 * config.dpi;
    image.barsHeightPx = g;
    image.textGapPx = kTextGapShare * g;
    image.textHeightPx = kTextHeightShare * g;
    image.boxLeftPx = qL;
    image.boxTopPx = qL;  // the margins above and below the symbol equal its left quiet zone
    image.boxWidthPx = s;
    image.boxHeightPx = image.barsHeightPx + image.textGapPx + image.textHeightPx;
    image.widthPx = qL + s + qR;
    image.heightPx = std::lround(image.boxHeightPx + 2.0 * static_cast<double>(qL));
    return image;
}

SymbolImage SymbolImage::of(const EncodeConfig& config, const SizeResult& size) {
    if (!size.fits) return of(config, 0, 0);
    return of(config, size.modulesWide, size.modulesHigh);
}

SymbolImage SymbolImage::fitted(const EncodeConfig& config, int columns, int rows, double boxWidthPx,
                                double boxHeightPx) {
    if (columns <= 0 || rows <= 0) return of(config, 0, 0);
    if (is2D(config.symbology)) {
        const double across = std::max(columns, rows) + 2.0 * quietZoneModules(config.symbology);
        return of(config, columns, rows, wholeModules(std::min(boxWidthPx, boxHeightPx), across));
    }
    const double across =
        columns + static_cast<double>(quietZoneModules(config.symbology) + rightQuietZoneModules(config.symbology));
    SymbolImage image = of(config, columns, rows, wholeModules(boxWidthPx, across));
    const double scale = std::max(1.0, std::round(boxHeightPx)) / static_cast<double>(image.heightPx);
    image.heightPx = std::max(1L, std::lround(boxHeightPx));
    image.boxTopPx = std::lround(static_cast<double>(image.boxTopPx) * scale);
    image.barsHeightPx = std::max(1.0, std::round(image.barsHeightPx * scale));
    image.textGapPx *= scale;
    image.textHeightPx *= scale;
    image.boxHeightPx = image.barsHeightPx + image.textGapPx + image.textHeightPx;
    return image;
}

}  // namespace kavelo
