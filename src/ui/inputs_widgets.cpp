#include "ui/inputs_widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QWheelEvent>
#include <QWidgetItem>
#include <algorithm>
#include <cmath>

#include "ui/controls/control_style.h"
#include "ui/controls/labeled_field.h"
#include "ui/controls/number_field.h"
#include "ui/controls/plain_text_field.h"
#include "ui/theme.h"

namespace kavelo::ui::inputs {

QCheckBox* checkRow(const QString& label, const QString& key) {
    auto* box = new QCheckBox(controls_detail::literalText(label));
    box->setObjectName(key);
    box->setAccessibleName(label);
    return box;
}

namespace {

// A popup that leaves the wheel to the sidebar unless it has the focus: scrolling the panel past a
// popup must not change (and store) its choice.
class Popup : public QComboBox {
public:
    Popup() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (hasFocus())
            QComboBox::wheelEvent(event);
        else
            event->ignore();
    }
};

}  // namespace

QComboBox* popup(const QString& key) {
    auto* box = new Popup;
    box->setObjectName(key);
    // The longest item ("Kavelo Resolver · resolver.kavelo.example") would otherwise set the
    // sidebar's minimum width; the open list still shows every item in full.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

NumberField* numberField(const QString& key, const QString& suffix) {
    auto* field = new NumberField;
    field->setObjectName(key);
    if (!suffix.isEmpty()) field->setSuffix(suffix);
    return field;
}

PlainTextField* textField(const QString& key) {
    auto* field = new PlainTextField;
    field->setObjectName(key);
    return field;
}

LabeledField* labeled(const QString& caption, QWidget* child) {
    auto* field = new LabeledField(caption, child);
    field->setObjectName(child->objectName() + QStringLiteral(".field"));
    return field;
}

QFont scaledFont(qreal designPx, QFont font) {
    // Sizes are designed against a 12 px body text and follow the application font, as the common
    // controls' captions do, so help texts and captions keep their proportions.
    const int bodyPx = QFontInfo(QApplication::font()).pixelSize();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(designPx * (bodyPx > 0 ? bodyPx : 12) / 12.0))));
    return font;
}

void useSmallFont(QWidget* w) {
    w->setFont(scaledFont(10, QApplication::font()));
}

QLabel* helpText(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    useSmallFont(label);
    return label;
}

void setItems(QComboBox* box, const Items& items) {
    bool same = box->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemData(i) == items[static_cast<std::size_t>(i)].value &&
               box->itemText(i) == items[static_cast<std::size_t>(i)].label;
    if (same) return;
    const QSignalBlocker block(box);
    box->clear();
    for (const Item& item : items) box->addItem(item.label, item.value);
}

void showValue(QComboBox* box, const QVariant& value) {
    const int index = box->findData(value);
    if (box->currentIndex() != index) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(index);
    }
    // The popup may be narrower than its item; the tool tip keeps the whole choice readable.
    box->setToolTip(box->currentText());
}

void showChecked(QCheckBox* box, bool checked) {
    if (box->isChecked() == checked) return;
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

void setTextColor(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    if (p.color(QPalette::WindowText) == color) return;
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    w->setPalette(p);
}

std::optional<double> clamped(double v, double lo, double hi) {
    if (std::isnan(v)) return std::nullopt;
    return std::clamp(v, lo, hi);
}

std::optional<int> roundedClamped(double v, int lo, int hi) {
    if (std::isnan(v)) return std::nullopt;
    // Clamp before converting: a typed 1e300 must not overflow the int.
    return static_cast<int>(std::clamp(std::round(v), static_cast<double>(lo), static_cast<double>(hi)));
}

std::optional<std::pair<double, QString>> usedNote(double stored, double used, double lo, double hi,
                                                   const QString& what, const QString& unit, const QString& rangeUnit) {
    if (stored == used) return std::nullopt;
    const QString head = QStringLiteral("Used as %1%2: ").arg(NumberField::format(used), unit);
    if (!std::isfinite(stored)) return std::pair{used, head + QStringLiteral("%1 needs a finite number.").arg(what)};
    QString sentence = QStringLiteral("%1 is kept between %2 and %3%4.")
                           .arg(what, NumberField::format(lo), NumberField::format(hi), rangeUnit);
    sentence[0] = sentence[0].toLower();
    return std::pair{used, head + sentence};
}

PaddedButton::PaddedButton(const QString& text, const QString& key) : QPushButton(controls_detail::literalText(text)) {
    setObjectName(key);
    setAccessibleName(text);
}

void PaddedButton::setLabel(const QString& text) {
    setText(controls_detail::literalText(text));
    setAccessibleName(text);
}

QSize PaddedButton::sizeHint() const {
    const QSize hint = QPushButton::sizeHint();
    return {hint.width() + 12, std::max(hint.height(), 28)};
}

// --- FlowLayout -------------------------------------------------------------------------------------

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    for (QLayoutItem* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One row when there is room for it.
    int w = 0, h = 0, n = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        w += item->sizeHint().width() + (n++ ? hSpacing_ : 0);
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Row {
        std::vector<QLayoutItem*> items;
        int height = 0;
    };
    std::vector<Row> rows(1);
    int x = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        const int w = std::min(hint.width(), area.width());
        if (!rows.back().items.empty() && x + hSpacing_ + w > area.width()) {
            rows.emplace_back();
            x = 0;
        }
        x += (rows.back().items.empty() ? 0 : hSpacing_) + w;
        rows.back().items.push_back(item);
        rows.back().height = std::max(rows.back().height, hint.height());
    }
    int y = area.y();
    bool first = true;
    for (const Row& row : rows) {
        if (row.items.empty()) continue;
        if (!first) y += vSpacing_;
        first = false;
        int left = area.x();
        for (QLayoutItem* item : row.items) {
            const QSize hint = item->sizeHint();
            const int w = std::min(hint.width(), area.width());
            if (apply) item->setGeometry(QRect(left, y + (row.height - hint.height()) / 2, w, hint.height()));
            left += w + hSpacing_;
        }
        y += row.height;
    }
    const QMargins m = contentsMargins();
    return y - area.y() + m.top() + m.bottom();
}

// --- PayloadBox -------------------------------------------------------------------------------------

namespace {
constexpr int kInset = 8;
constexpr qreal kRadius = 6;
constexpr QChar kBreak(0x200B);  // zero-width space: a break opportunity that draws nothing
}  // namespace

PayloadBox::PayloadBox(QWidget* parent) : QWidget(parent) {
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    setFont(scaledFont(10, mono));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("Resolved payload"));

    // The text cannot be selected, so it can at least be copied whole.
    auto* copy = new QAction(QStringLiteral("Copy"), this);
    connect(copy, &QAction::triggered, this, [this] {
        if (!text_.isEmpty()) QGuiApplication::clipboard()->setText(text_);
    });
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void PayloadBox::setContent(Kind kind, const QString& text, const QStringList& details, const QString& shown) {
    const QString drawn = shown == text ? QString() : shown;
    if (kind == kind_ && text == text_ && details == details_ && drawn == shown_) return;
    const bool relayout = text != text_ || details != details_ || drawn != shown_;
    kind_ = kind;
    text_ = text;
    details_ = details;
    shown_ = drawn;
    if (relayout) {
        display_.clear();
        QStringList paragraphs{shownText()};
        paragraphs += details;
        for (const QString& paragraph : paragraphs) {
            if (paragraph.isEmpty() && display_.empty()) continue;
            QString line;
            line.reserve(paragraph.size() + 16);
            for (QChar c : paragraph) {
                line.append(c);
                if (c == u'/' || c == u'?' || c == u'&') line.append(kBreak);
            }
            display_.push_back(line);
        }
        cachedWidth_ = -1;
        setAccessibleDescription(paragraphs.join(u'\n'));
        updateGeometry();
    }
    update();
}

namespace {

// Lays out one paragraph in `width`, each line placed below `top`; returns its height.
qreal layOut(QTextLayout& layout, qreal width, qreal top) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = top;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y - top;
}

constexpr int kParagraphGap = 4;

}  // namespace

int PayloadBox::textHeight(int textWidth) const {
    const QFontMetricsF fm(font());
    if (display_.empty() || textWidth <= 0) return static_cast<int>(std::ceil(fm.height()));
    if (textWidth == cachedWidth_) return cachedHeight_;
    qreal height = 0;
    for (std::size_t i = 0; i < display_.size(); ++i) {
        QTextLayout layout(display_[i], font());
        height += layOut(layout, textWidth, 0) + (i > 0 ? kParagraphGap : 0);
    }
    cachedWidth_ = textWidth;
    cachedHeight_ = static_cast<int>(std::ceil(height));
    return cachedHeight_;
}

int PayloadBox::heightForWidth(int width) const {
    return textHeight(width - 2 * kInset) + 2 * kInset;
}

QSize PayloadBox::sizeHint() const {
    const int w = 240;
    return {w, heightForWidth(w)};
}

QSize PayloadBox::minimumSizeHint() const {
    const QFontMetricsF fm(font());
    return {static_cast<int>(fm.horizontalAdvance(u'M') * 4) + 2 * kInset, static_cast<int>(fm.height()) + 2 * kInset};
}

void PayloadBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        cachedWidth_ = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void PayloadBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor edge = kind_ == Kind::error ? theme::error() : theme::divider();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(edge, 1));
    p.setBrush(theme::canvas());
    p.drawRoundedRect(box, kRadius, kRadius);
    if (display_.empty()) return;

    const qreal textWidth = width() - 2 * kInset;
    qreal y = 0;
    for (std::size_t i = 0; i < display_.size(); ++i) {
        if (i > 0) y += kParagraphGap;
        QTextLayout layout(display_[i], font());
        const qreal height = layOut(layout, textWidth, y);
        // The payload itself in the text colour (red for an error), its other forms quieter.
        const bool payload = i == 0 && !shownText().isEmpty();
        const QColor ink = kind_ == Kind::error ? theme::error()
                           : payload            ? palette().color(QPalette::Text)
                                                : theme::secondaryText();
        p.setPen(ink);
        layout.draw(&p, QPointF(kInset, kInset));
        y += height;
    }
}

}  // namespace kavelo::ui::inputs
