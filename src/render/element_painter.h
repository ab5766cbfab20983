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

void paintElements(QPainter& painter, const std::vector<LayoutElement>& elements, const QColor& colour = Qt::black,
                   const char* monoFamily = kMonoFamily);

// One human-readable element: monospace at 0.9 × the element height, shrunk when it would not fit
// the element's width, aligned in the box with its top at the box top.
void paintText(QPainter& painter, const TextElement& element, const QColor& colour = Qt::black,
               const char* monoFamily = kMonoFamily);

// The monospace face at a size given in the painter's user units, whatever the device resolution.
QFont monospaceFont(double sizeUnits, const QPaintDevice* device, int weight = QFont::Normal,
                    const char* family = kMonoFamily);

}  // namespace kavelo
