#include "render/element_painter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QString>
#include <algorithm>

namespace kavelo {

QFont monospaceFont(double sizeUnits, const QPaintDevice* device, int weight, const char* family) {
    QFont font(QString::fromLatin1(family));
    font.setStyleHint(QFont::Monospace);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(static_cast<QFont::Weight>(weight));
    // Point sizes are resolved against the device's logical resolution; convert so that the font
    // is `sizeUnits` high in user units on every device (image, PDF, screen).
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72.0;
    font.setPointSizeF(std::max(0.01, sizeUnits * 72.0 / dpi));
    return font;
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

}  // namespace kavelo
