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

#include "core/sizing/dpi.h"
#include "ui/theme.h"
#include "ui/views/label_designer.h"
#include "ui/views/label_sheet_view.h"
#include "ui/views/preview_batch.h"
#include "ui/views/preview_symbol.h"
#include "ui/views/ruler_strip.h"

namespace kavelo::ui {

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
    void setContent(QWidget* content) {
        if (content_ && content_ != content) content_->hide();
        content_ = content;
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
constexpr double kCaptionGap = 14;
constexpr double kBlockCaptionGap = 6;
constexpr double kBlockCaptionWidth = 260;
constexpr double kStackedGap = 18;
constexpr double kSideBySideGap = 20;
constexpr double kZoomStep = 1.25;

// The physical millimetres of one module, as every output prints it.
double moduleMm(const EncodeConfig& config) {
    return static_cast<double>(Dpi::moduleDots(config.xDimensionMm, config.dpi)) / config.dpi * 25.4;
}

QToolButton* zoomButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setAccessibleName(name);
    b->setToolTip(name);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

}  // namespace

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
    message_->setMargin(24);
    message_->setAccessibleName(QStringLiteral("Preview message"));
    {
        QFont f = message_->font();
        f.setPixelSize(15);
        message_->setFont(f);
        QPalette p = message_->palette();
        p.setColor(QPalette::WindowText, secondaryColour());
        message_->setPalette(p);
    }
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
    auto* out = zoomButton(QStringLiteral("\u2212"), QStringLiteral("Zoom out"), cardPage_);
    zoomLabel_ = new QLabel(cardPage_);
    zoomLabel_->setAlignment(Qt::AlignCenter);
    zoomLabel_->setMinimumWidth(52);
    zoomLabel_->setAccessibleName(QStringLiteral("Preview zoom"));
    auto* in = zoomButton(QStringLiteral("+"), QStringLiteral("Zoom in"), cardPage_);
    auto* hundred = zoomButton(QStringLiteral("Reset"), QStringLiteral("Standard size"), cardPage_);
    auto* actual = zoomButton(QStringLiteral("Actual size"), QStringLiteral("Actual size"), cardPage_);
    for (QWidget* w : std::initializer_list<QWidget*>{out, zoomLabel_, in, hundred, actual}) zoomRow->addWidget(w);
    cardColumn->addLayout(zoomRow);
    connect(out, &QToolButton::clicked, this, &PreviewPane::zoomOut);
    connect(in, &QToolButton::clicked, this, &PreviewPane::zoomIn);
    connect(hundred, &QToolButton::clicked, this, [this] { setZoom(1); });
    connect(actual, &QToolButton::clicked, this, &PreviewPane::showActualSize);

    cardScroll_ = new QScrollArea(cardPage_);
    cardScroll_->setFrameShape(QFrame::NoFrame);
    cardScroll_->setAccessibleName(QStringLiteral("Preview area"));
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

    singleContent_ = new QWidget(card_);
    symbols_[0] = new SymbolView(singleContent_);
    symbols_[0]->setAccessibleName(QStringLiteral("Symbol"));
    captions_[0] = new HriView(singleContent_);
    vRuler_ = new RulerStrip(1, 1, false, singleContent_);
    vRuler_->setAccessibleName(QStringLiteral("Vertical ruler"));
    hRuler_ = new RulerStrip(1, 1, true, singleContent_);
    hRuler_->setAccessibleName(QStringLiteral("Horizontal ruler"));
    combinedContent_ = new QWidget(card_);
    combinedContent_->hide();
    for (int i = 1; i < 3; ++i) {
        symbols_[i] = new SymbolView(combinedContent_);
        captions_[i] = new HriView(combinedContent_);
    }
    symbols_[1]->setAccessibleName(QStringLiteral("2D symbol"));
    symbols_[2]->setAccessibleName(QStringLiteral("1D symbol"));
    card_->setContent(singleContent_);
    stack_->addWidget(cardPage_);

    batch_ = new BatchView(bridge_, stack_);
    stack_->addWidget(batch_);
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
        keys << QKeySequence(QString::fromLatin1(extra));
        return keys;
    };
    shortcut(standard(QKeySequence::ZoomIn, "Ctrl++") << QKeySequence(QStringLiteral("Ctrl+=")), &PreviewPane::zoomIn);
    shortcut(standard(QKeySequence::ZoomOut, "Ctrl+-"), &PreviewPane::zoomOut);
    shortcut({QKeySequence(QStringLiteral("Ctrl+0"))}, &PreviewPane::showActualSize);

    auto later = [this] { scheduleRefresh(); };
    connect(&bridge_, &StoreBridge::settingsChanged, this, later);
    connect(&bridge_, &StoreBridge::derivedChanged, this, later);
    connect(&bridge_, &StoreBridge::batchPageChanged, this, later);
    connect(&bridge_, &StoreBridge::batchZoomChanged, this, later);
    refresh();
}

PreviewPane::~PreviewPane() = default;

QString PreviewPane::message() const {
    return stack_->currentWidget() == message_ ? message_->text() : QString();
}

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
        hosted_ = nullptr;
    }
    updateZoomBar();
    emit refreshed();
}

void PreviewPane::showMessage(const QString& text) {
    message_->setText(text);
    stack_->setCurrentWidget(message_);
}

double PreviewPane::screenPxPerMm() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const double dpi = s ? s->physicalDotsPerInch() : 0;
    return dpi > 0 && std::isfinite(dpi) ? dpi / 25.4 : 96 / 25.4;
}

void PreviewPane::showSingle() {
    const AppSettings& settings = bridge_.settings();
    const Resolution resolution = settings.data.resolve();
    if (!resolution.payload) {
        showMessage(resolution.error && !resolution.error->empty() ? QString::fromStdString(*resolution.error)
                                                                   : QStringLiteral("Enter data to encode"));
        return;
    }
    const EncodeConfig config = settings.singleConfig();
    const auto sizeSnapshot = bridge_.workspace().singleSize.get();
    const std::optional<SizeResult>& size = *sizeSnapshot;
    const bool twoD = is2D(config.symbology);
    const double physW = size ? size->physical.widthMm : 0;
    const double physH = size ? size->physical.heightMm : 0;

    double w = (twoD ? kTwoDBox : kOneDBoxWidth) * zoom_;
    double h = (twoD ? kTwoDBox : kOneDBoxHeight) * zoom_;
    double sx = physW > 0 ? w / physW : 0;
    double sy = physH > 0 ? h / physH : 0;
    if (actual_ && size && size->modulesWide > 0) {
        // Modules at their printed size, and rulers at the screen's true scale.
        const double ppm = screenPxPerMm();
        const double m = moduleMm(config);
        w = size->modulesWide * m * ppm;
        h = twoD ? std::max(size->modulesHigh, 1) * m * ppm : config.barHeightMm * 1.22 * ppm;
        sx = sy = ppm;
    }
    double logoFraction = 0;
    if (config.logoSideMm > 0 && size) logoFraction = physW > 0 ? config.logoSideMm / physW : 0;

    SymbolBox box;
    box.width = w;
    box.height = h;
    box.withText = !twoD;
    box.logoFraction = logoFraction;
    box.logoPath = settings.logoImagePath;
    const auto carry = settings.data.carryError(config.symbology);
    SymbolView* symbol = symbols_[0];
    symbol->show(config, box, carry);

    const QRectF symbolBox = symbol->hasError() ? QRectF(0, 0, symbol->width(), symbol->height()) : symbol->boxRect();
    const bool rulers = settings.rulersOnScreen && sx > 0 && sy > 0;
    const bool below = settings.rulersOnScreen && sx > 0;
    vRuler_->setVisible(rulers);
    hRuler_->setVisible(below);
    if (rulers) vRuler_->setGeometryMm(sy, h, false);
    if (below) hRuler_->setGeometryMm(sx, w, true);

    const LabelCaption caption = LabelCaption::hri(config.data);
    captions_[0]->setVisible(caption.isNotEmpty());
    if (caption.isNotEmpty()) captions_[0]->show(caption, w + 40);

    // Placement: the symbol with its ruler at the right, the other ruler under the symbol's box, the
    // caption centred under all of it.
    const double rowWidth = symbol->width() + (rulers ? kRulerGapRight + RulerStrip::kThickness : 0);
    double bottom = symbol->height();
    if (below) bottom += kRulerGapBelow + RulerStrip::kThickness;
    const double captionWidth = caption.isNotEmpty() ? captions_[0]->width() : 0;
    const double total = std::max(rowWidth, captionWidth);
    const double left = (total - rowWidth) / 2;
    symbol->move(static_cast<int>(std::round(left)), 0);
    if (rulers) vRuler_->move(static_cast<int>(std::round(left + symbolBox.right() + kRulerGapRight)), 0);
    if (below)
        hRuler_->move(static_cast<int>(std::round(left + symbolBox.left())),
                      static_cast<int>(std::round(symbol->height() + kRulerGapBelow)));
    double height = bottom;
    if (caption.isNotEmpty()) {
        captions_[0]->move(static_cast<int>(std::round((total - captionWidth) / 2)),
                           static_cast<int>(std::round(bottom + kCaptionGap)));
        height = bottom + kCaptionGap + captions_[0]->height();
    }
    singleContent_->setFixedSize(static_cast<int>(std::ceil(total)), static_cast<int>(std::ceil(height)));
    card_->setContent(singleContent_);
    combinedContent_->hide();
    stack_->setCurrentWidget(cardPage_);
}

void PreviewPane::showCombined() {
    const auto snapshot = bridge_.workspace().combinedLabel.get();
    if (!*snapshot) {
        showMessage(QStringLiteral("Enter a valid GTIN and serial"));
        return;
    }
    const CombinedLabel& label = **snapshot;
    const AppSettings& settings = bridge_.settings();
    const double ppm = screenPxPerMm();

    struct Block {
        QSizeF size;
        SymbolView* symbol;
        HriView* caption;
    };
    auto block = [&](int index, const EncodeConfig& config, const SizeResult& size, double logoFraction) {
        const bool twoD = is2D(config.symbology);
        SymbolBox box;
        box.width = (twoD ? kTwoDBox : kOneDBoxWidth) * zoom_;
        box.height = (twoD ? kTwoDBox : kOneDBoxHeight) * zoom_;
        if (actual_ && size.modulesWide > 0) {
            const double m = moduleMm(config);
            box.width = size.modulesWide * m * ppm;
            box.height = twoD ? std::max(size.modulesHigh, 1) * m * ppm : config.barHeightMm * 1.22 * ppm;
        }
        box.withText = !twoD;
        box.logoFraction = logoFraction;
        box.logoPath = twoD ? settings.logoImagePath : std::nullopt;
        symbols_[index]->show(config, box);
        const LabelCaption caption = LabelCaption::hri(config.data);
        captions_[index]->setVisible(caption.isNotEmpty());
        double height = symbols_[index]->height();
        double width = symbols_[index]->width();
        if (caption.isNotEmpty()) {
            captions_[index]->show(caption, kBlockCaptionWidth);
            height += kBlockCaptionGap + captions_[index]->height();
            width = std::max(width, static_cast<double>(captions_[index]->width()));
        }
        return Block{QSizeF(width, height), symbols_[index], captions_[index]};
    };
    const double twoDWidth = label.twoDSize.physical.widthMm;
    const double fraction = twoDWidth > 0 ? settings.safeLogoSideMm() / twoDWidth : 0;
    const Block top = block(1, label.twoD, label.twoDSize, fraction);
    const Block bottom = block(2, label.oneD, label.oneDSize, 0);

    auto place = [](const Block& b, QPointF origin) {
        const double w = b.size.width();
        b.symbol->move(static_cast<int>(std::round(origin.x() + (w - b.symbol->width()) / 2)),
                       static_cast<int>(std::round(origin.y())));
        if (b.caption->isVisibleTo(b.caption->parentWidget()))
            b.caption->move(static_cast<int>(std::round(origin.x() + (w - b.caption->width()) / 2)),
                            static_cast<int>(std::round(origin.y() + b.symbol->height() + kBlockCaptionGap)));
    };
    QSizeF total;
    if (label.arrangement == LabelArrangement::sideBySide) {
        total = QSizeF(top.size.width() + kSideBySideGap + bottom.size.width(),
                       std::max(top.size.height(), bottom.size.height()));
        place(top, {0, 0});
        place(bottom, {top.size.width() + kSideBySideGap, 0});
    } else {
        total = QSizeF(std::max(top.size.width(), bottom.size.width()),
                       top.size.height() + kStackedGap + bottom.size.height());
        place(top, {(total.width() - top.size.width()) / 2, 0});
        place(bottom, {(total.width() - bottom.size.width()) / 2, top.size.height() + kStackedGap});
    }
    combinedContent_->setFixedSize(static_cast<int>(std::ceil(total.width())),
                                   static_cast<int>(std::ceil(total.height())));
    card_->setContent(combinedContent_);
    singleContent_->hide();
    stack_->setCurrentWidget(cardPage_);
}

void PreviewPane::showBatch() {
    auto batch = bridge_.workspace().batch.get();
    if (!*batch || (*batch)->items.empty()) {
        showMessage(QStringLiteral("Set a valid data source and count"));
        return;
    }
    batch_->refresh(std::move(batch));
    stack_->setCurrentWidget(batch_);
}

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
    stack_->setCurrentWidget(hostPage_);
}

void PreviewPane::updateZoomBar() {
    zoomLabel_->setText(actual_ ? QStringLiteral("Actual") : QString::number(std::lround(zoom_ * 100)) + '%');
}

double PreviewPane::zoomForActualSize() const {
    // The standard layout draws a 2D symbol 240 px wide; actual size draws it at its printed width.
    const auto size = bridge_.workspace().singleSize.get();
    if (kind_ == PreviewKind::combined) {
        const auto label = bridge_.workspace().combinedLabel.get();
        if (*label && (*label)->twoDSize.modulesWide > 0)
            return (*label)->twoDSize.modulesWide * moduleMm((*label)->twoD) * screenPxPerMm() / kTwoDBox;
    } else if (*size && (*size)->modulesWide > 0) {
        const EncodeConfig config = bridge_.settings().singleConfig();
        const double base = is2D(config.symbology) ? kTwoDBox : kOneDBoxWidth;
        return (*size)->modulesWide * moduleMm(config) * screenPxPerMm() / base;
    }
    return zoom_;
}

void PreviewPane::setZoom(double zoom) {
    if (!(zoom > 0) || !std::isfinite(zoom)) return;
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    actual_ = false;
    refresh();
}

void PreviewPane::zoomIn() {
    if (kind_ == PreviewKind::batch) return batch_->zoomIn();
    if (kind_ != PreviewKind::single && kind_ != PreviewKind::combined) return;
    setZoom((actual_ ? zoomForActualSize() : zoom_) * kZoomStep);
}

void PreviewPane::zoomOut() {
    if (kind_ == PreviewKind::batch) return batch_->zoomOut();
    if (kind_ != PreviewKind::single && kind_ != PreviewKind::combined) return;
    setZoom((actual_ ? zoomForActualSize() : zoom_) / kZoomStep);
}

void PreviewPane::showActualSize() {
    if (kind_ == PreviewKind::batch) return batch_->zoomActual();
    if (kind_ != PreviewKind::single && kind_ != PreviewKind::combined) return;
    actual_ = true;
    refresh();
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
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
