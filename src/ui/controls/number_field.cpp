#include "ui/controls/number_field.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "ui/controls/control_style.h"
#include "ui/theme.h"

namespace kavelo::ui {

namespace {

// Space between the typed text, the used-value note and the suffix, and from the suffix to the frame.
constexpr int kGap = 6;
constexpr int kEndPad = 6;

// A stored NaN and a typed "nan" are the same value for the purpose of keeping what was typed.
bool sameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// from_chars rejects literals whose value does not fit a double; a person typing 1e400 or 1e-400 means
// "very large" or "very small", which a double spells as infinity or zero, exactly as strtod reads them.
// `literal` is an unsigned decimal literal that from_chars matched in full.
double outOfRangeValue(std::string_view literal, bool negative) {
    int exponent = 0;
    if (const auto e = literal.find_first_of("eE"); e != std::string_view::npos) {
        std::string_view digits = literal.substr(e + 1);
        const bool negativeExponent = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        long long magnitude = 0;
        for (const char c : digits) magnitude = std::min<long long>(magnitude * 10 + (c - '0'), 1'000'000'000);
        exponent = int(negativeExponent ? -magnitude : magnitude);
        literal = literal.substr(0, e);
    }
    // The decimal exponent of the leading significant digit decides between overflow and underflow.
    const auto point = literal.find('.');
    const std::string_view whole = literal.substr(0, point);
    const auto firstWhole = whole.find_first_not_of('0');
    long long leading = 0;
    if (firstWhole != std::string_view::npos) {
        leading = (long long)(whole.size() - firstWhole) - 1;
    } else if (point != std::string_view::npos) {
        const std::string_view fraction = literal.substr(point + 1);
        const auto firstFraction = fraction.find_first_not_of('0');
        leading = firstFraction == std::string_view::npos ? 0 : -(long long)firstFraction - 1;
    }
    const double magnitude = leading + exponent >= 0 ? HUGE_VAL : 0.0;
    return negative ? -magnitude : magnitude;
}

}  // namespace

NumberField::NumberField(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, &NumberField::onTextEdited);
}

QString NumberField::format(double value) {
    if (value == 0) return QStringLiteral("0");  // also -0: a minus sign on nothing reads as an error
    if (std::isnan(value)) return QStringLiteral("nan");
    char buffer[400];
    std::to_chars_result result;
    // Whole numbers in plain digits: 1000000 rather than the shorter 1e+06 a person would not type.
    // Above 1e15 doubles stop being exact integers and the digits would mislead, so the shortest form
    // takes over there.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    } else {
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

std::optional<double> NumberField::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    std::string ascii;
    ascii.reserve(size_t(trimmed.size()));
    for (const QChar c : trimmed) {
        if (c.unicode() > 0x7f) return std::nullopt;  // other scripts' digits and minus signs included
        ascii.push_back(char(c.unicode()));
    }
    std::string_view literal = ascii;
    bool negative = false;
    // from_chars takes a minus sign but not a plus sign; a second sign after either is junk.
    if (!literal.empty() && (literal.front() == '+' || literal.front() == '-')) {
        negative = literal.front() == '-';
        literal.remove_prefix(1);
        if (literal.empty() || literal.front() == '+' || literal.front() == '-') return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(literal.data(), literal.data() + literal.size(), value, std::chars_format::general);
    if (end != literal.data() + literal.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) return outOfRangeValue(literal, negative);
    if (error != std::errc{}) return std::nullopt;
    return negative ? -value : value;
}

void NumberField::setSuffix(const QString& suffix) {
    if (suffix == suffix_) return;
    suffix_ = suffix;
    updateMargins();
    update();
}

void NumberField::setValue(double value) {
    const bool keepBuffer = hasValue_ && !dropBuffer_ && [&] {
        const auto typed = parse(text());
        return typed && sameValue(*typed, value);
    }();
    value_ = value;
    hasValue_ = true;
    dropBuffer_ = false;
    if (keepBuffer) return;
    setText(format(value));
    setInvalid(false);
}

void NumberField::setUsedValue(std::optional<double> used, const QString& why) {
    if (used) {
        used_ = used;
        usedWhy_ = why;
    } else {
        used_.reset();
        usedWhy_.clear();
    }
    updateToolTip();
    updateMargins();
    update();
}

void NumberField::onTextEdited(const QString& text) {
    if (const auto number = parse(text)) {
        setInvalid(false);
        emit edited(*number);
    } else {
        const QString typed = text.trimmed();
        setInvalid(true, typed.isEmpty()
                             ? tr("An empty field is not a number — the stored value %1 stays.").arg(format(value_))
                             : tr("“%1” is not a number — the stored value %2 stays.").arg(typed, format(value_)));
    }
}

void NumberField::setInvalid(bool invalid, const QString& reason) {
    if (invalid == invalid_ && reason == invalidWhy_) return;
    invalid_ = invalid;
    invalidWhy_ = invalid ? reason : QString();
    updateToolTip();
    update();
}

void NumberField::updateToolTip() {
    // The reason the text is refused matters more than a note on the value in use: it is what the
    // person is looking at right now.
    const QString ours = invalid_ ? invalidWhy_ : usedWhy_;
    if (!ours.isEmpty()) {
        if (!ownsToolTip_) {
            ownerToolTip_ = toolTip();
            ownsToolTip_ = true;
        }
        setToolTip(ours);
    } else if (ownsToolTip_) {
        setToolTip(ownerToolTip_);
        ownsToolTip_ = false;
    }
}

QString NumberField::noteText() const {
    return used_ ? QStringLiteral("→ ") + format(*used_) : QString();
}

QFont NumberField::noteFont() const {
    return controls_detail::designFont(11, font());
}

void NumberField::updateMargins() {
    int right = 0;
    if (!suffix_.isEmpty()) right += fontMetrics().horizontalAdvance(suffix_) + kEndPad;
    if (used_) right += QFontMetrics(noteFont()).horizontalAdvance(noteText()) + (right ? kGap : kEndPad);
    if (right) right += kGap;
    const QMargins margins = textMargins();
    setTextMargins(margins.left(), margins.top(), right, margins.bottom());
}

void NumberField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (suffix_.isEmpty() && !used_ && !invalid_) return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);

    int right = contents.right() + 1 - kEndPad;
    if (!suffix_.isEmpty()) {
        const int width = fontMetrics().horizontalAdvance(suffix_);
        painter.setFont(font());
        painter.setPen(theme::secondaryText());
        painter.drawText(QRect(right - width, contents.top(), width, contents.height()),
                         Qt::AlignRight | Qt::AlignVCenter, suffix_);
        right -= width + kGap;
    }
    if (used_) {
        const QFont small = noteFont();
        const QString note = noteText();
        const int width = QFontMetrics(small).horizontalAdvance(note);
        painter.setFont(small);
        painter.setPen(theme::warning());
        painter.drawText(QRect(right - width, contents.top(), width, contents.height()),
                         Qt::AlignRight | Qt::AlignVCenter, note);
    }
    if (invalid_) {
        QPen pen(theme::error());
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    }
}

void NumberField::hideEvent(QHideEvent* event) {
    dropBuffer_ = true;
    QLineEdit::hideEvent(event);
}

void NumberField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateMargins();
}

}  // namespace kavelo::ui
