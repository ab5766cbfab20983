#include "ui/views/preview_batch.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/state/controllers.h"
#include "ui/controls/page_tabs.h"
#include "ui/controls/sheet_scroll.h"
#include "ui/views/preview_symbol.h"
#include "ui/views/ruler_strip.h"

namespace kavelo::ui::preview {

namespace {

constexpr double kTwoDReferencePx = 110;
constexpr double kOneDReferencePx = 320;
constexpr double kFallbackScale = 8;
constexpr double kSheetInsetMm = 16;
constexpr double kCellGapMm = 4;
constexpr double kSymbolTextGap = 6;
constexpr double kAboveOneD = 12;
constexpr int kSheetMargin = 8;
constexpr double kRulerGap = 6;
constexpr double kRulerRoom = 36;  // the gap and the 30-pixel strip

double widthOf(const std::optional<SizeResult>& s) {
    return s ? s->physical.widthMm : 0;
}
double heightOf(const std::optional<SizeResult>& s) {
    return s ? s->physical.heightMm : 0;
}

LabelCaption captionOf(const std::string& payload, const std::string& digits) {
    return LabelCaption::hri(payload, digits);
}

QToolButton* toolButton(const QString& text, const QString& accessible, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setAccessibleName(accessible);
    b->setToolTip(accessible);
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

}  // namespace

BatchGeometry BatchGeometry::of(const Batch& batch, int storedPage, bool rulers) {
    BatchGeometry g;
    g.pages = std::max(1, batch.pageCount());
    g.page = BatchPageController::clampTo(storedPage, g.pages);
    const int perPage = std::max(1, batch.perPage());
    const auto total = static_cast<long long>(batch.items.size());
    g.firstItem = static_cast<int>(std::min<long long>(total, static_cast<long long>(perPage) * g.page));
    g.onPage = static_cast<int>(std::clamp<long long>(total - g.firstItem, 0, perPage));
    g.drawn = std::min(g.onPage, kMaxDrawnCells);
    g.hidden = std::max(0, g.onPage - kMaxDrawnCells);
    g.columns = std::max(1, batch.columns());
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
    if (batch.twoDConfig && batch.twoDConfig->logoSideMm > 0 && widthOf(batch.twoDSize) > 0)
        g.logoFraction = batch.twoDConfig->logoSideMm / widthOf(batch.twoDSize);
    g.sheetWidth = batch.effectiveWidthMm() * s;
    // A roll's last page is only as long as the rows left for it.
    g.sheetHeight = batch.flow().pageHeightMmOf(g.page) * s;
    g.contentWidth = g.sheetWidth + (rulers ? kRulerRoom : 0);
    g.contentHeight = g.sheetHeight;
    return g;
}

double fitZoom(double givenWidth, double givenHeight, double width, double height) {
    if (!(width > 0) || !(height > 0)) return 1;
    const double availableWidth = givenWidth > 0 ? givenWidth - 24 : width;
    const double availableHeight = givenHeight > 0 ? givenHeight - 120 : height;
    return std::clamp(std::min(availableWidth / width, availableHeight / height), 0.1, 3.0);
}

// --- the sheet --------------------------------------------------------------------------------

BatchSheet::BatchSheet(QWidget* parent) : QWidget(parent), ruler_(new RulerStrip(1, 0, false, this)) {
    ruler_->hide();
    setAccessibleName(QStringLiteral("Batch page"));
}

void BatchSheet::show(std::shared_ptr<const Batch> batch, const BatchGeometry& geometry, double zoom, bool rulers,
                      const std::optional<std::string>& logoPath) {
    batch_ = std::move(batch);
    geo_ = geometry;
    zoom_ = zoom;
    rulers_ = rulers;
    logoPath_ = logoPath;
    layoutCells();
    const double rulerX = kSheetMargin + (geo_.sheetWidth + kRulerGap) * zoom_;
    double right = kSheetMargin + geo_.contentWidth * zoom_;
    if (rulers_) right = std::max(right, rulerX + RulerStrip::kThickness);
    const QSize size(static_cast<int>(std::ceil(right)) + kSheetMargin,
                     static_cast<int>(std::ceil(kSheetMargin + geo_.contentHeight * zoom_)) + kSheetMargin);
    if (rulers_ && geo_.scale > 0) {
        ruler_->setGeometryMm(geo_.scale * zoom_, geo_.sheetHeight * zoom_, false);
        ruler_->move(static_cast<int>(std::round(rulerX)), kSheetMargin);
        ruler_->show();
    } else {
        ruler_->hide();
    }
    if (size != size_) {
        size_ = size;
        setFixedSize(size_);
        updateGeometry();
    }
    update();
}

void BatchSheet::layoutCells() {
    cells_.clear();
    twoDText_.clear();
    oneDText_.clear();
    if (!batch_) return;
    const Batch& b = *batch_;
    const double s = geo_.scale;
    const bool twoD = b.twoDConfig.has_value();
    const bool oneD = b.oneDConfig.has_value();
    cells_.resize(static_cast<std::size_t>(geo_.drawn));
    twoDText_.resize(cells_.size());
    oneDText_.resize(cells_.size());
    double y = kSheetInsetMm * s;
    for (int rowStart = 0; rowStart < geo_.drawn; rowStart += geo_.columns) {
        const int rowEnd = std::min(geo_.drawn, rowStart + geo_.columns);
        // The captions of one run differ only in their counters: the longest caption of the row sets
        // how many lines the row's captions take, so only that one is laid out here.
        auto captionHeight = [&](bool forTwoD) {
            int longest = -1;
            std::size_t length = 0;
            for (int j = rowStart; j < rowEnd; ++j) {
                const BatchItem& item = b.items[static_cast<std::size_t>(geo_.firstItem + j)];
                const auto& payload = forTwoD ? item.twoDPayload : item.oneDPayload;
                if (payload && (longest < 0 || payload->size() > length)) {
                    longest = j;
                    length = payload->size();
                }
            }
            return longest < 0 ? 0.0 : caption(longest, forTwoD)->size().height();
        };
        const double twoDText = twoD ? captionHeight(true) : 0;
        const double oneDText = oneD ? captionHeight(false) : 0;
        double rowHeight = 0;
        for (int j = rowStart; j < rowEnd; ++j) {
            const BatchItem& item = b.items[static_cast<std::size_t>(geo_.firstItem + j)];
            Cell& cell = cells_[static_cast<std::size_t>(j)];
            const int column = j - rowStart;
            double h = 0;
            if (twoD && item.twoDPayload) {
                cell.twoDTop = h;
                h += geo_.twoDHeight + kSymbolTextGap;
                cell.twoDTextTop = h;
                h += twoDText;
            }
            if (oneD && item.oneDPayload) {
                h += kAboveOneD;
                cell.oneDTop = h;
                h += geo_.oneDHeight + kSymbolTextGap;
                cell.oneDTextTop = h;
                h += oneDText;
            }
            cell.rect = QRectF(kSheetInsetMm * s + column * (geo_.cellWidth + kCellGapMm * s), y, geo_.cellWidth, h);
            rowHeight = std::max(rowHeight, h);
        }
        y += rowHeight + kCellGapMm * s;
    }
}

QTextDocument* BatchSheet::caption(int cell, bool twoD) {
    auto& slot = (twoD ? twoDText_ : oneDText_)[static_cast<std::size_t>(cell)];
    if (!slot) {
        const BatchItem& item = batch_->items[static_cast<std::size_t>(geo_.firstItem + cell)];
        const auto& payload = twoD ? item.twoDPayload : item.oneDPayload;
        slot = hriDocument(captionOf(payload.value_or(std::string()), item.digits), geo_.cellWidth);
    }
    return slot.get();
}

QRectF BatchSheet::cellRect(int index) const {
    if (index < 0 || index >= static_cast<int>(cells_.size())) return {};
    return cells_[static_cast<std::size_t>(index)].rect;
}

void BatchSheet::paintEvent(QPaintEvent* event) {
    if (!batch_) return;
    QPainter p(this);
    const QRectF sheet(0, 0, geo_.sheetWidth, geo_.sheetHeight);
    p.translate(kSheetMargin, kSheetMargin);
    p.scale(zoom_, zoom_);
    paintCard(p, sheet, 10 / std::max(zoom_, 0.1));
    QPainterPath clip;
    clip.addRoundedRect(sheet, 10 / std::max(zoom_, 0.1), 10 / std::max(zoom_, 0.1));
    p.setClipPath(clip);
    // Only the cells in the exposed part of the sheet are drawn (and so encoded).
    const QRectF exposed = p.transform().inverted().mapRect(QRectF(event->rect())).adjusted(-2, -2, 2, 2);
    const Batch& b = *batch_;
    const qreal ratio = devicePixelRatioF() * zoom_;
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, QColor(0x22, 0x22, 0x22));
    for (int j = 0; j < static_cast<int>(cells_.size()); ++j) {
        const Cell& cell = cells_[static_cast<std::size_t>(j)];
        if (!cell.rect.intersects(exposed)) continue;
        const BatchItem& item = b.items[static_cast<std::size_t>(geo_.firstItem + j)];
        auto drawSymbol = [&](const EncodeConfig& base, const std::string& payload, double w, double h, double top,
                              double logoFraction) {
            EncodeConfig config = base;
            config.data = payload;
            const auto encoded = encodeCached(config);
            const double left = cell.rect.left() + (cell.rect.width() - w) / 2;
            if (!encoded->symbol) {
                const double boxWidth = std::min(kErrorBoxWidth, std::max(w, cell.rect.width()));
                QFont font = p.font();
                font.setPixelSize(12);
                p.setFont(font);
                p.setPen(errorColour());
                p.drawText(
                    QRectF(cell.rect.left() + (cell.rect.width() - boxWidth) / 2, cell.rect.top() + top, boxWidth, h),
                    Qt::AlignCenter | Qt::TextWordWrap, encoded->error);
                return;
            }
            SymbolBox box;
            box.width = w;
            box.height = h;
            box.devicePixelRatio = ratio;
            paintSymbol(p, *encoded->symbol, box, QPointF(left, cell.rect.top() + top));
            if (logoFraction > 0)
                paintLogoOverlay(p, QRectF(left, cell.rect.top() + top, w, h), logoPath_, w, logoFraction);
        };
        auto drawCaption = [&](bool twoD, double top) {
            QTextDocument* doc = caption(j, twoD);
            p.save();
            p.translate(cell.rect.left() + (cell.rect.width() - doc->textWidth()) / 2, cell.rect.top() + top);
            doc->documentLayout()->draw(&p, context);
            p.restore();
        };
        if (b.twoDConfig && item.twoDPayload) {
            drawSymbol(*b.twoDConfig, *item.twoDPayload, geo_.twoDWidth, geo_.twoDHeight, cell.twoDTop,
                       geo_.logoFraction);
            drawCaption(true, cell.twoDTextTop);
        }
        if (b.oneDConfig && item.oneDPayload) {
            drawSymbol(*b.oneDConfig, *item.oneDPayload, geo_.oneDWidth, geo_.oneDHeight, cell.oneDTop, 0);
            drawCaption(false, cell.oneDTextTop);
        }
    }
}

// --- the view ---------------------------------------------------------------------------------

BatchView::BatchView(StoreBridge& bridge, QWidget* parent) : QWidget(parent), bridge_(bridge) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    bar->addStretch(1);
    fit_ = toolButton(QStringLiteral("Fit"), QStringLiteral("Fit page"), this);
    minus_ = toolButton(QStringLiteral("\u2212"), QStringLiteral("Zoom out"), this);
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setAlignment(Qt::AlignCenter);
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

    tabs_ = new PageTabs(this);
    tabs_->setAccessibleName(QStringLiteral("Batch pages"));
    connect(tabs_, &PageTabs::selected, this, [this](int index) { bridge_.setBatchPage(index); });
    column->addWidget(tabs_);
    continuous_ = new QLabel(this);
    continuous_->setAlignment(Qt::AlignCenter);
    continuous_->setContentsMargins(0, 16, 0, 0);
    continuous_->setAccessibleName(QStringLiteral("Endless page"));
    column->addWidget(continuous_);

    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, secondaryColour());
    for (QLabel* l : {scaleText, hiddenLine_, continuous_, zoomLabel_}) l->setPalette(pal);
}

void BatchView::refresh(std::shared_ptr<const std::optional<Batch>> batch) {
    batch_ = std::move(batch);
    relayout();
}

void BatchView::relayout() {
    if (!batch_ || !*batch_) return;
    const Batch& b = **batch_;
    const AppSettings& settings = bridge_.settings();
    const bool rulers = settings.rulersOnScreen;
    geo_ = BatchGeometry::of(b, bridge_.workspace().batchPage.state(), rulers);
    const double stored = bridge_.workspace().batchZoom.state();
    if (stored > 0) {
        zoom_ = stored;
    } else {
        // The rows around the sheet may take more than the allowance once laid out (a wrapped line,
        // a large font): fit what is really left, so that Fit never leaves the page scrolling.
        zoom_ = fitZoom(width(), height(), geo_.contentWidth, geo_.contentHeight);
        const QSize room = scroll_->viewport()->size() - QSize(2 * 8 + 18, 2 * 8 + 14);
        if (scroll_->isVisible() && room.width() > 0 && room.height() > 0)
            zoom_ = std::clamp(std::min({zoom_, room.width() / geo_.contentWidth, room.height() / geo_.contentHeight}),
                               0.1, 3.0);
    }
    zoomLabel_->setText(QString::number(std::lround(zoom_ * 100)) + QLatin1Char('%'));

    // The sheet shares the batch snapshot: it stays valid while the workspace moves on.
    sheet_->show(std::shared_ptr<const Batch>(batch_, &**batch_), geo_, zoom_, rulers, settings.logoImagePath);

    const bool scale = rulers && geo_.scale > 0;
    if (scale) scaleRuler_->setGeometryMm(geo_.scale * zoom_, std::clamp(geo_.scale * 60 * zoom_, 120.0, 360.0), true);
    scaleRow_->setVisible(scale);

    hiddenLine_->setVisible(geo_.hidden > 0);
    if (geo_.hidden > 0)
        hiddenLine_->setText(QStringLiteral("Showing first %1 of %2 on this page \u00b7 all export to PDF")
                                 .arg(kMaxDrawnCells)
                                 .arg(geo_.onPage));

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
    } else {
        tabs_->setPages(QStringLiteral("%1 \u00b7 %2 page%3")
                            .arg(format)
                            .arg(geo_.pages)
                            .arg(geo_.pages == 1 ? QString() : QStringLiteral("s")),
                        geo_.page, geo_.pages);
        tabs_->show();
        continuous_->hide();
    }
}

void BatchView::zoomIn() {
    bridge_.setBatchZoom(zoom_ * 1.25);
}
void BatchView::zoomOut() {
    bridge_.setBatchZoom(zoom_ / 1.25);
}
void BatchView::zoomFit() {
    bridge_.setBatchZoom(0);
}
void BatchView::zoomActual() {
    bridge_.setBatchZoom(1);
}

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
