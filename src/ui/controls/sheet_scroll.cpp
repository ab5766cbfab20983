#include "ui/controls/sheet_scroll.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace kavelo::ui {

namespace {

// Thin bars whose thumbs read on light and dark sheets alike, so no theme switch needs to restyle them.
constexpr auto kBarStyle = R"(
QScrollBar:vertical { width: 10px; background: transparent; margin: 0; border: none; }
QScrollBar:horizontal { height: 10px; background: transparent; margin: 0; border: none; }
QScrollBar::handle { background: rgba(128, 128, 128, 115); border-radius: 4px; margin: 1px; }
QScrollBar::handle:hover { background: rgba(128, 128, 128, 170); }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

}  // namespace

SheetScroll::SheetScroll(QWidget* parent) : QScrollArea(parent), padding_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    // A page that fits sits in the middle with no bar beside it; only a page larger than the view
    // scrolls.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAlignment(Qt::AlignCenter);
    horizontalScrollBar()->setStyleSheet(QString::fromLatin1(kBarStyle));
    verticalScrollBar()->setStyleSheet(QString::fromLatin1(kBarStyle));

    // The inset scrolls with the sheet: at either end there is room between the sheet's edge and the
    // bar, so the last column of labels never sits flush against it. It is the same on both sides so
    // that a centred page is centred. A fixed-size layout follows the content's size hint, so a
    // content that grows grows the scroll range.
    auto* layout = new QVBoxLayout(padding_);
    layout->setContentsMargins(9, 7, 9, 7);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setWidgetResizable(false);
    setWidget(padding_);
    padding_->setAutoFillBackground(false);
}

void SheetScroll::setContent(QWidget* content) {
    const int x = horizontalScrollBar()->value();
    const int y = verticalScrollBar()->value();
    if (content_ == content) return;
    if (content_) {
        // Later, not now: the old content may be the sender of the signal that brought us here.
        padding_->layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (content) {
        padding_->layout()->addWidget(content);
        content->show();  // a layout skips hidden widgets, and the layout would only show it later
    }
    // Size the padding now rather than at the next layout pass: the ranges must fit the new content
    // before the old positions are put back, or they would be clamped to the old ranges.
    padding_->layout()->activate();
    padding_->adjustSize();
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

QWidget* SheetScroll::content() const {
    return content_;
}

}  // namespace kavelo::ui
