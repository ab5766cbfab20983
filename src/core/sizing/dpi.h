#pragma once

namespace kavelo {

struct Dpi {
    // The module size in whole dots, at least 1. Every size and every raster output uses it.
    static long long moduleDots(double xDimensionMm, double dpi);
    // Millimetres to whole dots, halves away from zero.
    static long long dots(double mm, double dpi);
};

}  // namespace kavelo
