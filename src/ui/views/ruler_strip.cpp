/*
 * Draws a ruler with millimetre ticks on one long edge and inch fractions on the other, and keeps
 * the picture in an image so that repaints are plain copies. The single-value setters go through
 * setGeometryMm, which drops the cached picture when scale or orientation changes and refits the
 * widget when its size may differ. The next paint event rebuilds a missing, too short or
 * wrong-density picture through paintScale, then copies the exposed part. paintScale uses no
 * widget state, so it can draw on another painter too.
 */
#include "ui/views/ruler_strip.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "render/element_painter.h"

namespace kavelo::ui {

namespace {

const QColor kInk(17, 17, 17);
constexpr double kMajorStroke = 1.2;
constexpr double kMinorStroke = 0.7;

int mmTickLength(long long i) {
    if (i % 10 == 0) return 11;
    if (i % 5 == 0) return 7;
    return 4;
}

// The longest matching fraction wins, so the order of the tests matters: i = 8 (a half inch) gives
// 8, i = 4 gives 5, i = 2 gives 3.
int sixteenthTickLength(long long i) {
    if (i % 16 == 0) return 11;
    if (i % 8 == 0) return 8;
    if (i % 4 == 0) return 5;
    return 3;
}

}  // namespace

RulerStrip::RulerStrip(double pxPerMm, double lengthPx, bool horizontal, QWidget* parent)
    : QWidget(parent), pxPerMm_(pxPerMm), length_(std::max(0.0, lengthPx)), horizontal_(horizontal) {
    // Qt does not clear the background first, so paintEvent has to cover every exposed pixel; the
    // white-filled cache does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    relayout();
}

void RulerStrip::setPxPerMm(double pxPerMm) {
    setGeometryMm(pxPerMm, length_, horizontal_);
}

void RulerStrip::setLength(double lengthPx) {
    setGeometryMm(pxPerMm_, lengthPx, horizontal_);
}

void RulerStrip::setHorizontal(bool horizontal) {
    setGeometryMm(pxPerMm_, length_, horizontal);
}

void RulerStrip::setGeometryMm(double pxPerMm, double lengthPx, bool horizontal) {
    // Clamped before the comparison, so a negative length on an already empty strip counts as
    // unchanged.
    lengthPx = std::max(0.0, lengthPx);
    const bool scaleChanged = pxPerMm != pxPerMm_ || horizontal != horizontal_;
    const bool lengthChanged = lengthPx != length_;
    pxPerMm_ = pxPerMm;
    length_ = lengthPx;
    horizontal_ = horizontal;
    // paintEvent compares only extent and pixel ratio, so a picture at the old scale or
    // orientation would be reused if it were not dropped here.
    if (scaleChanged) {
        cache_ = QImage();
        cachedExtent_ = -1;
    }
    if (scaleChanged || lengthChanged) relayout();
    // A longer strip paints the newly exposed part itself; only a new scale repaints what was shown.
    if (scaleChanged) update();
}

void RulerStrip::relayout() {
    const QSize size = sizeHint();
    setFixedSize(size);
    updateGeometry();
}

QSize RulerStrip::sizeHint() const {
    // Rounded up so that a fractional length keeps its last partial pixel: 100.2 gives 101.
    const int length = static_cast<int>(std::ceil(length_));
    return horizontal_ ? QSize(length, kThickness) : QSize(kThickness, length);
}

void RulerStrip::paintScale(QPainter& p, double pxPerMm, double extent, bool horizontal) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double thickness = kThickness;
    p.fillRect(horizontal ? QRectF(0, 0, extent, thickness) : QRectF(0, 0, thickness, extent), Qt::white);
    // Written as a negation so that NaN is caught along with zero and negatives; the divisions
    // below need a positive, finite scale. The strip stays plain white.
    if (!(pxPerMm > 0) || !std::isfinite(pxPerMm)) {
        p.restore();
        return;
    }
    QPen major(kInk, kMajorStroke);
    // Qt's default square cap would lengthen each tick by half the pen width at both ends.
    major.setCapStyle(Qt::FlatCap);
    QPen minor(kInk, kMinorStroke);
    minor.setCapStyle(Qt::FlatCap);
    QFont font = monospaceFont(8, p.device());
    p.setFont(font);
    const double ascent = QFontMetricsF(font, p.device()).ascent();
    auto tick = [&](double pos, double from, double to, bool thick) {
        p.setPen(thick ? major : minor);
        if (horizontal)
            p.drawLine(QPointF(pos, from), QPointF(pos, to));
        else
            p.drawLine(QPointF(from, pos), QPointF(to, pos));
    };
    // `pos` runs along the strip and `across` over its thickness. drawText takes a baseline, hence
    // the added ascent.
    auto text = [&](double pos, double across, const QString& s) {
        p.setPen(kInk);
        const QPointF topLeft = horizontal ? QPointF(pos + 1, across) : QPointF(across, pos + 1);
        p.drawText(QPointF(topLeft.x(), topLeft.y() + ascent), s);
    };

    // At small scales (a zoomed-out sheet) ticks closer than two pixels merge into grey and numbers
    // overrun each other: such ticks are left out and the numbers thinned to every 20, 50, 100 … mm
    // and every 2, 4, 8 … inches, so that what is drawn stays readable.
    const QFontMetricsF metrics(font, p.device());
    // Returns the first step whose labels fit with 3 pixels to spare, or 1000 if none does. With
    // 10-pixel units and a 14-pixel label, 1 gives 10 < 17 and 2 gives 20, so every second unit is
    // labelled.
    auto labelEvery = [&](double unitPx, double widest) {
        long long every = 1;
        const long long steps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
        for (long long step : steps) {
            every = step;
            if (step * unitPx >= widest + 3) break;
        }
        return every;
    };
    const auto mmCount = static_cast<long long>(std::floor(extent / pxPerMm));
    // Along a horizontal strip the width of the largest number counts, with at least two digits;
    // along a vertical one, the text height.
    const double mmLabelRoom =
        horizontal ? metrics.horizontalAdvance(QString::number(std::max(10LL, mmCount))) : metrics.height();
    const long long mmLabels = 10 * labelEvery(10 * pxPerMm, mmLabelRoom);
    for (long long i = 0; i <= mmCount; ++i) {
        const double pos = i * pxPerMm;
        const bool ten = i % 10 == 0, five = i % 5 == 0;
        // At 1 pixel per mm the single millimetres go, while the fives, 5 pixels apart, stay.
        if (!ten && !(five ? pxPerMm * 5 >= 2 : pxPerMm >= 2)) continue;
        tick(pos, 0, mmTickLength(i), ten);
        if (i > 0 && i % mmLabels == 0) text(pos, horizontal ? 11 : 9, QString::number(i));
    }
    const double step = pxPerMm * 25.4 / 16;
    const auto sixteenths = static_cast<long long>(std::floor(extent / step));
    // The finest division whose ticks stay two pixels apart: sixteenths, eighths, quarters, halves.
    long long division = 1;
    while (division < 16 && step * division < 2) division *= 2;
    const double inchLabelRoom = horizontal ? metrics.horizontalAdvance(QStringLiteral("00\"")) : metrics.height();
    const long long inchLabels = 16 * labelEvery(step * 16, inchLabelRoom);
    for (long long i = 0; i <= sixteenths; ++i) {
        if (i % division != 0) continue;
        const double pos = i * step;
        tick(pos, thickness - sixteenthTickLength(i), thickness, i % 16 == 0);
        if (i > 0 && i % inchLabels == 0) text(pos, horizontal ? 17 : 14, QString::number(i / 16) + QLatin1Char('"'));
    }
    p.restore();
}

void RulerStrip::paintEvent(QPaintEvent* event) {
    const double extent = horizontal_ ? width() : height();
    const qreal ratio = devicePixelRatioF();
    if (cache_.isNull() || cachedExtent_ < extent || cachedRatio_ != ratio) {
        // Drawn a little longer than needed so that a strip growing by a few pixels keeps its picture.
        const double drawn = std::ceil(extent * 1.25 + 32);
        const QSize size =
            horizontal_ ? QSize(static_cast<int>(drawn), kThickness) : QSize(kThickness, static_cast<int>(drawn));
        cache_ = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(ratio);
        cache_.fill(Qt::white);
        QPainter cp(&cache_);
        paintScale(cp, pxPerMm_, drawn, horizontal_);
        cachedExtent_ = drawn;
        cachedRatio_ = ratio;
        ++paintCount_;
    }
    QPainter p(this);
    // The source rectangle is in the cache's device pixels, so the logical event rectangle is
    // multiplied by the ratio.
    p.drawImage(event->rect(), cache_,
                QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
}

}  // namespace kavelo::ui
