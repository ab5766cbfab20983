#pragma once
#include <QImage>
#include <QPainter>

#include "core/compose/combined_label.h"

namespace kavelo {

// The combined 1D + 2D label: both symbols rendered at print resolution on one white image, the
// 2D symbol first (on top, or on the left), separated by the gap and surrounded by the padding.
struct LabelRenderer {
    // FormatError from either symbol propagates; nothing is drawn then. The logo goes to the 2D
    // symbol only.
    static QImage render(const CombinedLabel& label, const QImage& logo = QImage());

    // Draws the image unscaled, centred in the box. The offset is taken to whole pixels: a symbol
    // drawn on a half pixel would be resampled and lose its sharp module edges.
    static void drawCentered(QPainter& painter, const QImage& image, long long left, long long top, long long width,
                             long long height);
};

}  // namespace kavelo
