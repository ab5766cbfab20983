#pragma once
#include <QImage>
#include <QPainter>
#include <QSizeF>

namespace kavelo {

// A raster image placed on a PDF page: fitted into a box of the given size in points (aspect ratio
// kept, centred), drawn losslessly.
struct PdfImage {
    QImage image;
    QSizeF boxPt;

    // Draws the image into the box whose top-left corner is at `topLeftPt`.
    void draw(QPainter& painter, QPointF topLeftPt) const;
};

// Print-true rulers for PDF pages: the raster rulers drawn at the export resolution, sized in points.
// The caller places them (a horizontal ruler under the content, a vertical one to its right, the
// vernier in the corner).
struct PdfRuler {
    PdfImage horizontal;  // widthMm × 13 mm
    PdfImage vertical;    // 13 mm × heightMm
    PdfImage vernier;     // 13 × 13 mm
    double bandMm = 13;

    static PdfRuler build(double widthMm, double heightMm, double dpi);
};

}  // namespace kavelo
