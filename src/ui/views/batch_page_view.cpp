#include "ui/views/batch_page_view.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/errors.h"
#include "core/model/page_flow.h"
#include "render/batch_pdf.h"
#include "render/export_commands.h"
#include "ui/theme.h"

namespace kavelo::ui {

bool BatchPageView::Request::operator==(const Request& other) const {
    return batch == other.batch && page == other.page && rulers == other.rulers && logoPath == other.logoPath &&
           pxPerMm == other.pxPerMm && dpr == other.dpr;
}

BatchPageView::BatchPageView(QWidget* parent) : QWidget(parent), latest_(std::make_shared<std::atomic<quint64>>(0)) {
    setAccessibleName(QStringLiteral("Batch page"));
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(5000);
}

BatchPageView::~BatchPageView() {
    // A page still waiting is never painted; one being painted is waited for, and never delivered.
    latest_->store(0);
    pool_.clear();
    pool_.waitForDone();
}

QSize BatchPageView::sizeHint() const {
    return size_.isValid() ? size_ : QSize(0, 0);
}

void BatchPageView::showPage(std::shared_ptr<const Batch> batch, int page, bool rulers,
                             const std::optional<std::string>& logoPath, double pxPerMm, double devicePixelRatio) {
    if (!batch || batch->items.empty() || !(pxPerMm > 0) || !std::isfinite(pxPerMm)) {
        // Nothing to show: whatever is on its way is dropped with it.
        latest_->store(++generation_);
        pool_.clear();
        shown_.reset();
        pending_.reset();
        picture_ = QImage();
        shownPage_ = -1;
        error_.clear();
        size_ = QSize(0, 0);
        setFixedSize(size_);
        update();
        return;
    }
    Request request{std::move(batch), page,
                    rulers,           logoPath,
                    pxPerMm,          devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0};
    if ((pending_ && *pending_ == request) || (!pending_ && shown_ && *shown_ == request)) return;

    // The planned size of the page at once, so that the layout around it settles before the picture
    // arrives; a roll page whose lines measure longer takes the picture's size when it comes.
    const PageFlow flow = request.batch->flow();
    const int pages = std::max(flow.pageCount, 1);
    const int sized = std::clamp(page, 0, pages - 1);
    const double scale = request.pxPerMm;
    const QSize planned(static_cast<int>(std::ceil(flow.pageWidthMm * scale)),
                        static_cast<int>(std::ceil(flow.pageHeightMmOf(sized) * scale)));
    if (planned != size_) {
        size_ = planned;
        setFixedSize(size_);
        updateGeometry();
    }
    update();

    const quint64 generation = ++generation_;
    latest_->store(generation);
    pending_ = request;
    // A request still waiting for the thread is older than this one: it is not painted at all.
    pool_.clear();
    pool_.start([this, generation, request = std::move(request), latest = latest_] {
        if (latest->load() != generation) return;
        QImage picture;
        QString error;
        try {
            QImage logo;
            const bool logoWanted = request.batch->twoDConfig && request.batch->twoDConfig->logoSideMm > 0;
            if (logoWanted) {
                const LogoFile file = LogoFile::read(request.logoPath);
                if (file.error) throw FormatError(*file.error);
                logo = file.image;
            }
            picture =
                BatchPdf::renderPage(*request.batch, request.page, request.rulers, logo, request.pxPerMm * request.dpr);
            picture.setDevicePixelRatio(request.dpr);
        } catch (const Error& e) {
            picture = QImage();
            error = QString::fromUtf8(e.what());
            if (error.isEmpty()) error = QStringLiteral("The page could not be drawn.");
        }
        if (latest->load() != generation) return;
        // The view outlives every render (its destructor waits for them), and a queued call to a view
        // that is gone is dropped.
        QMetaObject::invokeMethod(
            this,
            [this, generation, picture = std::move(picture), error = std::move(error)]() mutable {
                deliver(generation, std::move(picture), std::move(error));
            },
            Qt::QueuedConnection);
    });
}

void BatchPageView::deliver(quint64 generation, QImage picture, QString error) {
    // Only the newest request is ever shown.
    if (generation != generation_ || !pending_) return;
    shown_ = std::move(pending_);
    pending_.reset();
    error_ = std::move(error);
    if (error_.isEmpty()) {
        picture_ = std::move(picture);
        shownPage_ = shown_->page;
        const QSizeF logical = QSizeF(picture_.size()) / picture_.devicePixelRatio();
        const QSize size(static_cast<int>(std::ceil(logical.width() - 1e-6)),
                         static_cast<int>(std::ceil(logical.height() - 1e-6)));
        if (size != size_) {
            size_ = size;
            setFixedSize(size_);
            updateGeometry();
        }
    } else {
        // A page that cannot print is not shown as if it could.
        picture_ = QImage();
        shownPage_ = -1;
    }
    update();
    emit rendered();
}

void BatchPageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (picture_.isNull()) {
        if (error_.isEmpty()) return;
        painter.setPen(theme::error());
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, error_);
        return;
    }
    const QSizeF logical = QSizeF(picture_.size()) / picture_.devicePixelRatio();
    if (std::abs(logical.width() - width()) < 1 && std::abs(logical.height() - height()) < 1) {
        painter.drawImage(QPointF(0, 0), picture_);
    } else {
        // The scale or the page changed: the old picture stretched over the new size until the new one comes.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, width(), height()), picture_);
    }
}

}  // namespace kavelo::ui
