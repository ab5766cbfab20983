#pragma once
#include "core/model/encode_config.h"
#include "core/model/size_result.h"

namespace kavelo {

// Where a symbol's raster image puts everything, in dots at the configuration's dpi: the quiet zones,
// the symbol's box and, for a linear symbol, its human-readable band. The raster renderer sizes its
// canvas from here and the combined label adds these sizes up, so the size the readout shows is the
// size that prints, to the dot.
struct SymbolImage {
    long long moduleDots = 1;
    long long widthPx = 0;
    long long heightPx = 0;
    // The symbol's box inside the image, quiet zones excluded. A matrix symbol fills it with square
    // modules; a linear symbol puts its bars at the top and its human-readable band at the bottom.
    long long boxLeftPx = 0;
    long long boxTopPx = 0;
    long long boxWidthPx = 0;
    double boxHeightPx = 0;
    // Linear symbols: the bars follow the configured bar height, not the module, so these stay
    // fractional; the band under them is scaled from the bar height.
    double barsHeightPx = 0;
    double textGapPx = 0;
    double textHeightPx = 0;

    bool empty() const { return widthPx <= 0 || heightPx <= 0; }

    // The image of a symbol of columns × rows modules (quiet zones excluded) at Dpi::moduleDots.
    static SymbolImage of(const EncodeConfig& config, int columns, int rows);
    // The same layout at another whole number of dots per module.
    static SymbolImage of(const EncodeConfig& config, int columns, int rows, long long moduleDots);
    // The image of the symbol as the sizer sized it; empty when the data does not fit the symbology.
    static SymbolImage of(const EncodeConfig& config, const SizeResult& size);

    // The image fitted into a box of boxWidthPx × boxHeightPx (a rectangle of a designed label): the
    // largest whole-dot module (at least 1) at which the symbol fits. A matrix symbol keeps its
    // proportions. A linear symbol is as wide as its modules make it and exactly as tall as the box
    // (rounded to whole dots): margins, bars and band keep their proportions to each other, and the
    // bars start and end on whole dots.
    static SymbolImage fitted(const EncodeConfig& config, int columns, int rows, double boxWidthPx, double boxHeightPx);
};

}  // namespace kavelo
