#pragma once
#include <QImage>
#include <QPainter>

#include "core/compose/combined_label.h"
#include "core/sizing/raster_budget.h"

namespace kavelo {

// The combined 1D + 2D label: both symbols drawn at print resolution on one white image, the 2D
// symbol first (on top, or on the left), separated by the gap and surrounded by the padding.
struct LabelRenderer {
    // FormatError from either symbol propagates, and so does a label over the RasterBudget (held
    // as `hold` says by the caller); nothing is allocated then. The logo goes to the 2D
    // symbol only.
    static QImage render(const CombinedLabel& label, const QImage& logo = QImage(), const RasterHold& hold = {});

    // The top-left corner of a w × h symbol image centred in a box. Taken to whole pixels: a symbol
    // drawn on a half pixel would be resampled and lose its sharp module edges.
    static QPoint centredIn(long long w, long long h, long long left, long long top, long long width, long long height);
};

}  // namespace kavelo
