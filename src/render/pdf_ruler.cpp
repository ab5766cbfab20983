#include "render/pdf_ruler.h"

#include "render/pdf_support.h"
#include "render/ruler.h"

namespace kavelo {

namespace {

// The rulers are black on white: a grey image is a third of the size of a colour one in the PDF.
PdfImage fitted(const QImage& ruler, double widthMm, double heightMm) {
    return PdfImage{ruler.convertToFormat(QImage::Format_Grayscale8), QSizeF(mmToPt(widthMm), mmToPt(heightMm))};
}

}  // namespace

void PdfImage::draw(QPainter& painter, QPointF topLeftPt) const {
    drawImageContained(painter, image, QRectF(topLeftPt, boxPt));
}

PdfRuler PdfRuler::build(double widthMm, double heightMm, double dpi) {
    PdfRuler r;
    r.horizontal = fitted(Ruler::horizontal(widthMm, dpi), widthMm, Ruler::kBandMm);
    r.vertical = fitted(Ruler::vertical(heightMm, dpi), Ruler::kBandMm, heightMm);
    r.vernier = fitted(Ruler::vernier(dpi), Ruler::kBandMm, Ruler::kBandMm);
    r.bandMm = Ruler::kBandMm;
    return r;
}

}  // namespace kavelo
