#pragma once
#include <optional>
#include <string>

namespace kavelo {

// The rulers' band joined along the bottom and right edges of a raster export.
inline constexpr double kRulerBandMm = 13;

// What a caller will hold beside a raster image it asks for: how many images of that size at once,
// and the dots a later copy adds on the right and at the bottom (the rulers' band).
struct RasterHold {
    int copies = 1;
    long long marginDots = 0;
};

// How many pixels an export may hold in memory at once. Every raster path asks before it allocates:
// a print-resolution image of a huge symbol or label would otherwise need gigabytes, and a failed
// allocation must never turn into a file with no barcode in it. An export that holds more than one
// image of the same size at a time (the image and its copy with rulers, or the image and its copy
// inside a PDF) counts each copy. 300 megapixels are 1.2 GB at four bytes a pixel.
struct RasterBudget {
    static constexpr double kDefaultMegapixels = 300;

    // Process-wide; lowered by the export fuzzer so that every run stays small.
    static void setMegapixels(double megapixels);
    static double megapixels();

    // The reason an image of widthPx × heightPx at dpi, held `copies` times at once, is over the
    // budget (or cannot be an image at all), else none. `remedy` ends the reason: what the user can
    // change to bring it down.
    static std::optional<std::string> problem(double widthPx, double heightPx, double dpi, int copies = 1,
                                              const std::string& remedy = kSymbolRemedy);
    // The same check, throwing FormatError with that reason.
    static void require(double widthPx, double heightPx, double dpi, int copies = 1,
                        const std::string& remedy = kSymbolRemedy);
    // The check for an image that will be held as `hold` says: its size grown by the margin.
    static void require(double widthPx, double heightPx, double dpi, const RasterHold& hold,
                        const std::string& remedy = kSymbolRemedy);

    static inline const std::string kSymbolRemedy = "lower the resolution or the X-dimension";
    static inline const std::string kLabelRemedy = "lower the resolution or the label size";
};

}  // namespace kavelo
