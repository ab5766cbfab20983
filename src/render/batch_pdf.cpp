#include "render/batch_pdf.h"

#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/model/page_flow.h"
#include "core/sizing/dpi.h"
#include "core/sizing/logo_geometry.h"
#include "core/symbols/layout.h"
#include "core/text.h"
#include "render/element_painter.h"
#include "render/image_file.h"
#include "render/pdf_support.h"
#include "render/raster_renderer.h"

namespace kavelo {

namespace sheet_pdf {

RunSymbol RunSymbol::of(const EncodeConfig& config, const SizeResult& size) {
    if (!size.fits || !(size.physical.widthMm > 0) || !(size.physical.heightMm > 0)) {
        const std::string why = size.warnings.empty() ? "The data does not fit the symbol." : size.warnings.front();
        throw FormatError(why);
    }
    RunSymbol r;
    r.spec = BarcodeFactory::forConfig(config);
    r.moduleMm = static_cast<double>(Dpi::moduleDots(config.xDimensionMm, config.dpi)) * 25.4 / config.dpi;
    r.widthMm = size.physical.widthMm;
    r.heightMm = size.physical.heightMm;
    r.modules = std::max(size.modulesWide, size.modulesHigh);
    r.twoD = is2D(config.symbology);
    return r;
}

Symbol RunSymbol::encode(const std::string& payload, const std::string& serial) const {
    try {
        return BarcodeFactory::encode(spec, payload);
    } catch (const FormatError& e) {
        throw FormatError("Item " + serial + " cannot be encoded: " + e.what(), payload);
    }
}

void drawSymbol(QPainter& painter, const Symbol& symbol, const QRectF& boxPt, double modulePt) {
    if (symbol.columns <= 0 || symbol.rows <= 0) return;
    if (!(modulePt > 0)) return;
    const double width = symbol.columns * modulePt;
    const bool matrix = is2D(symbol.symbology);
    const double height = matrix ? symbol.rows * modulePt : boxPt.height();
    const double left = boxPt.left() + (boxPt.width() - width) / 2;
    const double top = matrix ? boxPt.top() + (boxPt.height() - height) / 2 : boxPt.top();
    painter.save();
    painter.translate(left, top);
    // Laid out one unit a module: the module edges are whole numbers under the module-sized scale.
    paintElementsAsPath(painter, layout(symbol, symbol.columns, matrix ? symbol.rows : height / modulePt), modulePt);
    painter.restore();
}

QImage decodeLogo(const std::string& bytes) {
    Result<QImage> image = ImageFile::decode(bytes, "logo image");
    if (!image) throw FormatError(image.error().message);
    return std::move(*image);
}

int paragraph(QPainter* painter, QPaintDevice* metrics, const LabelCaption& caption, double sizePt, double lineHeightPt,
              const QPointF& topLeftPt, double widthPt, bool allBold) {
    if (!caption.isNotEmpty()) return 0;
    const QString regular = QString::fromStdString(caption.text);
    const QString tail = QString::fromStdString(caption.boldTail);
    QTextLayout layout(regular + tail, pdfSansFont(sizePt, allBold), metrics);
    if (!tail.isEmpty() && !allBold) {
        QTextLayout::FormatRange bold;
        bold.start = static_cast<int>(regular.size());
        bold.length = static_cast<int>(tail.size());
        bold.format.setFontWeight(QFont::Bold);
        layout.setFormats({bold});
    }
    QTextOption option(Qt::AlignHCenter);
    // Wrapping at any character packs the lines as the cell height estimate assumes; a URL has no
    // spaces to break at anyway.
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    int lines = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, widthPt));
        line.setPosition(QPointF(0, lines * lineHeightPt));
        ++lines;
    }
    layout.endLayout();
    if (painter) {
        painter->save();
        painter->setPen(Qt::black);
        layout.draw(painter, topLeftPt);
        painter->restore();
    }
    return lines;
}

void drawRulers(QPainter& painter, const PdfRuler& rulers, const QRectF& contentMm) {
    const double reach = kRulerReachMm;
    const double band = rulers.bandMm;
    rulers.horizontal.draw(painter, QPointF(mmToPt(contentMm.left()), mmToPt(contentMm.bottom() + reach - band)));
    rulers.vertical.draw(painter, QPointF(mmToPt(contentMm.right() + reach - band), mmToPt(contentMm.top())));
    rulers.vernier.draw(painter,
                        QPointF(mmToPt(contentMm.right() + reach - band), mmToPt(contentMm.bottom() + reach - band)));
}

}  // namespace sheet_pdf

namespace {

using namespace sheet_pdf;

constexpr double kHriSizePt = 5;

// The human-readable lines are laid out against a 72-dpi image, so that measuring and drawing agree
// line for line whatever the output device.
QImage metricsDevice() {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(std::lround(72 / 0.0254));
    image.setDotsPerMeterY(std::lround(72 / 0.0254));
    return image;
}

struct CellSymbol {
    std::optional<Symbol> symbol;
    LabelCaption caption;
    int lines = 0;
};

struct Cell {
    CellSymbol twoD;
    CellSymbol oneD;
    double heightMm = 0;  // with its margins
};

struct Row {
    std::size_t first = 0;
    std::size_t count = 0;
    int page = 0;
    double topMm = 0;     // of the row's cells, clearance included
    double heightMm = 0;  // of its tallest cell, clearance included
};

// The rulers of the pages painted so far: a run's pages share one unless a roll's last page is shorter.
struct RulerCache {
    std::optional<PdfRuler> ruler;
    double heightMm = 0;
};

// Some pages of a run made ready to paint: their items encoded and measured, their rows placed down
// each page. Everything that can fail does so here, before anything is painted.
class RunPages {
public:
    // Pages firstPage … lastPage of the run.
    RunPages(const Batch& batch, int firstPage, int lastPage);

    int firstPage() const { return firstPage_; }
    int lastPage() const { return lastPage_; }
    // A sheet's page has its full size; a roll's page is at least as long as its measured rows.
    double pageHeightMm(int page) const;
    QSizeF pageSizeMm(int page) const { return QSizeF(flow_.pageWidthMm, pageHeightMm(page)); }
    QSizeF pageSizePt(int page) const { return QSizeF(mmToPt(flow_.pageWidthMm), mmToPt(pageHeightMm(page))); }
    // The page's cells, then its rulers, in points from the page's top-left corner.
    void paint(QPainter& painter, int page, bool rulers, const QImage& logo, RulerCache& cache) const;

private:
    QRectF contentMm(int page) const;

    const Batch& batch_;
    PageFlow flow_;
    int firstPage_ = 0;
    int lastPage_ = 0;
    std::size_t firstItem_ = 0;
    std::optional<RunSymbol> two_, one_;
    // The human-readable lines are measured against it and drawn through it.
    mutable QImage metrics_ = metricsDevice();
    std::vector<Cell> cells_;  // from firstItem_
    std::vector<Row> rows_;
    std::vector<double> lowest_;  // the lowest row's bottom on each page, from firstPage_
};

RunPages::RunPages(const Batch& batch, int firstPage, int lastPage) : batch_(batch), flow_(batch.flow()) {
    if (batch.items.empty()) throw FormatError("The run has no items to print.");
    const int pages = std::max(flow_.pageCount, 1);
    if (firstPage < 0 || lastPage >= pages || firstPage > lastPage)
        throw FormatError("The run has no page " + std::to_string((firstPage < 0 ? firstPage : lastPage) + 1) +
                          "; it has " + std::to_string(pages) + ".");
    firstPage_ = firstPage;
    lastPage_ = lastPage;
    if (batch.twoDConfig && batch.twoDSize) two_ = RunSymbol::of(*batch.twoDConfig, *batch.twoDSize);
    if (batch.oneDConfig && batch.oneDSize) one_ = RunSymbol::of(*batch.oneDConfig, *batch.oneDSize);

    const auto perPage = static_cast<std::size_t>(std::max(flow_.perPage, 1));
    const std::size_t n = batch.items.size();
    firstItem_ = std::min(n, perPage * static_cast<std::size_t>(firstPage));
    const std::size_t endItem = std::min(n, perPage * (static_cast<std::size_t>(lastPage) + 1));

    // First every item is encoded and measured, so that nothing is painted unless all of it fits.
    const double cellWidthMm = flow_.input.cellWidthMm;
    const double lineMm = kBatchHriLineMm;
    cells_.reserve(endItem - firstItem_);
    for (std::size_t index = firstItem_; index < endItem; ++index) {
        const BatchItem& item = batch.items[index];
        Cell cell;
        const std::string serial = item.serial();
        double h = 0;
        if (two_ && item.twoDPayload) {
            cell.twoD.symbol = two_->encode(*item.twoDPayload, serial);
            cell.twoD.caption = item.twoDCaption ? LabelCaption{*item.twoDCaption, {}}
                                                 : LabelCaption::hri(*item.twoDPayload, item.digits);
            cell.twoD.lines =
                paragraph(nullptr, &metrics_, cell.twoD.caption, kHriSizePt, mmToPt(lineMm), {}, mmToPt(cellWidthMm));
            h += two_->heightMm + kBatchTwoDTextGapMm + cell.twoD.lines * lineMm;
        }
        if (one_ && item.oneDPayload) {
            cell.oneD.symbol = one_->encode(*item.oneDPayload, serial);
            cell.oneD.caption = LabelCaption::hri(*item.oneDPayload, item.digits);
            cell.oneD.lines =
                paragraph(nullptr, &metrics_, cell.oneD.caption, kHriSizePt, mmToPt(lineMm), {}, mmToPt(cellWidthMm));
            h += kBatchAboveOneDMm + one_->heightMm + kBatchOneDTextGapMm + cell.oneD.lines * lineMm;
        }
        cell.heightMm = h + 2 * kBatchCellMarginMm;
        cells_.push_back(std::move(cell));
    }

    // Pages and columns are the batch's flow, so every item is on the page the readout counts and the
    // log's page links name. Down a page the rows are packed by their measured height (the lines as
    // the font wraps them), so a row sits at or above the slot the flow keeps for it. Should the
    // measured rows outgrow a sheet (the estimate fell short), nothing is printed rather than items on
    // pages the log does not name; a roll's page grows to hold them, up to the longest page a reader
    // opens.
    if (auto problem = cellRowProblem(flow_)) throw FormatError(*problem);
    const PageMargins& margins = flow_.input.margins;
    const double contentBottom =
        flow_.continuous ? kRollPageMaxMm - margins.bottom : flow_.pageHeightMm - margins.bottom;
    const auto columns = static_cast<std::size_t>(flow_.columns);
    lowest_.assign(static_cast<std::size_t>(lastPage - firstPage + 1), margins.top);
    double bottom = margins.top;
    // A page starts with a new row: the first item of each page begins one.
    for (std::size_t first = 0; first < cells_.size(); first += columns) {
        Row row;
        row.first = first;
        row.count = std::min(columns, cells_.size() - first);
        for (std::size_t i = 0; i < row.count; ++i) row.heightMm = std::max(row.heightMm, cells_[first + i].heightMm);
        const int page = flow_.position(firstItem_ + first).page;
        if (!flow_.continuous && row.heightMm > flow_.contentHeightMm() + kFlowToleranceMm)
            throw FormatError("A row of cells is " + text::fixed(row.heightMm, 1) +
                              " mm tall, but the page holds only " + text::fixed(flow_.contentHeightMm(), 1) +
                              " mm between its margins. Choose a larger page or smaller symbols.");
        if (rows_.empty() || page != rows_.back().page) bottom = margins.top;
        row.page = page;
        row.topMm = bottom;
        bottom = row.topMm + row.heightMm;
        double& pageLowest = lowest_[static_cast<std::size_t>(page - firstPage)];
        pageLowest = std::max(pageLowest, bottom);
        if (bottom > contentBottom + kFlowToleranceMm)
            throw FormatError("The human-readable lines on page " + std::to_string(row.page + 1) + " need " +
                              text::fixed(bottom - contentBottom, 1) + " mm more than " +
                              (flow_.continuous ? std::string("a page of the roll") : std::string("the page")) +
                              " holds between its margins. Choose wider symbols or a larger page.");
        rows_.push_back(row);
    }
}

double RunPages::pageHeightMm(int page) const {
    const double planned = flow_.pageHeightMmOf(page);
    if (!flow_.continuous || page < firstPage_ || page > lastPage_) return planned;
    return std::max(planned, lowest_[static_cast<std::size_t>(page - firstPage_)] + flow_.input.margins.bottom);
}

QRectF RunPages::contentMm(int page) const {
    const PageMargins& margins = flow_.input.margins;
    return QRectF(margins.left, margins.top, flow_.pageWidthMm - margins.left - margins.right,
                  pageHeightMm(page) - margins.top - margins.bottom);
}

void RunPages::paint(QPainter& painter, int page, bool rulers, const QImage& logo, RulerCache& cache) const {
    std::optional<LogoGeometry> logoGeometry;
    if (two_ && !logo.isNull() && batch_.twoDConfig->logoSideMm > 0)
        logoGeometry = LogoGeometry::forConfig(*batch_.twoDConfig, two_->modules);
    const double cellWidthMm = flow_.input.cellWidthMm;
    const double lineMm = kBatchHriLineMm;
    const double slotMarginMm = flow_.input.gapMm / 2;
    for (const Row& row : rows_) {
        if (row.page != page) continue;
        for (std::size_t i = 0; i < row.count; ++i) {
            const Cell& cell = cells_[row.first + i];
            const double x = flow_.position(firstItem_ + row.first + i).xMm;
            double top = row.topMm + slotMarginMm;
            if (cell.twoD.symbol) {
                const QRectF box(mmToPt(x + (cellWidthMm - two_->widthMm) / 2), mmToPt(top), mmToPt(two_->widthMm),
                                 mmToPt(two_->heightMm));
                drawSymbol(painter, *cell.twoD.symbol, box, mmToPt(two_->moduleMm));
                if (logoGeometry) drawLogo(painter, logo, *logoGeometry, box, mmToPt(two_->moduleMm));
                top += two_->heightMm + kBatchTwoDTextGapMm;
                paragraph(&painter, &metrics_, cell.twoD.caption, kHriSizePt, mmToPt(lineMm),
                          QPointF(mmToPt(x), mmToPt(top)), mmToPt(cellWidthMm));
                top += cell.twoD.lines * lineMm;
            }
            if (cell.oneD.symbol) {
                top += kBatchAboveOneDMm;
                const QRectF box(mmToPt(x + (cellWidthMm - one_->widthMm) / 2), mmToPt(top), mmToPt(one_->widthMm),
                                 mmToPt(one_->heightMm));
                drawSymbol(painter, *cell.oneD.symbol, box, mmToPt(one_->moduleMm));
                top += one_->heightMm + kBatchOneDTextGapMm;
                paragraph(&painter, &metrics_, cell.oneD.caption, kHriSizePt, mmToPt(lineMm),
                          QPointF(mmToPt(x), mmToPt(top)), mmToPt(cellWidthMm));
            }
        }
    }
    if (!rulers) return;
    // The rulers run the length of each page's content; a roll's last page may be shorter than the rest.
    const QRectF content = contentMm(page);
    if (!cache.ruler || cache.heightMm != content.height()) {
        const double dpi = two_ ? batch_.twoDConfig->dpi : batch_.oneDConfig->dpi;
        cache.ruler = PdfRuler::build(content.width(), content.height(), dpi);
        cache.heightMm = content.height();
    }
    drawRulers(painter, *cache.ruler, content);
}

// A page of the run (counted from 0), validated and measured alone.
RunPages onePage(const Batch& batch, int page) {
    return RunPages(batch, page, page);
}

}  // namespace

QSizeF BatchPdf::pageSizePt(const Batch& batch) {
    const PageFlow flow = batch.flow();
    return QSizeF(mmToPt(flow.pageWidthMm), mmToPt(flow.pageHeightMm));
}

QSizeF BatchPdf::pageSizeMm(const Batch& batch, int page) {
    return onePage(batch, page).pageSizeMm(page);
}

std::string BatchPdf::build(const Batch& batch, bool rulers, const std::optional<std::string>& logoBytes) {
    std::string bytes;
    write(batch, rulers, logoBytes, [&bytes](std::string_view chunk) { bytes.append(chunk); });
    return bytes;
}

void BatchPdf::write(const Batch& batch, bool rulers, const std::optional<std::string>& logoBytes, const ByteSink& sink,
                     const Progress& progress) {
    if (batch.items.empty()) throw FormatError("The run has no items to print.");
    // The run's symbols are checked first: their reasons come before the logo's.
    if (batch.twoDConfig && batch.twoDSize) (void)RunSymbol::of(*batch.twoDConfig, *batch.twoDSize);
    if (batch.oneDConfig && batch.oneDSize) (void)RunSymbol::of(*batch.oneDConfig, *batch.oneDSize);
    QImage logo;
    if (logoBytes && batch.twoDConfig && batch.twoDSize && batch.twoDConfig->logoSideMm > 0)
        logo = decodeLogo(*logoBytes);
    // A page at a time: a run of any length holds only one page's symbols. An item that cannot be printed
    // stops the document where it is, and the caller drops what was written.
    // Each page is encoded and measured on a second thread while the page before is drawn: the two
    // take about as long, and share nothing.
    const int pageCount = std::max(batch.flow().pageCount, 1);
    const auto prepare = [&batch](int page) { return std::make_unique<RunPages>(batch, page, page); };
    std::unique_ptr<RunPages> pages = prepare(0);
    std::future<std::unique_ptr<RunPages>> next;
    if (pageCount > 1) next = std::async(std::launch::async, prepare, 1);
    PdfDocument doc(pages->pageSizePt(0), sink);
    RulerCache cache;
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0) {
            pages = next.get();
            if (page + 1 < pageCount) next = std::async(std::launch::async, prepare, page + 1);
            doc.newPage(pages->pageSizePt(page));
        }
        pages->paint(doc.painter(), page, rulers, logo, cache);
        progress.step(page + 1, pageCount);
    }
    doc.finish();
}

void BatchPdf::paintPage(QPainter& painter, const Batch& batch, int page, bool rulers, const QImage& logo) {
    RulerCache cache;
    onePage(batch, page).paint(painter, page, rulers, logo, cache);
}

QImage BatchPdf::renderPage(const Batch& batch, int page, bool rulers, const QImage& logo, double pxPerMm) {
    if (!(pxPerMm > 0) || !std::isfinite(pxPerMm)) throw FormatError("The page cannot be drawn at this scale.");
    const RunPages pages = onePage(batch, page);
    const QSizeF sizeMm = pages.pageSizeMm(page);
    const double dpi = pxPerMm * 25.4;
    QImage image =
        budgetedWhiteImage(static_cast<long long>(std::ceil(sizeMm.width() * pxPerMm)),
                           static_cast<long long>(std::ceil(sizeMm.height() * pxPerMm)), dpi, {}, kPageRemedy);
    image.setDotsPerMeterX(std::lround(pxPerMm * 1000));
    image.setDotsPerMeterY(std::lround(pxPerMm * 1000));
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // One user unit a point, as on the PDF page.
    painter.scale(pxPerMm / kPointsPerMm, pxPerMm / kPointsPerMm);
    RulerCache cache;
    pages.paint(painter, page, rulers, logo, cache);
    painter.end();
    return image;
}

}  // namespace kavelo
