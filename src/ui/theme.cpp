/*
 * Turns the application palette into the studio's colours. Each named colour goes through one
 * helper that tests the current window background and returns its light or dark variant, so
 * nothing is cached here and a colour fetched before a palette switch has to be fetched again. The
 * two palettes at the end feed that same test once one of them is installed on the application, so
 * their Window colours decide which variants apply.
 */
#include "ui/theme.h"

#include <QApplication>

namespace kavelo::ui::theme {

namespace {
QColor pick(const char* light, const char* dark) {
    return QColor(appIsDark() ? dark : light);
}
}  // namespace

bool isDark(const QPalette& palette) {
    // HSL lightness is the mean of the largest and smallest channel, from 0 to 255. The light
    // palette's #eceef1 gives about 238 and the dark one's #1b1c1f gives 29, so a new Window
    // colour must stay on its own side of 128.
    return palette.color(QPalette::Window).lightness() < 128;
}
bool appIsDark() {
    return isDark(QApplication::palette());
}

QColor accent() {
    return pick("#1769e0", "#4c9aff");
}
QColor secondaryText() {
    return pick("#6b6f76", "#a0a4ab");
}
QColor warning() {
    return pick("#c25e00", "#ff9f43");
}
QColor error() {
    return pick("#c62828", "#ff6b6b");
}
QColor ok() {
    return pick("#1e7b34", "#4cc36a");
}
QColor canvas() {
    return pick("#ffffff", "#2b2d31");
}
QColor divider() {
    return pick("#d9dbe0", "#44474d");
}
QColor sidebar() {
    return pick("#f3f4f6", "#232427");
}
QColor toolbar() {
    return pick("#fbfbfc", "#1e1f22");
}

QPalette lightPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor("#eceef1"));
    p.setColor(QPalette::WindowText, QColor("#1d1f23"));
    p.setColor(QPalette::Base, QColor("#ffffff"));
    p.setColor(QPalette::AlternateBase, QColor("#f3f4f6"));
    p.setColor(QPalette::Text, QColor("#1d1f23"));
    p.setColor(QPalette::PlaceholderText, QColor("#8a8e95"));
    p.setColor(QPalette::Button, QColor("#f5f6f8"));
    p.setColor(QPalette::ButtonText, QColor("#1d1f23"));
    // Highlight and Link repeat the accent() variant, and Base the canvas() one, in both palettes;
    // change them together.
    p.setColor(QPalette::Highlight, QColor("#1769e0"));
    p.setColor(QPalette::HighlightedText, QColor("#ffffff"));
    p.setColor(QPalette::ToolTipBase, QColor("#ffffe8"));
    p.setColor(QPalette::ToolTipText, QColor("#1d1f23"));
    p.setColor(QPalette::Link, QColor("#1769e0"));
    p.setColor(QPalette::Mid, QColor("#c4c7cc"));
    p.setColor(QPalette::Light, QColor("#ffffff"));
    p.setColor(QPalette::Dark, QColor("#9a9ea5"));
    // Setting a role without a group fills all groups, so the Disabled overrides must come after
    // the plain ones.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor("#a0a4ab"));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#a0a4ab"));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#a0a4ab"));
    return p;
}

QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor("#1b1c1f"));
    p.setColor(QPalette::WindowText, QColor("#e6e7ea"));
    p.setColor(QPalette::Base, QColor("#2b2d31"));
    p.setColor(QPalette::AlternateBase, QColor("#313338"));
    p.setColor(QPalette::Text, QColor("#e6e7ea"));
    p.setColor(QPalette::PlaceholderText, QColor("#7d818a"));
    p.setColor(QPalette::Button, QColor("#313338"));
    p.setColor(QPalette::ButtonText, QColor("#e6e7ea"));
    p.setColor(QPalette::Highlight, QColor("#4c9aff"));
    // Near-black here, since the dark variant's highlight is a paler blue.
    p.setColor(QPalette::HighlightedText, QColor("#0b0c0e"));
    p.setColor(QPalette::ToolTipBase, QColor("#313338"));
    p.setColor(QPalette::ToolTipText, QColor("#e6e7ea"));
    p.setColor(QPalette::Link, QColor("#4c9aff"));
    p.setColor(QPalette::Mid, QColor("#4a4d54"));
    p.setColor(QPalette::Light, QColor("#3a3c42"));
    p.setColor(QPalette::Dark, QColor("#111214"));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor("#6b6f76"));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#6b6f76"));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#6b6f76"));
    return p;
}

QString css(const QColor& color) {
    // HexRgb drops any alpha, so a translucent colour comes out opaque.
    return color.name(QColor::HexRgb);
}

}  // namespace kavelo::ui::theme
