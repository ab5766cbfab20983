#pragma once
#include <QFrame>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace kavelo::ui {

// A titled card grouping the controls of one section of the inputs panel.
class SectionCard : public QFrame {
    Q_OBJECT
public:
    explicit SectionCard(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    // Children follow the title in the order added, left-aligned and as wide as the card.
    void addWidget(QWidget* child);
    void addSpacing(int px);
    QVBoxLayout* body() const { return body_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLabel* title_;
    QVBoxLayout* body_;
};

}  // namespace kavelo::ui
