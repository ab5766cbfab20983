#pragma once
// Internal to the common controls: the type scale and theme colours they share.
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QWidget>
#include <cmath>

namespace kavelo::ui::controls_detail {

// Type sizes are designed in pixels against a 12 px body text (the usual desktop default). They are
// scaled by the application font, so a person who enlarges their desktop font enlarges captions,
// titles and page tabs with it instead of leaving them behind.
inline QFont designFont(qreal designPx, QFont font = QApplication::font()) {
    const int bodyPx = QFontInfo(QApplication::font()).pixelSize();
    font.setPixelSize(std::max(1, int(std::lround(designPx * (bodyPx > 0 ? bodyPx : 12) / 12.0))));
    return font;
}

// Digits that line up: DejaVu Sans Mono where installed, otherwise the platform's fixed font.
inline QFont monoFont(qreal designPx) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    const QFontInfo info(font);
    if (info.family() != QLatin1String("DejaVu Sans Mono") || !info.fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    font.setStyleHint(QFont::Monospace);
    return designFont(designPx, font);
}

// The text shown as written: a label with a buddy, a check box, a button or a menu entry reads "&" as
// the mark of its mnemonic, so "1D & 2D" would show as "1D _2D".
inline QString literalText(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Colours a label's text. Call it again on QEvent::PaletteChange: the theme colours depend on the
// application palette, which the theme toggle replaces.
inline void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    if (palette.color(widget->foregroundRole()) == color) return;
    palette.setColor(widget->foregroundRole(), color);
    widget->setPalette(palette);
}

}  // namespace kavelo::ui::controls_detail
