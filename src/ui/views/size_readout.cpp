#include "ui/views/size_readout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/theme.h"
#include "ui/views/scan_check.h"

namespace kavelo::ui {

namespace {

constexpr int kIconPx = 14;
constexpr int kColumnGap = 24;
// The outer size's type against the strip's own.
constexpr double kLargeScale = 1.6;
// Longest run of characters without a break opportunity before one is added: eight characters fit a
// readout column even in the narrowest window (a GTIN or an element string has no other break).
constexpr int kLongestRun = 8;
// A number is broken only when it is longer than a GTIN: "80614141123458" stays in one piece.
constexpr int kLongestNumber = 14;

enum class Mark { check, cross };

// A check mark or a cross in a circle, drawn in one colour at the screen's pixel ratio.
QPixmap markIcon(Mark mark, const QColor& colour, qreal ratio) {
    QPixmap pm(QSize(kIconPx, kIconPx) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawEllipse(QRectF(0.9, 0.9, kIconPx - 1.8, kIconPx - 1.8));
    QPainterPath path;
    if (mark == Mark::check) {
        path.moveTo(4.0, 7.3);
        path.lineTo(6.2, 9.5);
        path.lineTo(10.2, 4.9);
    } else {
        path.moveTo(4.7, 4.7);
        path.lineTo(9.3, 9.3);
        path.moveTo(9.3, 4.7);
        path.lineTo(4.7, 9.3);
    }
    p.drawPath(path);
    return pm;
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QLabel* textLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(1);
    // The column's width decides, and the height follows from it: a scroll area around the column then
    // scrolls only when the wrapped lines really are taller than the strip.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    l->setSizePolicy(policy);
    return l;
}

QScrollArea* scrolling(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

// A read longer than this is cut in the middle in the line; its tooltip holds all of it. A 3000-character
// payload would otherwise fill the strip with some ninety lines.
constexpr qsizetype kLongestShown = 96;
constexpr qsizetype kShownTail = 32;

// The text cut in its middle with an ellipsis when it is longer than kLongestShown, never inside a
// surrogate pair.
QString elidedMiddle(const QString& text) {
    if (text.size() <= kLongestShown) return text;
    qsizetype head = kLongestShown - kShownTail - 1, tail = kShownTail;
    if (text[head - 1].isHighSurrogate()) --head;
    if (text[text.size() - tail].isLowSurrogate()) --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

QString html(const QString& text) {
    return breakable(text).toHtmlEscaped();
}

// The whole read for the tooltip, wrapped (a rich-text tooltip wraps; a plain one is one long line).
QString fullTip(const QString& text) {
    return "<p>" + html(text) + "</p>";
}

// "Scans as: (01) 80614141123458 (21) 6789" with the symbology identifier small beside it.
QString scanLineHtml(const ScanFinding& f, bool several) {
    const QString read = QString::fromStdString(f.read.value_or(""));
    const QString lead = several ? QString::fromStdString(f.subject) + " scans as: " : QStringLiteral("Scans as: ");
    QString out = html(lead + elidedMiddle(read));
    if (!f.symbologyId.empty())
        out += "&nbsp;&nbsp;<small>" + QString::fromStdString(f.symbologyId).toHtmlEscaped() + "</small>";
    return out;
}

QString scanWarningText(const ScanFinding& f) {
    const QString subject = QString::fromStdString(f.subject);
    if (!f.read) return subject + " does not scan: the reader found no symbol in its print image.";
    QString read = elidedMiddle(QString::fromStdString(*f.read));
    if (!f.symbologyId.empty()) read += " (" + QString::fromStdString(f.symbologyId) + ")";
    return subject + " scans as \u201c" + read + "\u201d, not its data \u201c" +
           elidedMiddle(QString::fromStdString(f.expected)) + "\u201d.";
}

QString scanWarningTip(const ScanFinding& f) {
    if (!f.read) return {};
    const QString read = QString::fromStdString(*f.read), expected = QString::fromStdString(f.expected);
    if (read.size() <= kLongestShown && expected.size() <= kLongestShown) return {};
    return "<p>Read: " + html(read) + "</p><p>Expected: " + html(expected) + "</p>";
}

}  // namespace

int widestPiece(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ' && text[i] != QChar(0x200B) && text[i] != '\n') continue;
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(from, i - from)));
        from = i + 1;
    }
    return widest;
}

QString sizesBreakingBeforeTimes(const QString& text) {
    QString out = sizesKeptWhole(text);
    out.replace(QString(QChar(0x00A0)) + QChar(0x00D7), QStringLiteral(" ") + QChar(0x00D7));
    return out;
}

QString sizesKeptWhole(const QString& text) {
    static const QRegularExpression beforeUnit(QStringLiteral(" (?=(mm|in|px|DPI)\\b)"));
    static const QRegularExpression times(QStringLiteral(" \u00d7 "));
    static const QRegularExpression at(QStringLiteral("@ "));
    const QChar nbsp(0x00A0);
    QString out = text;
    out.replace(times, QString(nbsp) + QChar(0x00D7) + nbsp);
    out.replace(beforeUnit, QString(nbsp));
    out.replace(at, QString(QChar('@')) + nbsp);
    return out;
}

QString breakable(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int run = 0;
    bool digitsOnly = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        out += c;
        if (c.isSpace()) {
            run = 0;
            digitsOnly = true;
            continue;
        }
        ++run;
        digitsOnly = digitsOnly && c.isDigit();
        // A decimal point stays with its number ("23.45 mm"); a dot of a domain may end a line.
        const bool decimal = c == '.' && i > 0 && i + 1 < text.size() && text[i - 1].isDigit() && text[i + 1].isDigit();
        if (c == '/' || c == '?' || c == '&' || c == '=' || (c == '.' && !decimal) ||
            run >= (digitsOnly ? kLongestNumber : kLongestRun)) {
            out += QChar(0x200B);
            run = 0;
            digitsOnly = true;
        }
    }
    return out;
}

SizeReadout::SizeReadout(StoreBridge& bridge, QWidget* parent) : QWidget(parent), bridge_(bridge) {
    setObjectName("readout");
    setAccessibleName("Size readout");
    setFixedHeight(kHeight);
    setMinimumWidth(1);

    // Both columns scroll together in one area when the window is too narrow for their lines: one
    // scroll bar for the strip, never one per column.
    auto* content = new QWidget(this);
    content->setObjectName("readoutColumns");
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 12, 16, 10);
    row->setSpacing(kColumnGap);

    // Left column: the outer size and what the symbol carries.
    auto* left = new QWidget(content);
    left->setObjectName("readoutLeft");
    left->setAccessibleName("Readout size");
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    caption_ = textLabel(left, "readoutCaption");
    caption_->setText("Outer perimeter");
    QFont small = caption_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    caption_->setFont(small);
    mm_ = textLabel(left, "readoutMm");
    baseFont_ = mm_->font();
    QFont large = baseFont_;
    large.setPointSizeF(large.pointSizeF() * kLargeScale);
    large.setWeight(QFont::DemiBold);
    mm_->setFont(large);
    inchPx_ = textLabel(left, "readoutInchPx");
    description_ = textLabel(left, "readoutDescription");
    bytes_ = textLabel(left, "readoutBytes");
    for (QLabel* l : {caption_, mm_, inchPx_, description_, bytes_}) leftLayout->addWidget(l);
    for (QLabel* l : {mm_, inchPx_, description_}) l->installEventFilter(this);
    leftLayout->addStretch(1);

    // Right column: the logo verdict, the scan verdict, and the warnings.
    auto* right = new QWidget(content);
    right->setObjectName("readoutRight");
    right->setAccessibleName("Readout warnings");
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);
    logoRow_ = new QWidget(right);
    auto* logoLayout = new QHBoxLayout(logoRow_);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->setSpacing(6);
    logoIcon_ = new QLabel(logoRow_);
    logoIcon_->setObjectName("readoutLogoIcon");
    logoIcon_->setFixedSize(kIconPx, kIconPx);
    logoText_ = textLabel(logoRow_, "readoutLogo");
    logoLayout->addWidget(logoIcon_, 0, Qt::AlignTop);
    logoLayout->addWidget(logoText_, 1);
    scanRows_ = new QWidget(right);
    scanLayout_ = new QVBoxLayout(scanRows_);
    scanLayout_->setContentsMargins(0, 0, 0, 0);
    scanLayout_->setSpacing(2);
    warnings_ = new QWidget(right);
    warningsLayout_ = new QVBoxLayout(warnings_);
    warningsLayout_->setContentsMargins(0, 0, 0, 0);
    warningsLayout_->setSpacing(3);
    warningsLayout_->addStretch(1);
    rightLayout->addWidget(logoRow_);
    rightLayout->addWidget(scanRows_);
    rightLayout->addWidget(warnings_, 1);

    for (QWidget* column : {left, right}) {
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        column->setSizePolicy(policy);
        row->addWidget(column, 1);
    }
    scrollArea_ = scrolling(content, this);
    scrollArea_->setObjectName("readoutScroll");
    scrollArea_->setAccessibleName(QStringLiteral("Size readout scroll area"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollArea_);

    scan_ = new ScanCheck(bridge_, this);
    connect(scan_, &ScanCheck::verdictChanged, this, &SizeReadout::showScan);
    connect(&bridge_, &StoreBridge::derivedChanged, this, &SizeReadout::refresh);
    connect(&bridge_, &StoreBridge::runPendingChanged, this, &SizeReadout::refresh);
    connect(&bridge_, &StoreBridge::labelSpecChanged, this, &SizeReadout::refresh);
    connect(&bridge_, &StoreBridge::themeModeChanged, this, &SizeReadout::applyColours);
    refresh();
}

void SizeReadout::refresh() {
    const auto readout = bridge_.workspace().readout.get();
    // A large run is built on the bridge's worker: until it arrives the figures are the last run's.
    const bool pending = bridge_.workspace().runPending();
    // Several signals of one change: the readout is computed once.
    if (readout == shown_ && pending == shownPending_) return;
    shown_ = readout;
    shownPending_ = pending;
    const Readout& r = *readout;
    setFitted(mm_, QString::fromStdString(r.mmLine()));
    setFitted(inchPx_, QString::fromStdString(r.inchPxLine()));
    inchPx_->setVisible(!r.inchPxLine().empty());
    setFitted(description_,
              QString::fromStdString(r.description) + (pending ? QStringLiteral("\nUpdating\u2026") : QString()));
    const auto bytes = r.byteLine();
    bytes_->setVisible(bytes.has_value());
    bytes_->setText(bytes ? QString::fromStdString(*bytes) : QString());
    logoRow_->setVisible(r.logo.has_value());
    logoOk_ = !r.logo || r.logo->ok;
    logoText_->setText(r.logo ? QString::fromStdString(r.logo->text) : QString());
    showScan();
    applyColours();  // the logo verdict may have changed colour even when no line came or went
}

// The scan lines and the warnings are worked out together (the scan check's red lines come first);
// the labels are rebuilt only when the kinds of line change, otherwise their texts are replaced.
void SizeReadout::showScan() {
    std::vector<Line> scan, warnings;
    const auto& verdict = scan_->verdict();
    if (verdict) {
        for (const ScanFinding& f : verdict->findings) {
            if (f.ok)
                scan.push_back({LineKind::scanOk, scanLineHtml(f, verdict->findings.size() > 1),
                                fullTip(QString::fromStdString(f.read.value_or("")))});
            else
                warnings.push_back(
                    {LineKind::red, breakable(QString::fromUtf8("\u26a0  ") + scanWarningText(f)), scanWarningTip(f)});
        }
        if (verdict->problem)
            warnings.push_back(
                {LineKind::red,
                 breakable(QString::fromUtf8("\u26a0  Scan check: ") + QString::fromStdString(*verdict->problem)),
                 {}});
    } else if (scan_->busy()) {
        scan.push_back({LineKind::pending, QString::fromUtf8("Checking how it scans\u2026"), {}});
    }
    if (shown_)
        for (const std::string& w : shown_->warnings)
            warnings.push_back(
                {LineKind::orange, breakable(QString::fromUtf8("\u26a0  ") + QString::fromStdString(w)), {}});
    if (scan == scanShown_ && warnings == warningsShown_) return;

    const auto sameKinds = [](const std::vector<Line>& a, const std::vector<Line>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const Line& x, const Line& y) { return x.kind == y.kind; });
    };
    if (sameKinds(scan, scanShown_) && sameKinds(warnings, warningsShown_)) {
        // Typing changes the texts, not the lines: keep the labels.
        for (std::size_t i = 0; i < scan.size(); ++i) {
            scanLabels_[i]->setText(scan[i].text);
            scanLabels_[i]->setToolTip(scan[i].tip);
        }
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            warningLabels_[i]->setText(warnings[i].text);
            warningLabels_[i]->setToolTip(warnings[i].tip);
        }
        scanShown_ = std::move(scan);
        warningsShown_ = std::move(warnings);
        return;
    }

    while (QLayoutItem* item = scanLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QLabel* w : warningLabels_) delete w;
    scanLabels_.clear();
    warningLabels_.clear();
    for (const Line& l : scan) {
        if (l.kind == LineKind::pending) {
            auto* checking = textLabel(scanRows_, "readoutScanPending");
            checking->setText(l.text);
            scanLayout_->addWidget(checking);
            scanLabels_.push_back(checking);
            continue;
        }
        auto* line = new QWidget(scanRows_);
        line->setObjectName("readoutScanLine");
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* icon = new QLabel(line);
        icon->setObjectName("readoutScanIcon");
        icon->setFixedSize(kIconPx, kIconPx);
        auto* text = textLabel(line, "readoutScan");
        text->setTextFormat(Qt::RichText);
        text->setText(l.text);
        text->setToolTip(l.tip);
        h->addWidget(icon, 0, Qt::AlignTop);
        h->addWidget(text, 1);
        scanLayout_->addWidget(line);
        scanLabels_.push_back(text);
    }
    for (const Line& l : warnings) {
        const bool red = l.kind == LineKind::red;
        auto* label = textLabel(warnings_, red ? "readoutScanWarning" : "readoutWarning");
        label->setText(l.text);
        label->setToolTip(l.tip);
        label->setProperty("red", red);
        warningsLayout_->insertWidget(warningsLayout_->count() - 1, label);
        warningLabels_.push_back(label);
    }
    scanRows_->setVisible(!scan.empty());
    scanShown_ = std::move(scan);
    warningsShown_ = std::move(warnings);
    applyColours();
}

// The texts are kept as they came; what is shown depends on the label's width (fit).
void SizeReadout::setFitted(QLabel* label, const QString& text) {
    label->setProperty("fullText", text);
    fit(label);
}

// A size stays in one piece ("215.90 × 279.40 mm") wherever the column can hold it; the outer size
// first gives up some of its large type. Only a column too narrow for that breaks a size, before its
// "×", so that nothing is ever cut off.
void SizeReadout::fit(QLabel* label) {
    const QString text = label->property("fullText").toString();
    const int room = label->contentsRect().width();
    const QString whole = breakable(sizesKeptWhole(text));
    QFont font = label->font();
    QString shown;
    if (label == mm_) {
        shown = whole;
        bool fits = false;
        for (const double scale : {kLargeScale, 1.4, 1.2, 1.0}) {
            font.setPointSizeF(baseFont_.pointSizeF() * scale);
            if (widestPiece(QFontMetrics(font), whole) <= room) {
                fits = true;
                break;
            }
        }
        if (!fits) shown = breakable(sizesBreakingBeforeTimes(text));
    } else {
        shown = widestPiece(QFontMetrics(font), whole) <= room ? whole : breakable(sizesBreakingBeforeTimes(text));
    }
    if (label->font() != font) label->setFont(font);
    if (label->text() != shown) label->setText(shown);
}

bool SizeReadout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        for (QLabel* l : {mm_, inchPx_, description_})
            if (watched == l) fit(l);
    return QWidget::eventFilter(watched, event);
}

void SizeReadout::applyColours() {
    if (applying_) return;
    applying_ = true;
    const qreal ratio = devicePixelRatioF();
    setTextColour(caption_, theme::secondaryText());
    setTextColour(inchPx_, theme::secondaryText());
    const QColor logoColour = logoOk_ ? theme::ok() : theme::error();
    setTextColour(logoText_, logoColour);
    logoIcon_->setPixmap(markIcon(logoOk_ ? Mark::check : Mark::cross, logoColour, ratio));
    for (QLabel* l : scanRows_->findChildren<QLabel*>("readoutScan")) setTextColour(l, theme::ok());
    for (QLabel* l : scanRows_->findChildren<QLabel*>("readoutScanIcon"))
        l->setPixmap(markIcon(Mark::check, theme::ok(), ratio));
    for (QLabel* l : scanRows_->findChildren<QLabel*>("readoutScanPending")) setTextColour(l, theme::secondaryText());
    for (QLabel* l : warnings_->findChildren<QLabel*>())
        setTextColour(l, l->property("red").toBool() ? theme::error() : theme::warning());
    applying_ = false;
}

void SizeReadout::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) applyColours();
}

}  // namespace kavelo::ui
