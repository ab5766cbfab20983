#include "render/element_painter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace kavelo {

namespace {

// Point sizes are resolved against the device's logical resolution; convert so that the font is
// `sizeUnits` high in user units on every device (image, PDF, screen).
QFont fontOfSize(const QString& family, QFont::StyleHint hint, double sizeUnits, const QPaintDevice* device,
                 int weight) {
    QFont font(family);
    font.setStyleHint(hint);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(static_cast<QFont::Weight>(weight));
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72.0;
    font.setPointSizeF(std::max(0.01, sizeUnits * 72.0 / dpi));
    return font;
}

}  // namespace

QFont monospaceFont(double sizeUnits, const QPaintDevice* device, int weight, const char* family) {
    return fontOfSize(QString::fromLatin1(family), QFont::Monospace, sizeUnits, device, weight);
}

QFont sansFont(double sizeUnits, const QPaintDevice* device, int weight) {
    return fontOfSize(QString::fromLatin1(kSansFamily), QFont::Helvetica, sizeUnits, device, weight);
}

void paintCentredText(QPainter& painter, const QString& text, const QFont& font, double left, double top,
                      double width) {
    if (text.isEmpty()) return;
    QTextLayout layout(text, font, painter.device());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    painter.save();
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(left, top));
    painter.restore();
}

void paintText(QPainter& painter, const TextElement& element, const QColor& colour, const char* monoFamily) {
    if (element.text.empty() || element.height <= 0) return;
    const QString text = QString::fromStdString(element.text);
    double size = 0.9 * element.height;
    QFont font = monospaceFont(size, painter.device(), QFont::Normal, monoFamily);
    double width = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
    if (element.width > 0 && width > element.width) {
        // A line wider than its box would run into the neighbouring digits or off the label.
        size *= element.width / width;
        font = monospaceFont(size, painter.device(), QFont::Normal, monoFamily);
        width = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
    }
    double left = element.left;
    if (element.align == TextAlign::center)
        left += (element.width - width) / 2;
    else if (element.align == TextAlign::right)
        left += element.width - width;
    const QFontMetricsF metrics(font, painter.device());
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(left, element.top + metrics.ascent()), text);
    painter.restore();
}

void paintElements(QPainter& painter, const std::vector<LayoutElement>& elements, const QColor& colour,
                   const char* monoFamily) {
    for (const LayoutElement& e : elements) {
        if (const auto* bar = std::get_if<BarElement>(&e)) {
            if (bar->black) painter.fillRect(QRectF(bar->left, bar->top, bar->width, bar->height), colour);
        } else if (const auto* text = std::get_if<TextElement>(&e)) {
            paintText(painter, *text, colour, monoFamily);
        }
    }
}

void paintElementsAsPath(QPainter& painter, const std::vector<LayoutElement>& elements, double unit,
                         const QColor& colour, const char* monoFamily) {
    std::vector<QRectF> bars;
    bars.reserve(elements.size());
    for (const LayoutElement& e : elements) {
        if (const auto* bar = std::get_if<BarElement>(&e); bar && bar->black)
            bars.emplace_back(bar->left, bar->top, bar->width, bar->height);
    }
    if (!bars.empty()) {
        // One drawRects call is one path of rectangles and one fill in the PDF; the bars of a symbol
        // never overlap, so the fill rule cannot open a hole.
        painter.save();
        painter.scale(unit, unit);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRects(bars.data(), static_cast<int>(bars.size()));
        painter.restore();
    }
    for (const LayoutElement& e : elements) {
        if (const auto* text = std::get_if<TextElement>(&e)) {
            TextElement scaled = *text;
            scaled.left *= unit;
            scaled.top *= unit;
            scaled.width *= unit;
            scaled.height *= unit;
            paintText(painter, scaled, colour, monoFamily);
        }
    }
}

void paintDashedFrame(QPainter& painter, const QRectF& rect, double strokePx, double dashPx, double gapPx,
                      const QColor& colour) {
    const QRectF r = rect.adjusted(strokePx / 2, strokePx / 2, -strokePx / 2, -strokePx / 2);
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    QPen pen(colour, strokePx, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({dashPx / strokePx, gapPx / strokePx});
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

}  // namespace kavelo
