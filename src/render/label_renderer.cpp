#include "render/label_renderer.h"

#include "render/raster_renderer.h"

namespace kavelo {

void LabelRenderer::drawCentered(QPainter& painter, const QImage& image, long long left, long long top, long long width,
                                 long long height) {
    // Floor division keeps the offset whole for negative differences too.
    auto half = [](long long v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    painter.drawImage(static_cast<int>(left + half(width - image.width())),
                      static_cast<int>(top + half(height - image.height())), image);
}

QImage LabelRenderer::render(const CombinedLabel& label, const QImage& logo) {
    const QImage oneD = RasterRenderer::render(label.oneD);
    const QImage twoD = RasterRenderer::render(label.twoD, std::nullopt, logo);
    // The images are sized by SymbolImage, and so is the label's outer size in the readout: one
    // placement for both keeps the print and the readout the same to the dot.
    const CombinedPlacement p = label.placement(oneD.width(), oneD.height(), twoD.width(), twoD.height());

    QImage image(static_cast<int>(p.widthPx), static_cast<int>(p.heightPx), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawCentered(painter, twoD, p.twoD.left, p.twoD.top, p.twoD.width, p.twoD.height);
    drawCentered(painter, oneD, p.oneD.left, p.oneD.top, p.oneD.width, p.oneD.height);
    return image;
}

}  // namespace kavelo
