#pragma once
#include <QWidget>
#include <memory>
#include <vector>

#include "core/state/readout.h"
#include "ui/store_bridge.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kavelo::ui {

class ScanCheck;

// The strip under the preview: how large the print is, at which resolution, what the symbol carries
// and holds, how much error correction the logo takes, how the print scans, and what to worry about.
// It presents the workspace's `readout` and the scan check's verdict; it has no controls.
class SizeReadout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 168;

    explicit SizeReadout(StoreBridge& bridge, QWidget* parent = nullptr);

    ScanCheck& scanCheck() const { return *scan_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void showScan();
    void applyColours();

    enum class LineKind { scanOk, pending, red, orange };
    struct Line {
        LineKind kind;
        QString text;
        QString tip;
        bool operator==(const Line&) const = default;
    };

    StoreBridge& bridge_;
    ScanCheck* scan_;
    std::shared_ptr<const Readout> shown_;

    QLabel* caption_;
    QLabel* mm_;
    QLabel* inchPx_;
    QLabel* description_;
    QLabel* bytes_;
    QWidget* logoRow_;
    QLabel* logoIcon_;
    QLabel* logoText_;
    QWidget* scanRows_;
    QVBoxLayout* scanLayout_;
    QScrollArea* warningsArea_;
    QWidget* warnings_;
    QVBoxLayout* warningsLayout_;
    std::vector<Line> scanShown_, warningsShown_;
    std::vector<QLabel*> scanLabels_, warningLabels_;
    bool logoOk_ = true;
    bool applying_ = false;
};

// Text that may break anywhere it needs to: a zero-width space after every slash and inside long
// unbroken runs, so a URL never runs past its column.
QString breakable(const QString& text);

}  // namespace kavelo::ui
