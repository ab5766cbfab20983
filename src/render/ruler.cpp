#include "render/ruler.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "render/element_painter.h"
#include "render/raster_renderer.h"

namespace kavelo {

namespace {

constexpr double kThinMm = 0.12;
constexpr double kThickMm = 0.18;
constexpr double kVernierThickMm = 0.2;

// A stroke width in dots, kept visible at low resolutions and from smearing at high ones.
double stroke(double dpi, double mm) {
    return std::clamp(mm / 25.4 * dpi, 0.6, 6.0);
}

struct Tick {
    double lengthMm;
    bool thick;
};

Tick mmTick(long long i) {
    if (i % 10 == 0) return {3.6, true};
    if (i % 5 == 0) return {2.3, false};
    return {1.3, false};
}

Tick sixteenthTick(long long i) {
    if (i % 16 == 0) return {3.6, true};
    if (i % 8 == 0) return {2.6, false};
    if (i % 4 == 0) return {1.9, false};
    return {1.1, false};
}

void line(QPainter& p, double dpi, double widthMm, QPointF a, QPointF b) {
    QPen pen(Qt::black);
    pen.setWidthF(stroke(dpi, widthMm));
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(a, b);
}

// Text with its top-left corner at (x, y); narrowed when it would run past maxWidth.
void label(QPainter& p, double dpi, double x, double y, const QString& text, bool bold = false, double maxWidth = 0) {
    const int weight = bold ? QFont::Bold : QFont::Normal;
    double size = 2.4 / 25.4 * dpi;
    QFont font = monospaceFont(size, p.device(), weight);
    const double width = QFontMetricsF(font, p.device()).horizontalAdvance(text);
    if (maxWidth > 0 && width > maxWidth) font = monospaceFont(size * maxWidth / width, p.device(), weight);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(x, y + QFontMetricsF(font, p.device()).ascent()), text);
}

// `copies`: the images of about this size the caller holds meanwhile (the image rulers are added to).
QImage record(long long width, long long height, double dpi, int copies, const std::function<void(QPainter&)>& paint) {
    QImage image = budgetedWhiteImage(width, height, dpi, RasterHold{copies, 0});
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return image;
}

}  // namespace

long long Ruler::bandPx(double dpi) {
    return Dpi::dots(kBandMm, dpi);
}

void Ruler::paintHorizontal(QPainter& p, double width, double height, double dpi) {
    const double d = dpi / 25.4;
    const auto mmCount = static_cast<long long>(std::floor(width / d));
    for (long long i = 0; i <= mmCount; ++i) {
        const Tick t = mmTick(i);
        line(p, dpi, t.thick ? kThickMm : kThinMm, {i * d, 0}, {i * d, t.lengthMm * d});
        if (i > 0 && i % 10 == 0) label(p, dpi, i * d + d, 0.4 * d, QString::number(i));
    }
    label(p, dpi, 0.6 * d, 0.3 * d, QStringLiteral("mm"), true);
    const auto sixteenths = static_cast<long long>(std::floor(width / d / 25.4 * 16));
    for (long long i = 0; i <= sixteenths; ++i) {
        const Tick t = sixteenthTick(i);
        const double x = i * dpi / 16;
        line(p, dpi, t.thick ? kThickMm : kThinMm, {x, height - t.lengthMm * d}, {x, height});
        if (i > 0 && i % 16 == 0) label(p, dpi, x + d, height - 3.4 * d, QString::number(i / 16) + '"');
    }
    label(p, dpi, 0.6 * d, height - 3.4 * d, QStringLiteral("in"), true);
}

void Ruler::paintVertical(QPainter& p, double width, double height, double dpi) {
    const double d = dpi / 25.4;
    const auto mmCount = static_cast<long long>(std::floor(height / d));
    for (long long i = 0; i <= mmCount; ++i) {
        const Tick t = mmTick(i);
        line(p, dpi, t.thick ? kThickMm : kThinMm, {0, i * d}, {t.lengthMm * d, i * d});
        if (i > 0 && i % 10 == 0) label(p, dpi, 0.4 * d, i * d + 0.3 * d, QString::number(i));
    }
    const auto sixteenths = static_cast<long long>(std::floor(height / d / 25.4 * 16));
    for (long long i = 0; i <= sixteenths; ++i) {
        const Tick t = sixteenthTick(i);
        const double y = i * dpi / 16;
        line(p, dpi, t.thick ? kThickMm : kThinMm, {width - t.lengthMm * d, y}, {width, y});
        if (i > 0 && i % 16 == 0) label(p, dpi, width - 3.2 * d, y + 0.3 * d, QString::number(i / 16) + '"');
    }
}

void Ruler::paintVernier(QPainter& p, double dpi) {
    const double d = dpi / 25.4;
    line(p, dpi, kVernierThickMm, {1 * d, 2 * d}, {10 * d, 2 * d});
    for (int i = 0; i <= 10; ++i) {
        const double x = 1 * d + i * 0.9 * d;
        const bool major = i % 5 == 0;
        line(p, dpi, major ? kVernierThickMm : kThinMm, {x, 2 * d}, {x, 4 * d});
        if (major) label(p, dpi, x - 0.4 * d, 4.1 * d, QString::number(i));
    }
    // At the ruler's label size the title is wider than the 13 mm band; keep it whole inside.
    label(p, dpi, 1 * d, 6.4 * d, QStringLiteral("vernier 0.1mm"), true, (kBandMm - 1.5) * d);
}

QImage Ruler::horizontal(double lengthMm, double dpi) {
    const long long w = Dpi::dots(lengthMm, dpi), b = bandPx(dpi);
    return record(w, b, dpi, 1,
                  [&](QPainter& p) { paintHorizontal(p, static_cast<double>(w), static_cast<double>(b), dpi); });
}

QImage Ruler::vertical(double lengthMm, double dpi) {
    const long long h = Dpi::dots(lengthMm, dpi), b = bandPx(dpi);
    return record(b, h, dpi, 1,
                  [&](QPainter& p) { paintVertical(p, static_cast<double>(b), static_cast<double>(h), dpi); });
}

QImage Ruler::vernier(double dpi) {
    const long long b = bandPx(dpi);
    return record(b, b, dpi, 1, [&](QPainter& p) { paintVernier(p, dpi); });
}

std::string Ruler::png(const QImage& image) {
    return encodePng(image, std::nullopt);
}

QImage Ruler::addRulers(const QImage& image, double dpi) {
    if (image.isNull()) throw FormatError("There is no image to add rulers to.");
    const long long b = bandPx(dpi);
    const long long w = image.width(), h = image.height();
    return record(w + b, h + b, dpi, 2, [&](QPainter& p) {
        p.drawImage(0, 0, image);
        // Each scale stays inside its own band: a label near the end must not spill over the image.
        auto inBand = [&](long long x, long long y, long long bw, long long bh, const std::function<void()>& paint) {
            p.save();
            p.setClipRect(QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(bw), static_cast<int>(bh)));
            p.translate(static_cast<double>(x), static_cast<double>(y));
            paint();
            p.restore();
        };
        inBand(0, h, w, b, [&] { paintHorizontal(p, static_cast<double>(w), static_cast<double>(b), dpi); });
        inBand(w, 0, b, h, [&] { paintVertical(p, static_cast<double>(b), static_cast<double>(h), dpi); });
        inBand(w, h, b, b, [&] { paintVernier(p, dpi); });
    });
}

}  // namespace kavelo
