#include "render/batch_pdf.h"

#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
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

}  // namespace

QSizeF BatchPdf::pageSizePt(const Batch& batch) {
    const PageFlow flow = batch.flow();
    return QSizeF(mmToPt(flow.pageWidthMm), mmToPt(flow.pageHeightMm));
}

std::string BatchPdf::build(const Batch& batch, bool rulers, const std::optional<std::string>& logoBytes) {
    if (batch.items.empty()) throw FormatError("The run has no items to print.");
    std::optional<RunSymbol> two, one;
    if (batch.twoDConfig && batch.twoDSize) two = RunSymbol::of(*batch.twoDConfig, *batch.twoDSize);
    if (batch.oneDConfig && batch.oneDSize) one = RunSymbol::of(*batch.oneDConfig, *batch.oneDSize);
    QImage logo;
    std::optional<LogoGeometry> logoGeometry;
    if (two && logoBytes && batch.twoDConfig->logoSideMm > 0) {
        logo = decodeLogo(*logoBytes);
        logoGeometry = LogoGeometry::forConfig(*batch.twoDConfig, two->modules);
    }

    // First every item is encoded and measured, so that nothing is written unless all of it fits.
    QImage metricsImage = metricsDevice();
    const PageFlow flow = batch.flow();
    const double cellWidthMm = flow.input.cellWidthMm;
    const double lineMm = kBatchHriLineMm;
    std::vector<Cell> cells;
    cells.reserve(batch.items.size());
    for (const BatchItem& item : batch.items) {
        Cell cell;
        const std::string serial = item.serial();
        double h = 0;
        if (two && item.twoDPayload) {
            cell.twoD.symbol = two->encode(*item.twoDPayload, serial);
            cell.twoD.caption = LabelCaption::hri(*item.twoDPayload, item.digits);
            cell.twoD.lines = paragraph(nullptr, &metricsImage, cell.twoD.caption, kHriSizePt, mmToPt(lineMm), {},
                                        mmToPt(cellWidthMm));
            h += two->heightMm + kBatchTwoDTextGapMm + cell.twoD.lines * lineMm;
        }
        if (one && item.oneDPayload) {
            cell.oneD.symbol = one->encode(*item.oneDPayload, serial);
            cell.oneD.caption = LabelCaption::hri(*item.oneDPayload, item.digits);
            cell.oneD.lines = paragraph(nullptr, &metricsImage, cell.oneD.caption, kHriSizePt, mmToPt(lineMm), {},
                                        mmToPt(cellWidthMm));
            h += kBatchAboveOneDMm + one->heightMm + kBatchOneDTextGapMm + cell.oneD.lines * lineMm;
        }
        cell.heightMm = h + 2 * kBatchCellMarginMm;
        cells.push_back(std::move(cell));
    }

    // Pages and columns are the batch's flow, so the PDF holds every item on the page the readout
    // counts and the log's page links name. Down a page the rows are packed by their measured height
    // (the lines as the font wraps them), as the preview draws them, so a row sits at or above the slot
    // the flow keeps for it. Should the measured rows outgrow a sheet (the estimate fell short), nothing
    // is printed rather than items on pages the log does not name; a roll's page grows to hold them, up
    // to the longest page a reader opens.
    if (auto problem = cellRowProblem(flow)) throw FormatError(*problem);
    const PageMargins& margins = flow.input.margins;
    const double slotMarginMm = flow.input.gapMm / 2;
    const double contentBottom = flow.continuous ? kRollPageMaxMm - margins.bottom : flow.pageHeightMm - margins.bottom;
    const auto columns = static_cast<std::size_t>(flow.columns);
    std::vector<Row> rows;
    // The lowest row's bottom on each page.
    std::vector<double> lowest(static_cast<std::size_t>(std::max(flow.pageCount, 1)), margins.top);
    double bottom = margins.top;
    for (std::size_t first = 0; first < cells.size(); first += columns) {
        Row row;
        row.first = first;
        row.count = std::min(columns, cells.size() - first);
        for (std::size_t i = 0; i < row.count; ++i) row.heightMm = std::max(row.heightMm, cells[first + i].heightMm);
        const int page = flow.position(first).page;
        if (!flow.continuous && row.heightMm > flow.contentHeightMm() + kFlowToleranceMm)
            throw FormatError("A row of cells is " + text::fixed(row.heightMm, 1) +
                              " mm tall, but the page holds only " + text::fixed(flow.contentHeightMm(), 1) +
                              " mm between its margins. Choose a larger page or smaller symbols.");
        if (rows.empty() || page != rows.back().page) bottom = margins.top;
        row.page = page;
        row.topMm = bottom;
        bottom = row.topMm + row.heightMm;
        double& pageLowest = lowest[static_cast<std::size_t>(page)];
        pageLowest = std::max(pageLowest, bottom);
        if (bottom > contentBottom + kFlowToleranceMm)
            throw FormatError("The human-readable lines on page " + std::to_string(row.page + 1) + " need " +
                              text::fixed(bottom - contentBottom, 1) + " mm more than " +
                              (flow.continuous ? std::string("a page of the roll") : std::string("the page")) +
                              " holds between its margins. Choose wider symbols or a larger page.");
        rows.push_back(row);
    }
    const double pageWidthMm = flow.pageWidthMm;
    const auto pageHeightMm = [&](int page) {
        const double planned = flow.pageHeightMmOf(page);
        return flow.continuous ? std::max(planned, lowest[static_cast<std::size_t>(page)] + margins.bottom) : planned;
    };
    const auto pageSizePt = [&](int page) { return QSizeF(mmToPt(pageWidthMm), mmToPt(pageHeightMm(page))); };
    const auto contentOf = [&](int page) {
        return QRectF(margins.left, margins.top, pageWidthMm - margins.left - margins.right,
                      pageHeightMm(page) - margins.top - margins.bottom);
    };

    PdfDocument doc(pageSizePt(0));
    QPainter& painter = doc.painter();
    // The rulers run the length of each page's content; a roll's last page may be shorter than the rest.
    const double dpi = two ? batch.twoDConfig->dpi : batch.oneDConfig->dpi;
    std::optional<PdfRuler> ruler;
    double rulerHeightMm = 0;
    const auto finishPage = [&](int page) {
        if (!rulers) return;
        const QRectF contentMm = contentOf(page);
        if (!ruler || rulerHeightMm != contentMm.height()) {
            ruler = PdfRuler::build(contentMm.width(), contentMm.height(), dpi);
            rulerHeightMm = contentMm.height();
        }
        drawRulers(painter, *ruler, contentMm);
    };
    int current = 0;
    for (const Row& row : rows) {
        if (row.page != current) {
            finishPage(current);
            current = row.page;
            doc.newPage(pageSizePt(current));
        }
        for (std::size_t i = 0; i < row.count; ++i) {
            const Cell& cell = cells[row.first + i];
            const double x = flow.position(row.first + i).xMm;
            double top = row.topMm + slotMarginMm;
            if (cell.twoD.symbol) {
                const QRectF box(mmToPt(x + (cellWidthMm - two->widthMm) / 2), mmToPt(top), mmToPt(two->widthMm),
                                 mmToPt(two->heightMm));
                drawSymbol(painter, *cell.twoD.symbol, box, mmToPt(two->moduleMm));
                if (logoGeometry) drawLogo(painter, logo, *logoGeometry, box, mmToPt(two->moduleMm));
                top += two->heightMm + kBatchTwoDTextGapMm;
                paragraph(&painter, &metricsImage, cell.twoD.caption, kHriSizePt, mmToPt(lineMm),
                          QPointF(mmToPt(x), mmToPt(top)), mmToPt(cellWidthMm));
                top += cell.twoD.lines * lineMm;
            }
            if (cell.oneD.symbol) {
                top += kBatchAboveOneDMm;
                const QRectF box(mmToPt(x + (cellWidthMm - one->widthMm) / 2), mmToPt(top), mmToPt(one->widthMm),
                                 mmToPt(one->heightMm));
                drawSymbol(painter, *cell.oneD.symbol, box, mmToPt(one->moduleMm));
                top += one->heightMm + kBatchOneDTextGapMm;
                paragraph(&painter, &metricsImage, cell.oneD.caption, kHriSizePt, mmToPt(lineMm),
                          QPointF(mmToPt(x), mmToPt(top)), mmToPt(cellWidthMm));
            }
        }
    }
    finishPage(current);
    return doc.finish();
}

}  // namespace kavelo
