#include "render/pdf_support.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/sizing/logo_geometry.h"
#include "render/element_painter.h"

namespace kavelo {

namespace {

// Qt writes every page box in whole points ("/MediaBox [0 0 59.000000 101.000000]"), so a page of a
// symbol 59.04 pt wide would lose up to half a point of its quiet zone. The content is drawn from the
// top of that whole-point box (the page transform flips y at the rounded height), so the exact box keeps
// the rounded top and raises or lowers its bottom edge. The new text is never longer than Qt's and is
// padded with spaces, so every object offset in the cross-reference table stays valid.
void exactMediaBoxes(QByteArray& pdf, const std::vector<QSizeF>& pages) {
    static const QByteArray key("/MediaBox [");
    std::vector<std::pair<qsizetype, qsizetype>> boxes;  // start of the numbers, end (the ']')
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + 1)) {
        const qsizetype from = at + key.size();
        const qsizetype to = pdf.indexOf(']', from);
        if (to < 0) return;
        boxes.emplace_back(from, to);
    }
    if (boxes.size() != pages.size()) return;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto [from, to] = boxes[i];
        const QList<QByteArray> numbers = pdf.mid(from, to - from).simplified().split(' ');
        if (numbers.size() != 4) continue;
        bool ok = false;
        const double roundedHeight = numbers[3].toDouble(&ok);
        if (!ok) continue;
        const double bottom = roundedHeight - pages[i].height();
        QByteArray exact = "0 " + QByteArray::number(bottom, 'f', 4) + " " +
                           QByteArray::number(pages[i].width(), 'f', 4) + " " +
                           QByteArray::number(std::lround(roundedHeight));
        if (exact.size() > to - from) continue;
        exact.append(QByteArray(to - from - exact.size(), ' '));
        pdf.replace(from, to - from, exact);
    }
}

QPageSize exactPageSize(QSizeF pagePt) {
    return QPageSize(pagePt, QPageSize::Point, QStringLiteral("Kavelo page"), QPageSize::ExactMatch);
}

}  // namespace

PdfDocument::PdfDocument(QSizeF firstPagePt, const QString& title) : buffer_(&bytes_) {
    buffer_.open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(&buffer_);
    writer_->setResolution(72);
    writer_->setCreator(QStringLiteral("Kavelo"));
    if (!title.isEmpty()) writer_->setTitle(title);
    writer_->setPageLayout(QPageLayout(exactPageSize(firstPagePt), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                       QPageLayout::Point, QMarginsF(0, 0, 0, 0)));
    pages_.push_back(firstPagePt);
    if (!painter_.begin(writer_.get())) throw Error("The PDF writer could not start a document.");
    painter_.setRenderHint(QPainter::LosslessImageRendering);
}

PdfDocument::~PdfDocument() {
    if (painter_.isActive()) painter_.end();
}

void PdfDocument::newPage(QSizeF pagePt) {
    writer_->setPageSize(exactPageSize(pagePt));
    writer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    if (!writer_->newPage()) throw Error("The PDF writer could not start a new page.");
    pages_.push_back(pagePt);
}

std::string PdfDocument::finish() {
    if (!painter_.end()) throw Error("The PDF writer could not finish the document.");
    buffer_.close();
    if (!bytes_.startsWith("%PDF")) throw Error("The PDF writer produced no document.");
    exactMediaBoxes(bytes_, pages_);
    return std::string(bytes_.constData(), static_cast<std::size_t>(bytes_.size()));
}

QFont pdfSansFont(double sizePt, bool bold) {
    QFont font(QStringLiteral("Nimbus Sans"));
    font.setStyleHint(QFont::Helvetica);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setPointSizeF(std::max(0.01, sizePt));
    return font;
}

void paintPdfElements(QPainter& painter, const std::vector<LayoutElement>& elements, double unitPt) {
    paintElementsAsPath(painter, elements, unitPt, Qt::black, kPdfMonoFamily);
}

void drawImageContained(QPainter& painter, const QImage& image, const QRectF& box) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || box.isEmpty()) return;
    const double scale = std::min(box.width() / image.width(), box.height() / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    const QRectF target(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                        size.width(), size.height());
    painter.drawImage(target, image);
}

void drawLogo(QPainter& painter, const QImage& logo, const LogoGeometry& geometry, const QRectF& symbolBoxPt,
              double modulePt) {
    if (logo.isNull() || !(modulePt > 0)) return;
    const double corner = geometry.symbolModules * modulePt / 2;
    const QPointF origin = symbolBoxPt.center() - QPointF(corner, corner);
    const double so = geometry.squareOffsetModules() * modulePt, ss = geometry.squareModules * modulePt;
    const double lo = geometry.logoOffsetModules() * modulePt, ls = geometry.logoModules * modulePt;
    painter.save();
    painter.setClipRect(symbolBoxPt, Qt::IntersectClip);
    painter.fillRect(QRectF(origin + QPointF(so, so), QSizeF(ss, ss)), Qt::white);
    drawImageContained(painter, logo, QRectF(origin + QPointF(lo, lo), QSizeF(ls, ls)));
    painter.restore();
}

std::string imagePagePdf(const QImage& image, double dpi) {
    const QSizeF page(image.width() / dpi * 72.0, image.height() / dpi * 72.0);
    PdfDocument doc(page);
    drawImageContained(doc.painter(), image, QRectF(QPointF(0, 0), page));
    return doc.finish();
}

}  // namespace kavelo
