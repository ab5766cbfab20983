#include "render/glyph_masks.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace kavelo {

void GlyphMasks::paint(const QTextDocument& doc, QImage& image, QPointF origin) {
    const auto* layoutOf = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout) continue;
        const QPointF at = origin + layoutOf->blockBoundingRect(block).topLeft();
        // Line by line: a document's block layout holds no text of its own, so asking the whole layout
        // for its runs gives none.
        for (int l = 0; l < layout->lineCount(); ++l)
            for (const QGlyphRun& run : layout->lineAt(l).glyphRuns()) {
                const int font = fontIndex(run.rawFont());
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
                    blend(image, font, glyphs[i], at + positions[i]);
            }
    }
}

int GlyphMasks::fontIndex(const QRawFont& font) {
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == font) return static_cast<int>(i);
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size() - 1);
}

const GlyphMasks::Mask& GlyphMasks::mask(int font, quint32 glyph, int phaseX) {
    const auto key = std::make_tuple(font, glyph, phaseX);
    if (auto found = masks_.find(key); found != masks_.end()) return found->second;
    Mask m;
    QPainterPath path = fonts_[static_cast<std::size_t>(font)].pathForGlyph(glyph);
    path.translate(static_cast<double>(phaseX) / kPhases, 0);
    const QRectF bounds = path.boundingRect();
    if (!path.isEmpty() && bounds.isValid()) {
        // A dot of margin on every side: antialiasing may touch the dot beyond the outline's box.
        const int left = static_cast<int>(std::floor(bounds.left())) - 1;
        const int top = static_cast<int>(std::floor(bounds.top())) - 1;
        const int right = static_cast<int>(std::ceil(bounds.right())) + 1;
        const int bottom = static_cast<int>(std::ceil(bounds.bottom())) + 1;
        m.coverage = QImage(right - left, bottom - top, QImage::Format_Alpha8);
        if (!m.coverage.isNull()) {
            m.coverage.fill(0);
            QPainter p(&m.coverage);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-left, -top);
            p.fillPath(path, Qt::black);
            m.offset = QPoint(left, top);
        }
    }
    return masks_.emplace(key, std::move(m)).first->second;
}

void GlyphMasks::blend(QImage& image, int font, quint32 glyph, QPointF pen) {
    double x = std::floor(pen.x());
    const double y = std::round(pen.y());
    int phaseX = static_cast<int>(std::lround((pen.x() - x) * kPhases));
    if (phaseX == kPhases) {
        phaseX = 0;
        x += 1;
    }
    const Mask& m = mask(font, glyph, phaseX);
    if (m.coverage.isNull()) return;
    const long long left = static_cast<long long>(x) + m.offset.x();
    const long long top = static_cast<long long>(y) + m.offset.y();
    const long long x0 = std::max(0LL, left), y0 = std::max(0LL, top);
    const long long x1 = std::min<long long>(image.width(), left + m.coverage.width());
    const long long y1 = std::min<long long>(image.height(), top + m.coverage.height());
    const bool grey = image.format() == QImage::Format_Grayscale8;
    for (long long row = y0; row < y1; ++row) {
        const uchar* a = m.coverage.constScanLine(static_cast<int>(row - top)) + (x0 - left);
        if (grey) {
            uchar* dst = image.scanLine(static_cast<int>(row)) + x0;
            for (long long col = x0; col < x1; ++col, ++a, ++dst)
                if (*a != 0) *dst = static_cast<uchar>((*dst * (255u - *a) + 127) / 255);
            continue;
        }
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(row))) + x0;
        for (long long col = x0; col < x1; ++col, ++a, ++dst) {
            if (*a == 0) continue;
            // Opaque black over the pixel, at the glyph's coverage.
            const unsigned keep = 255u - *a;
            const QRgb d = *dst;
            *dst =
                qRgb(static_cast<int>((qRed(d) * keep + 127) / 255), static_cast<int>((qGreen(d) * keep + 127) / 255),
                     static_cast<int>((qBlue(d) * keep + 127) / 255));
        }
    }
}

}  // namespace kavelo
