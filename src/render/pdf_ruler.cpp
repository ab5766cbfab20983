#include "render/pdf_ruler.h"

#include "render/pdf_support.h"
#include "render/ruler.h"

namespace kavelo {

void PdfRulerPiece::draw(QPainter& painter, QPointF topLeftPt) const {
    painter.save();
    painter.translate(topLeftPt);
    painter.setClipRect(QRectF(QPointF(0, 0), boxPt), Qt::IntersectClip);
    // The ruler routines paint in dots at `dpi`; one dot is 72 / dpi points.
    const double pointsPerDot = 72.0 / dpi;
    painter.scale(pointsPerDot, pointsPerDot);
    const double width = boxPt.width() / pointsPerDot, height = boxPt.height() / pointsPerDot;
    switch (kind) {
        case Kind::horizontal:
            Ruler::paintHorizontal(painter, width, height, dpi);
            break;
        case Kind::vertical:
            Ruler::paintVertical(painter, width, height, dpi);
            break;
        case Kind::vernier:
            Ruler::paintVernier(painter, dpi);
            break;
    }
    painter.restore();
}

PdfRuler PdfRuler::build(double widthMm, double heightMm, double dpi) {
    const double band = mmToPt(Ruler::kBandMm);
    PdfRuler r;
    r.horizontal = {PdfRulerPiece::Kind::horizontal, dpi, QSizeF(mmToPt(widthMm), band)};
    r.vertical = {PdfRulerPiece::Kind::vertical, dpi, QSizeF(band, mmToPt(heightMm))};
    r.vernier = {PdfRulerPiece::Kind::vernier, dpi, QSizeF(band, band)};
    r.bandMm = Ruler::kBandMm;
    return r;
}

}  // namespace kavelo
