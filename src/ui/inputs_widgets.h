#pragma once
#include <QFont>
#include <QLayout>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;

namespace kavelo::ui {

class LabeledField;
class NumberField;
class PlainTextField;

// Small building blocks shared by the sections of the inputs panel. Every control is built once; the
// sections only re-sync them, so these helpers never emit a user signal while showing a stored value.
namespace inputs {

// The core's labels and names are UTF-8 views; popups store enum values as ints.
inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline int asInt(auto e) {
    return static_cast<int>(e);
}

// One popup item: the stored value and the text a person reads.
struct Item {
    QVariant value;
    QString label;
};
using Items = std::vector<Item>;

// A check row: the box and its label, shown as written. The object name is the edit key, the accessible
// name the label.
QCheckBox* checkRow(const QString& label, const QString& key);
// A full-width popup that shrinks with the sidebar instead of widening it.
QComboBox* popup(const QString& key);
NumberField* numberField(const QString& key, const QString& suffix = {});
PlainTextField* textField(const QString& key);
// Captions its child (which takes the caption as accessible name) and carries the child's key with a
// ".field" suffix so tests can reach the caption too.
LabeledField* labeled(const QString& caption, QWidget* child);
// A word-wrapped help line in the small caption size; its colour is set by setTextColor on sync.
QLabel* helpText(const QString& text);
// `font` at a size designed in pixels against a 12 px body text, scaled with the application font.
QFont scaledFont(qreal designPx, QFont font);
// The caption size of help texts and notes.
void useSmallFont(QWidget* w);

// Replaces the items only when they differ from the shown ones, so the open popup and the current
// choice survive an ordinary re-sync.
void setItems(QComboBox* box, const Items& items);
// Shows the item with this value, or no choice when none has it. Emits nothing.
void showValue(QComboBox* box, const QVariant& value);
void showChecked(QCheckBox* box, bool checked);
void setTextColor(QWidget* w, const QColor& color);

// The typed number clamped to [lo, hi]; none for not-a-number, which no clamp can place.
std::optional<double> clamped(double v, double lo, double hi);
// The typed number rounded half away from zero, then clamped; none for not-a-number.
std::optional<int> roundedClamped(double v, int lo, int hi);

// The note a number field shows when the value used differs from the stored one; none when they agree.
// `what` names the quantity ("The resolution"), `unit` follows the used number (" DPI", " mm") and
// `rangeUnit` the range.
std::optional<std::pair<double, QString>> usedNote(double stored, double used, double lo, double hi,
                                                   const QString& what, const QString& unit, const QString& rangeUnit);

// A push button with room around its text: the style's own margins leave a long label such as
// "Generate GTIN-14" touching the frame.
class PaddedButton : public QPushButton {
public:
    PaddedButton(const QString& text, const QString& key);
    // The text shown as written ("&" included) and read out as the accessible name.
    void setLabel(const QString& text);
    QSize sizeHint() const override;
};

// Lays its items out left to right and wraps to a new row when the width runs out, so a row of
// buttons never widens a narrow sidebar. Hidden widgets take no room; items of a row are centred
// vertically.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int hSpacing = 8, int vSpacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> items_;
    int hSpacing_;
    int vSpacing_;
};

// The resolved-payload box: monospace text in a rounded box that wraps anywhere, so a long Digital
// Link URL or an unbroken free text never widens the sidebar. A payload is drawn with the divider
// edge, an error in red inside a red edge; with neither the box stays empty at one line's height.
// Under a payload, detail lines in the secondary colour give the same data in its other forms (the
// Digital Link, the human-readable line).
class PayloadBox : public QWidget {
public:
    enum class Kind { empty, payload, error };

    explicit PayloadBox(QWidget* parent = nullptr);

    // `text` is what the symbol carries (and what Copy copies); `shown` how it is drawn when that
    // differs (an element string with its FNC1 separators marked); `details` the lines under it.
    void setContent(Kind kind, const QString& text, const QStringList& details = {}, const QString& shown = {});
    Kind kind() const { return kind_; }
    QString text() const { return text_; }
    // The payload as drawn, and the detail lines.
    QString shownText() const { return shown_.isEmpty() ? text_ : shown_; }
    QStringList details() const { return details_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lines of the text laid out in `textWidth`; breaks are preferred after '/', '?' and '&'.
    int textHeight(int textWidth) const;

    Kind kind_ = Kind::empty;
    QString text_;
    QString shown_;
    QStringList details_;
    std::vector<QString> display_;  // the paragraphs with break opportunities after URL separators
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

}  // namespace inputs
}  // namespace kavelo::ui
