#pragma once
#include <QImage>
#include <QPainter>
#include <QRect>
#include <optional>
#include <string>

#include "core/model/caption.h"
#include "core/model/encode_config.h"
#include "core/sizing/raster_budget.h"
#include "core/sizing/symbol_image.h"
#include "core/symbols/barcode_factory.h"

namespace kavelo {

// One symbol at print resolution: every module is Dpi::moduleDots whole dots and the quiet zones
// are whole modules, so the image is exactly as wide (and for 2D as high) as the sizer reports.
struct RasterRenderer {
    // The symbol, with a white logo dead-space (and the logo drawn into it) for 2D symbols whose
    // logoSideMm is above 0, and the caption band under it when the caption is not empty.
    // FormatError when the symbology cannot carry the data, or when the image (held as `hold` says
    // at once by the caller) is over the RasterBudget; nothing is allocated then.
    static QImage render(const EncodeConfig& config, const std::optional<LabelCaption>& caption = std::nullopt,
                         const QImage& logo = QImage(), const RasterHold& hold = {});

    // PNG bytes: 8-bit RGBA, every row Paeth-filtered, and the resolution in a pHYs chunk.
    static std::string toPng(const QImage& image, double dpi);

    // The caption band under an image: the text wrapped at the image width less the side margins.
    static QImage addCaption(const QImage& image, const LabelCaption& caption, double dpi);

    // Paints a symbol's raster image (laid out by SymbolImage) with its top-left corner at the painter's
    // origin: white over the whole image, the modules and the human-readable band in black, and for a
    // 2D symbol with a logo the white square of LogoGeometry with the logo stretched into its box. The
    // designed label draws its symbols through it too, at the module that fits their rectangles.
    // `onWhite`: the image under it is white already (a fresh image), so the white is not painted again.
    static void paintSymbol(QPainter& painter, const EncodeConfig& config, const Symbol& symbol,
                            const SymbolImage& image, const QImage& logo = QImage(), bool onWhite = false);

    // The white square for a logo of side logoDots in a symbol of moduleCount modules, in image
    // coordinates (LogoGeometry at one dot per millimetre).
    static QRect centredModuleHole(int moduleCount, double logoDots, long long moduleDots, long long quietDots);
};

// Every raster allocation of an export goes through here: a white image of width × height dots (at
// least 1 × 1; RGB32 unless told otherwise), asked of RasterBudget first as held as `hold` says.
// FormatError with the budget's reason before anything is allocated, or when the allocation fails
// anyway: a null image is never passed on as a result.
QImage budgetedWhiteImage(long long width, long long height, double dpi, const RasterHold& hold = {},
                          const std::string& remedy = RasterBudget::kSymbolRemedy,
                          QImage::Format format = QImage::Format_RGB32);

// PNG bytes of an image (8-bit RGBA, Paeth on every row); a pHYs chunk in pixels per metre when
// dpi is given.
std::string encodePng(const QImage& image, std::optional<double> dpi);

}  // namespace kavelo
