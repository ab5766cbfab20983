/*
 * Turns a workspace's data into the drawn parts of a preview: the symbol, an optional logo over a
 * matrix symbol, the caption below it and the card behind. Encoding goes through a process-wide
 * cache, so a repaint or an unchanged setting costs a lookup rather than an encode. The two
 * widgets split the work in two steps: show() encodes or lays out and fixes the widget's size, and
 * paintEvent() draws what show() stored. The free painting functions take any QPainter and keep no
 * state of their own. The symbol cache, its counter and the logo cache are shared without a lock,
 * so callers have to stay on one thread.
 */
#include "ui/views/preview_symbol.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/errors.h"
#include "core/symbols/layout.h"
#include "render/element_painter.h"

namespace kavelo::ui::preview {

QColor backgroundColour() {
    return QColor(0xE9, 0xEA, 0xEE);
}
QColor secondaryColour() {
    return QColor(0x6B, 0x70, 0x78);
}
QColor errorColour() {
    return QColor(0xC6, 0x28, 0x28);
}

namespace {

// Enough for a page of a serialized run (two symbols a cell) several times over; cleared as a whole
// when full, which a run of keystrokes reaches only after many screens of new symbols.
constexpr std::size_t kCacheLimit = 2048;

std::unordered_map<std::string, std::shared_ptr<const Encoded>>& cache() {
    static std::unordered_map<std::string, std::shared_ptr<const Encoded>> c;
    return c;
}
long long encodes = 0;

// Builds the key from the resolved spec, so two configs that resolve alike share an entry. An
// unset version or side is written as 0, giving for example "3:1:0:0:t:AB". The data comes last,
// so colons inside it can't be mistaken for separators. A new spec field that changes the symbol
// must be added here, or the cache would hand back the wrong one.
std::string keyOf(const EncoderSpec& spec, const std::string& data) {
    std::string key;
    key.reserve(data.size() + 24);
    key += std::to_string(static_cast<int>(spec.symbology));
    key += ':';
    key += std::to_string(static_cast<int>(spec.ecLevel));
    key += ':';
    key += std::to_string(spec.qrVersion.value_or(0));
    key += ':';
    key += std::to_string(spec.dataMatrixSide.value_or(0));
    key += spec.gs1 ? ":g:" : ":t:";
    key += data;
    return key;
}

// The matrix side in modules the layout scales to the box.
int matrixModules(const Symbol& symbol) {
    return std::max(symbol.columns, symbol.rows);
}

const QString kZwsp = QString(QChar(0x200B));
const QString kWordJoiner = QString(QChar(0x2060));

// A zero-width space before every slash is where a long path may wrap; the line breaker would also
// break after a slash (before digits, for one), so a word joiner keeps each slash with what follows.
QString breakBeforeSlashes(QString s) {
    return s.replace(QLatin1Char('/'), kZwsp + QLatin1Char('/') + kWordJoiner);
}

}  // namespace

// Returns an entry that holds either a symbol or an error text. Failures are cached like
// successes, so data the encoder refuses isn't tried again on each refresh.
std::shared_ptr<const Encoded> encodeCached(const EncodeConfig& config) {
    const EncoderSpec spec = BarcodeFactory::forConfig(config);
    const std::string key = keyOf(spec, config.data);
    auto& c = cache();
    if (auto it = c.find(key); it != c.end()) return it->second;
    auto entry = std::make_shared<Encoded>();
    ++encodes;
    try {
        entry->symbol = BarcodeFactory::encode(spec, config.data);
    } catch (const Error& e) {
        entry->error = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        entry->error = QString::fromUtf8(e.what());
    }
    // An empty symbol is turned into an error here, which lets paintSymbol divide by the module
    // count without checking it.
    if (entry->symbol && (entry->symbol->columns <= 0 || entry->symbol->rows <= 0)) {
        entry->symbol.reset();
        entry->error = QStringLiteral("The encoder produced no symbol for this data.");
    }
    // Clearing drops just the cache's own references; a view that still holds an entry keeps it
    // alive through its shared pointer.
    if (c.size() >= kCacheLimit) c.clear();
    c.emplace(key, entry);
    return entry;
}

std::size_t encodeCacheSize() {
    return cache().size();
}
// Counts encoder runs, including failed ones, and leaves out cache hits.
long long encodeCount() {
    return encodes;
}

// Gives the room needed beside the box for digits printed outside the bars: the first one of an
// EAN-13, the first and last of a UPC-A. At a box height of 50 that is 10 on the left, and for
// UPC-A 10 on the right as well.
QMarginsF textOverhang(Symbology symbology, const SymbolBox& box) {
    if (!box.withText) return {};
    // The same share of the box the vector export leaves for the outer digits.
    const double textHeight = 0.2 * box.height;
    if (symbology == Symbology::ean13) return {textHeight, 0, 0, 0};
    if (symbology == Symbology::upcA) return {textHeight, 0, textHeight, 0};
    return {};
}

void paintSymbol(QPainter& painter, const Symbol& symbol, const SymbolBox& box, QPointF origin) {
    if (box.width <= 0 || box.height <= 0) return;
    painter.save();
    painter.translate(origin);
    if (is2D(symbol.symbology)) {
        // Whole device pixels per module keep every module the same size on screen; the symbol is
        // centred in its box. Below one pixel a module the box's own scale is the best there is.
        const int n = matrixModules(symbol);
        // Example: a side of 100 at ratio 1.5 is 150 device pixels; 21 modules get floor(7.14) = 7
        // each, so the matrix is drawn 98 wide. With 177 modules at ratio 1 the floor is 0, and
        // the full 100 is used instead.
        const double side = std::min(box.width, box.height);
        const double ratio = box.devicePixelRatio > 0 ? box.devicePixelRatio : 1;
        const double unit = std::floor(side * ratio / n) / ratio;
        const double drawn = unit * ratio >= 1 ? unit * n : side;
        // The centring offset is rounded to a device pixel too; otherwise the module edges would
        // fall between pixels although their size is whole. For the 98 in 100 at ratio 1.5 it is
        // 1.5 device pixels, rounded to 2.
        painter.translate(std::round((box.width - drawn) / 2 * ratio) / ratio,
                          std::round((box.height - drawn) / 2 * ratio) / ratio);
        painter.setRenderHint(QPainter::Antialiasing, false);
        paintElements(painter, layout(symbol, drawn, drawn));
    } else {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        LayoutOptions options;
        // The parts are 1 + 0.04 + 0.18 = 1.22 of the bar height, so a box 122 high gives 18 and 4
        // and leaves 100 for the bars.
        if (box.withText) {
            // The raster export's proportions: bars, a narrow gap, then the digits.
            options = LayoutOptions{true, box.height * 0.18 / 1.22, box.height * 0.04 / 1.22};
        }
        paintElements(painter, layout(symbol, box.width, box.height, options));
    }
    painter.restore();
}

// Side of the white square behind the logo: the logo's share of the symbol plus 3 pixels on each
// side. A side of 200 with fraction 0.2 gives 46; fractions above 0.5 count as 0.5. The negated
// test also turns away NaN.
double logoSquareSide(double sidePx, double fraction) {
    if (!(fraction > 0)) return 0;
    return 6 + sidePx * std::clamp(fraction, 0.0, 0.5);
}

// Returns a null image when the path is unset, empty or not a file. A cached image is reused while
// the file's size and modification time stay the same, so an edited logo is read again. A failed
// read is stored as a null image and isn't retried until the file changes.
QImage logoImage(const std::optional<std::string>& path) {
    if (!path || path->empty()) return {};
    const QString file = QString::fromStdString(*path);
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile()) return {};
    struct Entry {
        qint64 size = -1;
        QDateTime modified;
        QImage image;
    };
    static QHash<QString, Entry> images;
    auto it = images.find(file);
    if (it != images.end() && it->size == info.size() && it->modified == info.lastModified()) return it->image;
    QImageReader reader(file);
    reader.setAutoTransform(true);
    // A logo is shown at most a couple of hundred pixels wide; a huge file is read scaled down.
    const QSize full = reader.size();
    // A 4000 x 2000 image is read as 1024 x 512. When the format can't tell its size in advance,
    // the image is read at full size.
    if (full.isValid() && std::max(full.width(), full.height()) > 1024)
        reader.setScaledSize(full.scaled(1024, 1024, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (images.size() > 8) images.clear();
    images.insert(file, Entry{info.size(), info.lastModified(), image});
    return image;
}

void paintLogoOverlay(QPainter& painter, QRectF symbolRect, const std::optional<std::string>& logoPath, double sidePx,
                      double fraction) {
    const double square = logoSquareSide(sidePx, fraction);
    if (square <= 0) return;
    const QPointF centre = symbolRect.center();
    // The square is painted before the image is looked up, so a missing or unreadable logo still
    // shows the area it would cover.
    painter.fillRect(QRectF(centre.x() - square / 2, centre.y() - square / 2, square, square), Qt::white);
    const QImage logo = logoImage(logoPath);
    if (logo.isNull()) return;
    // Must use the same clamp as logoSquareSide, or the 3 pixel margin is lost. A 400 x 200 logo
    // in a room of 40 is drawn 40 x 20; smaller images are enlarged to fit.
    const double room = sidePx * std::clamp(fraction, 0.0, 0.5);
    QSizeF fitted = QSizeF(logo.size()).scaled(room, room, Qt::KeepAspectRatio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRectF(centre.x() - fitted.width() / 2, centre.y() - fitted.height() / 2, fitted.width(), fitted.height()),
        logo);
    painter.restore();
}

// Splits a caption with a scheme into the part up to the first slash after the host, the path, and
// the path's bold end. Without "://" the head is empty, and text and tail come back unchanged,
// with no break marks.
HriParts splitHri(const LabelCaption& caption) {
    const QString text = QString::fromStdString(caption.text);
    const QString tail = QString::fromStdString(caption.boldTail);
    const QString full = text + tail;
    const int scheme = full.indexOf(QStringLiteral("://"));
    if (scheme < 0) return {{}, text, tail};
    const int slash = full.indexOf(QLatin1Char('/'), scheme + 3);
    HriParts parts;
    parts.head = slash < 0 ? full : full.left(slash);
    const QString rest = slash < 0 ? QString() : full.mid(slash);
    const auto boldLength = tail.size();
    // The bold tail is cut from the end of the path by length: 9 characters with a tail of 2 give
    // 7 normal and 2 bold. A tail longer than the path would reach into the head, so then nothing
    // is bold but the text stays complete.
    if (boldLength > 0 && rest.size() >= boldLength) {
        parts.normal = rest.left(rest.size() - boldLength);
        parts.bold = rest.right(boldLength);
    } else {
        parts.normal = rest;
    }
    // The break marks add two characters per slash, so they go in after the cuts by length above.
    parts.normal = breakBeforeSlashes(parts.normal);
    parts.bold = breakBeforeSlashes(parts.bold);
    return parts;
}

// Each part is escaped, so characters such as & or < in the data show as themselves. The line
// break after the head is added when something follows it, which avoids an empty last line.
QString hriHtml(const LabelCaption& caption) {
    const HriParts parts = splitHri(caption);
    QString html = QStringLiteral("<p align=\"center\" style=\"line-height:130%; margin:0\">");
    if (!parts.head.isEmpty()) {
        html += parts.head.toHtmlEscaped();
        if (!parts.normal.isEmpty() || !parts.bold.isEmpty()) html += QStringLiteral("<br/>");
    }
    html += parts.normal.toHtmlEscaped();
    if (!parts.bold.isEmpty()) html += QStringLiteral("<b>") + parts.bold.toHtmlEscaped() + QStringLiteral("</b>");
    html += QStringLiteral("</p>");
    return html;
}

QFont hriFont() {
    QFont font(QString::fromLatin1(kMonoFamily));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(10);
    return font;
}

// Lays the caption out twice: at the full width to find where it wraps, then at the width of its
// widest line. Rounding that width up keeps the widest line from wrapping again.
std::unique_ptr<QTextDocument> hriDocument(const LabelCaption& caption, double maxWidth) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setDefaultFont(hriFont());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    doc->setHtml(hriHtml(caption));
    // A text width of -1 would switch wrapping off in Qt, so the width is held to at least 1.
    doc->setTextWidth(std::max(1.0, maxWidth));
    // Shrink to the widest line so that a short caption is centred under its symbol by its owner.
    const double ideal = std::ceil(doc->idealWidth());
    if (ideal > 0 && ideal < maxWidth) doc->setTextWidth(ideal);
    return doc;
}

void paintCard(QPainter& painter, QRectF card, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A soft shadow: a few widening, fading rounded rectangles under the card, slightly lowered.
    for (int i = kCardShadow; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 6 + (kCardShadow - i) * 2));
        painter.drawRoundedRect(card.adjusted(-i / 2.0, -i / 2.0 + 2, i / 2.0, i / 2.0 + 2), radius + i / 2.0,
                                radius + i / 2.0);
    }
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(card, radius, radius);
    painter.restore();
}

SymbolView::SymbolView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground, false);
}

// A carried error takes precedence and skips the encoder. The box's pixel ratio is replaced by the
// widget's own, so the caller's value has no effect.
void SymbolView::show(const EncodeConfig& config, const SymbolBox& box, const std::optional<std::string>& carryError) {
    box_ = box;
    box_.devicePixelRatio = devicePixelRatioF();
    if (carryError) {
        encoded_.reset();
        error_ = QString::fromStdString(*carryError);
    } else {
        encoded_ = encodeCached(config);
        error_ = encoded_->symbol ? QString() : encoded_->error;
    }
    QSize size;
    if (!error_.isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(12);
        // Measured with the font size and wrapping that paintEvent uses, so the two must change
        // together. The 8 extra pixels are 4 above and 4 below the text; the height of 10000
        // merely leaves room to wrap.
        const QRectF text = QFontMetricsF(font).boundingRect(QRectF(0, 0, kErrorBoxWidth, 10000),
                                                             Qt::AlignHCenter | Qt::TextWordWrap, error_);
        size = QSize(static_cast<int>(kErrorBoxWidth), static_cast<int>(std::ceil(text.height())) + 8);
        overhang_ = {};
    } else {
        overhang_ = textOverhang(config.symbology, box_);
        size = QSize(static_cast<int>(std::ceil(box.width + overhang_.left() + overhang_.right())),
                     static_cast<int>(std::ceil(box.height)));
    }
    // The parent's layout is disturbed just when the size changes; the repaint below is needed
    // either way, as new data often has the same size.
    if (size != size_) {
        size_ = size;
        setFixedSize(size_);
        updateGeometry();
    }
    update();
}

// The bars or matrix in widget coordinates, without the outer digits' margins; empty while an
// error is shown.
QRectF SymbolView::boxRect() const {
    if (!error_.isEmpty()) return {};
    return QRectF(overhang_.left(), 0, box_.width, box_.height);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!error_.isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(errorColour());
        p.drawText(QRectF(0, 4, width(), height() - 4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, error_);
        return;
    }
    if (!encoded_ || !encoded_->symbol) return;
    p.fillRect(rect(), Qt::white);
    paintSymbol(p, *encoded_->symbol, box_, QPointF(overhang_.left(), 0));
    if (is2D(encoded_->symbol->symbology)) paintLogoOverlay(p, boxRect(), box_.logoPath, box_.width, box_.logoFraction);
}

HriView::HriView(QWidget* parent) : QWidget(parent) {}

// The HTML contains the whole caption, so comparing it and the width is enough to skip a new
// layout.
void HriView::show(const LabelCaption& caption, double maxWidth) {
    const QString html = hriHtml(caption);
    if (html == html_ && maxWidth == maxWidth_ && doc_) return;
    html_ = html;
    maxWidth_ = maxWidth;
    doc_ = hriDocument(caption, maxWidth);
    const QSize size(static_cast<int>(std::ceil(doc_->textWidth())),
                     static_cast<int>(std::ceil(doc_->size().height())));
    if (size != size_) {
        size_ = size;
        setFixedSize(size_);
        updateGeometry();
    }
    update();
}

// The result still contains the invisible break marks around slashes, so it may differ from the
// caption's own text.
QString HriView::plainText() const {
    return doc_ ? doc_->toPlainText() : QString();
}

void HriView::paintEvent(QPaintEvent*) {
    if (!doc_) return;
    QPainter p(this);
    QAbstractTextDocumentLayout::PaintContext context;
    // The HTML sets no colour, so the text takes this fixed dark grey rather than the window
    // theme's.
    context.palette.setColor(QPalette::Text, QColor(0x22, 0x22, 0x22));
    doc_->documentLayout()->draw(&p, context);
}

}  // namespace kavelo::ui::preview
