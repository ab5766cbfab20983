#pragma once
#include <optional>
#include <string>

#include "core/model/label_spec.h"
#include "core/model/symbology.h"

// The arithmetic of the label designer canvas, kept apart from the widget so that it can be checked
// case by case: the scale a label is drawn at, which element a press hits, and how a drag moves or
// resizes it (whole-millimetre rounding, edge snapping, clamping to the label).
namespace kavelo::ui::label_canvas {

// Room kept free around the label inside the canvas, in pixels.
inline constexpr double kFramePx = 60;
inline constexpr double kMinScale = 1;
inline constexpr double kMaxScale = 14;
// A move that ends closer than this to an edge (or the horizontal centre) lands on it.
inline constexpr double kSnapMm = 1.6;
// A resize never makes an element narrower than this (unless the label itself is narrower).
inline constexpr double kMinWidthMm = 3;

// Pixels per millimetre for a wMm × hMm label in a space of widthPx × heightPx.
double scale(double widthPx, double heightPx, double wMm, double hMm);

// The element a press at (px, py) mm hits, in the order title, hri, twoD, oneD (edges included);
// only shown elements with a rectangle take part.
std::optional<std::string> hitTest(const LabelSpec& drawn, AppMode mode, double px, double py);

struct Press {
    std::optional<std::string> key;
    bool resizing = false;
    double grabX = 0;  // press position minus the element's top-left corner, mm
    double grabY = 0;
};

// What a press at (px, py) mm starts on a label drawn at `scalePxPerMm`: a drag of the hit element,
// and a resize when the press is within max(14 px, 2.5 mm) of its bottom-right corner.
Press press(const LabelSpec& drawn, AppMode mode, double px, double py, double scalePxPerMm);

// The rectangle after the pointer moved to (px, py) mm during a drag that started with `p`.
ElRect dragged(const ElRect& r, const Press& p, double px, double py, double wMm, double hMm, bool snap);

}  // namespace kavelo::ui::label_canvas
