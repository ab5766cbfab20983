#pragma once
#include <QColor>
#include <QFont>
#include <QPainter>
#include <vector>

#include "core/symbols/layout.h"

namespace kavelo {

// The one routine that puts a laid-out symbol on a canvas. PNG, PDF and the screen all go through
// it, so a symbol looks the same wherever it is drawn. Coordinates are the painter's current user
// units (dots for raster images); the caller translates the origin to the symbol's box.
// The face of the human-readable digits: DejaVu Sans Mono in images and on screen; PDFs pass
// kPdfMonoFamily, a face with Courier's metrics.
inline const char* const kMonoFamily = "DejaVu Sans Mono";
inline const char* const kPdfMonoFamily = "Nimbus Mono PS";
// The face of a designed label's title.
inline const char* const kSansFamily = "Nimbus Sans";

void paintElements(QPainter& painter, const std::vector<LayoutElement>& elements, const QColor& colour = Qt::black,
                   const char* monoFamily = kMonoFamily);

// The vector writers' form of paintElements: every dark bar of the symbol in one filled path (a PDF
// then holds one shape per symbol, not one per run of modules, each with its own graphics state), the
// texts as paintText draws them. The elements are laid out in units of `unit` user units: a symbol laid
// out at one unit a module keeps its path in whole numbers, which the writer stores in a few bytes.
// Images keep paintElements, whose anti-aliased pixels this would change.
void paintElementsAsPath(QPainter& painter, const std::vector<LayoutElement>& elements, double unit,
                         const QColor& colour = Qt::black, const char* monoFamily = kMonoFamily);

// One human-readable element: monospace at 0.9 × the element height, shrunk when it would not fit
// the element's width, aligned in the box with its top at the box top.
void paintText(QPainter& painter, const TextElement& element, const QColor& colour = Qt::black,
               const char* monoFamily = kMonoFamily);

// The monospace face at a size given in the painter's user units, whatever the device resolution.
QFont monospaceFont(double sizeUnits, const QPaintDevice* device, int weight = QFont::Normal,
                    const char* family = kMonoFamily);
// The sans face (kSansFamily) at a size given in the painter's user units.
QFont sansFont(double sizeUnits, const QPaintDevice* device, int weight = QFont::Normal);

// A black paragraph centred in `width` with its top at `top`; lines wrap at word boundaries, or
// anywhere when a word is longer than the line.
void paintCentredText(QPainter& painter, const QString& text, const QFont& font, double left, double top, double width);

// A frame inside `rect`: dashes of `dashPx` with gaps of `gapPx` along one clockwise contour from the
// top-left corner, running through the corners. A printed label's frame uses the defaults.
void paintDashedFrame(QPainter& painter, const QRectF& rect, double strokePx, double dashPx = 12, double gapPx = 9,
                      const QColor& colour = Qt::black);

}  // namespace kavelo
