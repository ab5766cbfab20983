#pragma once
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <string>

#include "core/file_io.h"
#include "core/model/batch.h"
#include "core/model/caption.h"
#include "core/progress.h"
#include "core/symbols/barcode_factory.h"
#include "render/pdf_ruler.h"

namespace kavelo {

// A serialized run as a multi-page PDF of cells: each cell holds the item's 2D symbol over its
// human-readable line and, below, the item's 1D symbol over its line, the counter digits in bold.
// Symbols are vectors drawn through the shared element painter at the true module size of the run.
struct BatchPdf {
    // The PDF bytes. FormatError, and no bytes at all, when a row of cells is taller than the page's
    // printable area, an item's data cannot be encoded at the run's symbol size, or the logo bytes
    // cannot be decoded.
    static std::string build(const Batch& batch, bool rulers,
                             const std::optional<std::string>& logoBytes = std::nullopt);
    // The same document handed to `sink` page by page as it is drawn, so that a run of any length holds
    // only one page at a time. `progress` hears of each page and may cancel between pages (Cancelled).
    // On any failure what was handed on is incomplete and must be dropped.
    static void write(const Batch& batch, bool rulers, const std::optional<std::string>& logoBytes,
                      const ByteSink& sink, const Progress& progress = {});

    // Paints page `page` (counted from 0) of the run exactly as the PDF prints it: its cells, and its
    // rulers when asked, onto a painter whose user unit is one point with the page's top-left corner at
    // the origin. The paper is left as it is (the PDF's pages are white). `logo` is the decoded logo
    // (null: none). FormatError, and nothing painted, for the reasons `build` gives for that page's
    // items, or when the run has no such page.
    static void paintPage(QPainter& painter, const Batch& batch, int page, bool rulers, const QImage& logo = QImage());

    // The page painted on white at `pxPerMm` pixels per millimetre: as many pixels as the page's size
    // in millimetres times the scale, rounded up, with its resolution set. FormatError as paintPage,
    // or with RasterBudget's reason when the image would be too large.
    static QImage renderPage(const Batch& batch, int page, bool rulers, const QImage& logo, double pxPerMm);

    // The size page `page` prints at, in millimetres: a sheet's own size, or a roll's page as long as
    // its cells measure (see pageSizePt). FormatError as paintPage.
    static QSizeF pageSizeMm(const Batch& batch, int page);

    // What the budget's refusal of a page picture tells the user to change.
    static inline const std::string kPageRemedy = "zoom out or choose a smaller page";

    // The page of the batch in points: a continuous roll's page is as wide as the roll and as tall as the
    // run, or as its longest page when the run goes on over several (kRollPageMaxMm); the standard sheets
    // have their own sizes, turned when the orientation is landscape.
    static QSizeF pageSizePt(const Batch& batch);
};

// Pieces shared by the two sheet writers (batch cells and designed label sheets).
namespace sheet_pdf {

// One symbol of a run: every item is encoded with the same encoder, so every item has the QR version
// or Data Matrix size the run was sized for, and is drawn at the same module size.
struct RunSymbol {
    EncoderSpec spec;
    double moduleMm = 0;  // Dpi::moduleDots of the run, in millimetres
    double widthMm = 0;   // the physical size the sizer reported, quiet zones included
    double heightMm = 0;
    int modules = 0;  // modules across the symbol, quiet zone excluded, as the run was sized
    bool twoD = false;

    // FormatError with the sizer's reason when the run's data does not fit the symbology.
    static RunSymbol of(const EncodeConfig& config, const SizeResult& size);
    // The item's symbol; FormatError naming the item when the encoder rejects its data.
    Symbol encode(const std::string& payload, const std::string& serial) const;
};

// Draws a symbol with modules of `modulePt` (bars only), centred in the box: a 2D symbol on both axes,
// a 1D symbol across, with bars as tall as the box. The quiet zones are the blank rest of the box.
void drawSymbol(QPainter& painter, const Symbol& symbol, const QRectF& boxPt, double modulePt);

// Decodes logo bytes; FormatError when they are not an image.
QImage decodeLogo(const std::string& bytes);

// A centred paragraph wrapped at `widthPt` (anywhere, a URL has no spaces): the caption's text in the
// regular face, its bold tail in bold. Returns the number of lines; draws only when a painter is given.
int paragraph(QPainter* painter, QPaintDevice* metrics, const LabelCaption& caption, double sizePt, double lineHeightPt,
              const QPointF& topLeftPt, double widthPt, bool allBold = false);

// The rulers over a page: the horizontal one under the content area, its bottom edge kRulerReachMm below
// the content's bottom; the vertical one right of it, its right edge kRulerReachMm right of the content;
// the vernier in the corner where both end.
void drawRulers(QPainter& painter, const PdfRuler& rulers, const QRectF& contentMm);

}  // namespace sheet_pdf

}  // namespace kavelo
