#pragma once
#include <QColor>
#include <QPalette>

class QWidget;

namespace kavelo::ui {

// The studio's colours. Each named colour has a light and a dark variant; which one applies follows
// the application palette (a dark window background means dark), so widgets need no theme state.
namespace theme {

bool isDark(const QPalette& palette);
bool appIsDark();  // the application palette

QColor accent();         // links, the selected page tab
QColor secondaryText();  // captions, hints, the state word "new" / "saved"
QColor warning();        // orange: "not saved", the over-half logo verdict
QColor error();          // red: invalid input, unreadable data
QColor ok();             // green: "✓ check digit valid", the robust logo verdict
QColor canvas();         // section cards, the resolved-payload box
QColor divider();        // card edges, the toolbar's bottom line
QColor sidebar();        // sidebar background
QColor toolbar();        // toolbar background

// The palettes the theme toggle switches between. Qt 6.4 has no colour-scheme API, so a dark
// platform is recognised from the palette the platform gave at start-up.
QPalette lightPalette();
QPalette darkPalette();

// CSS colour text for style sheets ("#rrggbb").
QString css(const QColor& color);

}  // namespace theme
}  // namespace kavelo::ui
