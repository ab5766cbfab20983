#include "ui/controls/jump_link.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/controls/control_style.h"
#include "ui/theme.h"

namespace kavelo::ui {

JumpLink::JumpLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFont(controls_detail::monoFont(10));
    controls_detail::setTextColor(this, theme::accent());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);  // the click target is the text, not the row
}

void JumpLink::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps the release with this label instead of a parent.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void JumpLink::mouseReleaseEvent(QMouseEvent* event) {
    // Like a button: letting go outside the link cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit tapped();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void JumpLink::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!event->isAutoRepeat()) emit tapped();
            event->accept();
            return;
        default:
            QLabel::keyPressEvent(event);
    }
}

// A label draws no focus frame; underlining shows a keyboard user where Enter will go.
void JumpLink::focusInEvent(QFocusEvent* event) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QLabel::focusInEvent(event);
}

void JumpLink::focusOutEvent(QFocusEvent* event) {
    QFont plain = font();
    plain.setUnderline(false);
    setFont(plain);
    QLabel::focusOutEvent(event);
}

void JumpLink::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) controls_detail::setTextColor(this, theme::accent());
}

}  // namespace kavelo::ui
