#include "ui/controls/plain_text_field.h"

#include <QPainter>

#include "ui/theme.h"

namespace kavelo::ui {

PlainTextField::PlainTextField(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, &PlainTextField::edited);
}

void PlainTextField::setStoredText(const QString& text) {
    // Writing back the text just typed would move the caret to the end; a field that was hidden has no
    // caret worth keeping and starts over from what is stored.
    if (dropBuffer_ || this->text() != text) setText(text);
    dropBuffer_ = false;
}

void PlainTextField::setInvalid(bool invalid, const QString& reason) {
    const QString why = invalid ? reason : QString();
    if (invalid == invalid_ && why == invalidWhy_) return;
    invalid_ = invalid;
    invalidWhy_ = why;
    setToolTip(invalid_ ? invalidWhy_ : validTip_);
    update();
}

void PlainTextField::setValidToolTip(const QString& tip) {
    validTip_ = tip;
    if (!invalid_) setToolTip(tip);
}

void PlainTextField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!invalid_) return;
    // The same frame as a number field's: one look for every field whose text cannot be used.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(theme::error());
    pen.setWidthF(1.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
}

void PlainTextField::hideEvent(QHideEvent* event) {
    dropBuffer_ = true;
    QLineEdit::hideEvent(event);
}

}  // namespace kavelo::ui
