/*
 * Converts between a press or typed number and a label element's rectangle, in label millimetres,
 * without keeping any state. A drag takes two steps: press picks the element and records the grip,
 * then dragged turns each later pointer position into a rectangle using that record. nudged and
 * withField make the same kind of change from a step or a typed value. The caller gets a changed
 * copy back, so storing it is the caller's job.
 */
#include "ui/views/label_designer_math.h"

#include <algorithm>
#include <cmath>

namespace kavelo::ui::label_canvas {

double scale(double widthPx, double heightPx, double wMm, double hMm) {
    // Written as !(x > 0) so that NaN fails too, which a plain x <= 0 would let through.
    if (!(wMm > 0) || !(hMm > 0) || !std::isfinite(wMm) || !std::isfinite(hMm)) return kMinScale;
    const double s = std::min((widthPx - kFramePx) / wMm, (heightPx - kFramePx) / hMm);
    // clamp hands NaN back unchanged, so it has to be caught first.
    if (std::isnan(s)) return kMinScale;
    return std::clamp(s, kMinScale, kMaxScale);
}

std::optional<std::string> hitTest(const LabelSpec& drawn, AppMode mode, double px, double py) {
    // The order is the priority where elements overlap: a title lying over a symbol gets the
    // press.
    for (const char* key : {"title", "hri", "twoD", "oneD"}) {
        if (!labelElementShown(drawn, key, mode)) continue;
        const ElRect* r = drawn.el.find(key);
        if (r && r->x <= px && px <= r->x + r->w && r->y <= py && py <= r->y + r->h) return std::string(key);
    }
    return std::nullopt;
}

Press press(const LabelSpec& drawn, AppMode mode, double px, double py, double scalePxPerMm,
            const std::optional<std::string>& selected) {
    // The handle's reach is 14 screen pixels but at least 2.5 mm: 3.5 mm at 4 px/mm, 2.5 mm at 10
    // px/mm.
    const double t = std::max(14 / scalePxPerMm, 2.5);
    const auto onHandle = [&](const ElRect& r) {
        return std::abs(px - (r.x + r.w)) <= t && std::abs(py - (r.y + r.h)) <= t;
    };
    Press p;
    // The selected element shows its handle on top of everything, so a press there resizes it.
    const ElRect* chosen = selected && labelElementShown(drawn, *selected, mode) ? drawn.el.find(*selected) : nullptr;
    if (chosen && onHandle(*chosen)) {
        p.key = selected;
        p.resizing = true;
    } else {
        p.key = hitTest(drawn, mode, px, py);
        if (!p.key) return p;
        chosen = drawn.el.find(*p.key);
        p.resizing = onHandle(*chosen);
    }
    // Keeping the offset inside the element stops it from jumping its corner to the pointer when a
    // move starts.
    p.grabX = px - chosen->x;
    p.grabY = py - chosen->y;
    return p;
}

ElRect dragged(const ElRect& r, const Press& p, double px, double py, double wMm, double hMm, bool snap) {
    ElRect out = r;
    if (p.resizing) {
        double w = std::max(px - r.x, kMinWidthMm);
        if (snap) w = std::round(w);
        // Never past the label's right edge, and never negative on a label too narrow for the minimum.
        out.w = std::max(std::min(w, wMm - r.x), 0.0);
        return out;
    }
    double nx = px - p.grabX;
    double ny = py - p.grabY;
    if (snap) {
        nx = std::round(nx);
        ny = std::round(ny);
    }
    if (std::abs(nx) < kSnapMm) nx = 0;
    if (std::abs(nx + r.w - wMm) < kSnapMm) nx = wMm - r.w;
    // Later tests win over earlier ones. On a 50 mm label a 20 mm wide element is drawn to x = 0,
    // 30 or 15.
    if (std::abs(nx + r.w / 2 - wMm / 2) < kSnapMm) nx = wMm / 2 - r.w / 2;
    if (std::abs(ny) < kSnapMm) ny = 0;
    if (std::abs(ny + r.h - hMm) < kSnapMm) ny = hMm - r.h;
    // The inner max keeps the upper bound at zero for an element wider than the label, which then
    // stays at the left edge.
    out.x = std::clamp(nx, 0.0, std::max(wMm - r.w, 0.0));
    out.y = std::clamp(ny, 0.0, std::max(hMm - r.h, 0.0));
    return out;
}

}  // namespace kavelo::ui::label_canvas

namespace kavelo::ui::label_canvas {

// Has no pull towards edges or centre, which could swallow a step as small as one dot.
ElRect nudged(const ElRect& r, double dx, double dy, double wMm, double hMm) {
    ElRect out = r;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return out;
    out.x = std::clamp(r.x + dx, 0.0, std::max(wMm - r.w, 0.0));
    out.y = std::clamp(r.y + dy, 0.0, std::max(hMm - r.h, 0.0));
    return out;
}

ElRect withField(const ElRect& r, Field field, double value, double wMm, double hMm, std::optional<double> aspect) {
    ElRect out = r;
    if (!std::isfinite(value)) return out;
    // An unusable ratio is dropped, so width and height are then set independently.
    if (aspect && !(std::isfinite(*aspect) && *aspect > 0)) aspect.reset();
    switch (field) {
        case Field::x:
            out.x = std::clamp(value, 0.0, std::max(wMm - r.w, 0.0));
            return out;
        case Field::y:
            out.y = std::clamp(value, 0.0, std::max(hMm - r.h, 0.0));
            return out;
        case Field::w:
        case Field::h:
            break;
    }
    // Sizes grow from the top-left corner up to the label's right and bottom edges.
    const double roomW = std::max(wMm - r.x, 0.0);
    const double roomH = std::max(hMm - r.y, 0.0);
    if (aspect) {
        const double asked = field == Field::w ? value : value / *aspect;
        // The ratio is height over width, so both limits become widths. With 40 mm of room across,
        // 20 mm down and a ratio of 2, the limit is 10 mm; a typed height of 30 asks for width 15
        // and yields 10 by 20.
        const double most = std::min(roomW, roomH / *aspect);
        // Lowering the minimum to the available room keeps clamp's bounds in order near an edge.
        out.w = std::clamp(asked, std::min(kMinWidthMm, most), most);
        out.h = out.w * *aspect;
    } else if (field == Field::w) {
        out.w = std::clamp(value, std::min(kMinWidthMm, roomW), roomW);
    } else {
        out.h = std::clamp(value, std::min(kMinWidthMm, roomH), roomH);
    }
    return out;
}

}  // namespace kavelo::ui::label_canvas
