#pragma once
#include <QImage>
#include <QPainter>
#include <string>

#include "core/sizing/raster_budget.h"

namespace kavelo {

// Print-true rulers drawn at the export resolution: a millimetre scale on one edge, an inch scale
// in sixteenths on the other, and a vernier gauge reading to 0.1 mm.
struct Ruler {
    static constexpr double kBandMm = kRulerBandMm;

    static long long bandPx(double dpi);
    static QImage horizontal(double lengthMm, double dpi);  // round(length) wide, band high
    static QImage vertical(double lengthMm, double dpi);    // band wide, round(length) high
    static QImage vernier(double dpi);                      // band × band
    // PNG bytes without a resolution chunk (the PDF page sizes the image itself).
    static std::string png(const QImage& image);
    // The image with a band below (horizontal ruler), a band to the right (vertical ruler) and the
    // vernier in the corner; both scales start at the image's left and top edges.
    static QImage addRulers(const QImage& image, double dpi);

    // The scales painted on any canvas of width × height user units (dots at `dpi`).
    static void paintHorizontal(QPainter& painter, double width, double height, double dpi);
    static void paintVertical(QPainter& painter, double width, double height, double dpi);
    static void paintVernier(QPainter& painter, double dpi);
};

}  // namespace kavelo
