/*
 * Lets the user move through a long run of pages by button, typed number or slider, and reports
 * the chosen page as a zero-based index. The owner sets the state with setPages, which emits
 * nothing. User input from each control goes through choose, which clamps the index, stores it,
 * refreshes the controls through sync and then emits selected. The page index and count are the
 * single source from which sync redraws the controls, so they cannot drift apart.
 */
#include "ui/views/page_jump.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/controls/tool_button.h"

namespace kavelo::ui {

PageJump::PageJump(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(6);

    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setAccessibleName(QStringLiteral("Pages"));
    column->addWidget(caption_);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch(1);
    first_ = namedToolButton(QStringLiteral("|\u25c0"), QStringLiteral("First page"), this);
    prev_ = namedToolButton(QStringLiteral("\u25c0"), QStringLiteral("Previous page"), this);
    auto* pageText = new QLabel(QStringLiteral("Page"), this);
    field_ = new QSpinBox(this);
    field_->setAccessibleName(QStringLiteral("Page number"));
    field_->setKeyboardTracking(false);  // typing "1234" visits one page, not four
    field_->setAlignment(Qt::AlignRight);
    field_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    of_ = new QLabel(this);
    next_ = namedToolButton(QStringLiteral("\u25b6"), QStringLiteral("Next page"), this);
    last_ = namedToolButton(QStringLiteral("\u25b6|"), QStringLiteral("Last page"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{first_, prev_, pageText, field_, of_, next_, last_})
        row->addWidget(w);
    row->addStretch(1);
    column->addLayout(row);

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setAccessibleName(QStringLiteral("Page slider"));
    slider_->setMaximumWidth(520);
    slider_->setMinimumWidth(120);
    // Dragging shows the page under the thumb only when it is let go: every page is rendered on demand.
    slider_->setTracking(false);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addStretch(1);
    sliderRow->addWidget(slider_, 4);
    sliderRow->addStretch(1);
    column->addLayout(sliderRow);

    connect(first_, &QToolButton::clicked, this, [this] { choose(0); });
    connect(prev_, &QToolButton::clicked, this, [this] { choose(current_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { choose(current_ + 1); });
    connect(last_, &QToolButton::clicked, this, [this] { choose(count_ - 1); });
    // The field and slider count from 1, the index from 0: typing 12 chooses index 11.
    connect(field_, &QSpinBox::valueChanged, this, [this](int page) { choose(page - 1); });
    connect(slider_, &QSlider::valueChanged, this, [this](int page) { choose(page - 1); });
    // With tracking off, valueChanged stays silent during a drag, but sliderMoved still fires, so
    // the tooltip can name the page under the thumb.
    connect(slider_, &QSlider::sliderMoved, this,
            [this](int page) { slider_->setToolTip(QStringLiteral("Page %1").arg(page)); });
}

void PageJump::setPages(const QString& caption, int current, int count) {
    // The count is fixed first because the clamp needs an upper bound of at least 0: a count of 0
    // becomes one page with index 0.
    count_ = std::max(1, count);
    current_ = std::clamp(current, 0, count_ - 1);
    caption_->setText(caption);
    sync();
}

void PageJump::sync() {
    // Both controls feed choose, so they stay muted here. Otherwise shrinking from 500 pages to
    // 200 with the field at 450 would make setRange report 200, and selected would go out for a
    // page nobody picked.
    const QSignalBlocker quietField(field_);
    const QSignalBlocker quietSlider(slider_);
    field_->setRange(1, count_);
    field_->setValue(current_ + 1);
    // Wide enough for the largest page number, so the row does not move as the number grows.
    field_->setFixedWidth(field_->fontMetrics().horizontalAdvance(QString::number(count_)) + 20);
    of_->setText(QStringLiteral("of %1").arg(QLocale().toString(count_)));
    slider_->setRange(1, count_);
    // One page step covers about a twentieth of the run: 1000 pages give 50, and fewer than 20
    // would give 0, hence the minimum of 1.
    slider_->setPageStep(std::max(1, count_ / 20));
    slider_->setValue(current_ + 1);
    first_->setEnabled(current_ > 0);
    prev_->setEnabled(current_ > 0);
    next_->setEnabled(current_ < count_ - 1);
    last_->setEnabled(current_ < count_ - 1);
}

void PageJump::choose(int index) {
    index = std::clamp(index, 0, count_ - 1);
    // Choosing the current page again emits nothing, so the owner is not asked to show it twice.
    if (index == current_) return;
    // Shown at once: a second click before the view has followed goes on from here.
    current_ = index;
    sync();
    emit selected(index);
}

}  // namespace kavelo::ui
