#include "core/sizing/gs1_symbol_sizes.h"

#include <cmath>

#include "core/sizing/dpi.h"
#include "core/text.h"

namespace kavelo {

namespace {

constexpr std::string_view kRetailTable = "GS1 symbol specification table 1";
constexpr std::string_view kDistributionTable = "GS1 symbol specification table 2";
constexpr std::string_view kHealthcareTable = "GS1 symbol specification table 6";

// The figures of the GS1 General Specifications' symbol specification tables (section 5.12.3 in
// current releases, 5.9.3 in release 18, 5.5.2.7 before that), in millimetres.
//
// Table 1, trade items scanned in general retail POS and not general distribution: EAN-13 and UPC-A
// share one row, EAN-8 has its own heights. GS1 DataMatrix and GS1 QR Code print at 1.5 times the
// linear X-dimensions (the table's own note on optical effects of image capture).
constexpr Gs1SymbolSize kRetailEan13{0.264, 0.330, 0.660, 18.28, 22.85, 45.70, kRetailTable};
constexpr Gs1SymbolSize kRetailEan8{0.264, 0.330, 0.660, 14.58, 18.23, 36.46, kRetailTable};
constexpr Gs1SymbolSize kRetail2D{0.396, 0.495, 0.990, std::nullopt, std::nullopt, std::nullopt, kRetailTable};
// Table 2, trade items scanned in general distribution only: GS1-128 (ITF-14 is not drawn here).
constexpr Gs1SymbolSize kDistributionGs1_128{0.495, 0.495, 1.016, 31.75, 31.75, 31.75, kDistributionTable};
// Table 6, regulated healthcare non-retail consumer trade items not scanned in general distribution.
constexpr Gs1SymbolSize kHealthcareGs1_128{0.170, 0.495, 0.495, 12.70, 12.70, 12.70, kHealthcareTable};
constexpr Gs1SymbolSize kHealthcareDataMatrix{0.254,        0.380,        0.495,           std::nullopt,
                                              std::nullopt, std::nullopt, kHealthcareTable};

// The tables give X-dimensions to the micrometre and heights to the hundredth of a millimetre: a
// value is compared at that precision, so a printed size that equals a band edge is inside it.
long long micrometres(double mm) {
    return std::llround(mm * 1000.0);
}
long long hundredths(double mm) {
    return std::llround(mm * 100.0);
}

std::string mm3(double mm) {
    return text::fixed(mm, 3) + " mm";
}
std::string mm2(double mm) {
    return text::fixed(mm, 2) + " mm";
}

}  // namespace

std::optional<Gs1SymbolSize> gs1SymbolSize(Gs1Application application, Symbology symbology) {
    switch (application) {
        case Gs1Application::none:
            return std::nullopt;
        case Gs1Application::retailPos:
            switch (symbology) {
                case Symbology::ean13:
                case Symbology::upcA:
                    return kRetailEan13;
                case Symbology::ean8:
                    return kRetailEan8;
                case Symbology::qrCode:
                case Symbology::dataMatrix:
                    return kRetail2D;
                default:
                    return std::nullopt;
            }
        case Gs1Application::generalDistribution:
            if (symbology == Symbology::gs1_128) return kDistributionGs1_128;
            return std::nullopt;
        case Gs1Application::healthcare:
            if (symbology == Symbology::gs1_128) return kHealthcareGs1_128;
            if (symbology == Symbology::dataMatrix) return kHealthcareDataMatrix;
            return std::nullopt;
    }
    return std::nullopt;
}

double gs1MinimumBarHeightMm(const Gs1SymbolSize& row, double xMm) {
    const double h0 = row.minHeightAtMinXMm.value_or(0);
    const double h1 = row.minHeightAtTargetXMm.value_or(h0);
    const double h2 = row.minHeightAtMaxXMm.value_or(h1);
    const auto between = [](double x, double x0, double x1, double y0, double y1) {
        return x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
    };
    if (!(xMm > row.minXMm)) return h0;
    if (xMm <= row.targetXMm) return between(xMm, row.minXMm, row.targetXMm, h0, h1);
    if (xMm < row.maxXMm) return between(xMm, row.targetXMm, row.maxXMm, h1, h2);
    return h2;
}

std::vector<std::string> gs1SizeProblems(Gs1Application application, Symbology symbology, double printedXMm,
                                         std::optional<double> printedBarHeightMm) {
    std::vector<std::string> problems;
    if (application == Gs1Application::none) return problems;
    const std::string who = std::string(label(application)) + ": ";
    const std::string symbol(label(symbology));
    const auto row = gs1SymbolSize(application, symbology);
    if (!row) {
        problems.push_back(who + "GS1 gives no size for " + symbol +
                           " in this application, so its size is not checked.");
        return problems;
    }
    const std::string range = mm3(row->minXMm) + " to " + mm3(row->maxXMm) + " (target " + mm3(row->targetXMm) + ", " +
                              std::string(row->table) + ")";
    const long long x = micrometres(printedXMm);
    if (x < micrometres(row->minXMm))
        problems.push_back(who + "the " + symbol + " X-dimension prints at " + mm3(printedXMm) +
                           ", below the GS1 minimum; allowed " + range + ".");
    else if (x > micrometres(row->maxXMm))
        problems.push_back(who + "the " + symbol + " X-dimension prints at " + mm3(printedXMm) +
                           ", above the GS1 maximum; allowed " + range + ".");
    if (printedBarHeightMm && row->minHeightAtMinXMm) {
        const double least = gs1MinimumBarHeightMm(*row, printedXMm);
        if (hundredths(*printedBarHeightMm) < hundredths(least))
            problems.push_back(who + "the " + symbol + " bars print " + mm2(*printedBarHeightMm) +
                               " high; GS1 asks at least " + mm2(least) + " at this X-dimension (" +
                               mm2(*row->minHeightAtTargetXMm) + " at the " + mm3(row->targetXMm) + " target, " +
                               std::string(row->table) + ").");
    }
    return problems;
}

std::vector<std::string> gs1SizeProblems(Gs1Application application, const EncodeConfig& config) {
    if (application == Gs1Application::none) return {};
    const double x = static_cast<double>(Dpi::moduleDots(config.xDimensionMm, config.dpi)) / config.dpi * 25.4;
    std::optional<double> height;
    if (!is2D(config.symbology))
        height = static_cast<double>(Dpi::dots(config.barHeightMm, config.dpi)) / config.dpi * 25.4;
    return gs1SizeProblems(application, config.symbology, x, height);
}

}  // namespace kavelo
