#pragma once
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace kavelo::ui {

// A small text button whose name is what screen readers say and what its tooltip shows (its text may
// be a glyph such as "−" or "▶"). Reached with Tab, not by every click, so a click leaves the focus
// where the person was typing.
inline QToolButton* namedToolButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setAccessibleName(name);
    b->setToolTip(name);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

}  // namespace kavelo::ui
