#include "render/pdf_support.h"

#include <QIODevice>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "core/errors.h"
#include "core/sizing/logo_geometry.h"
#include "render/element_painter.h"

namespace kavelo {

namespace {

QPageSize exactPageSize(QSizeF pagePt) {
    return QPageSize(pagePt, QPageSize::Point, QStringLiteral("Kavelo page"), QPageSize::ExactMatch);
}

}  // namespace

// The device the PDF writer writes to. It hands the bytes on to a sink as they come, and puts each page's
// exact box in place of the one Qt writes.
//
// Qt writes every page box in whole points ("/MediaBox [0 0 59.000000 101.000000]"), so a page of a
// symbol 59.04 pt wide would lose up to half a point of its quiet zone. The content is drawn from the
// top of that whole-point box (the page transform flips y at the rounded height), so the exact box keeps
// the rounded top and raises or lowers its bottom edge. The new text is never longer than Qt's and is
// padded with spaces, so every object offset in the cross-reference table stays valid. Qt writes the
// page objects in the order of the pages, so the n-th box is the n-th page's.
class PdfSinkDevice : public QIODevice {
public:
    explicit PdfSinkDevice(ByteSink sink) : sink_(std::move(sink)) { open(QIODevice::WriteOnly); }

    void addPage(QSizeF pagePt) { pages_.push_back(pagePt); }
    // Passes on what is still held back; the end of the document.
    void finish() {
        pass(pending_.size());
        rethrow();
    }
    // From now on bytes are dropped: a document given up on is not worth finishing.
    void discard() { discarding_ = true; }
    void rethrow() {
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        if (discarding_) return len;
        pending_.append(data, len);
        static const QByteArray key("/MediaBox [");
        for (;;) {
            const qsizetype at = pending_.indexOf(key, scanned_);
            if (at < 0) break;
            const qsizetype from = at + key.size();
            const qsizetype to = pending_.indexOf(']', from);
            if (to < 0) {
                // The box goes on in the next write: hold it back until then.
                pass(at);
                return failure_ ? -1 : len;
            }
            fixBox(from, to);
            scanned_ = to + 1;
        }
        // Everything but a tail that may be the start of the next key.
        pass(std::max(scanned_, pending_.size() - (key.size() - 1)));
        return failure_ ? -1 : len;
    }

private:
    void fixBox(qsizetype from, qsizetype to) {
        if (box_ >= pages_.size()) return;
        const QSizeF page = pages_[box_++];
        const QList<QByteArray> numbers = pending_.mid(from, to - from).simplified().split(' ');
        if (numbers.size() != 4) return;
        bool ok = false;
        const double roundedHeight = numbers[3].toDouble(&ok);
        if (!ok) return;
        const double bottom = roundedHeight - page.height();
        QByteArray exact = "0 " + QByteArray::number(bottom, 'f', 4) + " " + QByteArray::number(page.width(), 'f', 4) +
                           " " + QByteArray::number(std::lround(roundedHeight));
        if (exact.size() > to - from) return;
        exact.append(QByteArray(to - from - exact.size(), ' '));
        pending_.replace(from, to - from, exact);
    }
    // Hands on the first `count` bytes held.
    void pass(qsizetype count) {
        if (count <= 0) return;
        if (!failure_) {
            try {
                sink_(std::string_view(pending_.constData(), static_cast<std::size_t>(count)));
            } catch (...) {
                // Qt's writer cannot carry an exception; it is thrown on at the next page.
                failure_ = std::current_exception();
                discarding_ = true;
            }
        }
        pending_.remove(0, count);
        scanned_ = std::max<qsizetype>(0, scanned_ - count);
    }

    ByteSink sink_;
    std::vector<QSizeF> pages_;
    std::size_t box_ = 0;
    QByteArray pending_;
    qsizetype scanned_ = 0;  // pending_ before this holds no box left to fix
    std::exception_ptr failure_;
    bool discarding_ = false;
};

PdfDocument::PdfDocument(QSizeF firstPagePt, const QString& title) : PdfDocument(firstPagePt, ByteSink(), title) {}

PdfDocument::PdfDocument(QSizeF firstPagePt, const ByteSink& sink, const QString& title) : streamed_(bool(sink)) {
    device_ = std::make_unique<PdfSinkDevice>(
        sink ? sink : ByteSink([this](std::string_view bytes) { collected_.append(bytes); }));
    writer_ = std::make_unique<QPdfWriter>(device_.get());
    writer_->setResolution(72);
    writer_->setCreator(QStringLiteral("Kavelo"));
    if (!title.isEmpty()) writer_->setTitle(title);
    writer_->setPageLayout(QPageLayout(exactPageSize(firstPagePt), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                       QPageLayout::Point, QMarginsF(0, 0, 0, 0)));
    device_->addPage(firstPagePt);
    if (!painter_.begin(writer_.get())) throw Error("The PDF writer could not start a document.");
    painter_.setRenderHint(QPainter::LosslessImageRendering);
}

PdfDocument::~PdfDocument() {
    if (painter_.isActive()) {
        device_->discard();
        painter_.end();
    }
}

void PdfDocument::newPage(QSizeF pagePt) {
    device_->rethrow();
    writer_->setPageSize(exactPageSize(pagePt));
    writer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    device_->addPage(pagePt);
    if (!writer_->newPage()) throw Error("The PDF writer could not start a new page.");
    device_->rethrow();
}

std::string PdfDocument::finish() {
    if (!painter_.end()) throw Error("The PDF writer could not finish the document.");
    device_->finish();
    if (streamed_) return {};
    if (collected_.rfind("%PDF", 0) != 0) throw Error("The PDF writer produced no document.");
    return std::move(collected_);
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
