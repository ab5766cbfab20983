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

    // The owner's verdict on the stored text: while invalid the field has a red frame, as a number
    // field that does not read as a number, and `reason` as its tool tip. Valid again gives the
    // owner's own tool tip back.
    void setInvalid(bool invalid, const QString& reason = {});
    bool invalid() const { return invalid_; }
    // Sets the tool tip shown while the text is valid.
    void setValidToolTip(const QString& tip);

signals:
    void edited(const QString& text);

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool invalid_ = false;
    QString invalidWhy_;
    QString validTip_;
    bool dropBuffer_ = false;  // hidden since the last setStoredText: the next one starts a fresh buffer
};

}  // namespace kavelo::ui
