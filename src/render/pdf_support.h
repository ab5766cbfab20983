#pragma once
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>
#include <memory>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/symbols/layout.h"

namespace kavelo {

struct LogoGeometry;

inline constexpr double kPointsPerMm = 72.0 / 25.4;
inline double mmToPt(double mm) {
    return mm * kPointsPerMm;
}

class PdfSinkDevice;

// A PDF document, written to memory or, page by page as it is drawn, to a sink. One user unit is one
// point, pages have exactly the size asked for and no margins, and images are embedded losslessly: a
// JPEG-blurred barcode image is a broken barcode.
class PdfDocument {
public:
    explicit PdfDocument(QSizeF firstPagePt, const QString& title = QString());
    // Streams the document into `sink` (which must outlive it) instead of memory; finish() returns
    // nothing then. Whatever the sink throws is thrown again by the next newPage or finish.
    PdfDocument(QSizeF firstPagePt, const ByteSink& sink, const QString& title = QString());
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    QPainter& painter() { return painter_; }
    QPaintDevice* device() { return writer_.get(); }
    // Starts the next page, which may have another size.
    void newPage(QSizeF pagePt);
    // Ends the document and returns its bytes (none when streamed); Error when the writer did not
    // produce one.
    std::string finish();

private:
    std::string collected_;
    std::unique_ptr<PdfSinkDevice> device_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    bool streamed_ = false;
};

// The text face with the metrics of the PDF standard font Helvetica (Courier: kPdfMonoFamily).
QFont pdfSansFont(double sizePt, bool bold = false);

// The elements of a laid-out symbol through the shared painter, the bars as one path and the digits in
// the Courier face; the elements are laid out in units of `unitPt` points (paintElementsAsPath).
void paintPdfElements(QPainter& painter, const std::vector<LayoutElement>& elements, double unitPt);

// Draws an image scaled to fit the box ("contain": aspect ratio kept), centred in it.
void drawImageContained(QPainter& painter, const QImage& image, const QRectF& box);

// The logo on a matrix symbol drawn with modules of `modulePt`, centred in `symbolBoxPt` (quiet zone
// included): the white square of whole modules and the logo fitted ("contain") into its box, both from
// LogoGeometry, clipped to the box.
void drawLogo(QPainter& painter, const QImage& logo, const LogoGeometry& geometry, const QRectF& symbolBoxPt,
              double modulePt);

// A one-page PDF holding the image at its print size: image pixels / dpi inches on each side.
std::string imagePagePdf(const QImage& image, double dpi);

}  // namespace kavelo
