#pragma once
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/app_settings.h"
#include "core/model/data_source.h"
#include "core/model/symbology.h"

namespace kavelo {

struct ElRect {
    double x = 0, y = 0, w = 0, h = 0;
    nlohmann::ordered_json toJson() const;
    // None unless "x", "y", "w" and "h" all read as numbers (core/lenient_json.h).
    static std::optional<ElRect> fromJson(const nlohmann::ordered_json& j);
};

// Rectangles keyed by element key, in insertion order.
class ElMap {
public:
    bool contains(const std::string& key) const;
    const ElRect* find(const std::string& key) const;
    ElRect* find(const std::string& key);
    void set(const std::string& key, const ElRect& rect);  // replaces in place or appends
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::vector<std::pair<std::string, ElRect>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, ElRect>> entries_;
};

inline constexpr const char* kElementKeys[] = {"title", "twoD", "oneD", "hri"};

// The free label layout of the label designer.
struct LabelSpec {
    double wMm = 90;
    double hMm = 50;
    std::string title;
    bool twoDOn = true;
    bool oneDOn = true;
    bool titleOn = true;
    bool hriOn = true;
    bool frameShown = true;
    bool framePrinted = false;
    bool snap = true;
    std::optional<std::string> bgImagePath;
    double hriFontMm = 0;
    ElMap el;

    LabelSpec clone() const { return *this; }
    bool on(const std::string& key) const;
    void setOn(const std::string& key, bool on);  // an unknown key changes nothing
    nlohmann::ordered_json toJson() const;
    // Reads over the current values by the project file's lenient rules: a missing, null or
    // wrong-typed value keeps the current one. ProjectError when `j` is not an object.
    void applyJson(const nlohmann::ordered_json& j);
};

struct LabelTexts {
    std::string oneD;
    std::string twoD;
    std::string hri;                 // the shared human-readable line
    bool oneDElementString = false;  // `oneD` is a GS1 element string "(AI)value…" (encode as GS1 data)
};

// Payloads of the 1D and 2D symbol and the shared line; identifier errors propagate. In GS1 work the
// 1D text is the element string, which only a GS1-128 can carry: renderers use labelTextsFor instead.
LabelTexts labelTexts(const DataSourceInput& input, const std::optional<std::string>& serial = std::nullopt);

// The texts a label of this workspace prints: as labelTexts, except that in GS1 work the 1D text is what
// the workspace's 1D symbology can carry (the GTIN for Code 128/39, the EAN/UPC number), the element
// string only for GS1-128. A symbology that cannot carry the GTIN raises FormatError with the reason
// (only in a mode that draws a 1D symbol).
LabelTexts labelTextsFor(const AppSettings& settings, const std::optional<std::string>& serial = std::nullopt);

// The texts a label of this layout prints: as above, except that the shared line names what the shown
// symbols carry. Without a 2D symbol on the label the Digital Link is encoded nowhere, so the line is
// the 1D symbol's own text (a GS1 element string in its human-readable form "(01) … (21) …"), or the
// element string's when the label has no 1D symbol either.
LabelTexts labelTextsFor(const AppSettings& settings, const LabelSpec& spec,
                         const std::optional<std::string>& serial = std::nullopt);

struct SizeMm {
    double w = 0, h = 0;
    // The whole dots per module the size was measured at (0: not known). A symbol shrunk to fit keeps a
    // whole number of them.
    long long moduleDots = 0;
};

// Places the shown elements afresh from the symbols' natural sizes (their printed sizes at the
// workspace's module): each symbol keeps its natural size when the label holds it, so that it prints
// at the workspace's X-dimension; otherwise it shrinks to the largest whole-dot module that fits.
void autoArrangeLabel(LabelSpec& spec, std::optional<SizeMm> twoD, std::optional<SizeMm> oneD);

// Font sizes of the title and of the shared line for rectangles of height h (mm).
double titleFontMm(double h);
double hriFontMmFor(const LabelSpec& spec, double h);

// Whether an element is drawn in a workspace of this mode.
bool labelElementShown(const LabelSpec& spec, const std::string& key, AppMode mode);

// Natural sizes of the symbols a label of this workspace shows (none for a hidden symbol, or one that
// does not fit or cannot be encoded); core/compose/label_prepare.h measures them.
struct LabelNaturalSizes {
    std::optional<SizeMm> twoD;
    std::optional<SizeMm> oneD;
};

// True when an element shown in this mode has no rectangle yet, so the label must be arranged first.
bool labelNeedsArrange(const LabelSpec& spec, AppMode mode);

// Symbol rectangles take their height from their width and the symbol's natural proportions.
void applyLabelAspect(LabelSpec& spec, const LabelNaturalSizes& natural);

}  // namespace kavelo
