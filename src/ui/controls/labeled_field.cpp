/*
 * Stacks a caption above a control supplied by the caller, keeping the raw caption for callers and
 * screen readers while the label shows an escaped copy.
 */
#include "ui/controls/labeled_field.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/controls/control_style.h"
#include "ui/theme.h"

namespace kavelo::ui {

LabeledField::LabeledField(const QString& label, QWidget* child, QWidget* parent)
    : QWidget(parent), label_(new QLabel(controls_detail::literalText(label), this)), child_(child), text_(label) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(4);

    label_->setFont(controls_detail::designFont(10));
    controls_detail::setTextColor(label_, theme::secondaryText());
    label_->setBuddy(child);
    layout->addWidget(label_, 0, Qt::AlignLeft);
    // The layout reparents the child to this field, which then deletes it.
    layout->addWidget(child);
    child->setAccessibleName(label);
}

QString LabeledField::label() const {
    // Not read back from the label, which holds "1D && 2D" for "1D & 2D".
    return text_;
}

void LabeledField::setLabel(const QString& label) {
    text_ = label;
    // The caption has the child as its buddy, so a "&" in it must not become a mnemonic.
    label_->setText(controls_detail::literalText(label));
    child_->setAccessibleName(label);
}

void LabeledField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The caption's colour is set explicitly in its own palette, so inheriting the new one would
    // not update it.
    if (event->type() == QEvent::PaletteChange) controls_detail::setTextColor(label_, theme::secondaryText());
}

}  // namespace kavelo::ui
