/*
 * Shows one page of a batch run with zoom controls and a page browser. BatchGeometry turns the
 * batch and the stored page into sizes at zoom 1, BatchView settles the zoom, and BatchSheet shows
 * the page at the run's scale times that zoom. The buttons and browsers do not change the view
 * themselves: they write the zoom or page to the bridge, and the view reads it back when it is
 * next laid out. A stored zoom of 0 or less means fit, and then a resize lays the view out again.
 */
#include "ui/views/preview_batch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/state/controllers.h"
#include "render/batch_pdf.h"
#include "ui/controls/page_tabs.h"
#include "ui/controls/sheet_scroll.h"
#include "ui/views/batch_page_view.h"
#include "ui/views/page_jump.h"
#include "ui/views/preview_symbol.h"
#include "ui/views/ruler_strip.h"

namespace kavelo::ui::preview {

namespace {

// Width in pixels of a 2D symbol at zoom 1, and below it that of a 1D symbol, however large they
// print.
constexpr double kTwoDReferencePx = 110;
constexpr double kOneDReferencePx = 320;
constexpr double kFallbackScale = 8;
// Pixels kept free on each side of the sheet; unlike the ruler's gap they do not grow with the
// zoom.
constexpr int kSheetMargin = 8;
constexpr double kRulerGap = 6;
constexpr double kRulerRoom = 36;  // the gap and the 30-pixel strip

// A missing size counts as 0, which the geometry takes as having no width to measure by.
double widthOf(const std::optional<SizeResult>& s) {
    return s ? s->physical.widthMm : 0;
}
double heightOf(const std::optional<SizeResult>& s) {
    return s ? s->physical.heightMm : 0;
}

QToolButton* toolButton(const QString& text, const QString& accessible, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setAccessibleName(accessible);
    b->setToolTip(accessible);
    b->setAutoRaise(false);
    // Reached with the Tab key but not focused by a click, so using a button leaves the keyboard
    // focus where it was.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

}  // namespace

// Holds the counts to usable ranges before working with them: at least one page, one item per page
// and one column. For 95 items at 40 per page, stored page 2 starts at item 80 and holds the
// remaining 15.
BatchGeometry BatchGeometry::of(const Batch& batch, int storedPage, bool rulers) {
    BatchGeometry g;
    g.pages = std::max(1, batch.pageCount());
    g.page = BatchPageController::clampTo(storedPage, g.pages);
    const int perPage = std::max(1, batch.perPage());
    const auto total = static_cast<long long>(batch.items.size());
    // The product is taken in 64 bits and held at the item count, so a page past the last item
    // starts at the end of the run and gets 0 items instead of overflowing an int.
    g.firstItem = static_cast<int>(std::min<long long>(total, static_cast<long long>(perPage) * g.page));
    g.onPage = static_cast<int>(std::clamp<long long>(total - g.firstItem, 0, perPage));
    // The page is the writer's own picture: every cell of it is drawn.
    g.drawn = g.onPage;
    g.hidden = 0;
    g.columns = std::max(1, batch.columns());
    // A 2D symbol sets the scale when its size is known, otherwise the 1D symbol does. A 2D symbol
    // 22 mm wide gives 110 / 22 = 5 pixels per millimetre; without a usable width the scale is 8.
    const double reference = batch.twoDSize ? widthOf(batch.twoDSize) : widthOf(batch.oneDSize);
    if (reference > 0 && std::isfinite(reference))
        g.scale = (batch.twoDConfig ? kTwoDReferencePx : kOneDReferencePx) / reference;
    else
        g.scale = kFallbackScale;
    const double s = g.scale;
    g.cellWidth = batch.cellWidthMm() * s;
    g.twoDWidth = widthOf(batch.twoDSize) * s;
    g.twoDHeight = heightOf(batch.twoDSize) * s;
    g.oneDWidth = widthOf(batch.oneDSize) * s;
    g.oneDHeight = heightOf(batch.oneDSize) * s;
    // The logo's side as a share of the symbol's width: 5 mm on 25 mm is 0.2. It stays 0 without a
    // logo or without a width to divide by.
    if (batch.twoDConfig && batch.twoDConfig->logoSideMm > 0 && widthOf(batch.twoDSize) > 0)
        g.logoFraction = batch.twoDConfig->logoSideMm / widthOf(batch.twoDSize);
    // The size the page prints at: a roll's page as long as its cells measure, its last page only as
    // long as the rows left for it.
    QSizeF pageMm(batch.effectiveWidthMm(), batch.flow().pageHeightMmOf(g.page));
    // The planned size is set first because pageSizeMm can throw; the geometry then still
    // describes a sheet on which the reason can be written.
    try {
        pageMm = BatchPdf::pageSizeMm(batch, g.page);
    } catch (const Error&) {
        // The page cannot print; the picture says why, at the planned size.
    }
    g.sheetWidth = pageMm.width() * s;
    g.sheetHeight = pageMm.height() * s;
    g.contentWidth = g.sheetWidth + (rulers ? kRulerRoom : 0);
    g.contentHeight = g.sheetHeight;
    return g;
}

// Keeps back 24 pixels of width and 120 of height for what surrounds the sheet. A view of 824 ×
// 720 with content of 400 × 1200 gives the smaller of 800 / 400 and 600 / 1200, so 0.5. A side
// that is not given counts as the content's own length and asks for 1; a view smaller than the
// allowance ends at 0.1.
double fitZoom(double givenWidth, double givenHeight, double width, double height) {
    if (!(width > 0) || !(height > 0)) return 1;
    const double availableWidth = givenWidth > 0 ? givenWidth - 24 : width;
    const double availableHeight = givenHeight > 0 ? givenHeight - 120 : height;
    return std::clamp(std::min(availableWidth / width, availableHeight / height), 0.1, 3.0);
}

// --- the sheet --------------------------------------------------------------------------------

BatchSheet::BatchSheet(QWidget* parent)
    : QWidget(parent), page_(new BatchPageView(this)), ruler_(new RulerStrip(1, 0, false, this)) {
    ruler_->hide();
    page_->setAccessibleName(QStringLiteral("Printed page"));
    page_->move(kSheetMargin, kSheetMargin);
    setAccessibleName(QStringLiteral("Batch page"));
    // The sheet, not the page widget, paints the page's error text, so it has to repaint when a
    // render ends.
    connect(page_, &BatchPageView::rendered, this, [this] { update(); });
}

// Takes the full state of one shown page and sizes the sheet to it. This hides QWidget::show(), so
// a call without arguments through a BatchSheet pointer does not compile; use setVisible() for
// that.
void BatchSheet::show(std::shared_ptr<const Batch> batch, const BatchGeometry& geometry, double zoom, bool screenRulers,
                      bool printedRulers, const std::optional<std::string>& logoPath) {
    batch_ = std::move(batch);
    geo_ = geometry;
    zoom_ = zoom;
    // The batch PDF's own page, painted at the scale shown: its cells, captions, logo and rulers.
    page_->showPage(batch_, geo_.page, printedRulers, logoPath, geo_.scale * zoom_, devicePixelRatioF());
    // The gap is scaled with the sheet while the strip keeps its thickness. For a sheet 500 pixels
    // wide at zoom 2 the ruler starts at 8 + (500 + 6) × 2 = 1020.
    const double rulerX = kSheetMargin + (geo_.sheetWidth + kRulerGap) * zoom_;
    double right = kSheetMargin + geo_.sheetWidth * zoom_;
    if (screenRulers) right = std::max(right, rulerX + RulerStrip::kThickness);
    // Rounding up before the margin is added keeps a fractional sheet edge from eating into it.
    const QSize size(static_cast<int>(std::ceil(right)) + kSheetMargin,
                     static_cast<int>(std::ceil(kSheetMargin + geo_.sheetHeight * zoom_)) + kSheetMargin);
    if (screenRulers && geo_.scale > 0) {
        ruler_->setGeometryMm(geo_.scale * zoom_, geo_.sheetHeight * zoom_, false);
        ruler_->move(static_cast<int>(std::round(rulerX)), kSheetMargin);
        ruler_->show();
    } else {
        ruler_->hide();
    }
    // Fixing the size makes the scroll area lay itself out again, so it is skipped between pages
    // of equal size.
    if (size != size_) {
        size_ = size;
        setFixedSize(size_);
        updateGeometry();
    }
    update();
}

void BatchSheet::paintEvent(QPaintEvent*) {
    if (!batch_) return;
    // The paper's shadow; the page itself is the picture on top.
    QPainter p(this);
    paintCard(p, QRectF(kSheetMargin, kSheetMargin, geo_.sheetWidth * zoom_, geo_.sheetHeight * zoom_), 2);
    if (!page_->error().isEmpty()) {
        QFont font = p.font();
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(errorColour());
        // The text box is at least 40 pixels each way, so a tiny sheet does not give it a negative
        // size.
        p.drawText(QRectF(kSheetMargin + 12, kSheetMargin + 12, std::max(40.0, geo_.sheetWidth * zoom_ - 24),
                          std::max(40.0, geo_.sheetHeight * zoom_ - 24)),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, page_->error());
    }
}

// --- the view ---------------------------------------------------------------------------------

BatchView::BatchView(StoreBridge& bridge, QWidget* parent) : QWidget(parent), bridge_(bridge) {
    // The rows from top to bottom are the zoom bar, the sheet, the scale bar, the hidden-cells
    // line and the page browser. Only the sheet has a stretch factor, so it takes the height the
    // others leave.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    updating_ = new QLabel(QStringLiteral("Updating\u2026"), this);
    updating_->setAccessibleName(QStringLiteral("Run updating"));
    updating_->setToolTip(QStringLiteral("The run is being built; the page shown is the last one built."));
    // Keeps its room while hidden: the bar does not move when the line comes and goes.
    QSizePolicy keep = updating_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    updating_->setSizePolicy(keep);
    updating_->hide();
    bar->addWidget(updating_);
    bar->addStretch(1);
    fit_ = toolButton(QStringLiteral("Fit"), QStringLiteral("Fit page"), this);
    minus_ = toolButton(QStringLiteral("\u2212"), QStringLiteral("Zoom out"), this);
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the buttons beside it still while the number of digits changes.
    zoomLabel_->setFixedWidth(52);
    zoomLabel_->setAccessibleName(QStringLiteral("Batch zoom"));
    plus_ = toolButton(QStringLiteral("+"), QStringLiteral("Zoom in"), this);
    hundred_ = toolButton(QStringLiteral("100%"), QStringLiteral("Zoom 100%"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{fit_, minus_, zoomLabel_, plus_, hundred_}) bar->addWidget(w);
    column->addLayout(bar);
    column->addSpacing(6);
    connect(fit_, &QToolButton::clicked, this, &BatchView::zoomFit);
    connect(minus_, &QToolButton::clicked, this, &BatchView::zoomOut);
    connect(plus_, &QToolButton::clicked, this, &BatchView::zoomIn);
    connect(hundred_, &QToolButton::clicked, this, &BatchView::zoomActual);

    scroll_ = new SheetScroll(this);
    scroll_->setAccessibleName(QStringLiteral("Batch sheet"));
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    sheet_ = new BatchSheet;
    scroll_->setContent(sheet_);
    column->addWidget(scroll_, 1);
    // A row that appears or wraps changes the viewport without resizing the view itself; the
    // filter catches that for fit mode.
    scroll_->viewport()->installEventFilter(this);

    scaleRow_ = new QWidget(this);
    auto* scale = new QHBoxLayout(scaleRow_);
    scale->setContentsMargins(0, 8, 0, 0);
    scale->setSpacing(0);
    scale->addStretch(1);
    auto* scaleText = new QLabel(QStringLiteral("Scale  "), scaleRow_);
    scale->addWidget(scaleText);
    scaleRuler_ = new RulerStrip(1, 120, true, scaleRow_);
    scaleRuler_->setAccessibleName(QStringLiteral("Scale ruler"));
    scale->addWidget(scaleRuler_);
    scale->addStretch(1);
    column->addWidget(scaleRow_);

    hiddenLine_ = new QLabel(this);
    hiddenLine_->setAlignment(Qt::AlignCenter);
    hiddenLine_->setContentsMargins(0, 6, 0, 0);
    hiddenLine_->setAccessibleName(QStringLiteral("Cells not drawn"));
    column->addWidget(hiddenLine_);

    // Both page browsers exist from the start and report to the same bridge call. After a layout
    // one of them is visible, or neither for a single endless page.
    tabs_ = new PageTabs(this);
    tabs_->setAccessibleName(QStringLiteral("Batch pages"));
    connect(tabs_, &PageTabs::selected, this, [this](int index) { bridge_.setBatchPage(index); });
    column->addWidget(tabs_);
    jump_ = new PageJump(this);
    jump_->setAccessibleName(QStringLiteral("Batch pages"));
    jump_->hide();
    connect(jump_, &PageJump::selected, this, [this](int index) { bridge_.setBatchPage(index); });
    column->addWidget(jump_);
    continuous_ = new QLabel(this);
    continuous_->setAlignment(Qt::AlignCenter);
    continuous_->setContentsMargins(0, 16, 0, 0);
    continuous_->setAccessibleName(QStringLiteral("Endless page"));
    column->addWidget(continuous_);

    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, secondaryColour());
    for (QLabel* l : {scaleText, hiddenLine_, continuous_, zoomLabel_, updating_}) l->setPalette(pal);
}

// Keeps a share of the snapshot, so a later resize can lay out the same run again without the
// caller.
void BatchView::refresh(std::shared_ptr<const std::optional<Batch>> batch, bool updating) {
    batch_ = std::move(batch);
    updating_->setVisible(updating);
    relayout();
}

// Reads the page, the zoom and the settings afresh from the bridge and passes them on to the
// sheet, rulers and browser. Resize events can come before the first refresh, hence the return
// without a batch.
void BatchView::relayout() {
    if (!batch_ || !*batch_) return;
    const Batch& b = **batch_;
    const AppSettings& settings = bridge_.settings();
    // Printed rulers are on the page; the on-screen ones are only for a page printed without them.
    const bool rulers = settings.rulersOnScreen && !settings.rulersInExports;
    geo_ = BatchGeometry::of(b, bridge_.workspace().batchPage.state(), rulers);
    const double stored = bridge_.workspace().batchZoom.state();
    if (stored > 0) {
        zoom_ = stored;
    } else {
        // The rows around the sheet may take more than the allowance once laid out (a wrapped line,
        // a large font): fit what is really left, so that Fit never leaves the page scrolling.
        zoom_ = fitZoom(width(), height(), geo_.contentWidth, geo_.contentHeight);
        // Takes off the sheet's 8-pixel margins and some spare pixels. The first estimate stays
        // among the candidates, so this step can only lower the zoom, apart from the limit of 0.1.
        // Before the scroll area is visible its size says nothing yet, and the estimate stands.
        const QSize room = scroll_->viewport()->size() - QSize(2 * 8 + 18, 2 * 8 + 14);
        if (scroll_->isVisible() && room.width() > 0 && room.height() > 0)
            zoom_ = std::clamp(std::min({zoom_, room.width() / geo_.contentWidth, room.height() / geo_.contentHeight}),
                               0.1, 3.0);
    }
    zoomLabel_->setText(QString::number(std::lround(zoom_ * 100)) + QLatin1Char('%'));

    // The sheet shares the batch snapshot: it stays valid while the workspace moves on.
    sheet_->show(std::shared_ptr<const Batch>(batch_, &**batch_), geo_, zoom_, rulers, settings.rulersInExports,
                 settings.logoImagePath);

    const bool scale = rulers && geo_.scale > 0;
    // The scale bar aims at 60 mm, held to 120 … 360 pixels. At 5 pixels per millimetre and zoom 1
    // it is 300 pixels long; at zoom 0.3 the 90 pixels become 120, which then stand for 80 mm.
    if (scale) scaleRuler_->setGeometryMm(geo_.scale * zoom_, std::clamp(geo_.scale * 60 * zoom_, 120.0, 360.0), true);
    scaleRow_->setVisible(scale);

    // The geometry sets its hidden count to 0, so there is nothing for this line to report.
    hiddenLine_->setVisible(false);

    const QString format = QString::fromUtf8(label(b.pageFormat).data(), static_cast<int>(label(b.pageFormat).size()));
    // A roll too long for one page goes on over pages: those get tabs like sheets.
    if (isContinuous(b.pageFormat) && geo_.pages == 1) {
        const auto n = b.items.size();
        continuous_->setText(QStringLiteral("%1 \u00b7 %2 code%3 on one endless page")
                                 .arg(format)
                                 .arg(n)
                                 .arg(n == 1 ? QString() : QStringLiteral("s")));
        continuous_->show();
        tabs_->hide();
        jump_->hide();
    } else {
        const QString caption = QStringLiteral("%1 \u00b7 %2 page%3")
                                    .arg(format)
                                    .arg(geo_.pages)
                                    .arg(geo_.pages == 1 ? QString() : QStringLiteral("s"));
        // A tab per page holds a few dozen pages; a long run gets the page number and a slider.
        const bool many = geo_.pages > PageJump::kMaxTabbedPages;
        // Only the browser about to be shown gets the new pages. A run of 40 pages still has tabs;
        // 41 pages bring the slider.
        if (many) {
            jump_->setPages(caption, geo_.page, geo_.pages);
        } else {
            tabs_->setPages(caption, geo_.page, geo_.pages);
        }
        tabs_->setVisible(!many);
        jump_->setVisible(many);
        continuous_->hide();
    }
}

// Steps from the zoom on screen, which in fit mode is the fitted one: from a fit of 0.8, one step
// stores 1. Storing a value above 0 also ends fit mode.
void BatchView::zoomIn() {
    bridge_.setBatchZoom(zoom_ * 1.25);
}
void BatchView::zoomOut() {
    bridge_.setBatchZoom(zoom_ / 1.25);
}
// 0 is the stored mark for fit; the layout then works out the factor from the space.
void BatchView::zoomFit() {
    bridge_.setBatchZoom(0);
}
// Zoom 1 is the geometry's reference width for the symbol, not its printed size.
void BatchView::zoomActual() {
    bridge_.setBatchZoom(1);
}

// The event is only observed and goes on to the base class, so the scroll area still handles its
// own resize.
bool BatchView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && bridge_.workspace().batchZoom.state() <= 0)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void BatchView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In fit mode the factor follows the space the view is given.
    if (bridge_.workspace().batchZoom.state() <= 0) relayout();
}

}  // namespace kavelo::ui::preview
