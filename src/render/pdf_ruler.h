#pragma once
#include <QPainter>
#include <QSizeF>

namespace kavelo {

// One ruler of a PDF page, drawn as vectors by the same painting routine as the raster rulers, so it
// looks the same as in a PNG but stays small and sharp at any length (a continuous roll's page can
// be tens of metres tall; a raster ruler of that length would take gigabytes).
struct PdfRulerPiece {
    enum class Kind { horizontal, vertical, vernier };
    Kind kind = Kind::horizontal;
    double dpi = 300;  // the resolution whose stroke widths and label sizes the ruler uses
    QSizeF boxPt;      // the ruler's size on the page

    // Draws the ruler into the box whose top-left corner is at `topLeftPt`, clipped to the box.
    void draw(QPainter& painter, QPointF topLeftPt) const;
};

// Print-true rulers for PDF pages, sized in points. The caller places them (a horizontal ruler under
// the content, a vertical one to its right, the vernier in the corner).
struct PdfRuler {
    PdfRulerPiece horizontal;  // widthMm × 13 mm
    PdfRulerPiece vertical;    // 13 mm × heightMm
    PdfRulerPiece vernier;     // 13 × 13 mm
    double bandMm = 13;

    static PdfRuler build(double widthMm, double heightMm, double dpi);
};

}  // namespace kavelo
