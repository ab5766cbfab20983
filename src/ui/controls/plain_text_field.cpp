#include "ui/controls/plain_text_field.h"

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

void PlainTextField::hideEvent(QHideEvent* event) {
    dropBuffer_ = true;
    QLineEdit::hideEvent(event);
}

}  // namespace kavelo::ui
