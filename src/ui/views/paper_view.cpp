/*
 * Shows a raster at a physical scale: pixels divided by the dpi give millimetres, and millimetres
 * times pixels per millimetre give the widget's fixed size. A new image or scale drops the scaled
 * copy, resizes the widget and asks for a repaint; the next paint builds the copy again and later
 * paints reuse it.
 */
#include "ui/views/paper_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kavelo::ui {

PaperView::PaperView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PaperView::setImage(QImage image, double dpi) {
    image_ = std::move(image);
    // The millimetre sizes divide by this value, so a dpi of 0, a negative one, NaN or infinity
    // becomes 300.
    dpi_ = dpi > 0 && std::isfinite(dpi) ? dpi : 300;
    scaled_ = QImage();
    resizeToPicture();
    update();
}

void PaperView::setPxPerMm(double pxPerMm) {
    // The negated test also turns away NaN. An unchanged scale returns early and keeps the scaled
    // copy.
    if (!(pxPerMm > 0) || !std::isfinite(pxPerMm) || pxPerMm == pxPerMm_) return;
    pxPerMm_ = pxPerMm;
    scaled_ = QImage();
    resizeToPicture();
    update();
}

double PaperView::widthMm() const {
    return image_.isNull() ? 0 : image_.width() / dpi_ * 25.4;
}

double PaperView::heightMm() const {
    return image_.isNull() ? 0 : image_.height() / dpi_ * 25.4;
}

QSize PaperView::pictureSize() const {
    if (image_.isNull()) return {0, 0};
    // 600 dots at 300 dpi are 50.8 mm, which at 4 pixels per millimetre round to 203 pixels.
    return QSize(std::max(1, static_cast<int>(std::lround(widthMm() * pxPerMm_))),
                 std::max(1, static_cast<int>(std::lround(heightMm() * pxPerMm_))));
}

void PaperView::resizeToPicture() {
    const QSize size = pictureSize();
    if (size != this->size()) setFixedSize(size);
    updateGeometry();
}

void PaperView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
    const QSize device(std::max(1, static_cast<int>(std::lround(widthMm() * pxPerMm_ * ratio))),
                       std::max(1, static_cast<int>(std::lround(heightMm() * pxPerMm_ * ratio))));
    // The size test also catches a changed device pixel ratio, which comes through no setter.
    if (scaled_.isNull() || scaled_.size() != device) {
        // Shrinking averages the dots a pixel covers, so a module keeps its weight; enlarging repeats
        // dots, so modules keep sharp edges where the scale gives them whole pixels.
        const bool shrink = device.width() < image_.width();
        scaled_ = image_.size() == device ? image_
                                          : image_.scaled(device, Qt::IgnoreAspectRatio,
                                                          shrink ? Qt::SmoothTransformation : Qt::FastTransformation);
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), scaled_);
}

}  // namespace kavelo::ui
