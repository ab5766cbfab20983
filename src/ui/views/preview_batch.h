#pragma once
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/batch.h"
#include "ui/store_bridge.h"

class QLabel;
class QToolButton;

namespace kavelo::ui {
class BatchPageView;
class PageJump;
class PageTabs;
class RulerStrip;
class SheetScroll;
}  // namespace kavelo::ui

namespace kavelo::ui::preview {

// The arithmetic of the batch view, apart from the widgets so that it can be checked on its own.
struct BatchGeometry {
    int pages = 1;
    int page = 0;       // the stored page clamped for display
    int firstItem = 0;  // index in the run of the page's first item
    int onPage = 0;     // items on the shown page
    int drawn = 0;      // cells drawn: all of the page, which is the printed page's own picture
    int hidden = 0;     // cells counted but not drawn: none
    int columns = 1;
    double scale = 8;                        // pixels per millimetre at zoom 1
    double sheetWidth = 0, sheetHeight = 0;  // pixels at zoom 1
    double cellWidth = 0;
    double twoDWidth = 0, twoDHeight = 0, oneDWidth = 0, oneDHeight = 0;
    double logoFraction = 0;
    double contentWidth = 0, contentHeight = 0;  // the sheet plus its ruler, at zoom 1

    static BatchGeometry of(const Batch& batch, int storedPage, bool rulers);
};

// The zoom that fits content of `width` × `height` into the space a view is given (unbounded when
// not above 0), clamped to 0.1 … 3; 1 without content.
double fitZoom(double givenWidth, double givenHeight, double width, double height);

// The sheet of one batch page: the batch PDF's own page (BatchPageView) at the run's scale times the
// zoom, on a card; its on-screen side ruler is a child.
class BatchSheet : public QWidget {
    Q_OBJECT
public:
    explicit BatchSheet(QWidget* parent = nullptr);
    // `screenRulers`: the side ruler on screen; `printedRulers`: the page carries the printed rulers.
    void show(std::shared_ptr<const Batch> batch, const BatchGeometry& geometry, double zoom, bool screenRulers,
              bool printedRulers, const std::optional<std::string>& logoPath);
    RulerStrip* ruler() const { return ruler_; }
    BatchPageView* page() const { return page_; }

    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const Batch> batch_;
    BatchGeometry geo_;
    double zoom_ = 1;
    BatchPageView* page_;
    RulerStrip* ruler_;
    QSize size_;
};

// The batch view: the zoom bar, the scrolling sheet, the scale bar, the count of cells not drawn
// and the page browser.
class BatchView : public QWidget {
    Q_OBJECT
public:
    explicit BatchView(StoreBridge& bridge, QWidget* parent = nullptr);
    // Redraws from the workspace; `batch` is present and not empty. `updating`: a newer run is being
    // built, and this one stays in sight until it arrives.
    void refresh(std::shared_ptr<const std::optional<Batch>> batch, bool updating = false);

    double shownZoom() const { return zoom_; }
    const BatchGeometry& geometry() const { return geo_; }
    BatchSheet* sheet() const { return sheet_; }
    PageTabs* pageTabs() const { return tabs_; }
    // The browser of a run with more pages than tabs can show.
    PageJump* pageJump() const { return jump_; }
    QLabel* updatingLine() const { return updating_; }
    QLabel* hiddenLine() const { return hiddenLine_; }
    QLabel* zoomLabel() const { return zoomLabel_; }

    // The zoom controls, also reached by keyboard from the pane.
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void zoomActual();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();

    StoreBridge& bridge_;
    std::shared_ptr<const std::optional<Batch>> batch_;
    BatchGeometry geo_;
    double zoom_ = 1;
    QToolButton* fit_;
    QToolButton* minus_;
    QLabel* zoomLabel_;
    QToolButton* plus_;
    QToolButton* hundred_;
    SheetScroll* scroll_;
    BatchSheet* sheet_;
    QWidget* scaleRow_;
    RulerStrip* scaleRuler_;
    QLabel* hiddenLine_;
    PageTabs* tabs_;
    PageJump* jump_;
    QLabel* continuous_;
    QLabel* updating_;
};

}  // namespace kavelo::ui::preview
