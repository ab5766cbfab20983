#pragma once
#include <QString>
#include <QWidget>

class QLabel;

namespace kavelo::ui {

// A small caption above one control. The caption also becomes the control's accessible name, so a
// screen reader announces the field by the text a person sees.
class LabeledField : public QWidget {
    Q_OBJECT
public:
    LabeledField(const QString& label, QWidget* child, QWidget* parent = nullptr);

    QString label() const;
    void setLabel(const QString& label);
    QWidget* child() const { return child_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* label_;
    QWidget* child_;
    QString text_;  // the caption as given
};

}  // namespace kavelo::ui
