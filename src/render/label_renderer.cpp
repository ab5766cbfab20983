#include "render/label_renderer.h"

#include <algorithm>

#include "core/sizing/dpi.h"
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
    const double dpi = label.oneD.dpi;
    const long long p = Dpi::dots(label.paddingMm, dpi);
    const long long g = Dpi::dots(label.gapMm, dpi);
    const long long w1 = oneD.width(), h1 = oneD.height(), w2 = twoD.width(), h2 = twoD.height();
    const bool stacked = label.arrangement == LabelArrangement::stacked;
    const long long width = stacked ? std::max(w1, w2) + 2 * p : w1 + w2 + g + 2 * p;
    const long long height = stacked ? h1 + h2 + g + 2 * p : std::max(h1, h2) + 2 * p;

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (stacked) {
        drawCentered(painter, twoD, p, p, width - 2 * p, h2);
        drawCentered(painter, oneD, p, p + h2 + g, width - 2 * p, h1);
    } else {
        drawCentered(painter, twoD, p, p, w2, height - 2 * p);
        drawCentered(painter, oneD, p + w2 + g, p, w1, height - 2 * p);
    }
    return image;
}

}  // namespace kavelo
