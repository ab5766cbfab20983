#pragma once
#include <QLineEdit>
#include <QString>

namespace kavelo::ui {

// A one-line field bound to a string. `edited` reports every user edit with the whole, untrimmed
// text; setStoredText replaces the text only when the stored one differs, so the caret never jumps
// while the owner stores what was typed.
class PlainTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit PlainTextField(QWidget* parent = nullptr);

    void setStoredText(const QString& text);

signals:
    void edited(const QString& text);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    bool dropBuffer_ = false;  // hidden since the last setStoredText: the next one starts a fresh buffer
};

}  // namespace kavelo::ui
