#pragma once
#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "core/model/batch.h"

namespace kavelo::ui {

// One page of a serialized run's PDF as it prints: the page painted by BatchPdf::renderPage (the
// writer's own layout, symbols, human-readable lines, rulers and logo) at the scale it is shown at.
// Pages are painted on a thread of their own, one at a time; the newest request wins, an older one
// still waiting is dropped and an older result is never shown. The last picture stays on screen,
// stretched to the new size if need be, until the next one arrives.
class BatchPageView : public QWidget {
    Q_OBJECT
public:
    explicit BatchPageView(QWidget* parent = nullptr);
    ~BatchPageView() override;

    // Shows page `page` (from 0) of the run at `pxPerMm` logical pixels per millimetre, painted for a
    // screen of `devicePixelRatio` device pixels per logical pixel. `logoPath` is the logo file the
    // export reads (LogoFile::read), used when the run's 2D symbol has room kept for a logo. The view
    // takes the page's size at once; the picture follows. A request equal to the one shown or on its
    // way changes nothing. No run: the view is empty.
    void showPage(std::shared_ptr<const Batch> batch, int page, bool rulers, const std::optional<std::string>& logoPath,
                  double pxPerMm, double devicePixelRatio = 1);

    // The picture on screen, in device pixels with its device pixel ratio set; null before the first.
    const QImage& picture() const { return picture_; }
    // The page the picture shows (-1: none yet).
    int shownPage() const { return shownPage_; }
    // Why the last request could not be painted (the export's own reason), else empty.
    QString error() const { return error_; }
    // Whether a request is still being painted.
    bool busy() const { return pending_.has_value(); }

    QSize sizeHint() const override;

signals:
    // A newly painted picture (or the reason there is none) replaced what was shown.
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Request {
        std::shared_ptr<const Batch> batch;
        int page = 0;
        bool rulers = false;
        std::optional<std::string> logoPath;
        double pxPerMm = 0;
        double dpr = 1;
        bool operator==(const Request& other) const;
    };

    void deliver(quint64 generation, QImage picture, QString error);

    std::optional<Request> shown_;
    std::optional<Request> pending_;
    QImage picture_;
    int shownPage_ = -1;
    QString error_;
    QSize size_;

    QThreadPool pool_;
    quint64 generation_ = 0;
    std::shared_ptr<std::atomic<quint64>> latest_;
};

}  // namespace kavelo::ui
