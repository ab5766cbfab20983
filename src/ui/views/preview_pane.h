#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/model/app_settings.h"
#include "ui/store_bridge.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace kavelo::ui {

class RulerStrip;

namespace preview {
class BatchView;
class SymbolView;
class HriView;
class CardFrame;
}  // namespace preview

// Which view the preview shows for a workspace.
enum class PreviewKind { single, combined, batch, designer, labelSheet };
PreviewKind previewKindFor(const AppSettings& settings);

// The central live preview: one symbol, the combined 1D + 2D label, the batch pages, the label
// designer or the label sheets, redrawn from the workspace after every change. Always light: black
// on white paper on a light grey ground, whatever the window's theme. The single and combined views
// zoom (Ctrl+wheel, Ctrl++ / Ctrl+−, and Actual size, which matches the printed size on a screen
// that reports its physical size); the batch view zooms through the workspace's batch zoom.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(StoreBridge& bridge, QWidget* parent = nullptr);
    ~PreviewPane() override;

    PreviewKind kind() const { return kind_; }
    // The message shown in place of a view, or empty when a view is shown.
    QString message() const;
    // Zoom of the single and combined views: a factor (1 = the standard layout), or actual size.
    double zoom() const { return zoom_; }
    bool actualSize() const { return actual_; }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void showActualSize();
    // Logical pixels per millimetre of the screen the pane is on (from its physical size).
    double screenPxPerMm() const;

    // Parts, for tests and the keystroke benchmark.
    preview::BatchView* batchView() const { return batch_; }
    QWidget* currentView() const;
    RulerStrip* verticalRuler() const { return vRuler_; }
    RulerStrip* horizontalRuler() const { return hRuler_; }
    preview::SymbolView* symbolView(int index = 0) const { return symbols_[index]; }
    preview::HriView* captionView(int index = 0) const { return captions_[index]; }

    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 8.0;

signals:
    // After a refresh has been laid out (its paint follows).
    void refreshed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void showMessage(const QString& text);
    void showSingle();
    void showCombined();
    void showBatch();
    void showHosted(PreviewKind kind);
    void updateZoomBar();
    double zoomForActualSize() const;

    StoreBridge& bridge_;
    PreviewKind kind_ = PreviewKind::single;
    bool pending_ = false;
    double zoom_ = 1;
    bool actual_ = false;

    QStackedWidget* stack_;
    QLabel* message_;
    QWidget* cardPage_;
    QScrollArea* cardScroll_;
    preview::CardFrame* card_;
    QWidget* singleContent_;
    QWidget* combinedContent_;
    preview::SymbolView* symbols_[3];  // single; combined 2D; combined 1D
    preview::HriView* captions_[3];
    RulerStrip* vRuler_;
    RulerStrip* hRuler_;
    QLabel* zoomLabel_;
    preview::BatchView* batch_;
    QWidget* hostPage_;
    QPointer<QWidget> hosted_;
    PreviewKind hostedKind_ = PreviewKind::single;
};

}  // namespace kavelo::ui
