#include "core/sizing/raster_budget.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "core/errors.h"
#include "core/text.h"

namespace kavelo {

namespace {

std::atomic<double> budgetMegapixels{RasterBudget::kDefaultMegapixels};

std::string pixels(double v) {
    return std::isfinite(v) ? text::fixed(v, 0) : std::string("?");
}

}  // namespace

void RasterBudget::setMegapixels(double megapixels) {
    budgetMegapixels = std::isfinite(megapixels) && megapixels > 0 ? megapixels : kDefaultMegapixels;
}

double RasterBudget::megapixels() {
    return budgetMegapixels;
}

std::optional<std::string> RasterBudget::problem(double widthPx, double heightPx, double dpi, int copies,
                                                 const std::string& remedy) {
    const double limit = megapixels();
    const bool drawable = std::isfinite(widthPx) && std::isfinite(heightPx) && widthPx >= 1 && heightPx >= 1;
    // QImage addresses rows and columns with int; past that no budget matters.
    const bool addressable = drawable && widthPx <= INT_MAX / 4 && heightPx <= INT_MAX / 4;
    const double held = drawable ? widthPx * heightPx * std::max(copies, 1) : 0;
    if (drawable && addressable && held <= limit * 1e6) return std::nullopt;
    std::string size = pixels(widthPx) + " \u00d7 " + pixels(heightPx) + " px at " + text::fixed(dpi, 0) + " dpi";
    if (!drawable) return size + " is not an image that can be drawn; " + remedy;
    if (copies > 1) size += ", held " + std::to_string(copies) + " times at once,";
    return size + " is beyond the " + text::fixed(limit, limit == std::floor(limit) ? 0 : 2) + "-megapixel limit; " +
           remedy;
}

void RasterBudget::require(double widthPx, double heightPx, double dpi, int copies, const std::string& remedy) {
    if (auto reason = problem(widthPx, heightPx, dpi, copies, remedy)) throw FormatError(*reason);
}

void RasterBudget::require(double widthPx, double heightPx, double dpi, const RasterHold& hold,
                           const std::string& remedy) {
    const auto margin = static_cast<double>(std::max(0LL, hold.marginDots));
    require(widthPx + margin, heightPx + margin, dpi, hold.copies, remedy);
}

}  // namespace kavelo
