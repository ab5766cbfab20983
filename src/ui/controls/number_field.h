#pragma once
#include <QLineEdit>
#include <QString>
#include <optional>

namespace kavelo::ui {

// A one-line field bound to a decimal number. The owner stores what `edited` reports (clamped or
// rounded as it likes) and hands the stored value back with setValue; the field keeps the text being
// typed while it still reads as that value (1.50, "1." and 2e1 survive) and shows the stored value
// otherwise.
class NumberField : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberField(QWidget* parent = nullptr);

    // A short unit drawn inside the field at its right end ("mm", "DPI").
    void setSuffix(const QString& suffix);
    QString suffix() const { return suffix_; }

    // The stored value, after every change of the workspace. Also clears the invalid state when the
    // text is replaced.
    void setValue(double value);
    double value() const { return value_; }

    // When the owner computes with another value than the stored one (a resolution of 5 is used as
    // 36), the field says so: `used` is that value, `why` a one-line reason for the tool tip. None
    // clears the note.
    void setUsedValue(std::optional<double> used, const QString& why = {});
    std::optional<double> usedValue() const { return used_; }

    // True while the text does not read as a number; the field then has a red frame and the reason
    // as its tool tip, and the stored value stays as it was.
    bool invalid() const { return invalid_; }

    // The shortest text that reads back as the value; whole numbers without a decimal point.
    static QString format(double value);
    // The trimmed text as a floating-point literal (sign, digits, fraction, exponent, inf, nan), or none.
    static std::optional<double> parse(const QString& text);

signals:
    // Every user edit whose trimmed text parses, with that number. Nothing else emits it.
    void edited(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void updateMargins();
    void setInvalid(bool invalid, const QString& reason = {});
    void updateToolTip();
    QString noteText() const;
    QFont noteFont() const;

    double value_ = 0;
    QString suffix_;
    std::optional<double> used_;
    QString usedWhy_;
    bool invalid_ = false;
    QString invalidWhy_;
    bool hasValue_ = false;  // the first setValue always sets the text
    // Our reasons replace the owner's tool tip only while they apply.
    bool ownsToolTip_ = false;
    QString ownerToolTip_;
    bool dropBuffer_ = false;  // hidden since the last setValue: the next one starts a fresh buffer
};

}  // namespace kavelo::ui
