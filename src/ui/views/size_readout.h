#pragma once
#include <QFont>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/state/readout.h"
#include "ui/store_bridge.h"

class QFontMetrics;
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void setFitted(QLabel* label, const QString& text);
    void fit(QLabel* label);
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
    bool shownPending_ = false;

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
    QScrollArea* scrollArea_;
    QWidget* warnings_;
    QVBoxLayout* warningsLayout_;
    std::vector<Line> scanShown_, warningsShown_;
    std::vector<QLabel*> scanLabels_, warningLabels_;
    QFont baseFont_;
    bool logoOk_ = true;
    bool applying_ = false;
};

// Text that may break anywhere it needs to: a zero-width space after every slash and inside long
// unbroken runs, so a URL never runs past its column.
QString breakable(const QString& text);

// Sizes that never split across lines: no-break spaces around "×", before a unit ("mm", "in", "px",
// "DPI") and after "@", so "215.90 × 279.40 mm" wraps as one piece.
QString sizesKeptWhole(const QString& text);
// As sizesKeptWhole, but a line may break before a "×": for a column too narrow for a whole size.
QString sizesBreakingBeforeTimes(const QString& text);
// The width of the widest run of the text that cannot break (between spaces, zero-width spaces and
// line feeds): a word-wrapped label narrower than this cuts it off.
int widestPiece(const QFontMetrics& metrics, const QString& text);

}  // namespace kavelo::ui
