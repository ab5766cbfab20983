#pragma once
#include <optional>

#include "core/model/encode_config.h"

namespace kavelo {

// The logo's dead-space in a 2D symbol, in modules, so that any writer can draw it at its own module
// size (dots, points, SVG units): a white square of whole modules centred on the symbol with the same
// number of modules left on every side, and the box the logo image is drawn into (the logo's own
// side, centred on the symbol). The square is what the raster output was verified to scan with, and
// the logo budget counts this square, so the budget counts what is really cleared.
struct LogoGeometry {
    int symbolModules = 0;   // modules across the symbol, quiet zone excluded
    int squareModules = 0;   // the white square's side
    double logoModules = 0;  // the logo box's side
    double moduleMm = 0;

    // Offsets from the symbol's top-left corner (quiet zone excluded), the same on both axes.
    int squareOffsetModules() const { return (symbolModules - squareModules) / 2; }
    double logoOffsetModules() const { return (symbolModules - logoModules) / 2; }

    double squareSideMm() const { return squareModules * moduleMm; }
    double squareOffsetMm() const { return squareOffsetModules() * moduleMm; }
    double logoSideMm() const { return logoModules * moduleMm; }
    double logoOffsetMm() const { return logoOffsetModules() * moduleMm; }
    double symbolSideMm() const { return symbolModules * moduleMm; }

    // The share of the symbol's area the square clears.
    double coverage() const;

    // The largest logo side, in mm, whose square clears at most `share` of the symbol's area: a logo
    // that exactly fills the largest such square. 0 when even the smallest square clears more.
    double largestSideWithin(double share) const;

    // The square rounds the logo side to whole modules (at least one) and widens it by one module when
    // that leaves an odd number of modules to share between the two sides; it never exceeds the
    // symbol. The module is moduleDots at dpi, as every output of the symbol prints it.
    static LogoGeometry forSymbol(int symbolModules, double logoSideMm, long long moduleDots, double dpi);
    // The configuration's logo in a symbol of that many modules; none for a linear symbol or without
    // a logo side above 0.
    static std::optional<LogoGeometry> forConfig(const EncodeConfig& config, int symbolModules);
};

}  // namespace kavelo
