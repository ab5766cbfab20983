#include "ui/controls/section_card.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/controls/control_style.h"
#include "ui/theme.h"

namespace kavelo::ui {

namespace {
constexpr int kPadding = 14;
constexpr int kSpaceBelow = 16;  // between stacked cards; part of the card so a plain layout stacks them
constexpr int kTitleGap = 10;
constexpr qreal kRadius = 8;
}  // namespace

SectionCard::SectionCard(const QString& title, QWidget* parent)
    : QFrame(parent), title_(new QLabel(title, this)), body_(new QVBoxLayout) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding + kSpaceBelow);
    layout->setSpacing(0);

    QFont font = controls_detail::designFont(13);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    // The gap under the title belongs to the title, so a card without one starts at its padding.
    title_->setContentsMargins(0, 0, 0, kTitleGap);
    title_->setVisible(!title.isEmpty());
    title_->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(title_);

    // Children carry their own space below them (a LabeledField keeps 12 px); addSpacing adds more.
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    layout->addLayout(body_);
}

QString SectionCard::title() const {
    return title_->text();
}

void SectionCard::setTitle(const QString& title) {
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
}

void SectionCard::addWidget(QWidget* child) {
    body_->addWidget(child);
}

void SectionCard::addSpacing(int px) {
    body_->addSpacing(px);
}

void SectionCard::paintEvent(QPaintEvent*) {
    // Painted rather than styled, so the colours are read at paint time and follow a theme switch.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::divider(), 1));
    painter.setBrush(theme::canvas());
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kSpaceBelow);
    painter.drawRoundedRect(card, kRadius, kRadius);
}

void SectionCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

}  // namespace kavelo::ui
