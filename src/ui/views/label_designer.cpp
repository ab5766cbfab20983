#include "ui/views/label_designer.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/sizing/symbol_image.h"
#include "core/text.h"
#include "render/element_painter.h"
#include "render/image_file.h"
#include "render/raster_renderer.h"
#include "ui/theme.h"

namespace kavelo::ui {

namespace {

const QString kDoesNotFit = QStringLiteral("Data does not fit \u2014 adjust the inputs");
const QColor kFrameColour(0x39, 0xC1, 0xFF);
const QColor kSelectionColour(0x2A, 0xA6, 0xFF);
constexpr double kHandlePx = 9;

bool isSymbolKey(const std::string& key) {
    return key == "twoD" || key == "oneD";
}

// By the exports' rule, so that a FIFO or a huge file cannot stall the canvas; what the exports would
// refuse shows nothing here (the readout and the export say why).
QImage loadImage(const std::optional<std::string>& path) {
    if (!path) return {};
    Result<std::optional<ImageFile>> file = ImageFile::read(*path, "image");
    return file && *file ? (*file)->image : QImage();
}

QString mm(double v, int decimals) {
    return QString::fromStdString(text::fixed(v, decimals));
}

}  // namespace

class LabelDesigner::Canvas : public QWidget {
public:
    explicit Canvas(LabelDesigner& owner) : QWidget(&owner), owner_(owner) {
        setAccessibleName(QStringLiteral("Label canvas"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::ClickFocus);
        setMinimumSize(120, 90);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        owner_.paintCanvas(painter, rect());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        owner_.pressAt(event->position());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) owner_.dragTo(event->position());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) owner_.release();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            owner_.release();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent*) override { update(); }

private:
    LabelDesigner& owner_;
};

LabelDesigner::LabelDesigner(StoreBridge& bridge, QWidget* parent) : QWidget(parent), bridge_(bridge) {
    setAccessibleName(QStringLiteral("Label designer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    canvas_ = new Canvas(*this);
    placedSize_ = new QLabel(this);
    placedSize_->setAccessibleName(QStringLiteral("Placed size"));
    placedSize_->setAlignment(Qt::AlignHCenter);
    placedSize_->setWordWrap(true);
    layout->addWidget(canvas_, 1);
    layout->addWidget(placedSize_);

    connect(&bridge_, &StoreBridge::settingsChanged, this, &LabelDesigner::refresh);
    connect(&bridge_, &StoreBridge::labelSpecChanged, this, &LabelDesigner::refresh);
    connect(&bridge_, &StoreBridge::labelSelectionChanged, canvas_, qOverload<>(&QWidget::update));
    refresh();
}

LabelDesigner::~LabelDesigner() = default;

QWidget* LabelDesigner::canvas() const {
    return canvas_;
}

double LabelDesigner::scale() const {
    return label_canvas::scale(canvas_->width(), canvas_->height(), drawn_.wMm, drawn_.hMm);
}

QPointF LabelDesigner::labelOrigin() const {
    const double s = scale();
    return {std::round((canvas_->width() - drawn_.wMm * s) / 2), std::round((canvas_->height() - drawn_.hMm * s) / 2)};
}

QString LabelDesigner::placedSizeText() const {
    return placedSize_->text();
}

QPointF LabelDesigner::toMm(QPointF pos) const {
    const double s = scale();
    return (pos - labelOrigin()) / s;
}

void LabelDesigner::refresh() {
    settings_ = bridge_.settings();
    const auto state = bridge_.workspace().labelSpec.snapshot();
    const LabelSpec& spec = *state;
    message_.clear();
    symbols_.clear();
    arrangedFrom_.reset();
    drawn_ = spec.clone();

    if (bgPath_ != spec.bgImagePath) {
        bgPath_ = spec.bgImagePath;
        bg_ = loadImage(bgPath_);
    }
    if (logoPath_ != settings_.logoImagePath) {
        logoPath_ = settings_.logoImagePath;
        logo_ = loadImage(logoPath_);
    }

    const auto finish = [this] {
        updatePlacedSize();
        canvas_->update();
    };
    if (!(std::isfinite(spec.wMm) && std::isfinite(spec.hMm) && spec.wMm > 0 && spec.hMm > 0)) {
        message_ = QStringLiteral("The label needs a width and a height above 0 mm.");
        return finish();
    }
    try {
        texts_ = labelTextsFor(settings_);
    } catch (const Error& e) {
        // An identifier the data source cannot build: nothing on the label can be drawn from it.
        message_ = kDoesNotFit + QStringLiteral("\n") + QString::fromUtf8(e.what());
        return finish();
    }
    natural_ = labelNaturalSizes(spec, settings_);
    const bool show2 = labelElementShown(spec, "twoD", settings_.mode);
    const bool show1 = labelElementShown(spec, "oneD", settings_.mode);
    if ((show2 && !natural_.twoD) || (show1 && !natural_.oneD)) {
        message_ = kDoesNotFit;
        return finish();
    }
    if (labelNeedsArrange(spec, settings_.mode)) {
        autoArrangeLabel(drawn_, natural_.twoD, natural_.oneD);
        arrangedFrom_ = state;
    }
    applyLabelAspect(drawn_, natural_);

    for (const char* key : {"twoD", "oneD"}) {
        const bool two = std::string(key) == "twoD";
        if (!(two ? show2 : show1)) continue;
        const ElRect* r = drawn_.el.find(key);
        if (!r) continue;
        // A label too small for its symbols leaves them no room at all: say so rather than draw nothing.
        if (!(r->w > 0 && r->h > 0)) {
            message_ = kDoesNotFit;
            symbols_.clear();
            return finish();
        }
        PlacedSymbol placed;
        placed.key = key;
        placed.config = two ? settings_.encodeConfig(settings_.twoDSymbology, texts_.twoD, false)
                            : settings_.encodeConfig(settings_.oneDSymbology, texts_.oneD, texts_.oneDElementString,
                                                     PrintUse::withoutLogo);
        try {
            placed.symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(placed.config), placed.config.data);
        } catch (const Error&) {
            message_ = kDoesNotFit;
            symbols_.clear();
            return finish();
        }
        placed.rect = *r;
        // The label image places a symbol at the largest whole-dot module that fits its rectangle.
        const double k = settings_.safeDpi() / 25.4;
        placed.print =
            SymbolImage::fitted(placed.config, placed.symbol.columns, placed.symbol.rows, r->w * k, r->h * k);
        symbols_.push_back(std::move(placed));
    }

    // An automatic layout becomes the workspace's own as soon as it has been shown, so that what the
    // user sees is what is saved, exported and dragged.
    if (arrangedFrom_) QTimer::singleShot(0, this, &LabelDesigner::writeBackArranged);
    finish();
}

void LabelDesigner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A layout arranged while the canvas was hidden is written back once it is on screen.
    if (arrangedFrom_) QTimer::singleShot(0, this, &LabelDesigner::writeBackArranged);
}

void LabelDesigner::writeBackArranged() {
    if (!arrangedFrom_ || !isVisible()) return;
    auto& holder = bridge_.workspace().labelSpec;
    // Written to the holder, not as an edit of its own: an undo that brings back an unarranged layout
    // would otherwise be re-arranged and pushed again at once, and the steps before it could never be
    // reached. Later edits take this layout as their "before", so undo still returns to it.
    if (holder.snapshot() != arrangedFrom_) return;
    arrangedFrom_.reset();
    holder.replace(drawn_.clone());
}

void LabelDesigner::updatePlacedSize() {
    if (!message_.isEmpty() || symbols_.empty()) {
        placedSize_->clear();
        placedSize_->setVisible(false);
        return;
    }
    const double dpi = settings_.safeDpi();
    const double k = dpi / 25.4;
    QStringList lines;
    bool warn = false;
    for (const PlacedSymbol& p : symbols_) {
        const SymbolImage& fitted = p.print;
        const SymbolImage unit = SymbolImage::of(p.config, p.symbol.columns, p.symbol.rows, 1);
        const bool two = p.key == "twoD";
        double placedDots = unit.widthPx > 0 ? p.rect.w * k / static_cast<double>(unit.widthPx) : 0;
        if (two && unit.heightPx > 0)
            placedDots = std::min(placedDots, p.rect.h * k / static_cast<double>(unit.heightPx));
        const long long dots = fitted.moduleDots;
        QString line = QStringLiteral("%1: module %2 mm = %3 dot%4 at %5 dpi")
                           .arg(two ? QStringLiteral("2D") : QStringLiteral("1D"))
                           .arg(mm(static_cast<double>(dots) / k, 3))
                           .arg(dots)
                           .arg(dots == 1 ? QString() : QStringLiteral("s"))
                           .arg(mm(dpi, 0));
        if (dots < 2 || placedDots < 2) {
            line += QStringLiteral(" \u2014 under 2 dots per module, it may not scan");
            warn = true;
        } else if (std::abs(placedDots - static_cast<double>(dots)) > 0.02 * placedDots) {
            // The rectangle asks for a fraction of a dot per module: the symbol prints smaller than placed.
            line += QStringLiteral(" \u2014 %1 dots as placed, so it prints %2 of %3 mm wide")
                        .arg(mm(placedDots, 2))
                        .arg(mm(static_cast<double>(fitted.widthPx) / k, 1))
                        .arg(mm(p.rect.w, 1));
            warn = true;
        }
        lines << line;
    }
    placedSize_->setText(lines.join(QStringLiteral("\n")));
    QPalette pal = placedSize_->palette();
    pal.setColor(QPalette::WindowText, warn ? theme::warning() : theme::secondaryText());
    placedSize_->setPalette(pal);
    placedSize_->setVisible(true);
}

void LabelDesigner::paintCanvas(QPainter& painter, const QRect& area) {
    if (!message_.isEmpty()) {
        painter.setPen(theme::secondaryText());
        painter.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    const double s = scale();
    const QPointF origin = labelOrigin();
    const QRectF label(origin, QSizeF(drawn_.wMm * s, drawn_.hMm * s));
    const auto target = [&](const ElRect& r) {
        return QRectF(origin.x() + r.x * s, origin.y() + r.y * s, r.w * s, r.h * s);
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(label);
    painter.fillRect(label, Qt::white);
    if (!bg_.isNull()) painter.drawImage(label, bg_);

    const double k = settings_.safeDpi() / 25.4;
    for (const PlacedSymbol& p : symbols_) {
        // The print image of the symbol, scaled to the screen: the same modules, the same whole-dot
        // size and the same place in its rectangle as on the printed label (logo square included).
        const QRectF box = target(p.rect);
        painter.fillRect(box, Qt::white);
        painter.save();
        const double f = s / k;
        const QPointF shift(std::round(p.rect.x * k + (p.rect.w * k - static_cast<double>(p.print.widthPx)) / 2),
                            std::round(p.rect.y * k + (p.rect.h * k - static_cast<double>(p.print.heightPx)) / 2));
        painter.translate(origin + shift * f);
        painter.scale(f, f);
        RasterRenderer::paintSymbol(painter, p.config, p.symbol, p.print, p.key == "twoD" ? logo_ : QImage());
        painter.restore();
    }
    if (drawn_.titleOn && !drawn_.title.empty()) {
        if (const ElRect* r = drawn_.el.find("title"))
            paintCentredText(painter, QString::fromStdString(drawn_.title),
                             sansFont(titleFontMm(r->h) * s, painter.device(), 600), origin.x() + r->x * s,
                             origin.y() + r->y * s, r->w * s);
    }
    if (drawn_.hriOn) {
        if (const ElRect* r = drawn_.el.find("hri"))
            paintCentredText(painter, QString::fromStdString(texts_.hri),
                             monospaceFont(hriFontMmFor(drawn_, r->h) * s, painter.device()), origin.x() + r->x * s,
                             origin.y() + r->y * s, r->w * s);
    }
    painter.restore();

    if (drawn_.frameShown)
        paintDashedFrame(painter, label, std::max(drawn_.wMm * 0.002 * s, 1.0), 6, 4.5, kFrameColour);
    const auto& selected = bridge_.workspace().labelSelection.state();
    if (selected && labelElementShown(drawn_, *selected, settings_.mode)) {
        if (const ElRect* r = drawn_.el.find(*selected)) {
            const QRectF box = target(*r);
            paintDashedFrame(painter, box, 1.2, 6, 4.5, kSelectionColour);
            painter.fillRect(QRectF(box.right() - kHandlePx, box.bottom() - kHandlePx, kHandlePx, kHandlePx),
                             kSelectionColour);
        }
    }
}

void LabelDesigner::pressAt(QPointF pos) {
    if (!message_.isEmpty()) return;
    const QPointF p = toMm(pos);
    drag_ = label_canvas::press(drawn_, settings_.mode, p.x(), p.y(), scale());
    ++dragCount_;
    if (bridge_.workspace().labelSelection.state() != drag_.key) bridge_.selectLabelElement(drag_.key);
}

void LabelDesigner::dragTo(QPointF pos) {
    if (!drag_.key || !message_.isEmpty()) return;
    const std::string key = *drag_.key;
    const LabelSpec& current = bridge_.labelSpec();
    const ElRect* stored = current.el.find(key);
    if (!stored) return;
    // The heights the user sees: a symbol's follows its width by the aspect rule.
    LabelSpec corrected = current.clone();
    applyLabelAspect(corrected, natural_);
    const ElRect base = *corrected.el.find(key);
    const QPointF p = toMm(pos);
    ElRect next = label_canvas::dragged(base, drag_, p.x(), p.y(), current.wMm, current.hMm, current.snap);
    if (drag_.resizing && isSymbolKey(key)) {
        LabelSpec probe;
        probe.el.set(key, next);
        applyLabelAspect(probe, natural_);
        next = *probe.el.find(key);
    }
    const bool same = next.x == stored->x && next.y == stored->y && next.w == stored->w && next.h == stored->h;
    if (same) return;
    // Two keys taken in turn: one drag merges into one undo step, and the next drag never merges with it.
    const QString editKey = dragCount_ % 2 ? QStringLiteral("label.drag.a") : QStringLiteral("label.drag.b");
    const LabelNaturalSizes natural = natural_;
    bridge_.mutateLabel(editKey, [&](LabelSpec& s) {
        // The symbols' heights are written back as drawn, so the stored layout is the one on screen.
        applyLabelAspect(s, natural);
        s.el.set(key, next);
    });
}

void LabelDesigner::release() {
    drag_ = {};
}

}  // namespace kavelo::ui
