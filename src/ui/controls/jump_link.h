#pragma once
#include <QLabel>
#include <QString>

namespace kavelo::ui {

// A monospace text in the accent colour that behaves as a link: a click (or Enter / Space when it
// has focus) emits `tapped`.
class JumpLink : public QLabel {
    Q_OBJECT
public:
    explicit JumpLink(const QString& text, QWidget* parent = nullptr);

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
};

}  // namespace kavelo::ui
