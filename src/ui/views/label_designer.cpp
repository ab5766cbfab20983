#include "ui/views/label_designer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/sizing/symbol_image.h"
#include "core/text.h"
#include "render/element_painter.h"
#include "render/image_file.h"
#include "render/raster_renderer.h"
#include "ui/inputs_widgets.h"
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

// The preview pane stays light in a dark studio, where the theme's dark variants are too pale to read.
QColor onPane(const QWidget* widget, const QColor& colour) {
    return theme::appIsDark() && !theme::isDark(widget->palette()) ? colour.darker(150) : colour;
}

bool sameRect(const ElRect& a, const ElRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The elements in the order Tab visits them: top to bottom as the automatic layout places them.
constexpr const char* kTabOrder[] = {"title", "twoD", "oneD", "hri"};

// Whether the mode has a place for the element at all (a 1D symbol has none in a 2D mode).
bool modeHas(const std::string& key, AppMode mode) {
    if (key == "twoD") return use2D(mode);
    if (key == "oneD") return use1D(mode);
    return true;
}

struct FieldInfo {
    label_canvas::Field field;
    const char* caption;
    const char* accessibleName;
};
constexpr FieldInfo kFields[] = {
    {label_canvas::Field::x, "X", "X (mm)"},
    {label_canvas::Field::y, "Y", "Y (mm)"},
    {label_canvas::Field::w, "W", "Width (mm)"},
    {label_canvas::Field::h, "H", "Height (mm)"},
};

}  // namespace

class LabelDesigner::Canvas : public QWidget {
public:
    explicit Canvas(LabelDesigner& owner) : QWidget(&owner), owner_(owner) {
        setAccessibleName(QStringLiteral("Label canvas"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(120, 90);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        owner_.paintCanvas(painter, rect());
        if (hasFocus()) {
            // Keys act on the canvas only while it has the focus: say so around its edge.
            painter.setPen(QPen(onPane(this, theme::accent()), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
    bool event(QEvent* event) override {
        // Tab walks through the elements before it leaves the canvas.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool back = key->key() == Qt::Key_Backtab;
            if ((key->key() == Qt::Key_Tab || back) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                owner_.selectNext(back))
                return true;
        }
        return QWidget::event(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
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
        if (owner_.keyPress(event)) return;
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

    // The selected element's place and size, typed in mm.
    fieldRow_ = new QWidget(this);
    fieldRow_->setAccessibleName(QStringLiteral("Selected element"));
    auto* fieldLayout = new inputs::FlowLayout(fieldRow_, 10, 4);
    fieldLayout->setContentsMargins(8, 4, 8, 0);
    for (const FieldInfo& info : kFields) {
        auto* box = new QWidget(fieldRow_);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(4);
        auto* caption = new QLabel(QString::fromLatin1(info.caption), box);
        auto* field = new NumberField(box);
        field->setObjectName(QStringLiteral("label.field.") + QString::fromLatin1(info.caption).toLower());
        field->setAccessibleName(QString::fromLatin1(info.accessibleName));
        field->setSuffix(QStringLiteral("mm"));
        field->setFixedWidth(88);
        caption->setBuddy(field);
        boxLayout->addWidget(caption);
        boxLayout->addWidget(field);
        fieldLayout->addWidget(box);
        fields_[static_cast<int>(info.field)] = field;
        const label_canvas::Field which = info.field;
        // A typed value applies when it is confirmed (Return, or leaving the field), as one undo step:
        // applied on each keystroke, the "2" of "26" would be a 2 mm square clamped to the minimum.
        connect(field, &NumberField::edited, this, [this, which](double v) { pending_[static_cast<int>(which)] = v; });
        connect(field, &QLineEdit::editingFinished, this, [this, which] {
            const std::optional<double> v = std::exchange(pending_[static_cast<int>(which)], std::nullopt);
            if (!v) return;
            bridge_.closeStep();
            editField(which, *v);
            bridge_.closeStep();
        });
    }
    // The row keeps its room while nothing is selected, so that selecting never shifts the label.
    QSizePolicy keep = fieldRow_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    fieldRow_->setSizePolicy(keep);
    fieldRow_->setVisible(false);

    // A hidden element comes back at its place.
    showRow_ = new QWidget(this);
    auto* showLayout = new inputs::FlowLayout(showRow_, 8, 4);
    showLayout->setContentsMargins(8, 0, 8, 0);
    for (const char* key : kTabOrder) {
        const QString editKey = QStringLiteral("label.show.") + QString::fromLatin1(key);
        auto* button = new inputs::PaddedButton(StoreBridge::editName(editKey), editKey);
        showLayout->addWidget(button);
        showButtons_.emplace_back(key, button);
        connect(button, &QPushButton::clicked, this, [this, key = std::string(key), editKey] {
            bridge_.closeStep();
            bridge_.mutateLabel(editKey, [&key](LabelSpec& l) { l.setOn(key, true); });
            bridge_.closeStep();
            bridge_.selectLabelElement(key);
            canvas_->setFocus();
        });
    }
    showRow_->setVisible(false);

    layout->addWidget(canvas_, 1);
    layout->addWidget(fieldRow_);
    layout->addWidget(placedSize_);
    layout->addWidget(showRow_);

    connect(&bridge_, &StoreBridge::settingsChanged, this, &LabelDesigner::refresh);
    connect(&bridge_, &StoreBridge::labelSpecChanged, this, &LabelDesigner::refresh);
    // The colours follow the theme once the studio has switched its palette.
    connect(&bridge_, &StoreBridge::themeModeChanged, this, [this] {
        QTimer::singleShot(0, this, [this] {
            updatePlacedSize();
            canvas_->update();
        });
    });
    connect(&bridge_, &StoreBridge::labelSelectionChanged, this, [this] {
        updateFields();
        canvas_->update();
    });
    refresh();
}

LabelDesigner::~LabelDesigner() = default;

QWidget* LabelDesigner::canvas() const {
    return canvas_;
}

double LabelDesigner::scale() const {
    if (fixedScale_) return *fixedScale_;
    return label_canvas::scale(canvas_->width(), canvas_->height(), drawn_.wMm, drawn_.hMm);
}

void LabelDesigner::setFixedScale(std::optional<double> pxPerMm) {
    if (pxPerMm && !(*pxPerMm > 0 && std::isfinite(*pxPerMm))) pxPerMm.reset();
    if (pxPerMm == fixedScale_) return;
    fixedScale_ = pxPerMm;
    canvas_->update();
}

QPointF LabelDesigner::labelOrigin() const {
    const double s = scale();
    return {std::round((canvas_->width() - drawn_.wMm * s) / 2), std::round((canvas_->height() - drawn_.hMm * s) / 2)};
}

QString LabelDesigner::placedSizeText() const {
    return placedSize_->text();
}

NumberField* LabelDesigner::field(label_canvas::Field which) const {
    return fields_[static_cast<int>(which)];
}

QString LabelDesigner::moveKey(const std::string& element) {
    return QStringLiteral("label.move.") + QString::fromStdString(element);
}

QString LabelDesigner::resizeKey(const std::string& element) {
    return QStringLiteral("label.resize.") + QString::fromStdString(element);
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
        updateFields();
        updateShowButtons();
        canvas_->update();
    };
    if (!(std::isfinite(spec.wMm) && std::isfinite(spec.hMm) && spec.wMm > 0 && spec.hMm > 0)) {
        message_ = QStringLiteral("The label needs a width and a height above 0 mm.");
        return finish();
    }
    try {
        texts_ = labelTextsFor(settings_, spec);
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
    // The arrangement is drawn from the symbols, not made by the person: it leaves the project as
    // saved or edited as it was (one change, so the title never shows "edited" in between).
    Workspace& ws = bridge_.workspace();
    const ProjectMeta meta = ws.projectMeta.state();
    ChangeQueue::Batch change(ws.changes());
    holder.replace(drawn_.clone());
    if (!meta.dirty) ws.projectMeta.replace(meta);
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
        } else if (const long long wanted = Dpi::moduleDots(p.config.xDimensionMm, dpi); dots < wanted) {
            // Whole dots, but fewer than the workspace's X-dimension asks for: the label is too small
            // for it, or the symbol was made smaller.
            line += QStringLiteral(" — below the X-dimension of %1 mm (%2 dots)")
                        .arg(mm(static_cast<double>(wanted) / k, 3))
                        .arg(wanted);
            warn = true;
        }
        lines << line;
    }
    placedSize_->setText(lines.join(QStringLiteral("\n")));
    QPalette pal = placedSize_->palette();
    pal.setColor(QPalette::WindowText, onPane(this, warn ? theme::warning() : theme::secondaryText()));
    placedSize_->setPalette(pal);
    placedSize_->setVisible(true);
}

void LabelDesigner::paintCanvas(QPainter& painter, const QRect& area) {
    if (!message_.isEmpty()) {
        painter.setPen(onPane(canvas_, theme::secondaryText()));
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
    const auto& selected = bridge_.workspace().labelSelection.state();
    drag_ = label_canvas::press(drawn_, settings_.mode, p.x(), p.y(), scale(), selected);
    bridge_.closeStep();  // a drag never merges with the edit before it
    if (selected != drag_.key) bridge_.selectLabelElement(drag_.key);
}

void LabelDesigner::dragTo(QPointF pos) {
    if (!drag_.key || !message_.isEmpty()) return;
    const std::string key = *drag_.key;
    const ElRect* shown = drawn_.el.find(key);
    if (!shown) return;
    const QPointF p = toMm(pos);
    ElRect next = label_canvas::dragged(*shown, drag_, p.x(), p.y(), drawn_.wMm, drawn_.hMm, drawn_.snap);
    if (drag_.resizing && isSymbolKey(key)) {
        LabelSpec probe;
        probe.el.set(key, next);
        applyLabelAspect(probe, natural_);
        next = *probe.el.find(key);
    }
    if (sameRect(next, *shown)) return;
    setRect(drag_.resizing ? resizeKey(key) : moveKey(key), key, next);
}

void LabelDesigner::release() {
    if (drag_.key) bridge_.closeStep();
    drag_ = {};
}

void LabelDesigner::setRect(const QString& editKey, const std::string& key, const ElRect& rect) {
    const LabelNaturalSizes natural = natural_;
    const ElMap drawn = drawn_.el;
    const AppMode mode = settings_.mode;
    bridge_.mutateLabel(editKey, [&](LabelSpec& s) {
        // The layout on screen is the one edited, even before an automatic one has been written back.
        if (labelNeedsArrange(s, mode)) s.el = drawn;
        // The symbols' heights are written back as drawn, so the stored layout is the one on screen.
        applyLabelAspect(s, natural);
        s.el.set(key, rect);
    });
}

std::optional<std::string> LabelDesigner::selectedShown() const {
    const auto& selected = bridge_.workspace().labelSelection.state();
    if (!selected || !message_.isEmpty() || !labelElementShown(drawn_, *selected, settings_.mode) ||
        !drawn_.el.contains(*selected))
        return std::nullopt;
    return selected;
}

std::optional<double> LabelDesigner::aspectOf(const std::string& key) const {
    const std::optional<SizeMm>& n = key == "twoD" ? natural_.twoD : key == "oneD" ? natural_.oneD : std::nullopt;
    if (!n || !(n->w > 0) || !(n->h > 0)) return std::nullopt;
    return n->h / n->w;
}

bool LabelDesigner::keyPress(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // One dot at the print resolution, or a millimetre with Shift.
    const double step = shift ? 1.0 : 25.4 / settings_.safeDpi();
    switch (event->key()) {
        case Qt::Key_Escape:
            if (drag_.key) {
                release();
            } else if (bridge_.workspace().labelSelection.state()) {
                bridge_.selectLabelElement(std::nullopt);
            } else {
                return false;
            }
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (!selectedShown() || drag_.key) return false;
            const int k = event->key();
            nudge(k == Qt::Key_Left    ? -step
                  : k == Qt::Key_Right ? step
                                       : 0,
                  k == Qt::Key_Up     ? -step
                  : k == Qt::Key_Down ? step
                                      : 0);
            return true;
        }
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            if (!selectedShown() || drag_.key) return false;
            hideSelected();
            return true;
        default:
            return false;
    }
}

bool LabelDesigner::selectNext(bool backwards) {
    if (!message_.isEmpty() || drag_.key) return false;
    std::vector<std::string> order;
    for (const char* key : kTabOrder) {
        if (labelElementShown(drawn_, key, settings_.mode) && drawn_.el.contains(key)) order.emplace_back(key);
    }
    if (backwards) std::reverse(order.begin(), order.end());
    const auto& selected = bridge_.workspace().labelSelection.state();
    auto it = order.begin();
    if (selected) {
        it = std::find(order.begin(), order.end(), *selected);
        // Past the last element the focus moves on, and the selection with it.
        if (it != order.end())
            ++it;
        else
            it = order.begin();
    }
    if (it == order.end()) {
        if (selected) bridge_.selectLabelElement(std::nullopt);
        return false;
    }
    bridge_.selectLabelElement(*it);
    return true;
}

void LabelDesigner::nudge(double dxMm, double dyMm) {
    const auto key = selectedShown();
    if (!key) return;
    const ElRect& shown = *drawn_.el.find(*key);
    const ElRect next = label_canvas::nudged(shown, dxMm, dyMm, drawn_.wMm, drawn_.hMm);
    if (sameRect(next, shown)) return;
    bridge_.closeStep();
    setRect(moveKey(*key), *key, next);
    bridge_.closeStep();
}

void LabelDesigner::hideSelected() {
    const auto key = selectedShown();
    if (!key) return;
    const ElMap drawn = drawn_.el;
    const AppMode mode = settings_.mode;
    bridge_.closeStep();
    // The switch goes off and the rectangle stays, so the element comes back where it was.
    bridge_.mutateLabel(QStringLiteral("label.hide.") + QString::fromStdString(*key), [&](LabelSpec& s) {
        if (labelNeedsArrange(s, mode)) s.el = drawn;
        s.setOn(*key, false);
    });
    bridge_.closeStep();
    bridge_.selectLabelElement(std::nullopt);
}

void LabelDesigner::editField(label_canvas::Field which, double value) {
    const auto key = selectedShown();
    if (!key) return;
    const ElRect& shown = *drawn_.el.find(*key);
    const ElRect next = label_canvas::withField(shown, which, value, drawn_.wMm, drawn_.hMm, aspectOf(*key));
    const bool moves = which == label_canvas::Field::x || which == label_canvas::Field::y;
    if (!sameRect(next, shown)) setRect(moves ? moveKey(*key) : resizeKey(*key), *key, next);
    // A value the label cannot take shows what was stored instead.
    updateFields();
}

void LabelDesigner::updateFields() {
    const auto key = selectedShown();
    fieldRow_->setVisible(key.has_value());
    if (!key) {
        for (auto& p : pending_) p.reset();
        return;
    }
    const ElRect& r = *drawn_.el.find(*key);
    const double values[] = {r.x, r.y, r.w, r.h};
    for (int i = 0; i < 4; ++i) {
        // Hundredths of a millimetre, except in the field being typed in, which keeps what was typed.
        if (pending_[i]) continue;
        NumberField* f = fields_[i];
        f->setValue(f->hasFocus() ? values[i] : std::round(values[i] * 100) / 100);
    }
}

void LabelDesigner::updateShowButtons() {
    bool any = false;
    for (const auto& [key, button] : showButtons_) {
        const bool hidden = message_.isEmpty() && modeHas(key, settings_.mode) && !drawn_.on(key);
        button->setVisible(hidden);
        any = any || hidden;
    }
    showRow_->setVisible(any);
}

}  // namespace kavelo::ui
