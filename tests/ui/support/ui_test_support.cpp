/*
 * Helpers for widget tests: one looks at hidden flags up the parent chain, the other reads a
 * barcode back from a rendered picture.
 */
#include "ui/support/ui_test_support.h"

#include <ZXing/ReadBarcode.h>

namespace kavelo::test {

bool shownInTree(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (w->isHidden()) return false;
    }
    return true;
}

std::string decodeImage(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // QImage pads each row to a multiple of 4 bytes, so a 101-pixel row takes 104; without the
    // stride the rows would skew.
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return {};
    const std::string id = result.symbologyIdentifier();
    if (id == "]C1" || id == "]d2" || id == "]Q3") return id + result.text();
    return result.text();
}

}  // namespace kavelo::test
