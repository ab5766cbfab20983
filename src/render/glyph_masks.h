#pragma once
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <map>
#include <tuple>
#include <vector>

class QTextDocument;

namespace kavelo {

// A caption at print resolution has glyphs far larger than the painter caches, so the painter fills
// every glyph as a path of its own: a long caption at 1200 dpi cost more than the symbol and the PNG
// together. Here each glyph is filled once per quarter-dot phase into a coverage mask, and every copy
// of it is blended in from that mask. The mask is the painter's own antialiased fill of the glyph's
// outline, so a glyph looks as it would drawn directly, placed to a quarter of a dot across and to the
// nearest dot down.
class GlyphMasks {
public:
    // Blends the laid-out document's text, in opaque black, into an RGB32 or Grayscale8 image;
    // `origin` is where the document's top left corner falls in the image.
    void paint(const QTextDocument& doc, QImage& image, QPointF origin);

private:
    // Quarter-dot steps across; down, the baseline is rounded to whole dots (lines are a fraction of
    // a dot apart at 130 % line height, and a glyph's shape does not need the fraction).
    static constexpr int kPhases = 4;

    struct Mask {
        QImage coverage;  // Format_Alpha8
        QPoint offset;    // of its top left corner from the whole-dot pen position
    };

    int fontIndex(const QRawFont& font);
    const Mask& mask(int font, quint32 glyph, int phaseX);
    void blend(QImage& image, int font, quint32 glyph, QPointF pen);

    std::vector<QRawFont> fonts_;
    std::map<std::tuple<int, quint32, int>, Mask> masks_;
};

}  // namespace kavelo
