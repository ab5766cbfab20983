#pragma once
#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/batch.h"
#include "core/model/page_flow.h"
#include "ui/store_bridge.h"

class QLabel;
class QScrollArea;

namespace kavelo::ui {

class PageJump;
class PageTabs;
class RulerStrip;

// One page of the label sheets a serialized run exports: the page at screen scale with a thumbnail of
// each item's label in its cell, page tabs and a caption. The thumbnails are real label images at
// 140 dpi, rendered on a worker thread so the window stays responsive; only the newest request's
// result is ever shown, an older one is dropped with its images.
class LabelSheetView : public QWidget {
    Q_OBJECT
public:
    explicit LabelSheetView(StoreBridge& bridge, QWidget* parent = nullptr);
    ~LabelSheetView() override;

    // Rendered items of a page at most; the rest are counted under the sheet.
    static constexpr int kMaxThumbnails = 90;
    static constexpr double kThumbnailDpi = 140;

    // What is on screen, for tests and the benchmark.
    const std::vector<QImage>& thumbnails() const { return thumbnails_; }
    // The thumbnails' copies at the sheet's scale (a null image where none is held).
    const std::vector<QImage>& screenCopies() const { return display_; }
    // The size a worker is making the screen copies at (empty when none is at work).
    QSize copyingTo() const { return rescaling_; }
    QString shownKey() const { return shownKey_; }
    QString pendingKey() const { return pendingKey_; }
    QString captionText() const;
    QString moreText() const;
    QString emptyText() const;
    QWidget* sheet() const;
    // The browser of a run with more pages than tabs can show.
    PageJump* pageJump() const { return jump_; }
    // The cell of rendered item j on the sheet widget, in its pixels.
    QRectF cellRect(int j) const;

signals:
    // A render's thumbnails replaced the ones on screen.
    void thumbnailsShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Sheet;
    friend class Sheet;

    void rebuild();
    void renderLatest(const QString& key, const AppSettings& settings, const LabelSpec& spec,
                      std::vector<BatchItem> items, QSize cellPx, QSizeF labelMm);
    void deliver(quint64 generation, const QString& key, std::vector<QImage> images, std::vector<QImage> display,
                 QSizeF labelMm, const QString& error);
    QSize cellSize() const;
    QSize shownSize() const;
    void layoutSheet();
    void paintSheet(QPainter& painter, const QRect& exposed);
    void rescaleDisplay(QSize cell);

    StoreBridge& bridge_;
    QLabel* empty_;
    QScrollArea* scroll_;
    Sheet* sheet_;
    RulerStrip* hRuler_;
    RulerStrip* vRuler_;
    QLabel* more_;
    QLabel* failure_;
    PageTabs* tabs_;
    PageJump* jump_;
    QLabel* caption_;
    QTimer rebuildSoon_;
    QTimer spin_;
    int spinStep_ = 0;

    // The page as laid out by the last rebuild.
    bool hasPage_ = false;
    PageFlow flow_;
    double labelWMm_ = 0, labelHMm_ = 0;
    double sheetHMm_ = 0;
    std::size_t firstItem_ = 0;  // the page's first item
    int rendered_ = 0;           // items of the page that get a thumbnail
    bool rulers_ = false;
    double scale_ = 1;

    QString captionText_;
    QString shownKey_;
    QString pendingKey_;
    std::vector<QImage> thumbnails_;  // at 140 dpi
    std::vector<QImage> display_;     // the same at the sheet's scale, where the budget allows
    QSizeF thumbnailMm_;              // the label size the thumbnails were drawn for
    QSize rescaling_;                 // the size the worker is scaling the screen copies to

    // Renders run one at a time on a thread of their own; a newer request makes an older one stop at
    // its next label.
    QThreadPool pool_;
    quint64 generation_ = 0;
    std::shared_ptr<std::atomic<quint64>> latest_;
};

}  // namespace kavelo::ui
