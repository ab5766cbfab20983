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
// and a resize when the press is within max(14 px, 2.5 mm) of its bottom-right corner. The handle of
// the selected element wins over any element that lies over it.
Press press(const LabelSpec& drawn, AppMode mode, double px, double py, double scalePxPerMm,
            const std::optional<std::string>& selected = std::nullopt);

// The rectangle after the pointer moved to (px, py) mm during a drag that started with `p`.
ElRect dragged(const ElRect& r, const Press& p, double px, double py, double wMm, double hMm, bool snap);

// The rectangle moved by (dx, dy) mm, kept inside the label.
ElRect nudged(const ElRect& r, double dx, double dy, double wMm, double hMm);

enum class Field { x, y, w, h };

// The rectangle with one field typed in (mm), kept inside the label: a position moves it, a size
// resizes it from its top-left corner (never below kMinWidthMm, unless the label is smaller). With an
// `aspect` (height over width, a symbol's) width and height follow each other. A value that is not a
// finite number changes nothing.
ElRect withField(const ElRect& r, Field field, double value, double wMm, double hMm,
                 std::optional<double> aspect = std::nullopt);

}  // namespace kavelo::ui::label_canvas
