#include "render/batch_pdf.h"

#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/symbols/layout.h"
#include "core/text.h"
#include "render/element_painter.h"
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
    const double width = symbol.columns * modulePt;
    const bool matrix = is2D(symbol.symbology);
    const double height = matrix ? symbol.rows * modulePt : boxPt.height();
    const double left = boxPt.left() + (boxPt.width() - width) / 2;
    const double top = matrix ? boxPt.top() + (boxPt.height() - height) / 2 : boxPt.top();
    painter.save();
    painter.translate(left, top);
    paintElements(painter, layout(symbol, width, height));
    painter.restore();
}

void drawLogo(QPainter& painter, const QImage& logo, const QRectF& symbolBoxPt, double sidePt) {
    if (logo.isNull() || !(sidePt > 0)) return;
    const QRectF square(symbolBoxPt.center().x() - sidePt / 2, symbolBoxPt.center().y() - sidePt / 2, sidePt, sidePt);
    painter.save();
    painter.setClipRect(symbolBoxPt, Qt::IntersectClip);
    painter.fillRect(square, Qt::white);
    drawImageContained(painter, logo, square);
    painter.restore();
}

QImage decodeLogo(const std::string& bytes) {
    QImage image;
    if (bytes.empty() ||
        !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())) ||
        image.isNull())
        throw FormatError("The logo image cannot be decoded.");
    return image;
}

int paragraph(QPainter* painter, QPaintDevice* metrics, const LabelCaption& caption, double sizePt,
              double lineHeightPt, const QPointF& topLeftPt, double widthPt, bool allBold) {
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
    // 16 mm beyond the content's edges, so each 13 mm band lies 3 mm clear of the content.
    const double reach = 16;
    const double band = rulers.bandMm;
    rulers.horizontal.draw(painter, QPointF(mmToPt(contentMm.left()), mmToPt(contentMm.bottom() + reach - band)));
    rulers.vertical.draw(painter, QPointF(mmToPt(contentMm.right() + reach - band), mmToPt(contentMm.top())));
    rulers.vernier.draw(painter,
                        QPointF(mmToPt(contentMm.right() + reach - band), mmToPt(contentMm.bottom() + reach - band)));
}

}  // namespace sheet_pdf

namespace {

using namespace sheet_pdf;

constexpr double kLeftMm = 8, kTopMm = 8, kRightMm = 24, kBottomMm = 24;
constexpr double kCellMarginMm = 2;
constexpr double kTwoDTextGapMm = 2;
constexpr double kAboveOneDMm = 4;
constexpr double kOneDTextGapMm = 2;
constexpr double kHriSizePt = 5;
constexpr double kFitToleranceMm = 1e-6;

// The human-readable lines are laid out against a 72-dpi image, so that measuring and drawing agree
// line for line whatever the output device.
QImage metricsDevice() {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(std::lround(72 / 0.0254));
    image.setDotsPerMeterY(std::lround(72 / 0.0254));
    return image;
}

struct Part {
    std::optional<Symbol> symbol;
    LabelCaption caption;
    int lines = 0;
};

struct Cell {
    Part twoD;
    Part oneD;
    double heightMm = 0;  // with its margins
};

struct Row {
    std::size_t first = 0;
    std::size_t count = 0;
    int page = 0;
    double topMm = 0;
};

}  // namespace

QSizeF BatchPdf::pageSizePt(const Batch& batch) {
    return QSizeF(mmToPt(batch.effectiveWidthMm()), mmToPt(batch.pageHeightMm()));
}

std::string BatchPdf::build(const Batch& batch, bool rulers, const std::optional<std::string>& logoBytes) {
    if (batch.items.empty()) throw FormatError("The run has no items to print.");
    std::optional<RunSymbol> two, one;
    if (batch.twoDConfig && batch.twoDSize) two = RunSymbol::of(*batch.twoDConfig, *batch.twoDSize);
    if (batch.oneDConfig && batch.oneDSize) one = RunSymbol::of(*batch.oneDConfig, *batch.oneDSize);
    QImage logo;
    if (two && logoBytes && batch.twoDConfig->logoSideMm > 0) logo = decodeLogo(*logoBytes);

    // First every item is encoded and measured, so that nothing is written unless all of it fits.
    QImage metricsImage = metricsDevice();
    const double cellWidthMm = batch.cellWidthMm();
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
            h += two->heightMm + kTwoDTextGapMm + cell.twoD.lines * lineMm;
        }
        if (one && item.oneDPayload) {
            cell.oneD.symbol = one->encode(*item.oneDPayload, serial);
            cell.oneD.caption = LabelCaption::hri(*item.oneDPayload, item.digits);
            cell.oneD.lines = paragraph(nullptr, &metricsImage, cell.oneD.caption, kHriSizePt, mmToPt(lineMm), {},
                                        mmToPt(cellWidthMm));
            h += kAboveOneDMm + one->heightMm + kOneDTextGapMm + cell.oneD.lines * lineMm;
        }
        cell.heightMm = h + 2 * kCellMarginMm;
        cells.push_back(std::move(cell));
    }

    // Rows of `columns` cells flow down the pages; a row that does not fit the rest of a page starts
    // the next one. A continuous roll is one page as tall as its rows need.
    const bool continuous = isContinuous(batch.pageFormat);
    const auto columns = static_cast<std::size_t>(std::max(1, batch.columns()));
    std::vector<Row> rows;
    std::vector<double> rowHeights;
    double needed = 0;
    for (std::size_t first = 0; first < cells.size(); first += columns) {
        Row row;
        row.first = first;
        row.count = std::min(columns, cells.size() - first);
        double h = 0;
        for (std::size_t i = 0; i < row.count; ++i) h = std::max(h, cells[first + i].heightMm);
        rows.push_back(row);
        rowHeights.push_back(h);
        needed += h;
    }
    const double pageWidthMm = batch.effectiveWidthMm();
    // Cells beyond the page edge (or under the rulers) would be cut off: refuse rather than print a
    // run with items missing.
    const double rowWidthMm = static_cast<double>(std::min(columns, cells.size())) * (cellWidthMm + 2 * kCellMarginMm);
    const double contentWidthMm = pageWidthMm - kLeftMm - kRightMm;
    if (rowWidthMm > contentWidthMm + kFitToleranceMm)
        throw FormatError("A row of " + std::to_string(std::min(columns, cells.size())) + (columns == 1 ? " cell" : " cells") +
                          " is " + text::fixed(rowWidthMm, 1) + " mm wide, but the page holds only " +
                          text::fixed(contentWidthMm, 1) +
                          " mm between its margins. Choose a wider page, fewer columns or smaller symbols.");
    const double pageHeightMm =
        continuous ? std::max(batch.pageHeightMm(), needed + kTopMm + kBottomMm) : batch.pageHeightMm();
    const double contentBottom = pageHeightMm - kBottomMm;
    // Pages break after the batch's own row count, so that the pages agree with the preview and the
    // log's page links; a row that is taller than estimated still moves on to the next page.
    const int rowsPerPage = continuous ? static_cast<int>(rows.size()) : std::max(1, batch.rows());
    int page = 0;
    int onPage = 0;
    double y = kTopMm;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rowHeights[r] > contentBottom - kTopMm + kFitToleranceMm)
            throw FormatError("A row of cells is " + text::fixed(rowHeights[r], 1) + " mm tall, but the page holds only " +
                              text::fixed(contentBottom - kTopMm, 1) +
                              " mm between its margins. Choose a larger page or smaller symbols.");
        if (onPage == rowsPerPage || y + rowHeights[r] > contentBottom + kFitToleranceMm) {
            ++page;
            onPage = 0;
            y = kTopMm;
        }
        rows[r].page = page;
        rows[r].topMm = y;
        y += rowHeights[r];
        ++onPage;
    }

    const QSizeF pagePt(mmToPt(pageWidthMm), mmToPt(pageHeightMm));
    const QRectF contentMm(kLeftMm, kTopMm, pageWidthMm - kLeftMm - kRightMm, pageHeightMm - kTopMm - kBottomMm);
    std::optional<PdfRuler> ruler;
    if (rulers) ruler = PdfRuler::build(contentMm.width(), contentMm.height(), two ? batch.twoDConfig->dpi : batch.oneDConfig->dpi);

    PdfDocument doc(pagePt);
    QPainter& painter = doc.painter();
    int current = 0;
    const auto finishPage = [&] {
        if (ruler) drawRulers(painter, *ruler, contentMm);
    };
    for (const Row& row : rows) {
        if (row.page != current) {
            finishPage();
            doc.newPage(pagePt);
            current = row.page;
        }
        for (std::size_t i = 0; i < row.count; ++i) {
            const Cell& cell = cells[row.first + i];
            const double x = kLeftMm + static_cast<double>(i) * (cellWidthMm + 2 * kCellMarginMm) + kCellMarginMm;
            double top = row.topMm + kCellMarginMm;
            if (cell.twoD.symbol) {
                const QRectF box(mmToPt(x + (cellWidthMm - two->widthMm) / 2), mmToPt(top), mmToPt(two->widthMm),
                                 mmToPt(two->heightMm));
                drawSymbol(painter, *cell.twoD.symbol, box, mmToPt(two->moduleMm));
                if (!logo.isNull()) drawLogo(painter, logo, box, mmToPt(batch.twoDConfig->logoSideMm + 1));
                top += two->heightMm + kTwoDTextGapMm;
                paragraph(&painter, &metricsImage, cell.twoD.caption, kHriSizePt, mmToPt(lineMm),
                          QPointF(mmToPt(x), mmToPt(top)), mmToPt(cellWidthMm));
                top += cell.twoD.lines * lineMm;
            }
            if (cell.oneD.symbol) {
                top += kAboveOneDMm;
                const QRectF box(mmToPt(x + (cellWidthMm - one->widthMm) / 2), mmToPt(top), mmToPt(one->widthMm),
                                 mmToPt(one->heightMm));
                drawSymbol(painter, *cell.oneD.symbol, box, mmToPt(one->moduleMm));
                top += one->heightMm + kOneDTextGapMm;
                paragraph(&painter, &metricsImage, cell.oneD.caption, kHriSizePt, mmToPt(lineMm),
                          QPointF(mmToPt(x), mmToPt(top)), mmToPt(cellWidthMm));
            }
        }
    }
    finishPage();
    return doc.finish();
}

}  // namespace kavelo
