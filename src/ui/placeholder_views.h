#pragma once
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "ui/dialogs.h"
#include "ui/store_bridge.h"

class QListWidget;
class QPushButton;

namespace kavelo::ui {

// Plain stand-ins for the live views (preview, size readout, serialization log) until the real ones
// take their places: they show what the exports would produce, so the window is usable meanwhile.
// They redraw a moment after the last change, never on each keystroke.
class PreviewStandIn : public QWidget {
    Q_OBJECT
public:
    PreviewStandIn(StoreBridge& bridge, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void showImage();

    StoreBridge& bridge_;
    QLabel* view_;
    QTimer debounce_;
    QImage image_;
};

class ReadoutStandIn : public QLabel {
    Q_OBJECT
public:
    ReadoutStandIn(StoreBridge& bridge, QWidget* parent = nullptr);

private:
    void refresh();
    StoreBridge& bridge_;
    QTimer debounce_;
};

class LogStandIn : public QWidget {
    Q_OBJECT
public:
    LogStandIn(StoreBridge& bridge, Dialogs& dialogs, QWidget* parent = nullptr);

private:
    void refresh();
    StoreBridge& bridge_;
    Dialogs& dialogs_;
    QLabel* subtitle_;
    QListWidget* list_;
    QPushButton* full_;
    QTimer debounce_;
};

}  // namespace kavelo::ui
