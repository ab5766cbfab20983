#include "ui/controls/labeled_field.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/controls/control_style.h"
#include "ui/theme.h"

namespace kavelo::ui {

LabeledField::LabeledField(const QString& label, QWidget* child, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), child_(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(4);

    label_->setFont(controls_detail::designFont(10));
    controls_detail::setTextColor(label_, theme::secondaryText());
    label_->setBuddy(child);
    layout->addWidget(label_, 0, Qt::AlignLeft);
    layout->addWidget(child);
    child->setAccessibleName(label);
}

QString LabeledField::label() const {
    return label_->text();
}

void LabeledField::setLabel(const QString& label) {
    label_->setText(label);
    child_->setAccessibleName(label);
}

void LabeledField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) controls_detail::setTextColor(label_, theme::secondaryText());
}

}  // namespace kavelo::ui
