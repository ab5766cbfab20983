#include "render/pdf_exporter.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/sizing/logo_geometry.h"
#include "core/symbols/barcode_factory.h"
#include "core/symbols/layout.h"
#include "core/text.h"
#include "render/image_file.h"
#include "render/pdf_ruler.h"
#include "render/pdf_support.h"

namespace kavelo {

namespace {

constexpr double kCharMm = 0.62 * 6 / 2.835;  // average Helvetica character at 6 pt
constexpr double kLineMm = 6 * 1.4 / 2.835;   // one caption line at 6 pt

void paintSymbol(QPainter& painter, const EncodeConfig& config, const Symbol& symbol, double boxWPt, double boxHPt) {
    // The module size the sizer measured the box with: whole dots at the configuration's resolution.
    const double modulePt = static_cast<double>(Dpi::moduleDots(config.xDimensionMm, config.dpi)) / config.dpi * 72.0;
    painter.save();
    if (is2D(config.symbology)) {
        const double wPt = symbol.columns * modulePt;
        const double hPt = symbol.rows * modulePt;
        painter.translate((boxWPt - wPt) / 2, (boxHPt - hPt) / 2);
        // Laid out one unit a module, so that the symbol's one path has whole-number edges.
        paintPdfElements(painter, layout(symbol, symbol.columns, symbol.rows), modulePt);
    } else {
        const double wPt = symbol.columns * modulePt;
        // The spare width holds the quiet zones in their own proportions (EAN-13 needs more on the left,
        // where its leading digit is printed).
        const double qL = quietZoneModules(config.symbology);
        const double qR = rightQuietZoneModules(config.symbology);
        painter.translate((boxWPt - wPt) * qL / (qL + qR), 0);
        const double textPt = std::min(PdfExporter::kHriFontPt, 0.4 * boxHPt);
        paintPdfElements(painter,
                         layout(symbol, symbol.columns, boxHPt / modulePt, LayoutOptions{true, textPt / modulePt, 0}),
                         modulePt);
    }
    painter.restore();
}

void paintCaption(QPainter& painter, const LabelCaption& caption, double widthPt) {
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(painter.device());
    doc.setDocumentMargin(0);
    QTextOption option;
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);  // a URL has no spaces to break at
    doc.setDefaultTextOption(option);
    doc.setDefaultFont(pdfSansFont(PdfExporter::kCaptionFontPt));
    doc.setTextWidth(widthPt);
    QTextCursor cursor(&doc);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(block);
    QTextCharFormat regular;
    regular.setFont(pdfSansFont(PdfExporter::kCaptionFontPt));
    regular.setForeground(Qt::black);
    QTextCharFormat bold;
    bold.setFont(pdfSansFont(PdfExporter::kCaptionFontPt, true));
    bold.setForeground(Qt::black);
    if (!caption.text.empty()) cursor.insertText(QString::fromStdString(caption.text), regular);
    if (!caption.boldTail.empty()) cursor.insertText(QString::fromStdString(caption.boldTail), bold);
    doc.drawContents(&painter);
}

}  // namespace

double PdfExporter::captionBandMm(double widthMm, const LabelCaption& caption) {
    if (!caption.isNotEmpty()) return 0;
    const double perLine = std::clamp(std::floor(widthMm / kCharMm), 8.0, 9999.0);
    // Each line the text breaks at (a line separator) wraps on its own.
    double lines = 0;
    std::string_view rest = caption.text;
    constexpr std::string_view kLineSeparator = "\u2028";
    for (;;) {
        const std::size_t cut = rest.find(kLineSeparator);
        const double length = static_cast<double>(text::utf16Length(rest.substr(0, cut)));
        lines += std::max(1.0, std::ceil(length / perLine));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + kLineSeparator.size());
    }
    return std::clamp(lines, 1.0, 99.0) * kLineMm + 2;
}

std::string PdfExporter::exportPdf(const EncodeConfig& config, const SizeResult& size, const LabelCaption& caption,
                                   bool rulers, const std::optional<std::string>& logoBytes) {
    // Everything that can fail is done before the document is started: no partial document.
    const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
    QImage logo;
    const bool withLogo = is2D(config.symbology) && logoBytes && config.logoSideMm > 0;
    if (withLogo) {
        Result<QImage> decoded = ImageFile::decode(*logoBytes, "logo image");
        if (!decoded) throw FormatError(decoded.error().message);
        logo = std::move(*decoded);
    }

    const double w = size.physical.widthMm;
    const double hs = size.physical.heightMm;
    if (!(w > 0) || !(hs > 0)) throw FormatError("The symbol has no printable size.");
    const double e = captionBandMm(w, caption);
    const double band = rulers ? kRulerBandMm : 0;
    const QSizeF page(mmToPt(w + band), mmToPt(hs + e + band));
    std::optional<PdfRuler> ruler;
    if (rulers) ruler = PdfRuler::build(w, hs + e, config.dpi);

    PdfDocument doc(page);
    QPainter& painter = doc.painter();
    paintSymbol(painter, config, symbol, mmToPt(w), mmToPt(hs));

    if (withLogo) {
        // paintSymbol centres the symbol in its box at the configuration's module size.
        const double modulePt =
            static_cast<double>(Dpi::moduleDots(config.xDimensionMm, config.dpi)) / config.dpi * 72.0;
        if (const auto g = LogoGeometry::forConfig(config, std::max(symbol.columns, symbol.rows)))
            drawLogo(painter, logo, *g, QRectF(0, 0, mmToPt(w), mmToPt(hs)), modulePt);
    }

    if (caption.isNotEmpty()) {
        painter.save();
        painter.translate(0, mmToPt(hs));
        paintCaption(painter, caption, mmToPt(w));
        painter.restore();
    }

    if (ruler) {
        const double bandPt = mmToPt(ruler->bandMm);
        ruler->horizontal.draw(painter, QPointF(0, page.height() - bandPt));
        ruler->vertical.draw(painter, QPointF(page.width() - bandPt, 0));
        ruler->vernier.draw(painter, QPointF(page.width() - bandPt, page.height() - bandPt));
    }
    return doc.finish();
}

}  // namespace kavelo
