#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/data_source.h"
#include "core/model/symbology.h"

namespace kavelo {

struct ElRect {
    double x = 0, y = 0, w = 0, h = 0;
    nlohmann::ordered_json toJson() const;
    static ElRect fromJson(const nlohmann::ordered_json& j);  // std::invalid_argument on a wrong type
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
    nlohmann::ordered_json toJson() const;
    // Reads over the current values; std::invalid_argument on a value of the wrong type.
    void applyJson(const nlohmann::ordered_json& j);
};

struct LabelTexts {
    std::string oneD;
    std::string twoD;
    std::string hri;
};

// Payloads of the 1D and 2D symbol and the shared line; identifier errors propagate.
LabelTexts labelTexts(const DataSourceInput& input, const std::optional<std::string>& serial = std::nullopt);

struct SizeMm {
    double w = 0, h = 0;
};

// The printed size of a symbol at that module size, or none when it does not fit or cannot be encoded.
std::optional<SizeMm> naturalLabelSymbolSize(const std::string& data, QrEcLevel ecLevel, Symbology symbology,
                                             double barHeightMm, double dpi, double xDimensionMm);

void autoArrangeLabel(LabelSpec& spec, std::optional<SizeMm> twoD, std::optional<SizeMm> oneD);

// Font sizes of the title and of the shared line for rectangles of height h (mm).
double titleFontMm(double h);
double hriFontMmFor(const LabelSpec& spec, double h);

// Whether an element is drawn in a workspace of this mode.
bool labelElementShown(const LabelSpec& spec, const std::string& key, AppMode mode);

}  // namespace kavelo
