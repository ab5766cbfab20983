#include "ui/views/label_designer_math.h"

#include <algorithm>
#include <cmath>

namespace kavelo::ui::label_canvas {

double scale(double widthPx, double heightPx, double wMm, double hMm) {
    if (!(wMm > 0) || !(hMm > 0) || !std::isfinite(wMm) || !std::isfinite(hMm)) return kMinScale;
    const double s = std::min((widthPx - kFramePx) / wMm, (heightPx - kFramePx) / hMm);
    if (std::isnan(s)) return kMinScale;
    return std::clamp(s, kMinScale, kMaxScale);
}

std::optional<std::string> hitTest(const LabelSpec& drawn, AppMode mode, double px, double py) {
    for (const char* key : {"title", "hri", "twoD", "oneD"}) {
        if (!labelElementShown(drawn, key, mode)) continue;
        const ElRect* r = drawn.el.find(key);
        if (r && r->x <= px && px <= r->x + r->w && r->y <= py && py <= r->y + r->h) return std::string(key);
    }
    return std::nullopt;
}

Press press(const LabelSpec& drawn, AppMode mode, double px, double py, double scalePxPerMm) {
    Press p;
    p.key = hitTest(drawn, mode, px, py);
    if (!p.key) return p;
    const ElRect& r = *drawn.el.find(*p.key);
    const double t = std::max(14 / scalePxPerMm, 2.5);
    p.resizing = std::abs(px - (r.x + r.w)) <= t && std::abs(py - (r.y + r.h)) <= t;
    p.grabX = px - r.x;
    p.grabY = py - r.y;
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
    if (std::abs(nx + r.w / 2 - wMm / 2) < kSnapMm) nx = wMm / 2 - r.w / 2;
    if (std::abs(ny) < kSnapMm) ny = 0;
    if (std::abs(ny + r.h - hMm) < kSnapMm) ny = hMm - r.h;
    out.x = std::clamp(nx, 0.0, std::max(wMm - r.w, 0.0));
    out.y = std::clamp(ny, 0.0, std::max(hMm - r.h, 0.0));
    return out;
}

}  // namespace kavelo::ui::label_canvas
