#include "render/label_renderer.h"

#include "core/sizing/symbol_image.h"
#include "core/symbols/barcode_factory.h"
#include "render/raster_renderer.h"

namespace kavelo {

namespace {

struct Placed {
    Symbol symbol;
    SymbolImage image;
};

Placed placed(const EncodeConfig& config) {
    Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
    const SymbolImage image = SymbolImage::of(config, symbol.columns, symbol.rows);
    return Placed{std::move(symbol), image};
}

}  // namespace

QPoint LabelRenderer::centredIn(long long w, long long h, long long left, long long top, long long width,
                                long long height) {
    // Floor division keeps the offset whole for negative differences too.
    auto half = [](long long v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    return QPoint(static_cast<int>(left + half(width - w)), static_cast<int>(top + half(height - h)));
}

QImage LabelRenderer::render(const CombinedLabel& label, const QImage& logo, const RasterHold& hold) {
    // Both symbols are painted straight into the label: one allocation, at the label's size.
    const Placed oneD = placed(label.oneD);
    const Placed twoD = placed(label.twoD);
    // The images are sized by SymbolImage, and so is the label's outer size in the readout: one
    // placement for both keeps the print and the readout the same to the dot.
    const CombinedPlacement p =
        label.placement(oneD.image.widthPx, oneD.image.heightPx, twoD.image.widthPx, twoD.image.heightPx);
    QImage image = budgetedWhiteImage(p.widthPx, p.heightPx, label.twoD.dpi, hold);
    QPainter painter(&image);
    const auto draw = [&](const Placed& s, const EncodeConfig& config, const auto& box, const QImage& withLogo) {
        painter.save();
        painter.translate(centredIn(s.image.widthPx, s.image.heightPx, box.left, box.top, box.width, box.height));
        RasterRenderer::paintSymbol(painter, config, s.symbol, s.image, withLogo);
        painter.restore();
    };
    draw(twoD, label.twoD, p.twoD, logo);
    draw(oneD, label.oneD, p.oneD, QImage());
    return image;
}

}  // namespace kavelo
