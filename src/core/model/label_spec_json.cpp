// The label layout's JSON form, as it sits inside the project file's "label" object.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/errors.h"
#include "core/lenient_json.h"
#include "core/model/label_spec.h"

namespace kavelo {
namespace {

using Json = nlohmann::ordered_json;
using lenient::boolOr;
using lenient::member;
using lenient::numberOr;

// The label sizes the studio's fields take. A file is held to the same range: a label kilometres long
// would only be refused by every export and every preview, after asking for gigabytes on the way.
constexpr double kMinLabelSideMm = 10;
constexpr double kMaxLabelSideMm = 2000;

// A NaN can only come from a caller, never from parsed text; it reads as the fresh layout's side.
double labelSide(double mm, double fresh) {
    return std::isnan(mm) ? fresh : std::clamp(mm, kMinLabelSideMm, kMaxLabelSideMm);
}

}  // namespace

Json ElRect::toJson() const {
    return Json{{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

std::optional<ElRect> ElRect::fromJson(const Json& j) {
    const std::optional<double> x = lenient::number(member(j, "x"));
    const std::optional<double> y = lenient::number(member(j, "y"));
    const std::optional<double> w = lenient::number(member(j, "w"));
    const std::optional<double> h = lenient::number(member(j, "h"));
    if (!x || !y || !w || !h) return std::nullopt;
    return ElRect{*x, *y, *w, *h};
}

Json LabelSpec::toJson() const {
    Json j = Json::object();
    j["wMm"] = wMm;
    j["hMm"] = hMm;
    j["title"] = title;
    j["on"] = Json{{"twoD", twoDOn}, {"oneD", oneDOn}, {"title", titleOn}, {"hri", hriOn}};
    j["frameShown"] = frameShown;
    j["framePrinted"] = framePrinted;
    j["snap"] = snap;
    j["hriFontMm"] = hriFontMm;
    if (bgImagePath) j["bgImagePath"] = *bgImagePath;
    Json rects = Json::object();
    for (const auto& [key, rect] : el.entries()) rects[key] = rect.toJson();
    j["el"] = std::move(rects);
    return j;
}

void LabelSpec::applyJson(const Json& j) {
    if (!j.is_object()) throw ProjectError(std::string("a label layout must be an object, not ") + j.type_name());

    // Each value read falls back to the one already there, so a wrong-typed member keeps it.
    const double readW = numberOr(j, "wMm", wMm);
    const double readH = numberOr(j, "hMm", hMm);
    wMm = labelSide(readW, LabelSpec{}.wMm);
    hMm = labelSide(readH, LabelSpec{}.hMm);
    // A size brought into range invalidates the placements, as a new size typed in the fields does: the
    // label is arranged afresh (the rectangles read below would lie outside it).
    const bool resized = wMm != readW || hMm != readH;
    hriFontMm = numberOr(j, "hriFontMm", hriFontMm);
    // A NaN can only come from a caller, never from parsed text; it reads as automatic.
    hriFontMm = std::isnan(hriFontMm) ? 0.0 : std::clamp(hriFontMm, 0.0, 30.0);

    title = lenient::stringOr(j, "title", std::move(title));
    // A file cannot remove a background that is already set: only a path replaces it.
    if (auto path = lenient::string(member(j, "bgImagePath"))) bgImagePath = std::move(path);

    frameShown = boolOr(j, "frameShown", frameShown);
    framePrinted = boolOr(j, "framePrinted", framePrinted);
    snap = boolOr(j, "snap", snap);

    if (const Json* on = member(j, "on"); on && on->is_object()) {
        twoDOn = boolOr(*on, "twoD", twoDOn);
        oneDOn = boolOr(*on, "oneD", oneDOn);
        titleOn = boolOr(*on, "title", titleOn);
        hriOn = boolOr(*on, "hri", hriOn);
    }

    // The rectangles are replaced as a whole. One without four readable coordinates is left out
    // rather than placed at 0: its element then has no rectangle, and the next drawing arranges the
    // label anew instead of showing a symbol squeezed into a corner.
    if (const Json* rects = member(j, "el"); rects && rects->is_object()) {
        el.clear();
        for (const auto& [key, value] : rects->items()) {
            if (auto rect = ElRect::fromJson(value)) el.set(key, *rect);
        }
    }
    if (resized) el.clear();
}

}  // namespace kavelo
