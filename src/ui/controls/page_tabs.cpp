#include "ui/controls/page_tabs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "ui/controls/control_style.h"
#include "ui/theme.h"

namespace kavelo::ui {

namespace {

constexpr int kMaxWidth = 940;
constexpr int kTabHeight = 28;
constexpr int kTabMinWidth = 32;
constexpr int kTabGap = 6;
constexpr int kBarGap = 2;
constexpr int kBarHeight = 6;
// The strip always reserves the bar's room, so the row does not jump when the pages start to overflow.
constexpr int kStripHeight = kTabHeight + kBarGap + kBarHeight;
constexpr int kRevealMs = 200;

constexpr auto kStripBarStyle = R"(
QScrollBar:horizontal { height: 6px; background: transparent; margin: 0; border: none; }
QScrollBar::handle:horizontal { background: rgba(128, 128, 128, 115); border-radius: 3px; min-width: 24px; }
QScrollBar::handle:horizontal:hover { background: rgba(128, 128, 128, 170); }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; border: none; background: none; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }
)";

QFont tabFont(bool current) {
    QFont font = controls_detail::monoFont(12);
    font.setBold(current);
    return font;
}

// One numbered page. Painted here rather than by the style: the filled, rounded look is the same on
// every platform and its colours follow the theme at paint time.
class PageTab : public QPushButton {
public:
    PageTab(int index, QWidget* parent) : QPushButton(QString::number(index + 1), parent) {
        setFont(tabFont(false));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(PageTabs::tr("Page %1").arg(index + 1));
        // Bold digits are wider; sizing every tab for them keeps the row still when the current moves.
        const int text = QFontMetrics(tabFont(true)).horizontalAdvance(this->text());
        setFixedSize(std::max(kTabMinWidth, text + 16), kTabHeight);
    }

    void setCurrent(bool current) {
        if (current == current_) return;
        current_ = current;
        setAccessibleDescription(current ? PageTabs::tr("current page") : QString());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The widget's own palette, not the application's: inside the always-light preview the tabs stay light.
        const bool dark = theme::isDark(palette());
        QColor fill = current_ ? theme::accent() : QColor(dark ? "#3a3c42" : "#e6e8ec");
        if (!current_ && underMouse()) fill = dark ? fill.lighter(125) : fill.darker(107);
        if (isDown()) fill = dark ? fill.lighter(115) : fill.darker(110);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        if (hasFocus()) {
            QPen ring(current_ ? QColor(Qt::white) : theme::accent(), 1.5);
            painter.setPen(ring);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.75, 1.75, -1.75, -1.75), 4.5, 4.5);
        }
        painter.setFont(tabFont(current_));
        painter.setPen(current_ ? QColor(Qt::white) : palette().color(QPalette::Active, QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool current_ = false;
};

// A chevron that can be pressed only when there is a page that way. Disabled, it fades to a light
// chevron and drops the pointing hand, so it does not promise a click that does nothing.
class Arrow : public QToolButton {
public:
    Arrow(bool forward, QWidget* parent) : QToolButton(parent), forward_(forward) {
        setAutoRaise(true);
        setAttribute(Qt::WA_Hover);
        setFixedSize(kTabHeight, kTabHeight);
        setEnabled(false);
        updateCursor();
    }

protected:
    void changeEvent(QEvent* event) override {
        QToolButton::changeEvent(event);
        if (event->type() == QEvent::EnabledChange) updateCursor();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The widget's own palette, not the application's: inside the always-light preview the tabs stay light.
        const bool dark = theme::isDark(palette());
        if (isEnabled() && (underMouse() || isDown())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(dark ? "#3a3c42" : "#e6e8ec"));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        if (hasFocus()) {
            painter.setPen(QPen(theme::accent(), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.75, 1.75, -1.75, -1.75), 4.5, 4.5);
        }
        // Faint against the arrow's own background: the application's divider colour belongs to the
        // application's theme, and in the always-light preview of the dark theme it read as dark ink.
        const QColor ink = isEnabled() ? palette().color(QPalette::Active, QPalette::ButtonText)
                                       : QColor(dark ? "#4a4d54" : "#c9ccd2");
        QPen pen(ink, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        const qreal dx = forward_ ? 2.5 : -2.5;
        QPainterPath chevron;
        chevron.moveTo(c.x() - dx, c.y() - 5);
        chevron.lineTo(c.x() + dx, c.y());
        chevron.lineTo(c.x() - dx, c.y() + 5);
        painter.drawPath(chevron);
    }

private:
    void updateCursor() { setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor); }

    bool forward_;
};

// Asks for the width of all its tabs and gives way down to a few tabs when the row is short.
class Strip : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override {
        const int content = widget() ? widget()->width() : 0;
        return {content + 2 * frameWidth(), kStripHeight};
    }
    QSize minimumSizeHint() const override {
        return {std::min(sizeHint().width(), 2 * kTabMinWidth + kTabGap), kStripHeight};
    }
};

}  // namespace

PageTabs::PageTabs(QWidget* parent)
    : QWidget(parent),
      caption_(new QLabel(this)),
      prev_(new Arrow(false, this)),
      next_(new Arrow(true, this)),
      strip_(new Strip(this)),
      tabs_(new QWidget),
      scroll_(nullptr) {
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    caption_->setFont(controls_detail::designFont(10));
    controls_detail::setTextColor(caption_, theme::secondaryText());
    caption_->setFixedHeight(kTabHeight);  // centred on the tabs, not on the strip with its bar
    caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    caption_->hide();

    prev_->setAccessibleName(tr("Previous page"));
    prev_->setToolTip(tr("Previous page"));
    next_->setAccessibleName(tr("Next page"));
    next_->setToolTip(tr("Next page"));

    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip_->horizontalScrollBar()->setStyleSheet(QString::fromLatin1(kStripBarStyle));
    strip_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    strip_->setWidgetResizable(false);
    strip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tabs_->resize(0, kTabHeight);
    strip_->setWidget(tabs_);
    tabs_->setAutoFillBackground(false);
    strip_->viewport()->setAutoFillBackground(false);

    scroll_ = new QPropertyAnimation(strip_->horizontalScrollBar(), "value", this);
    scroll_->setDuration(kRevealMs);
    scroll_->setEasingCurve(QEasingCurve::InOutCubic);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(caption_, 0, Qt::AlignTop);
    row->addSpacing(4);
    row->addWidget(prev_, 0, Qt::AlignTop);
    row->addWidget(strip_, 0, Qt::AlignTop);
    row->addWidget(next_, 0, Qt::AlignTop);
    row->addStretch(1);

    // The arrows read current_ and count_ at the click, so an update in between cannot make them step
    // outside the pages.
    connect(prev_, &QToolButton::clicked, this, [this] {
        if (current_ > 0 && current_ < count_) emit selected(current_ - 1);
    });
    connect(next_, &QToolButton::clicked, this, [this] {
        if (current_ >= 0 && current_ + 1 < count_) emit selected(current_ + 1);
    });
}

QPushButton* PageTabs::tabButton(int index) const {
    return index >= 0 && index < int(buttons_.size()) ? buttons_[size_t(index)] : nullptr;
}

void PageTabs::setPages(const QString& label, int current, int count) {
    count = std::max(1, count);
    current = std::clamp(current, 0, count - 1);

    caption_->setText(label);
    caption_->setVisible(!label.isEmpty());

    const bool changed = current != current_ || count != count_;
    current_ = current;
    count_ = count;

    if (count != int(buttons_.size())) {
        // Existing tabs stay: only the tail is added or removed. A removed tab may be the one whose
        // click led here, so it goes once that click has finished.
        while (int(buttons_.size()) > count) {
            QPushButton* tab = buttons_.back();
            buttons_.pop_back();
            tab->hide();
            tab->deleteLater();
        }
        while (int(buttons_.size()) < count) {
            const int index = int(buttons_.size());
            auto* tab = new PageTab(index, tabs_);
            connect(tab, &QPushButton::clicked, this, [this, index] {
                if (index < count_) emit selected(index);
            });
            buttons_.push_back(tab);
            tab->show();
        }
        placeTabs();
    }
    for (int i = 0; i < count; ++i) static_cast<PageTab*>(buttons_[size_t(i)])->setCurrent(i == current);

    prev_->setEnabled(current > 0);
    next_->setEnabled(current < count - 1);

    if (changed) {
        revealPending_ = true;
        scheduleReveal();
    }
}

void PageTabs::placeTabs() {
    int x = 0;
    for (QPushButton* tab : buttons_) {
        tab->move(x, 0);
        x += tab->width() + kTabGap;
    }
    tabs_->resize(std::max(0, x - kTabGap), kTabHeight);
    strip_->updateGeometry();
}

void PageTabs::scheduleReveal() {
    if (revealScheduled_) return;
    revealScheduled_ = true;
    // Behind the layout requests already queued, so the strip has its final width when we measure it.
    QTimer::singleShot(0, this, [this] {
        revealScheduled_ = false;
        reveal();
    });
}

void PageTabs::reveal() {
    if (!revealPending_ || !isVisible() || buttons_.empty()) return;  // showEvent brings us back
    if (layout()) layout()->activate();

    QScrollBar* bar = strip_->horizontalScrollBar();
    const QPushButton* tab = buttons_[size_t(current_)];
    const int centre = tab->x() + tab->width() / 2;
    const int target = std::clamp(centre - strip_->viewport()->width() / 2, bar->minimum(), bar->maximum());
    revealPending_ = false;

    scroll_->stop();
    if (bar->value() == target) return;
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(target);
    scroll_->start();
}

void PageTabs::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        revealPending_ = true;
    }
    if (revealPending_) scheduleReveal();
}

void PageTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize in the middle of a reveal moves its goal; aim again rather than stop off-centre.
    if (scroll_->state() == QAbstractAnimation::Running) revealPending_ = true;
    if (revealPending_) scheduleReveal();
}

void PageTabs::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) controls_detail::setTextColor(caption_, theme::secondaryText());
}

}  // namespace kavelo::ui
