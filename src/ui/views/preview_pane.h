#pragma once
#include <QImage>
#include <QPointer>
#include <QThreadPool>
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
class PaperView;
class LabelDesigner;

namespace preview {
class BatchView;
class CardFrame;
}  // namespace preview

// Which view the preview shows for a workspace.
enum class PreviewKind { single, combined, batch, designer, labelSheet };
PreviewKind previewKindFor(const AppSettings& settings);

// The central live preview: one symbol, the combined 1D + 2D label, the batch pages, the label
// designer or the label sheets, redrawn from the workspace after every change. Always light: black
// on white paper on a light grey ground, whatever the window's theme. The single and combined views
// show the PNG export's own image (caption, quiet zones and rulers as they print) at one scale in
// pixels per millimetre for the picture and both rulers. 100 % fits the picture to a comfortable
// size with whole pixels per module; they zoom with Ctrl+wheel and Ctrl++ / Ctrl+−, and Actual size
// (Ctrl+0) uses the screen's calibrated scale (ScreenScale, "Calibrate screen…"). The batch view
// zooms through the workspace's batch zoom.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(StoreBridge& bridge, QWidget* parent = nullptr);
    ~PreviewPane() override;

    PreviewKind kind() const { return kind_; }
    // The message shown in place of a view, or empty when a view is shown.
    QString message() const;
    // Zoom of the single and combined views: a factor (1 = fit to a comfortable size), or actual size.
    double zoom() const { return zoom_; }
    bool actualSize() const { return actual_; }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void showActualSize();
    // "Calibrate screen…": asks for the screen's scale and shows actual size with it.
    void calibrateScreen();
    // Logical pixels per millimetre of the screen the pane is on: calibrated, or as the screen reports it.
    double screenPxPerMm() const;
    // The scale the single and combined views draw at now, in logical pixels per millimetre.
    double pxPerMm() const;
    // What the zoom bar says ("100%", "Actual size · calibrated", …).
    QString zoomText() const;
    // The error shown in place of the picture (data the encoder or the export refuses), or empty.
    QString inlineError() const;

    // Parts, for tests and the keystroke benchmark.
    preview::BatchView* batchView() const { return batch_; }
    QWidget* currentView() const;
    RulerStrip* verticalRuler() const { return vRuler_; }
    RulerStrip* horizontalRuler() const { return hRuler_; }
    PaperView* paperView() const { return paper_; }
    // The label designer while it is shown.
    LabelDesigner* designer() const;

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
    // Renders the export's image for the workspace (on the pool when it is large) and lays it out.
    void showPaper(const AppSettings& settings, double moduleMm, double comfortPxPerMm, double estimatedPixels);
    void takePaper(QImage image, const QString& error, double dpi);
    void layoutPaper();
    double fitPxPerMm() const;
    double roomPxPerMm() const;  // the scale at which the picture fills the view
    void updateZoomBar();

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
    QWidget* paperContent_;
    PaperView* paper_;
    QLabel* paperError_;
    RulerStrip* vRuler_;
    RulerStrip* hRuler_;
    QLabel* zoomLabel_;
    bool screenRulers_ = false;
    double moduleMm_ = 0;        // the module the picture keeps on whole pixels
    double comfortPxPerMm_ = 0;  // the largest scale 100 % takes
    long long paperRequest_ = 0;
    bool paperStale_ = true;  // the workspace changed since the picture was made
    QThreadPool pool_;
    preview::BatchView* batch_;
    QWidget* hostPage_;
    QPointer<QWidget> hosted_;
    PreviewKind hostedKind_ = PreviewKind::single;
};

}  // namespace kavelo::ui
