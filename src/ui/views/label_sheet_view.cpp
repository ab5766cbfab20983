#include "ui/views/label_sheet_view.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "core/compose/batch_build.h"
#include "core/errors.h"
#include "core/sizing/raster_budget.h"
#include "core/text.h"
#include "render/export_commands.h"
#include "render/label_export.h"
#include "ui/controls/page_tabs.h"
#include "ui/theme.h"
#include "ui/views/page_jump.h"
#include "ui/views/ruler_strip.h"

namespace kavelo::ui {

namespace {

// Ruler strips lie this far from the sheet: above it, and at its right.
constexpr int kRulerGapTop = 4;
constexpr int kRulerGapRight = 6;
constexpr int kMargin = 4;
// A roll can be metres long: below this many pixels per mm its labels would be specks, so the sheet
// keeps this scale (when its width allows) and scrolls instead.
constexpr double kMinReadableScale = 1.5;

// Whether `count` screen copies of this size may be held. A label of a few metres is a few million
// pixels at screen scale, a refused one of kilometres far more: past the raster budget the sheet draws
// straight from the thumbnails instead, only the part that is exposed.
bool copiesFit(QSize size, std::size_t count) {
    if (size.isEmpty()) return false;
    const int copies = static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(count, 1), INT_MAX));
    return !RasterBudget::problem(size.width(), size.height(), LabelSheetView::kThumbnailDpi, copies);
}

// The data a label takes from the workspace's data source (the project's, or a listed row's own).
QString dataKey(const DataSourceInput& d) {
    QStringList parts;
    parts << QString::fromStdString(d.gtin) << QString::fromStdString(d.sscc) << QString::number(d.serialize)
          << QString::fromStdString(std::string(name(d.sgtinFormat))) << QString::fromStdString(d.digitalLinkDomain)
          << QString::number(static_cast<int>(d.kind)) << QString::fromStdString(d.rawText);
    for (const AiField& f : d.attributes) parts << QString::fromStdString(f.ai + "=" + f.value);
    return parts.join(QLatin1Char(';'));
}

// Each item as its label prints it: its serial, and a listed row's own data when it gives some.
QString itemsKey(const std::vector<BatchItem>& items) {
    QStringList parts;
    for (const BatchItem& item : items)
        parts << QString::fromStdString(item.serial()) +
                     (item.data ? QLatin1Char('{') + dataKey(*item.data) : QString());
    return parts.join(QLatin1Char(','));
}

// Everything a thumbnail depends on: a new key means new thumbnails.
QString renderKey(const AppSettings& s, const LabelSpec& spec, int page, const std::vector<BatchItem>& items) {
    const auto num = [](double v) { return QString::number(v, 'g', 17); };
    QStringList parts;
    parts << QString::fromStdString(spec.toJson().dump()) << QString::number(page) << itemsKey(items)
          << QString::fromStdString(std::string(name(s.mode))) << dataKey(s.data)
          << QString::number(static_cast<int>(s.hriBlock)) << QString::fromStdString(std::string(name(s.twoDSymbology)))
          << QString::fromStdString(std::string(name(s.oneDSymbology)))
          << QString::fromStdString(std::string(name(s.ecLevel))) << num(s.safeXDimensionMm())
          << num(s.safeBarHeightMm()) << num(s.safeLogoSideMm())
          << QString::fromStdString(s.logoImagePath.value_or(std::string())) << num(s.safeLogoEcBudget());
    return parts.join(QLatin1Char('|'));
}

}  // namespace

class LabelSheetView::Sheet : public QWidget {
public:
    explicit Sheet(LabelSheetView& owner) : QWidget(nullptr), owner_(owner) {
        setAccessibleName(QStringLiteral("Label sheet page"));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        owner_.paintSheet(painter, event->rect());
    }

private:
    LabelSheetView& owner_;
};

LabelSheetView::LabelSheetView(StoreBridge& bridge, QWidget* parent)
    : QWidget(parent), bridge_(bridge), latest_(std::make_shared<std::atomic<quint64>>(0)) {
    setAccessibleName(QStringLiteral("Label sheet"));
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(5000);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    empty_ = new QLabel(QStringLiteral("Set a valid data source and count"), this);
    empty_->setTextFormat(Qt::PlainText);
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setAccessibleName(QStringLiteral("Label sheet message"));
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    sheet_ = new Sheet(*this);
    hRuler_ = new RulerStrip(1, 10, true, sheet_);
    vRuler_ = new RulerStrip(1, 10, false, sheet_);
    scroll_->setWidget(sheet_);
    scroll_->viewport()->installEventFilter(this);
    more_ = new QLabel(this);
    more_->setAlignment(Qt::AlignCenter);
    more_->setAccessibleName(QStringLiteral("More labels"));
    failure_ = new QLabel(this);
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setWordWrap(true);
    failure_->setAccessibleName(QStringLiteral("Label sheet failure"));
    tabs_ = new PageTabs(this);
    tabs_->setAccessibleName(QStringLiteral("Label sheet pages"));
    jump_ = new PageJump(this);
    jump_->setAccessibleName(QStringLiteral("Label sheet pages"));
    jump_->hide();
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setAccessibleName(QStringLiteral("Label sheet caption"));
    layout->addWidget(empty_, 1);
    layout->addWidget(scroll_, 1);
    layout->addWidget(more_);
    layout->addWidget(failure_);
    layout->addWidget(tabs_);
    layout->addWidget(jump_);
    layout->addWidget(caption_);

    spin_.setInterval(80);
    connect(&spin_, &QTimer::timeout, this, [this] {
        spinStep_ = (spinStep_ + 1) % 12;
        sheet_->update();
    });
    connect(tabs_, &PageTabs::selected, this, [this](int index) { bridge_.setBatchPage(index); });
    connect(jump_, &PageJump::selected, this, [this](int index) { bridge_.setBatchPage(index); });
    // One change can raise several signals (the layout, then the derived values): rebuild once, when
    // the change is complete.
    rebuildSoon_.setSingleShot(true);
    rebuildSoon_.setInterval(0);
    connect(&rebuildSoon_, &QTimer::timeout, this, &LabelSheetView::rebuild);
    for (auto signal : {&StoreBridge::settingsChanged, &StoreBridge::labelSpecChanged, &StoreBridge::derivedChanged,
                        &StoreBridge::batchPageChanged, &StoreBridge::runPendingChanged})
        connect(&bridge_, signal, &rebuildSoon_, qOverload<>(&QTimer::start));
    rebuild();
}

LabelSheetView::~LabelSheetView() {
    // A render still running stops at its next label; its result is never delivered.
    latest_->store(0);
    pool_.clear();
    pool_.waitForDone();
}

QString LabelSheetView::captionText() const {
    return captionText_;
}

QString LabelSheetView::moreText() const {
    return more_->isHidden() ? QString() : more_->text();
}

QString LabelSheetView::emptyText() const {
    return empty_->isHidden() ? QString() : empty_->text();
}

QWidget* LabelSheetView::sheet() const {
    return sheet_;
}

void LabelSheetView::rebuild() {
    // While a large run is being built the store holds the last run, made for other settings: its
    // items drawn with the new settings would be labels that never print. The page stays as it was
    // until the new run arrives.
    if (bridge_.workspace().runPending() && hasPage_ && !thumbnails_.empty()) return;
    const AppSettings& settings = bridge_.settings();
    const auto batchSnapshot = bridge_.workspace().batch.get();
    const std::optional<Batch>& batch = *batchSnapshot;
    hasPage_ = false;
    // A large run is built on the bridge's worker; until the first arrives there is nothing to show.
    const bool pending = bridge_.workspace().runPending();
    const auto showEmpty = [this, pending, &settings] {
        QString why = QStringLiteral("Set a valid data source and count");
        if (pending) {
            why = QStringLiteral("Updating\u2026");
        } else if (isSerialized(settings.mode)) {
            // The readout's own reason (a refused list: its count of problems and the first of them).
            const auto readout = bridge_.workspace().readout.get();
            if (!readout->warnings.empty()) why = QString::fromStdString(readout->warnings.front());
        }
        empty_->setText(why);
        empty_->show();
        scroll_->hide();
        more_->hide();
        failure_->hide();
        tabs_->hide();
        jump_->hide();
        caption_->hide();
        spin_.stop();
    };
    if (!batch || batch->items.empty()) return showEmpty();

    const LabelSpec& spec = bridge_.labelSpec();
    LabelSpec arranged;
    try {
        // The first item as it prints: a listed row's own data gives its own texts and symbols.
        arranged =
            LabelExport::arrange(itemSettings(settings, batch->items.front()), spec, batch->items.front().serial());
    } catch (const Error&) {
        return showEmpty();
    }
    if (!(arranged.wMm > 0 && arranged.hMm > 0 && std::isfinite(arranged.wMm) && std::isfinite(arranged.hMm)))
        return showEmpty();
    labelWMm_ = arranged.wMm;
    labelHMm_ = arranged.hMm;
    // The export's own page flow: the same columns, rows, margins and pages as the PDF.
    flow_ = batch->labelSheetFlow(labelWMm_, labelHMm_, settings.rulersInExports);
    const std::size_t n = batch->items.size();
    const int pages = std::max(flow_.pageCount, 1);
    const int page = BatchPageController::clampTo(bridge_.workspace().batchPage.state(), pages);
    const std::size_t perPage = static_cast<std::size_t>(std::max(flow_.perPage, 1));
    firstItem_ = perPage * static_cast<std::size_t>(page);
    const std::size_t onPage = std::min(perPage, n - std::min(n, firstItem_));
    rendered_ = static_cast<int>(std::min<std::size_t>(onPage, kMaxThumbnails));
    if (flow_.continuous) {
        const int rows = (rendered_ + flow_.columns - 1) / flow_.columns;
        sheetHMm_ = rows * flow_.pitchYMm + flow_.input.margins.top + flow_.input.margins.bottom;
    } else {
        sheetHMm_ = flow_.pageHeightMm;
    }
    rulers_ = settings.rulersOnScreen;
    hasPage_ = true;

    empty_->hide();
    scroll_->show();
    const std::size_t others = onPage - static_cast<std::size_t>(rendered_);
    more_->setText(QStringLiteral("+ %1 more on this page \u2014 all export").arg(others));
    more_->setVisible(others > 0);
    QPalette grey = more_->palette();
    grey.setColor(QPalette::WindowText, theme::secondaryText());
    more_->setPalette(grey);
    caption_->setPalette(grey);

    const QString caption =
        QStringLiteral("%1 \u00b7 %2 %3 \u00b7 %4\u00d7%5 labels/page")
            .arg(QString::fromUtf8(label(batch->pageFormat).data(), static_cast<int>(label(batch->pageFormat).size())))
            .arg(pages)
            .arg(pages > 1 ? QStringLiteral("pages") : QStringLiteral("page"))
            .arg(flow_.columns)
            .arg(flow_.rows);
    captionText_ = caption;
    if (flow_.continuous && pages == 1) {
        caption_->setText(caption);
        caption_->show();
        tabs_->hide();
        jump_->hide();
    } else {
        // A tab per page holds a few dozen pages; a long run gets the page number and a slider.
        const bool many = pages > PageJump::kMaxTabbedPages;
        if (many)
            jump_->setPages(caption, page, pages);
        else
            tabs_->setPages(caption, page, pages);
        tabs_->setVisible(!many);
        jump_->setVisible(many);
        caption_->hide();
    }
    layoutSheet();

    // Only the page in sight, and of it only what is drawn: never the whole run.
    const auto from = batch->items.begin() + static_cast<std::ptrdiff_t>(firstItem_);
    std::vector<BatchItem> items(from, from + rendered_);
    const QString key = renderKey(settings, spec, page, items);
    if (key != shownKey_) renderLatest(key, settings, spec, std::move(items), cellSize(), QSizeF(labelWMm_, labelHMm_));
    if (thumbnails_.empty()) {
        if (!spin_.isActive()) spin_.start();
    } else {
        spin_.stop();
    }
    sheet_->update();
}

void LabelSheetView::renderLatest(const QString& key, const AppSettings& settings, const LabelSpec& spec,
                                  std::vector<BatchItem> items, QSize cellPx, QSizeF labelMm) {
    if (key == pendingKey_) return;  // already on its way
    pendingKey_ = key;
    rescaling_ = QSize();
    failure_->hide();
    const quint64 generation = ++generation_;
    latest_->store(generation);
    AppSettings thumb = settings;
    thumb.dpi = kThumbnailDpi;
    auto latest = latest_;
    if (!copiesFit(cellPx, items.size())) cellPx = QSize();
    pool_.start([this, generation, key, thumb = std::move(thumb), spec = spec.clone(), items = std::move(items), latest,
                 cellPx, labelMm] {
        std::vector<QImage> images, display;
        QString error;
        try {
            const bool logoWanted = thumb.safeLogoSideMm() > 0 && use2D(thumb.mode);
            const LogoFile logoFile = logoWanted ? LogoFile::read(thumb.logoImagePath) : LogoFile{};
            if (logoFile.error) throw FormatError(*logoFile.error);
            const QImage& logo = logoFile.image;
            images.reserve(items.size());
            for (const BatchItem& item : items) {
                // A newer request makes this one pointless: stop at the next label.
                if (latest->load() != generation) return;
                // A listed row that gives its own GTIN, SSCC or AIs prints its own texts and symbols.
                images.push_back(LabelExport::renderImage(itemSettings(thumb, item), spec, logo, item.serial()));
                // Scaled for the screen here too, so that painting the sheet only copies pixels.
                if (!cellPx.isEmpty())
                    display.push_back(images.back().scaled(cellPx, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            }
        } catch (const Error& e) {
            images.clear();
            display.clear();
            error = QString::fromUtf8(e.what());
            if (error.isEmpty()) error = QStringLiteral("The labels could not be drawn.");
        }
        if (latest->load() != generation) return;
        // The view outlives every render (its destructor waits for them), so it can take the result.
        QMetaObject::invokeMethod(
            this,
            [this, generation, key, images = std::move(images), display = std::move(display), labelMm,
             error]() mutable { deliver(generation, key, std::move(images), std::move(display), labelMm, error); },
            Qt::QueuedConnection);
    });
}

void LabelSheetView::deliver(quint64 generation, const QString& key, std::vector<QImage> images,
                             std::vector<QImage> display, QSizeF labelMm, const QString& error) {
    // Only the newest request is ever shown; an older result is dropped here with its images.
    if (generation != generation_ || key != pendingKey_) return;
    if (!error.isEmpty()) {
        // The thumbnails on screen stay (or the spinner, when there are none) until the key changes, at
        // the size of the label they show.
        failure_->setText(QStringLiteral("Thumbnails could not be drawn: ") + error);
        QPalette p = failure_->palette();
        p.setColor(QPalette::WindowText, theme::error());
        failure_->setPalette(p);
        failure_->show();
        return;
    }
    shownKey_ = key;
    // The previous images are released on the worker: freeing a page of them takes a while.
    pool_.start([old = std::move(thumbnails_), oldDisplay = std::move(display_)] {});
    thumbnails_ = std::move(images);
    display_ = std::move(display);
    display_.resize(thumbnails_.size());
    thumbnailMm_ = labelMm;
    rescaling_ = QSize();
    spin_.stop();
    sheet_->update();
    emit thumbnailsShown();
}

bool LabelSheetView::eventFilter(QObject* watched, QEvent* event) {
    // The sheet follows the space it is shown in.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && hasPage_) layoutSheet();
    return QWidget::eventFilter(watched, event);
}

void LabelSheetView::layoutSheet() {
    const QSize space = scroll_->viewport()->size();
    const double w = flow_.pageWidthMm;
    const double h = sheetHMm_;
    if (!(w > 0 && h > 0)) return;
    const int rulerW = rulers_ ? 36 : 0, rulerH = rulers_ ? 34 : 0;
    const double fitW = (space.width() - 8 - rulerW) / w;
    const double fitH = (space.height() - 8 - rulerH) / h;
    double s = std::min(fitW, fitH);
    s = std::max(s, std::min(fitW, kMinReadableScale));
    scale_ = std::max(s, 0.05);
    const int sheetW = static_cast<int>(std::ceil(w * scale_));
    const int sheetH = static_cast<int>(std::ceil(h * scale_));
    const int contentW = sheetW + (rulers_ ? kRulerGapRight + RulerStrip::kThickness : 0);
    const int contentH = sheetH + (rulers_ ? kRulerGapTop + RulerStrip::kThickness : 0);
    sheet_->resize(std::max(space.width(), contentW + 2 * kMargin), std::max(space.height(), contentH + 2 * kMargin));
    hRuler_->setVisible(rulers_);
    vRuler_->setVisible(rulers_);
    if (rulers_) {
        const QPoint o((sheet_->width() - contentW) / 2, (sheet_->height() - contentH) / 2);
        hRuler_->setGeometryMm(scale_, sheetW, true);
        hRuler_->move(o);
        vRuler_->setGeometryMm(scale_, sheetH, false);
        vRuler_->move(o.x() + sheetW + kRulerGapRight, o.y() + RulerStrip::kThickness + kRulerGapTop);
    }
    sheet_->update();
}

void LabelSheetView::rescaleDisplay(QSize cell) {
    if (cell == rescaling_ || !copiesFit(cell, thumbnails_.size())) return;
    rescaling_ = cell;
    const quint64 generation = generation_;
    const QString key = shownKey_;
    pool_.start([this, generation, key, cell, images = thumbnails_, latest = latest_] {
        std::vector<QImage> display;
        display.reserve(images.size());
        for (const QImage& image : images) {
            if (latest->load() != generation) return;
            display.push_back(image.scaled(cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        QMetaObject::invokeMethod(
            this,
            [this, key, cell, display = std::move(display)]() mutable {
                // Only for the thumbnails still shown, at the scale still in use.
                if (key != shownKey_ || cell != shownSize() || display.size() != thumbnails_.size()) return;
                display_ = std::move(display);
                rescaling_ = QSize();
                sheet_->update();
            },
            Qt::QueuedConnection);
    });
}

QSize LabelSheetView::cellSize() const {
    return QSize(static_cast<int>(std::lround(labelWMm_ * scale_)), static_cast<int>(std::lround(labelHMm_ * scale_)));
}

// The thumbnails' own label at the sheet's scale: the cell itself, unless the label changed size and its
// new thumbnails are still on their way or were refused. Old thumbnails are never stretched to a new
// cell: that would show a label that is not, and a refused label's cell can be kilometres long.
QSize LabelSheetView::shownSize() const {
    return QSize(static_cast<int>(std::lround(thumbnailMm_.width() * scale_)),
                 static_cast<int>(std::lround(thumbnailMm_.height() * scale_)));
}

QRectF LabelSheetView::cellRect(int j) const {
    if (!hasPage_ || j < 0) return {};
    const int sheetW = static_cast<int>(std::ceil(flow_.pageWidthMm * scale_));
    const int sheetH = static_cast<int>(std::ceil(sheetHMm_ * scale_));
    const int contentW = sheetW + (rulers_ ? kRulerGapRight + RulerStrip::kThickness : 0);
    const int contentH = sheetH + (rulers_ ? kRulerGapTop + RulerStrip::kThickness : 0);
    const QPointF o((sheet_->width() - contentW) / 2,
                    (sheet_->height() - contentH) / 2 + (rulers_ ? RulerStrip::kThickness + kRulerGapTop : 0));
    // Positions are measured on the item's own page; a roll's one page starts with the first item.
    const FlowPosition at = flow_.position(firstItem_ + static_cast<std::size_t>(j));
    const double yMm = at.yMm;
    return QRectF(QPointF(std::round(o.x() + at.xMm * scale_), std::round(o.y() + yMm * scale_)), cellSize());
}

void LabelSheetView::paintSheet(QPainter& painter, const QRect& exposed) {
    if (!hasPage_) return;
    const int sheetW = static_cast<int>(std::ceil(flow_.pageWidthMm * scale_));
    const int sheetH = static_cast<int>(std::ceil(sheetHMm_ * scale_));
    const int contentW = sheetW + (rulers_ ? kRulerGapRight + RulerStrip::kThickness : 0);
    const int contentH = sheetH + (rulers_ ? kRulerGapTop + RulerStrip::kThickness : 0);
    const QRectF page((sheet_->width() - contentW) / 2,
                      (sheet_->height() - contentH) / 2 + (rulers_ ? RulerStrip::kThickness + kRulerGapTop : 0), sheetW,
                      sheetH);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow along the page's lower and side edges, then the white page and its light grey edge.
    for (int i = 4; i >= 1; --i) {
        const QColor shade(0, 0, 0, 10);
        painter.fillRect(QRectF(page.left() - i / 2.0, page.bottom(), page.width() + i, i), shade);
        painter.fillRect(QRectF(page.left() - i / 2.0, page.top() + i, i / 2.0, page.height()), shade);
        painter.fillRect(QRectF(page.right(), page.top() + i, i / 2.0, page.height()), shade);
    }
    painter.fillRect(page, Qt::white);
    painter.setPen(QColor(0xCC, 0xCC, 0xCC));
    painter.drawRect(page.adjusted(0.5, 0.5, -0.5, -0.5));

    if (thumbnails_.empty()) {
        // Working: a small spinner in the sheet's middle.
        const QPointF c = page.center();
        for (int i = 0; i < 12; ++i) {
            const double a = (i * 30.0) * std::numbers::pi / 180;
            const int age = (spinStep_ - i + 12) % 12;
            QColor col = theme::secondaryText();
            col.setAlphaF(std::max(0.15, 1.0 - age / 12.0));
            painter.setPen(QPen(col, 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(c + QPointF(std::cos(a) * 7, std::sin(a) * 7),
                             c + QPointF(std::cos(a) * 13, std::sin(a) * 13));
        }
        return;
    }
    const QSize shown = shownSize();
    if (shown.isEmpty()) return;
    const bool sameSize = shown == cellSize();
    bool rescale = false;
    const int count = std::min(static_cast<int>(thumbnails_.size()), rendered_);
    for (int j = 0; j < count; ++j) {
        const auto i = static_cast<std::size_t>(j);
        const QRectF cell = cellRect(j);
        const QRectF target(cell.topLeft(), QSizeF(shown));
        if (!cell.intersects(exposed) || !target.intersects(exposed)) continue;
        painter.save();
        // An old, larger label stays inside its new cell.
        if (!sameSize) painter.setClipRect(cell, Qt::IntersectClip);
        if (display_[i].size() == shown) {
            painter.drawImage(target.topLeft().toPoint(), display_[i]);
        } else {
            // The sheet's scale changed (or the copies would be over the budget): a stretch of what is
            // exposed until the worker has scaled the copies anew.
            painter.drawImage(target, thumbnails_[i]);
            rescale = true;
        }
        painter.restore();
    }
    if (rescale) rescaleDisplay(shown);
}

}  // namespace kavelo::ui
