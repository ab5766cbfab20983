#pragma once
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "core/model/caption.h"
#include "core/model/encode_config.h"
#include "core/symbols/barcode_factory.h"

class QPainter;
class QTextDocument;

namespace kavelo::ui::preview {

// Display boxes of the live views, in logical pixels: independent of the print settings.
inline constexpr double kTwoDBox = 240;
inline constexpr double kOneDBoxWidth = 320;
inline constexpr double kOneDBoxHeight = 120;
inline constexpr double kErrorBoxWidth = 240;

// The preview's own light look, kept in both window themes.
QColor backgroundColour();
QColor secondaryColour();
QColor errorColour();

// An encoded symbol or the encoder's reason for refusing the data. Encodes are cached by encoder
// set-up and data, so redrawing an unchanged symbol (a scroll, a zoom, a keystroke elsewhere) never
// encodes it again.
struct Encoded {
    std::optional<Symbol> symbol;
    QString error;
};
std::shared_ptr<const Encoded> encodeCached(const EncodeConfig& config);
// Entries currently held and encodes performed so far; for tests of the cache.
std::size_t encodeCacheSize();
long long encodeCount();

// How a symbol is drawn into a box: whole device pixels per module where the box allows it, so that
// the screen shows crisp modules; 1D symbols with the encoder's text under the bars when asked.
struct SymbolBox {
    double width = 0;
    double height = 0;
    bool withText = false;
    double logoFraction = 0;  // of the box side: the white square hiding the modules under the logo
    std::optional<std::string> logoPath;
    double devicePixelRatio = 1;
};

// Room the human-readable digits of EAN-13 and UPC-A need outside the bars (they sit in the quiet
// zones), left and right.
QMarginsF textOverhang(Symbology symbology, const SymbolBox& box);

// Paints the symbol with its box's top-left corner at `origin`.
void paintSymbol(QPainter& painter, const Symbol& symbol, const SymbolBox& box, QPointF origin);

// The white square over the centre of a 2D symbol of side `sidePx`, with the logo from the file fitted
// into it. The square is 6 + sidePx × f pixels for f = fraction clamped to 0 … 0.5; nothing for a
// fraction of 0 or less. A missing or unreadable file leaves the square white.
void paintLogoOverlay(QPainter& painter, QRectF symbolRect, const std::optional<std::string>& logoPath, double sidePx,
                      double fraction);
double logoSquareSide(double sidePx, double fraction);
// The logo image at that path (cached by path, size and modification time); null when unreadable.
QImage logoImage(const std::optional<std::string>& path);

// The caption of a symbol split the way it is shown: a URL's scheme and host alone on the first line,
// the rest with a zero-width space before every slash so that it wraps only there, and the bold tail.
struct HriParts {
    QString head;  // empty when the caption is not a URL
    QString normal;
    QString bold;
};
HriParts splitHri(const LabelCaption& caption);
QString hriHtml(const LabelCaption& caption);
QFont hriFont();
// A laid-out caption, centred and wrapped within maxWidth.
std::unique_ptr<QTextDocument> hriDocument(const LabelCaption& caption, double maxWidth);

// Paints the card background: a soft shadow and a white rounded rectangle.
void paintCard(QPainter& painter, QRectF card, double radius = 10);
inline constexpr int kCardShadow = 6;
inline constexpr int kCardPadding = 20;

// One symbol on the card: the encoded symbol at its display box, the logo overlay, or in its place the
// encoder's error in red. Sized to what it shows.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    explicit SymbolView(QWidget* parent = nullptr);

    // `carryError`, when set, is shown instead of encoding (the data cannot go into this symbology).
    void show(const EncodeConfig& config, const SymbolBox& box, const std::optional<std::string>& carryError = {});
    // Where the symbol's box lies inside this widget.
    QRectF boxRect() const;
    bool hasError() const { return !error_.isEmpty(); }
    QString error() const { return error_; }

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const Encoded> encoded_;
    SymbolBox box_;
    QMarginsF overhang_;
    QString error_;
    QSize size_;
};

// The caption under a symbol, drawn with the preview's light look.
class HriView : public QWidget {
    Q_OBJECT
public:
    explicit HriView(QWidget* parent = nullptr);
    void show(const LabelCaption& caption, double maxWidth);
    QString plainText() const;
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QTextDocument> doc_;
    QString html_;
    double maxWidth_ = -1;
    QSize size_;
};

}  // namespace kavelo::ui::preview
