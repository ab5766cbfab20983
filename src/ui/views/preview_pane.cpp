/*
 * Picks a preview kind from the settings and shows it in a stack: a message, a card with the print
 * raster, the batch view or a hosted label view. Bridge signals queue a single refresh, which
 * picks the kind and calls its show method. For the card, showPaper renders the raster if it is
 * stale, at once or on a one-thread pool, and takePaper hands it to layoutPaper. Zooming the card
 * goes straight to layoutPaper and renders nothing. paperStale_ tells that a new raster is needed,
 * paperRequest_ which render is the newest.
 */
#include "ui/views/preview_pane.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/sizing/symbol_image.h"
#include "render/export_commands.h"
#include "render/ruler.h"
#include "ui/calibrate_dialog.h"
#include "ui/controls/tool_button.h"
#include "ui/screen_scale.h"
#include "ui/theme.h"
#include "ui/views/label_designer.h"
#include "ui/views/label_sheet_view.h"
#include "ui/views/paper_view.h"
#include "ui/views/preview_batch.h"
#include "ui/views/preview_symbol.h"
#include "ui/views/ruler_strip.h"

namespace kavelo::ui {

// The order of the tests is the rule: a label layout comes before a serialized mode, and that
// before a mode with both symbol types. A serialized mode that prints 1D and 2D together is
// therefore a batch, not a combined view.
PreviewKind previewKindFor(const AppSettings& settings) {
    const bool serialized = isSerialized(settings.mode);
    if (settings.labelOn) return serialized ? PreviewKind::labelSheet : PreviewKind::designer;
    if (serialized) return PreviewKind::batch;
    if (use1D(settings.mode) && use2D(settings.mode)) return PreviewKind::combined;
    return PreviewKind::single;
}

namespace preview {

// The white card the single and combined views sit on; it sizes itself to its one content widget.
class CardFrame : public QWidget {
public:
    explicit CardFrame(QWidget* parent) : QWidget(parent) {}
    // Call it again after the content changes size, even with the same widget, because the card
    // does not watch it. A replaced widget is hidden but not deleted.
    void setContent(QWidget* content) {
        if (content_ && content_ != content) content_->hide();
        content_ = content;
        // Qt hides a widget when its parent changes, hence the show() after the move.
        content_->setParent(this);
        content_->move(kCardShadow + kCardPadding, kCardShadow + kCardPadding);
        content_->show();
        fit();
    }
    void fit() {
        if (!content_) return;
        const QSize size = content_->size() + QSize(2 * (kCardShadow + kCardPadding), 2 * (kCardShadow + kCardPadding));
        if (size != this->size()) setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintCard(p, QRectF(rect()).adjusted(kCardShadow, kCardShadow, -kCardShadow, -kCardShadow), 10);
    }

private:
    QWidget* content_ = nullptr;
};

}  // namespace preview

using namespace preview;

namespace {

constexpr double kRulerGapRight = 16;
constexpr double kRulerGapBelow = 12;
constexpr double kZoomStep = 1.25;
// 100 %: a 2D symbol at most this many pixels wide (a 1D symbol kOneDComfortPx), when the view has the
// room for the whole picture.
constexpr double kTwoDComfortPx = 240;
constexpr double kOneDComfortPx = 480;
// A print raster up to this size is made at once; a larger one on the pool.
constexpr double kSynchronousPixels = 4e6;

// The physical millimetres of one module, as every output prints it.
double moduleMm(const EncodeConfig& config) {
    // Worked back from the printer dots, not taken from xDimensionMm: 4 dots at 300 dpi are 4 /
    // 300 × 25.4, about 0.339 mm.
    return static_cast<double>(Dpi::moduleDots(config.xDimensionMm, config.dpi)) / config.dpi * 25.4;
}

void setTextLook(QLabel* label, int pixelSize, const QColor& colour) {
    // Starting from the label's own font and palette changes just the size and the text colour.
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace

// Builds the pages of the stack up front, except the designer and the sheet view, which showHosted
// makes when they are needed. The first refresh comes last because it reaches into the widgets
// made here.
PreviewPane::PreviewPane(StoreBridge& bridge, QWidget* parent) : QWidget(parent), bridge_(bridge) {
    setObjectName(QStringLiteral("preview"));
    setAccessibleName(QStringLiteral("Preview"));
    // The preview keeps its light look in both window themes: every role is set, so a change of the
    // application palette leaves it alone.
    QPalette light = theme::lightPalette();
    light.setColor(QPalette::Window, backgroundColour());
    light.setColor(QPalette::WindowText, QColor(0x22, 0x22, 0x22));
    setPalette(light);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    message_ = new QLabel(stack_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);  // a refused list's reason quotes its file's path and rows
    message_->setMargin(24);
    message_->setAccessibleName(QStringLiteral("Preview message"));
    setTextLook(message_, 15, secondaryColour());
    stack_->addWidget(message_);

    // Single and combined views: a card centred with 24 px around it, scrolling when zoomed past the
    // space, and a small zoom bar.
    cardPage_ = new QWidget(stack_);
    auto* cardColumn = new QVBoxLayout(cardPage_);
    cardColumn->setContentsMargins(0, 6, 6, 0);
    cardColumn->setSpacing(0);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->setSpacing(4);
    zoomRow->addStretch(1);
    auto* out = namedToolButton(QStringLiteral("\u2212"), QStringLiteral("Zoom out"), cardPage_);
    zoomLabel_ = new QLabel(cardPage_);
    zoomLabel_->setAlignment(Qt::AlignCenter);
    zoomLabel_->setMinimumWidth(52);
    zoomLabel_->setAccessibleName(QStringLiteral("Preview zoom"));
    auto* in = namedToolButton(QStringLiteral("+"), QStringLiteral("Zoom in"), cardPage_);
    auto* hundred = namedToolButton(QStringLiteral("100%"), QStringLiteral("Fit to a comfortable size"), cardPage_);
    auto* actual = namedToolButton(QStringLiteral("Actual size"), QStringLiteral("Actual size"), cardPage_);
    auto* calibrate =
        namedToolButton(QStringLiteral("Calibrate\u2026"), QStringLiteral("Calibrate screen\u2026"), cardPage_);
    calibrate->setToolTip(QStringLiteral("Match a bar to a credit card or a ruler, so that Actual size is exact"));
    zoomLabel_->setMinimumWidth(60);
    for (QWidget* w : std::initializer_list<QWidget*>{out, zoomLabel_, in, hundred, actual, calibrate})
        zoomRow->addWidget(w);
    cardColumn->addLayout(zoomRow);
    connect(out, &QToolButton::clicked, this, &PreviewPane::zoomOut);
    connect(in, &QToolButton::clicked, this, &PreviewPane::zoomIn);
    // 100% is the comfortable fitted scale, not the printed size; it also leaves actual size.
    connect(hundred, &QToolButton::clicked, this, [this] { setZoom(1); });
    connect(actual, &QToolButton::clicked, this, &PreviewPane::showActualSize);
    connect(calibrate, &QToolButton::clicked, this, &PreviewPane::calibrateScreen);
    // With one thread at most one outdated render can be at work, since those still waiting are
    // cleared when a new one is asked for.
    pool_.setMaxThreadCount(1);

    cardScroll_ = new QScrollArea(cardPage_);
    cardScroll_->setFrameShape(QFrame::NoFrame);
    cardScroll_->setAccessibleName(QStringLiteral("Preview area"));
    // The host grows with the viewport, which lets its grid centre a small card; a card larger
    // than the space makes the area scroll.
    cardScroll_->setWidgetResizable(true);
    cardScroll_->viewport()->setAutoFillBackground(false);
    auto* cardHost = new QWidget;
    cardHost->setAutoFillBackground(false);
    auto* centre = new QGridLayout(cardHost);
    centre->setContentsMargins(24, 24, 24, 24);
    card_ = new CardFrame(cardHost);
    centre->addWidget(card_, 0, 0, Qt::AlignCenter);
    cardScroll_->setWidget(cardHost);
    cardScroll_->viewport()->installEventFilter(this);
    cardColumn->addWidget(cardScroll_, 1);

    // The picture, the error box and both rulers share this widget without a layout; layoutPaper
    // places them by hand and sets its size.
    paperContent_ = new QWidget(card_);
    paper_ = new PaperView(paperContent_);
    paper_->setAccessibleName(QStringLiteral("Printed picture"));
    paperError_ = new QLabel(paperContent_);
    paperError_->setAccessibleName(QStringLiteral("Preview error"));
    paperError_->setWordWrap(true);
    paperError_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    paperError_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextLook(paperError_, 12, errorColour());
    paperError_->hide();
    vRuler_ = new RulerStrip(1, 1, false, paperContent_);
    vRuler_->setAccessibleName(QStringLiteral("Vertical ruler"));
    hRuler_ = new RulerStrip(1, 1, true, paperContent_);
    hRuler_->setAccessibleName(QStringLiteral("Horizontal ruler"));
    card_->setContent(paperContent_);
    stack_->addWidget(cardPage_);

    batch_ = new BatchView(bridge_, stack_);
    stack_->addWidget(batch_);
    // The wheel is watched over the batch too, so that Ctrl and the wheel zoom there as on the
    // card. Should both calls meet the same object, Qt keeps one filter entry and a turn counts
    // once.
    batch_->sheet()->parentWidget()->installEventFilter(this);
    if (auto* scroll = batch_->findChild<QScrollArea*>()) scroll->viewport()->installEventFilter(this);

    hostPage_ = new QWidget(stack_);
    auto* hostLayout = new QVBoxLayout(hostPage_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(hostPage_);

    // Zoom keys act on whichever zoomable view is shown (a hidden pane takes none).
    // Two shortcuts on one key would both be ambiguous, so the platform's standard keys and our own
    // are registered once each.
    auto shortcut = [this](const QList<QKeySequence>& keys, void (PreviewPane::*slot)()) {
        QList<QKeySequence> unique;
        for (const QKeySequence& key : keys)
            if (!key.isEmpty() && !unique.contains(key)) unique << key;
        for (const QKeySequence& key : unique) {
            auto* s = new QShortcut(key, this);
            s->setContext(Qt::WindowShortcut);
            connect(s, &QShortcut::activated, this, slot);
        }
    };
    auto standard = [](QKeySequence::StandardKey key, const char* extra) {
        QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        // The platform's own bindings may already hold this key; the repeat is dropped before
        // shortcuts are made.
        keys << QKeySequence(QString::fromLatin1(extra));
        return keys;
    };
    shortcut(standard(QKeySequence::ZoomIn, "Ctrl++") << QKeySequence(QStringLiteral("Ctrl+=")), &PreviewPane::zoomIn);
    shortcut(standard(QKeySequence::ZoomOut, "Ctrl+-"), &PreviewPane::zoomOut);
    // This gives the printed size on the card and in the designer, but zoom 1 in the batch view.
    shortcut({QKeySequence(QStringLiteral("Ctrl+0"))}, &PreviewPane::showActualSize);

    auto later = [this] { scheduleRefresh(); };
    // Only the workspace changes what prints; a page or zoom of the batch view never re-renders the picture.
    auto changed = [this] {
        paperStale_ = true;
        scheduleRefresh();
    };
    connect(&bridge_, &StoreBridge::settingsChanged, this, changed);
    connect(&bridge_, &StoreBridge::derivedChanged, this, changed);
    connect(&bridge_, &StoreBridge::runPendingChanged, this, later);
    connect(&bridge_, &StoreBridge::batchPageChanged, this, later);
    connect(&bridge_, &StoreBridge::batchZoomChanged, this, later);
    refresh();
}

PreviewPane::~PreviewPane() {
    // A render still running posts back to this pane: it finishes before the pane goes.
    pool_.clear();
    // Clearing drops only the renders not yet started, so the one at work, which holds a pointer
    // to this pane, has to be waited for. A result it has already posted is discarded by Qt when
    // the pane is destroyed.
    pool_.waitForDone();
}

// The label keeps its last text when another page comes to the front, so the text counts only
// while the label is the current page.
QString PreviewPane::message() const {
    return stack_->currentWidget() == message_ ? message_->text() : QString();
}

// On the host page the answer is the designer or sheet view inside it, not the page that holds it.
QWidget* PreviewPane::currentView() const {
    if (stack_->currentWidget() == hostPage_) return hosted_;
    return stack_->currentWidget();
}

void PreviewPane::scheduleRefresh() {
    // One edit brings several signals (settings, then derived values); the view is rebuilt once,
    // before the next paint.
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(this, &PreviewPane::refresh, Qt::QueuedConnection);
}

void PreviewPane::refresh() {
    // Cleared first, so a change signalled while the view is being built queues another refresh
    // instead of being swallowed.
    pending_ = false;
    kind_ = previewKindFor(bridge_.settings());
    switch (kind_) {
        case PreviewKind::single:
            showSingle();
            break;
        case PreviewKind::combined:
            showCombined();
            break;
        case PreviewKind::batch:
            showBatch();
            break;
        case PreviewKind::designer:
        case PreviewKind::labelSheet:
            showHosted(kind_);
            break;
    }
    if (hosted_ && (kind_ != PreviewKind::designer && kind_ != PreviewKind::labelSheet)) {
        // A hidden designer or sheet view would keep rendering for nothing.
        hosted_->deleteLater();
        // The deletion happens later in the event loop; clearing the pointer now keeps other
        // methods from using a view that is about to go.
        hosted_ = nullptr;
    }
    updateZoomBar();
    // A large raster may still be rendering at this point; its arrival emits the signal again.
    emit refreshed();
}

void PreviewPane::showMessage(const QString& text) {
    message_->setText(text);
    stack_->setCurrentWidget(message_);
}

// Asked anew at each call, so a pane moved to another screen gets that screen's scale at its next
// layout.
double PreviewPane::screenPxPerMm() const {
    return ScreenScale::of(screen()).pxPerMm;
}

// Gathers what showPaper needs before a raster exists: the module width, the comfortable scale and
// the pixel count that decides where the render runs. Without a payload it shows the resolver's
// error, or a prompt when there is none.
void PreviewPane::showSingle() {
    const AppSettings& settings = bridge_.settings();
    const Resolution resolution = settings.data.resolve();
    if (!resolution.payload) {
        showMessage(resolution.error && !resolution.error->empty() ? QString::fromStdString(*resolution.error)
                                                                   : QStringLiteral("Enter data to encode"));
        return;
    }
    const EncodeConfig config = settings.singleConfig();
    const auto size = bridge_.workspace().singleSize.get();
    double pixels = 0;
    double comfort = 0;
    // Without a size both values stay 0: no comfort limit applies and the render runs at once.
    if (*size) {
        const SymbolImage image = SymbolImage::of(config, **size);
        pixels = static_cast<double>(image.widthPx) * static_cast<double>(image.heightPx);
        const double widthMm = (*size)->physical.widthMm;
        // A 2D symbol 20 mm wide is comfortable at 240 / 20 = 12 pixels per millimetre, a 1D
        // symbol 60 mm wide at 480 / 60 = 8.
        if (widthMm > 0) comfort = (is2D(config.symbology) ? kTwoDComfortPx : kOneDComfortPx) / widthMm;
    }
    showPaper(settings, moduleMm(config), comfort, pixels);
}

// Takes the same path as the single view, but from the workspace's combined snapshot. The comfort
// limit is measured on the 2D symbol alone, while the pixel estimate covers the whole outer label.
void PreviewPane::showCombined() {
    const auto snapshot = bridge_.workspace().combinedLabel.get();
    if (!*snapshot) {
        showMessage(QStringLiteral("Enter a valid GTIN and serial"));
        return;
    }
    const CombinedLabel& label = **snapshot;
    const PhysicalSize outer = label.outer();
    const double twoDWidthMm = label.twoDSize.physical.widthMm;
    showPaper(bridge_.settings(), moduleMm(label.twoD), twoDWidthMm > 0 ? kTwoDComfortPx / twoDWidthMm : 0,
              static_cast<double>(outer.widthPx) * static_cast<double>(outer.heightPx));
}

// Keeps the values layoutPaper works from, then renders only when a change has marked the raster
// stale. A refresh caused by the batch page or zoom thus ends in a layout of the picture already
// there.
void PreviewPane::showPaper(const AppSettings& settings, double moduleMm, double comfortPxPerMm,
                            double estimatedPixels) {
    moduleMm_ = moduleMm;
    comfortPxPerMm_ = comfortPxPerMm;
    // A print that carries its own rulers gets none on screen, so they do not appear twice.
    screenRulers_ = settings.rulersOnScreen && !settings.rulersInExports;
    stack_->setCurrentWidget(cardPage_);
    if (!paperStale_) {
        layoutPaper();
        return;
    }
    paperStale_ = false;
    // Renders made at once take a number as well. Otherwise an older pool render that finishes
    // later would still match and replace the newer picture.
    const long long request = ++paperRequest_;
    const double dpi = settings.safeDpi();
    // The PNG export's own picture: what prints, caption and rulers included.
    auto render = [settings] {
        // Works on its own copy of the settings and touches nothing of the pane, because it may
        // run on the pool's thread. The result is an image with an empty error, or a null image
        // with the reason.
        ImagePlan plan = ExportActions::renderImage(settings);
        if (!plan.produced()) return std::make_pair(QImage(), QString::fromStdString(plan.reason));
        try {
            QImage image = settings.rulersInExports ? Ruler::addRulers(plan.image, settings.safeDpi()) : plan.image;
            return std::make_pair(std::move(image), QString());
        } catch (const Error& e) {
            return std::make_pair(QImage(), QString::fromUtf8(e.what()));
        }
    };
    // A raster of 2000 × 2000 pixels is exactly at the limit and is still made here.
    if (estimatedPixels <= kSynchronousPixels) {
        auto [image, error] = render();
        takePaper(std::move(image), error, dpi);
        return;
    }
    // A large print raster is made on the pool, so typing never waits for it; the newest request wins
    // and the previous picture stays until then.
    pool_.clear();
    pool_.start([this, render, request, dpi] {
        // The pair sits behind a shared pointer because the posted lambda is not mutable: it could
        // not move the image out of a captured copy.
        auto result = std::make_shared<std::pair<QImage, QString>>(render());
        QMetaObject::invokeMethod(
            this,
            [this, result, request, dpi] {
                // Clearing the pool does not stop a render at work, so its result is checked on
                // arrival. If request 8 was made while 7 was rendering, 7 is dropped here.
                if (request != paperRequest_) return;
                takePaper(std::move(result->first), result->second, dpi);
                emit refreshed();
            },
            Qt::QueuedConnection);
    });
}

// Picture and error are set together: a success wipes the old error, a failure the old picture.
// The dpi is the one noted with the request, since the settings may have changed during the
// render.
void PreviewPane::takePaper(QImage image, const QString& error, double dpi) {
    paper_->setImage(std::move(image), dpi);
    paperError_->setText(error);
    layoutPaper();
}

QString PreviewPane::inlineError() const {
    return stack_->currentWidget() == cardPage_ ? paperError_->text() : QString();
}

// The largest scale at which the whole picture fits the card area, or 4 while there is no picture.
// With 600 × 400 pixels left for a picture of 50 × 50 mm it is the smaller of 12 and 8, so 8.
double PreviewPane::roomPxPerMm() const {
    const double wMm = paper_->widthMm(), hMm = paper_->heightMm();
    if (!(wMm > 0) || !(hMm > 0)) return 4;
    // One allowance serves both directions; it uses the gap on the right, which is wider than the
    // one below.
    const double rulers = screenRulers_ ? kRulerGapRight + RulerStrip::kThickness : 0;
    const double frame = 2 * (24 + kCardShadow + kCardPadding);
    const QSize view = cardScroll_->viewport()->size();
    // The floor of 80 pixels keeps the scale above 0 in a view smaller than its own frame.
    const double room = std::max(view.width() - frame - rulers, 80.0);
    const double roomH = std::max(view.height() - frame - rulers, 80.0);
    return std::min(room / wMm, roomH / hMm);
}

// The scale that 100 % stands for. The comfort limit keeps a small symbol from being blown up to
// the window: room for 30 pixels per millimetre and a comfort of 12 give 12.
double PreviewPane::fitPxPerMm() const {
    const double fit = roomPxPerMm();
    return comfortPxPerMm_ > 0 ? std::min(fit, comfortPxPerMm_) : fit;
}

// Multiplies the fitted scale by the zoom and then settles on whole device pixels per module. With
// 0.5 mm modules at ratio 1, 9 pixels per millimetre would be 4.5 pixels a module. That rounds to
// 5, a scale of 10, if the room allows it, and otherwise drops to 4, a scale of 8.
double PreviewPane::pxPerMm() const {
    // Actual size skips the rounding below, which would change the size shown.
    if (actual_) return screenPxPerMm();
    const double ppm = fitPxPerMm() * zoom_;
    // Whole device pixels per module keep every module the same width on screen: the nearest whole
    // number, or the one below when the nearest would not fit the room that 100 % fits.
    const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
    const double modulePx = ppm * moduleMm_ * ratio;
    // Below one device pixel per module there is no whole number to settle on, so the scale stays
    // as it is.
    if (!(moduleMm_ > 0) || modulePx < 1) return ppm;
    const double nearest = std::round(modulePx) / (moduleMm_ * ratio);
    // The ceiling comes from the room and not from the comfort limit, so a small symbol may round
    // up past its comfortable size. The 1e-9 absorbs floating-point error.
    if (nearest <= std::max(roomPxPerMm() * zoom_, ppm) + 1e-9) return nearest;
    return std::max(1.0, std::floor(modulePx + 1e-9)) / (moduleMm_ * ratio);
}

// Shows either the error box or the picture with its rulers, gives the content widget a fixed size
// and lets the card fit itself around it. It has to run after a change of picture, error, zoom or
// space.
void PreviewPane::layoutPaper() {
    const bool error = !paperError_->text().isEmpty();
    paperError_->setVisible(error);
    paper_->setVisible(!error);
    if (error) {
        // The width is fixed first, so that adjustSize finds the height the wrapped text needs at
        // that width.
        paperError_->setFixedWidth(static_cast<int>(kErrorBoxWidth));
        paperError_->adjustSize();
        paperError_->move(0, 0);
        vRuler_->hide();
        hRuler_->hide();
        paperContent_->setFixedSize(paperError_->size());
        card_->setContent(paperContent_);
        return;
    }
    const double ppm = pxPerMm();
    paper_->setPxPerMm(ppm);
    const QSize picture = paper_->pictureSize();
    paper_->move(0, 0);
    vRuler_->setVisible(screenRulers_);
    hRuler_->setVisible(screenRulers_);
    int width = picture.width(), height = picture.height();
    if (screenRulers_) {
        // The on-screen rulers start at the picture's edges, at the picture's own scale.
        vRuler_->setGeometryMm(ppm, picture.height(), false);
        hRuler_->setGeometryMm(ppm, picture.width(), true);
        vRuler_->move(picture.width() + static_cast<int>(kRulerGapRight), 0);
        hRuler_->move(0, picture.height() + static_cast<int>(kRulerGapBelow));
        // A picture 400 × 300 pixels large needs 16 more to the right and 12 more below, plus the
        // thickness of a strip each way.
        width += static_cast<int>(kRulerGapRight) + RulerStrip::kThickness;
        height += static_cast<int>(kRulerGapBelow) + RulerStrip::kThickness;
    }
    paperContent_->setFixedSize(width, height);
    card_->setContent(paperContent_);
}

void PreviewPane::showBatch() {
    const Workspace& ws = bridge_.workspace();
    auto batch = ws.batch.get();
    // A large run is built on the bridge's worker: the last run stays in sight meanwhile.
    const bool pending = ws.runPending();
    // An empty run is treated like a missing one, because the batch view expects at least one
    // item.
    if (!*batch || (*batch)->items.empty()) {
        if (pending) {
            showMessage(QStringLiteral("Updating\u2026"));
            return;
        }
        // The readout's own reason (a refused list: its count of problems and the first of them).
        const auto readout = ws.readout.get();
        showMessage(readout->warnings.empty() ? QStringLiteral("Set a valid data source and count")
                                              : QString::fromStdString(readout->warnings.front()));
        return;
    }
    batch_->refresh(std::move(batch), pending);
    stack_->setCurrentWidget(batch_);
}

// The hosted view is made anew only when the kind changes, so an ordinary refresh keeps the widget
// and the state it holds.
void PreviewPane::showHosted(PreviewKind kind) {
    if (!hosted_ || hostedKind_ != kind) {
        if (hosted_) hosted_->deleteLater();
        QWidget* view = nullptr;
        if (kind == PreviewKind::designer)
            view = new LabelDesigner(bridge_, hostPage_);
        else
            view = new LabelSheetView(bridge_, hostPage_);
        hostPage_->layout()->addWidget(view);
        hosted_ = view;
        hostedKind_ = kind;
    }
    // The cast gives null for the sheet view, which is left alone. For the designer an empty scale
    // means fitting the label to its space.
    if (auto* designer = qobject_cast<LabelDesigner*>(hosted_.data()))
        designer->setFixedScale(actual_ ? std::optional<double>(screenPxPerMm()) : std::nullopt);
    stack_->setCurrentWidget(hostPage_);
}

// Gives null as soon as another kind is chosen, so the zoom methods can use the result as their
// test.
LabelDesigner* PreviewPane::designer() const {
    return kind_ == PreviewKind::designer ? qobject_cast<LabelDesigner*>(hosted_.data()) : nullptr;
}

// A percentage is relative to the fitted scale and says nothing about real size, so actual size is
// named in words, with whether the screen has been calibrated.
QString PreviewPane::zoomText() const {
    if (actual_)
        return ScreenScale::of(screen()).calibrated ? QStringLiteral("Actual size \u00B7 calibrated")
                                                    : QStringLiteral("Actual size \u00B7 uncalibrated");
    return QString::number(std::lround(zoom_ * 100)) + '%';
}

void PreviewPane::updateZoomBar() {
    zoomLabel_->setText(zoomText());
    // This is the scale after settling on whole pixels per module, so it can differ slightly from
    // what the percentage suggests.
    zoomLabel_->setToolTip(QStringLiteral("%1 px per mm on screen").arg(pxPerMm(), 0, 'f', 2));
}

// Ignores 0, negative values, NaN and infinity, holds the rest to the allowed range and ends
// actual size. The existing raster is laid out again at once, without a refresh.
void PreviewPane::setZoom(double zoom) {
    if (!(zoom > 0) || !std::isfinite(zoom)) return;
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    actual_ = false;
    layoutPaper();
    updateZoomBar();
}

// Sends the step to the view on show: the batch view stores its own zoom, the designer goes back
// to fitting, and the card grows by a quarter. The label sheet view takes no zoom step.
void PreviewPane::zoomIn() {
    if (kind_ == PreviewKind::batch) return batch_->zoomIn();
    if (auto* label = designer()) {
        // The designer fits its label or shows it at actual size; a zoom key goes back to fitting.
        actual_ = false;
        return label->setFixedScale(std::nullopt);
    }
    if (kind_ != PreviewKind::single && kind_ != PreviewKind::combined) return;
    // From actual size, the factor that scale is of the fitted one.
    const double from = actual_ ? screenPxPerMm() / fitPxPerMm() : zoom_;
    // With a screen of 4 pixels per millimetre and a fitted scale of 8, actual size counts as 0.5
    // and one step in gives 0.625.
    setZoom(from * kZoomStep);
}

void PreviewPane::zoomOut() {
    if (kind_ == PreviewKind::batch) return batch_->zoomOut();
    if (auto* label = designer()) {
        // The designer has no steps, so zooming out has the same effect here as zooming in:
        // fitting.
        actual_ = false;
        return label->setFixedScale(std::nullopt);
    }
    if (kind_ != PreviewKind::single && kind_ != PreviewKind::combined) return;
    const double from = actual_ ? screenPxPerMm() / fitPxPerMm() : zoom_;
    setZoom(from / kZoomStep);
}

// The card and the designer share actual_, so the choice carries over when the settings switch
// between them. The batch view does not use the flag and goes to its zoom 1.
void PreviewPane::showActualSize() {
    if (kind_ == PreviewKind::batch) return batch_->zoomActual();
    if (auto* label = designer()) {
        actual_ = true;
        return label->setFixedScale(screenPxPerMm());
    }
    if (kind_ != PreviewKind::single && kind_ != PreviewKind::combined) return;
    actual_ = true;
    layoutPaper();
    updateZoomBar();
}

// Nothing changes when the dialog returns false. Otherwise the card or the designer switches to
// actual size, where the new calibration can be seen; with the other kinds only the text and tool
// tip of the zoom bar are renewed.
void PreviewPane::calibrateScreen() {
    if (!CalibrateDialog::run(screen(), this)) return;
    if (auto* label = designer()) {
        actual_ = true;
        label->setFixedScale(screenPxPerMm());
    } else if (kind_ == PreviewKind::single || kind_ == PreviewKind::combined) {
        actual_ = true;
        layoutPaper();
    }
    updateZoomBar();
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cardScroll_->viewport() && event->type() == QEvent::Resize && !actual_ &&
        stack_->currentWidget() == cardPage_) {
        // 100 % fits the space: a resized window or sidebar rescales the picture.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Runs after the resize has been handled, because the layout resizes the card
                // inside the very area that is changing.
                layoutPaper();
                updateZoomBar();
            },
            Qt::QueuedConnection);
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // With Ctrl held the event is consumed even when the vertical delta is 0, so the area does
        // not scroll while zooming. One event is one step, however large its delta; without Ctrl
        // it passes on and scrolls as usual.
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            if (delta > 0) zoomIn();
            if (delta < 0) zoomOut();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kavelo::ui
