#include "render/label_export.h"

#include <QPen>
#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

#include "core/compose/batch_build.h"
#include "core/compose/label_prepare.h"
#include "core/errors.h"
#include "core/model/page_flow.h"
#include "core/sizing/logo_geometry.h"
#include "core/sizing/raster_budget.h"
#include "core/sizing/symbol_image.h"
#include "core/symbols/barcode_factory.h"
#include "core/text.h"
#include "render/batch_pdf.h"
#include "render/element_painter.h"
#include "render/image_file.h"
#include "render/pdf_support.h"
#include "render/raster_renderer.h"

namespace kavelo {

namespace {

using namespace sheet_pdf;

// A symbol drawn from its elements into a rectangle of the label image: every module the largest
// whole number of dots that fits (at least 1), the symbol centred on whole pixels. Scaling a rendered
// image instead would give grey module edges and modules of uneven width. The rectangle is white
// first, as an opaque symbol image covered it, so a background never shows through the quiet zones.
void drawFittedSymbol(QPainter& painter, const EncodeConfig& config, const QRectF& rect,
                      const QImage& logo = QImage()) {
    const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
    const SymbolImage image = SymbolImage::fitted(config, symbol.columns, symbol.rows, rect.width(), rect.height());
    painter.fillRect(rect, Qt::white);
    painter.save();
    painter.translate(std::round(rect.left() + (rect.width() - static_cast<double>(image.widthPx)) / 2),
                      std::round(rect.top() + (rect.height() - static_cast<double>(image.heightPx)) / 2));
    RasterRenderer::paintSymbol(painter, config, symbol, image, logo);
    painter.restore();
}

void requireDrawableSize(const LabelSpec& spec) {
    if (!(std::isfinite(spec.wMm) && std::isfinite(spec.hMm) && spec.wMm > 0 && spec.hMm > 0))
        throw FormatError("The label needs a width and a height above 0 mm.");
}

}  // namespace

LabelSpec LabelExport::arrange(const AppSettings& settings, const LabelSpec& spec,
                               const std::optional<std::string>& serial) {
    return preparedForDrawing(spec, settings, serial);
}

QImage LabelExport::renderImage(const AppSettings& settings, const LabelSpec& spec, const QImage& logo,
                                const std::optional<std::string>& serial, const RasterHold& hold) {
    requireDrawableSize(spec);
    const LabelSpec a = arrange(settings, spec, serial);
    const LabelTexts texts = labelTextsFor(settings, a, serial);
    const double dpi = settings.safeDpi();
    const double k = dpi / 25.4;
    const double widthPx = std::round(a.wMm * k);
    const double heightPx = std::round(a.hMm * k);
    if (widthPx < 1 || heightPx < 1)
        throw FormatError("A " + text::fixed(a.wMm, 1) + " \u00d7 " + text::fixed(a.hMm, 1) +
                          " mm label cannot be drawn at " + text::fixed(dpi, 0) + " dpi.");
    RasterBudget::require(widthPx, heightPx, dpi, hold, RasterBudget::kLabelRemedy);
    // The background is read before the label is allocated: a file that cannot be used stops the
    // label early. Its decoded size has a cap of its own.
    QImage background;
    if (a.bgImagePath) {
        Result<std::optional<ImageFile>> file = ImageFile::read(*a.bgImagePath, "background image");
        if (!file) throw FormatError(file.error().message);
        if (*file) background = std::move((*file)->image);
    }
    QImage image = budgetedWhiteImage(static_cast<long long>(widthPx), static_cast<long long>(heightPx), dpi, hold,
                                      RasterBudget::kLabelRemedy);
    image.setDotsPerMeterX(std::lround(dpi / 0.0254));
    image.setDotsPerMeterY(std::lround(dpi / 0.0254));

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!background.isNull()) painter.drawImage(QRectF(0, 0, image.width(), image.height()), background);
    const auto target = [k](const ElRect& r) { return QRectF(r.x * k, r.y * k, r.w * k, r.h * k); };
    if (labelElementShown(a, "twoD", settings.mode)) {
        if (const ElRect* r = a.el.find("twoD"))
            drawFittedSymbol(painter, settings.encodeConfig(settings.twoDSymbology, texts.twoD, false), target(*r),
                             logo);
    }
    if (labelElementShown(a, "oneD", settings.mode)) {
        if (const ElRect* r = a.el.find("oneD"))
            drawFittedSymbol(painter,
                             settings.encodeConfig(settings.oneDSymbology, texts.oneD, texts.oneDElementString,
                                                   PrintUse::withoutLogo),
                             target(*r));
    }
    if (a.titleOn && !a.title.empty()) {
        if (const ElRect* r = a.el.find("title"))
            paintCentredText(painter, QString::fromStdString(a.title), sansFont(titleFontMm(r->h) * k, &image, 600),
                             r->x * k, r->y * k, r->w * k);
    }
    if (a.hriOn) {
        if (const ElRect* r = a.el.find("hri"))
            paintCentredText(painter, QString::fromStdString(texts.hri),
                             monospaceFont(hriFontMmFor(a, r->h) * k, &image), r->x * k, r->y * k, r->w * k);
    }
    if (a.framePrinted)
        paintDashedFrame(painter, QRectF(0, 0, image.width(), image.height()), std::max(a.wMm * 0.002 * k, 1.0));
    painter.end();
    return image;
}

std::string LabelExport::singlePdf(const QImage& image, double dpi) {
    if (image.isNull()) throw FormatError("There is no label image to write.");
    if (!(dpi > 0)) throw FormatError("The print resolution must be above 0 dpi.");
    return imagePagePdf(image, dpi);
}

std::string LabelExport::sheetPdf(const AppSettings& settings, const LabelSpec& spec, const Batch& batch,
                                  const std::optional<std::string>& logoBytes) {
    std::string bytes;
    writeSheetPdf(settings, spec, batch, logoBytes, [&bytes](std::string_view chunk) { bytes.append(chunk); });
    return bytes;
}

void LabelExport::writeSheetPdf(const AppSettings& settings, const LabelSpec& spec, const Batch& batch,
                                const std::optional<std::string>& logoBytes, const ByteSink& sink,
                                const Progress& progress) {
    if (batch.items.empty()) throw FormatError("The run has no items to print.");
    requireDrawableSize(spec);
    // Every item prints at the run's symbol size (its longest payload), so the layout is arranged
    // around that size rather than around the first item's, which may be smaller.
    LabelNaturalSizes natural;
    if (labelElementShown(spec, "twoD", settings.mode) && batch.twoDConfig && batch.twoDSize)
        natural.twoD = naturalSizeOf(*batch.twoDConfig, *batch.twoDSize);
    if (labelElementShown(spec, "oneD", settings.mode) && batch.oneDConfig && batch.oneDSize)
        natural.oneD = naturalSizeOf(*batch.oneDConfig, *batch.oneDSize);
    const LabelSpec a = preparedForDrawing(spec, settings.mode, natural);

    const bool rulers = settings.rulersInExports;
    const PageFlow flow = batch.labelSheetFlow(a.wMm, a.hMm, rulers);
    const std::size_t n = batch.items.size();
    if (!flow.fitsAcross())
        throw FormatError("A " + text::fixed(a.wMm, 1) + " mm wide label does not fit the " +
                          text::fixed(flow.contentWidthMm(), 1) + " mm between the page's margins.");
    if (flow.pitchYMm > flow.contentHeightMm() + kFlowToleranceMm)
        throw FormatError("A " + text::fixed(a.hMm, 1) + " mm tall label does not fit the " +
                          text::fixed(flow.contentHeightMm(), 1) + " mm between the page's margins.");

    // The symbols: every item at the run's symbol size, fitted into the element's rectangle.
    const bool show2 =
        labelElementShown(a, "twoD", settings.mode) && a.el.contains("twoD") && batch.twoDConfig && batch.twoDSize;
    const bool show1 =
        labelElementShown(a, "oneD", settings.mode) && a.el.contains("oneD") && batch.oneDConfig && batch.oneDSize;
    std::optional<RunSymbol> two, one;
    if (show2) two = RunSymbol::of(*batch.twoDConfig, *batch.twoDSize);
    if (show1) one = RunSymbol::of(*batch.oneDConfig, *batch.oneDSize);

    // The logo covers the same modules as on the symbol it was budgeted for, whatever the rectangle's
    // scale.
    QImage logo;
    std::optional<LogoGeometry> logoGeometry;
    if (two && logoBytes && settings.safeLogoSideMm() > 0) {
        EncodeConfig withLogo = *batch.twoDConfig;
        withLogo.logoSideMm = settings.safeLogoSideMm();
        logoGeometry = LogoGeometry::forConfig(withLogo, two->modules);
        if (logoGeometry) logo = decodeLogo(*logoBytes);
    }

    struct Item {
        std::optional<Symbol> twoD, oneD;
        std::string hri;
    };
    // Items are encoded a page at a time, so a run of any length holds one page's symbols. An item that
    // cannot be encoded stops the document where it is, and the caller drops what was written.
    const auto encode = [&](const BatchItem& item) {
        Item it;
        const std::string serial = item.serial();
        if (two && item.twoDPayload) it.twoD = two->encode(*item.twoDPayload, serial);
        if (one && item.oneDPayload) it.oneD = one->encode(*item.oneDPayload, serial);
        if (a.hriOn && a.el.contains("hri")) it.hri = labelTextsFor(itemSettings(settings, item), a, serial).hri;
        return it;
    };
    const int pageCount = std::max(flow.position(n - 1).page + 1, 1);

    // A roll's last page is only as long as its rows; the rulers follow each page's content.
    const auto pagePt = [&](int p) { return QSizeF(mmToPt(flow.pageWidthMm), mmToPt(flow.pageHeightMmOf(p))); };
    QRectF contentMm;
    std::optional<PdfRuler> ruler;
    const auto startPage = [&](int p) {
        const double heightMm = flow.pageHeightMmOf(p) - flow.input.margins.top - flow.input.margins.bottom;
        if (rulers && (!ruler || heightMm != contentMm.height()))
            ruler = PdfRuler::build(flow.contentWidthMm(), heightMm, settings.safeDpi());
        contentMm = QRectF(flow.contentLeftMm(), flow.contentTopMm(), flow.contentWidthMm(), heightMm);
    };
    startPage(0);

    const ElRect* r2 = a.el.find("twoD");
    const ElRect* r1 = a.el.find("oneD");
    const ElRect* rt = a.el.find("title");
    const ElRect* rh = a.el.find("hri");
    const QString title = QString::fromStdString(a.title);
    const bool drawTitle = a.titleOn && !a.title.empty() && rt;

    PdfDocument doc(pagePt(0), sink);
    QPainter& painter = doc.painter();
    const auto rect = [](double x, double y, const ElRect& r) {
        return QRectF(mmToPt(x + r.x), mmToPt(y + r.y), mmToPt(r.w), mmToPt(r.h));
    };
    // Each page's items are encoded on a second thread while the page before is drawn: encoding is as
    // much of the work as drawing, and the two share nothing.
    const auto encodePage = [&](std::size_t first) {
        std::vector<Item> out;
        const int onPage = flow.position(first).page;
        for (std::size_t j = first; j < n && flow.position(j).page == onPage; ++j)
            out.push_back(encode(batch.items[j]));
        return out;
    };
    std::future<std::vector<Item>> next = std::async(std::launch::async, encodePage, std::size_t{0});
    int page = 0;
    std::vector<Item> pageItems;
    std::size_t pageFirst = 0;  // the item pageItems starts with
    for (std::size_t i = 0; i < n; ++i) {
        const FlowPosition slot = flow.position(i);
        if (slot.page != page) {
            if (ruler) drawRulers(painter, *ruler, contentMm);
            progress.step(page + 1, pageCount);
            page = slot.page;
            doc.newPage(pagePt(page));
            startPage(page);
        }
        if (i >= pageFirst + pageItems.size()) {
            pageItems = next.get();
            pageFirst = i;
            if (const std::size_t after = i + pageItems.size(); after < n)
                next = std::async(std::launch::async, encodePage, after);
        }
        const Item& it = pageItems[i - pageFirst];
        const double x = slot.xMm;
        const double y = slot.yMm;
        const QRectF box(mmToPt(x), mmToPt(y), mmToPt(a.wMm), mmToPt(a.hMm));
        painter.save();
        painter.setClipRect(box);
        if (it.twoD && r2) {
            const QRectF target = rect(x, y, *r2);
            const double scale = std::min(r2->w / two->widthMm, r2->h / two->heightMm);
            const double modulePt = mmToPt(two->moduleMm * scale);
            drawSymbol(painter, *it.twoD, target, modulePt);
            if (logoGeometry) drawLogo(painter, logo, *logoGeometry, target, modulePt);
        }
        if (it.oneD && r1) {
            const QRectF target = rect(x, y, *r1);
            drawSymbol(painter, *it.oneD, target, mmToPt(one->moduleMm * r1->w / one->widthMm));
        }
        if (drawTitle)
            paintCentredText(painter, title, pdfSansFont(mmToPt(titleFontMm(rt->h)), true), mmToPt(x + rt->x),
                             mmToPt(y + rt->y), mmToPt(rt->w));
        if (rh && !it.hri.empty())
            paintCentredText(painter, QString::fromStdString(it.hri), pdfSansFont(mmToPt(hriFontMmFor(a, rh->h))),
                             mmToPt(x + rh->x), mmToPt(y + rh->y), mmToPt(rh->w));
        painter.restore();
        if (a.framePrinted) {
            painter.save();
            painter.setPen(QPen(Qt::black, 0.3));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
            painter.restore();
        }
    }
    if (ruler) drawRulers(painter, *ruler, contentMm);
    doc.finish();
    progress.step(pageCount, pageCount);
}

}  // namespace kavelo
