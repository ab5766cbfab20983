// Captions blended from glyph masks must look like the painter's own text: the same glyphs at the
// same places, with the same ink.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdlib>

#include "render/element_painter.h"
#include "render/glyph_masks.h"
#include "render_support.h"

namespace kavelo {
namespace {

struct Ink {
    double total = 0;      // summed darkness, in whole dark pixels
    long long differ = 0;  // pixels whose grey differs by more than a quarter of the range
};

// Baselines are rounded to whole dots, so an edge may lie half a dot off the painter's: differences
// are counted on the average of three rows, where such a shift stays small and a misplaced glyph
// does not.
Ink compare(const QImage& a, const QImage& b) {
    Ink ink;
    const auto grey = [](const QImage& image, int x, int y) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy) sum += qGray(image.pixel(x, std::clamp(y + dy, 0, image.height() - 1)));
        return sum / 3;
    };
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            ink.total += (255 - qGray(a.pixel(x, y))) / 255.0;
            if (std::abs(grey(a, x, y) - grey(b, x, y)) > 64) ++ink.differ;
        }
    return ink;
}

TEST(GlyphMasks, BlendedTextMatchesThePaintersOwn) {
    // Captions use the masks where the painter would fill each glyph as a path: above 64 px.
    for (const double dpi : {800.0, 1200.0}) {
        SCOPED_TRACE(dpi);
        QImage reference(1400, 900, QImage::Format_RGB32);
        reference.fill(Qt::white);
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&reference);
        doc.setDocumentMargin(0);
        doc.setDefaultFont(monospaceFont(2.2 / 25.4 * dpi, &reference));
        QTextOption option;
        option.setAlignment(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(option);
        doc.setTextWidth(1300);
        QTextCursor cursor(&doc);
        QTextCharFormat regular;
        regular.setForeground(Qt::black);
        QTextCharFormat bold = regular;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText("https://id.gs1.org/01/09506000134352/21/", regular);
        cursor.insertText("ABC-123_xyz", bold);

        QImage blended = reference.copy();
        const QPointF origin(50.25, 30.5);
        {
            QPainter p(&reference);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(origin);
            doc.drawContents(&p);
        }
        GlyphMasks().paint(doc, blended, origin);

        const Ink ref = compare(reference, reference);
        const Ink ours = compare(blended, reference);
        ASSERT_GT(ref.total, 1000.0) << "the reference drew no text";
        EXPECT_NEAR(ours.total, ref.total, ref.total * 0.02);
        EXPECT_LT(static_cast<double>(ours.differ), ref.total * 0.01) << "glyphs are misplaced or misshapen";
    }
}

}  // namespace
}  // namespace kavelo
