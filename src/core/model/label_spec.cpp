#include "core/model/label_spec.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/gs1/element_string.h"

namespace kavelo {

namespace {

// A natural size that cannot scale anything (zero or non-finite) counts as no symbol at all.
bool usable(const std::optional<SizeMm>& s) {
    return s && std::isfinite(s->w) && std::isfinite(s->h) && s->w > 0 && s->h > 0;
}

}  // namespace

bool ElMap::contains(const std::string& key) const {
    return find(key) != nullptr;
}

const ElRect* ElMap::find(const std::string& key) const {
    for (const auto& [k, r] : entries_) {
        if (k == key) return &r;
    }
    return nullptr;
}

ElRect* ElMap::find(const std::string& key) {
    for (auto& [k, r] : entries_) {
        if (k == key) return &r;
    }
    return nullptr;
}

void ElMap::set(const std::string& key, const ElRect& rect) {
    if (ElRect* existing = find(key)) {
        *existing = rect;
    } else {
        entries_.emplace_back(key, rect);
    }
}

bool LabelSpec::on(const std::string& key) const {
    if (key == "title") return titleOn;
    if (key == "twoD") return twoDOn;
    if (key == "oneD") return oneDOn;
    if (key == "hri") return hriOn;
    return false;
}

void LabelSpec::setOn(const std::string& key, bool on) {
    if (key == "title") titleOn = on;
    if (key == "twoD") twoDOn = on;
    if (key == "oneD") oneDOn = on;
    if (key == "hri") hriOn = on;
}

LabelTexts labelTexts(const DataSourceInput& input, const std::optional<std::string>& serial) {
    LabelTexts t;
    if (input.kind == DataSourceKind::rawText) {
        t.oneD = input.encodeWith(std::nullopt, serial);
        t.twoD = t.oneD;
        t.hri = t.oneD;
        return t;
    }
    t.oneD = input.encodeWith(SgtinFormat::elementString, serial);
    t.oneDElementString = true;
    t.twoD = input.encodeWith(SgtinFormat::digitalLink, serial);
    t.hri = t.twoD;
    return t;
}

LabelTexts labelTextsFor(const AppSettings& settings, const std::optional<std::string>& serial) {
    LabelTexts t = labelTexts(settings.data, serial);
    const Symbology oneD = settings.oneDSymbology;
    // A mode without a 1D symbol never asks its symbology to carry anything.
    if (!settings.data.isGs1() || oneD == Symbology::gs1_128 || !use1D(settings.mode)) return t;
    // Only GS1-128 carries an element string; the other linear symbologies get the GTIN form they can hold.
    if (auto p = settings.data.payloadFor(oneD, serial)) {
        t.oneD = std::move(*p);
        t.oneDElementString = settings.data.carriesElementString(oneD);
        return t;
    }
    if (auto reason = settings.data.carryError(oneD)) throw FormatError(*reason);
    return t;
}

LabelTexts labelTextsFor(const AppSettings& settings, const LabelSpec& spec, const std::optional<std::string>& serial) {
    LabelTexts t = labelTextsFor(settings, serial);
    if (labelElementShown(spec, "twoD", settings.mode)) return t;
    t.hri = t.oneDElementString ? humanReadableInterpretation(splitElementString(t.oneD, ElementStringLayout::product))
                                : t.oneD;
    return t;
}

void autoArrangeLabel(LabelSpec& spec, std::optional<SizeMm> twoD, std::optional<SizeMm> oneD) {
    spec.el.clear();
    const double W = spec.wMm;
    const double H = spec.hMm;
    const double m = std::clamp(0.04 * W, 1.5, 4.0);
    const double tf = std::clamp(0.09 * H, 2.2, 4.2);
    const double hf = spec.hriFontMm > 0 ? std::clamp(spec.hriFontMm, 0.8, 30.0) : std::clamp(0.07 * H, 1.8, 3.2);
    const double th = spec.titleOn ? 1.4 * tf : 0;
    const double hh = spec.hriOn ? 2 * 1.3 * hf + 0.6 : 0;
    const double g = 0.4 * m;

    // A label narrower than its two margins has no inner width: every element gets none rather than a
    // negative one, and the symbols shrink to nothing (the canvas then says the data does not fit).
    const double iw = std::max(W - 2 * m, 0.0);
    double t = m;
    if (spec.titleOn) {
        spec.el.set("title", {m, m, iw, th});
        t = m + th + g;
    }
    const double r = hh > 0 ? g + hh : 0;
    const double b = std::max(H - m - r - t, 4.0);

    const bool has2 = usable(twoD);
    const bool has1 = usable(oneD);
    // Each symbol at its natural size, or scaled down to the band's height.
    double f2 = has2 ? std::min(1.0, b / twoD->h) : 0;
    double f1 = has1 ? std::min(1.0, b / oneD->h) : 0;
    const double s = has2 && has1 ? m : 0;
    const double row = (has2 ? twoD->w * f2 : 0) + (has1 ? oneD->w * f1 : 0);
    // The 1D symbol gives way first: a 2D symbol that fits keeps the workspace's X-dimension, and the
    // linear one takes the rest of the row while it keeps at least a dot a module.
    const double rest = has2 && has1 ? iw - s - twoD->w * f2 : 0;
    if (row + s > iw && has2 && has1 && rest > 0 && oneD->moduleDots > 0 &&
        rest / oneD->w * static_cast<double>(oneD->moduleDots) >= 1) {
        f1 = std::min(f1, rest / oneD->w);
    } else if (row + s > iw && row > 0) {
        // The gap keeps its width, so the symbols share what is left of the inner width; scaling the
        // whole row (gap included) would push the shrunk pair past the margins.
        const double f = iw > s ? (iw - s) / row : iw / (row + s);
        f2 *= f;
        f1 *= f;
    }
    // A shrunk symbol takes the largest whole-dot module within its share, so that its rectangle is the
    // size it prints at (a fraction of a dot per module would print smaller than placed).
    const auto wholeDots = [](double f, const SizeMm& n) {
        if (f >= 1 || n.moduleDots <= 0) return f;
        const double dots = std::floor(f * static_cast<double>(n.moduleDots) + 1e-9);
        return dots >= 1 ? dots / static_cast<double>(n.moduleDots) : f;
    };
    double e2 = 0, d2 = 0, e1 = 0, d1 = 0;
    if (has2) {
        f2 = wholeDots(f2, *twoD);
        e2 = twoD->w * f2;
        d2 = twoD->h * f2;
    }
    if (has1) {
        f1 = wholeDots(f1, *oneD);
        e1 = oneD->w * f1;
        d1 = oneD->h * f1;
    }
    const double rh = std::max(d2, d1);
    t += (b - rh) / 2;
    double x = (iw - (e2 + e1 + s)) / 2 + m;
    if (has2) {
        spec.el.set("twoD", {x, t + (rh - d2) / 2, e2, d2});
        x += e2 + m;
    }
    if (has1) spec.el.set("oneD", {x, t + (rh - d1) / 2, e1, d1});
    if (spec.hriOn) spec.el.set("hri", {m, H - m - hh, iw, hh});
}

double titleFontMm(double h) {
    return std::max(h / 1.4, 1.5);
}

double hriFontMmFor(const LabelSpec& spec, double h) {
    if (spec.hriFontMm > 0) return std::clamp(spec.hriFontMm, 0.8, 30.0);
    return std::clamp(h / 2.6, 1.2, 3.2);
}

bool labelElementShown(const LabelSpec& spec, const std::string& key, AppMode mode) {
    if (key == "twoD") return use2D(mode) && spec.twoDOn;
    if (key == "oneD") return use1D(mode) && spec.oneDOn;
    if (key == "title") return spec.titleOn;
    if (key == "hri") return spec.hriOn;
    return false;
}

bool labelNeedsArrange(const LabelSpec& spec, AppMode mode) {
    for (const char* key : kElementKeys) {
        if (labelElementShown(spec, key, mode) && !spec.el.contains(key)) return true;
    }
    return false;
}

void applyLabelAspect(LabelSpec& spec, const LabelNaturalSizes& natural) {
    const auto apply = [&spec](const char* key, const std::optional<SizeMm>& n) {
        ElRect* r = spec.el.find(key);
        if (r && usable(n)) r->h = r->w * n->h / n->w;
    };
    apply("twoD", natural.twoD);
    apply("oneD", natural.oneD);
}

}  // namespace kavelo
