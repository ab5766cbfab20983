#include "core/sizing/gs1_symbol_sizes.h"

#include <cmath>

#include "core/sizing/dpi.h"
#include "core/text.h"

namespace kavelo {

namespace {

constexpr std::string_view kRetailTable = "GS1 symbol specification table 1";
constexpr std::string_view kRetailAi8200Table = "GS1 symbol specification table 1, addendum 1";
constexpr std::string_view kRetail2DTable = "GS1 symbol specification table 1, addendum 2";
constexpr std::string_view kDistributionTable = "GS1 symbol specification table 2";
constexpr std::string_view kHealthcareTable = "GS1 symbol specification table 6";
constexpr std::string_view kPharmacyDistributionTable = "GS1 symbol specification table 8";
constexpr std::string_view kHealthcareRetailTable = "GS1 symbol specification table 10";

constexpr std::nullopt_t kNone = std::nullopt;

// The figures of the GS1 General Specifications' symbol specification tables, in millimetres, as
// release 26 (January 2026) numbers them: section 5.12.3, tables 5-44 to 5-59 (section 5.9.3 in
// release 18, 5.5.2.7 before that). Each row below names its printed table.
//
// Not read from a GS1 document: the GS1 PDF could not be opened when these rows were last checked.
// Every figure below agrees with a published transcription of release 26's tables; check them against
// the release you certify to.
//
// Table 1 (5-44), trade items scanned in general retail POS and not general distribution: EAN-13 and
// UPC-A share one row, EAN-8 has its own heights.
constexpr Gs1SymbolSize kRetailEan13{0.264, 0.330, 0.660, 18.28, 22.85, 45.70, kRetailTable};
constexpr Gs1SymbolSize kRetailEan8{0.264, 0.330, 0.660, 14.58, 18.23, 36.46, kRetailTable};
// Table 1 addendum 2 (5-46), 2D barcodes: GS1 DataMatrix and the QR Code or Data Matrix of a GS1
// Digital Link print at 1.5 times the linear X-dimensions (the table's note on the optical effects of
// image capture), up to 0.990 mm.
constexpr Gs1SymbolSize kRetail2D{0.396, 0.495, 0.990, kNone, kNone, kNone, kRetail2DTable};
// Table 1 addendum 1 (5-45): a GS1 QR Code carrying an element string is allowed only there (the
// addendum for AI 8200), up to 0.743 mm. A GS1 QR Code with an element string is not in addendum 2.
constexpr Gs1SymbolSize kRetailGs1Qr{0.396, 0.495, 0.743, kNone, kNone, kNone, kRetailAi8200Table};
// Table 2 (5-47), trade items scanned in general distribution only. ITF-14 shares the GS1-128 row but
// is not drawn here; table 2 has no EAN-8 row. Its 2D row names GS1 DataMatrix and GS1 QR Code; a QR
// Code carrying a Digital Link is held to the same row here, as the table gives no other.
constexpr Gs1SymbolSize kDistributionGs1_128{0.495, 0.495, 1.016, 31.75, 31.75, 31.75, kDistributionTable};
constexpr Gs1SymbolSize kDistributionEan13{0.495, 0.660, 0.660, 34.28, 45.70, 45.70, kDistributionTable};
constexpr Gs1SymbolSize kDistribution2D{0.743, 0.743, 1.50, kNone, kNone, kNone, kDistributionTable};
// Table 6 (5-52), regulated healthcare non-retail consumer trade items not scanned in general
// distribution. Its EAN/UPC rows widen table 1's X-dimension band down to 0.170 mm and keep table 1's
// heights; it has no QR Code row.
constexpr Gs1SymbolSize kHealthcareGs1_128{0.170, 0.495, 0.495, 12.70, 12.70, 12.70, kHealthcareTable};
constexpr Gs1SymbolSize kHealthcareDataMatrix{0.254, 0.380, 0.990, kNone, kNone, kNone, kHealthcareTable};
constexpr Gs1SymbolSize kHealthcareEan13{0.170, 0.330, 0.660, 18.28, 22.85, 45.70, kHealthcareTable};
constexpr Gs1SymbolSize kHealthcareEan8{0.170, 0.330, 0.660, 14.58, 18.23, 36.46, kHealthcareTable};
// Table 8 (5-54), trade items scanned in retail pharmacy and general distribution or non-retail
// pharmacy and general distribution: general distribution's sizes, a larger GS1 DataMatrix, no QR Code.
constexpr Gs1SymbolSize kPharmacyGs1_128{0.495, 0.495, 1.016, 31.75, 31.75, 31.75, kPharmacyDistributionTable};
constexpr Gs1SymbolSize kPharmacyDataMatrix{0.750, 0.750, 1.520, kNone, kNone, kNone, kPharmacyDistributionTable};
constexpr Gs1SymbolSize kPharmacyEan13{0.495, 0.660, 0.660, 34.28, 45.70, 45.70, kPharmacyDistributionTable};
constexpr Gs1SymbolSize kPharmacyEan8{0.495, 0.660, 0.660, 27.35, 36.46, 36.46, kPharmacyDistributionTable};
// Table 10 (5-56), regulated healthcare retail consumer trade items not scanned in general
// distribution: table 1's EAN/UPC rows, a short GS1-128, no QR Code.
constexpr Gs1SymbolSize kHealthcareRetailGs1_128{0.264, 0.330, 0.660, 12.70, 12.70, 12.70, kHealthcareRetailTable};
constexpr Gs1SymbolSize kHealthcareRetailDataMatrix{0.396, 0.495, 0.990, kNone, kNone, kNone, kHealthcareRetailTable};
constexpr Gs1SymbolSize kHealthcareRetailEan13{0.264, 0.330, 0.660, 18.28, 22.85, 45.70, kHealthcareRetailTable};
constexpr Gs1SymbolSize kHealthcareRetailEan8{0.264, 0.330, 0.660, 14.58, 18.23, 36.46, kHealthcareRetailTable};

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

std::optional<Gs1SymbolSize> gs1SymbolSize(Gs1Application application, Symbology symbology, bool elementString) {
    const bool eanUpc = symbology == Symbology::ean13 || symbology == Symbology::upcA;
    switch (application) {
        case Gs1Application::none:
            return std::nullopt;
        case Gs1Application::retailPos:
            if (eanUpc) return kRetailEan13;
            if (symbology == Symbology::ean8) return kRetailEan8;
            if (symbology == Symbology::qrCode) return elementString ? kRetailGs1Qr : kRetail2D;
            if (symbology == Symbology::dataMatrix) return kRetail2D;
            return std::nullopt;
        case Gs1Application::generalDistribution:
            if (symbology == Symbology::gs1_128) return kDistributionGs1_128;
            if (eanUpc) return kDistributionEan13;
            if (is2D(symbology)) return kDistribution2D;
            return std::nullopt;
        case Gs1Application::healthcare:
            if (symbology == Symbology::gs1_128) return kHealthcareGs1_128;
            if (symbology == Symbology::dataMatrix) return kHealthcareDataMatrix;
            if (eanUpc) return kHealthcareEan13;
            if (symbology == Symbology::ean8) return kHealthcareEan8;
            return std::nullopt;
        case Gs1Application::healthcareRetail:
            if (symbology == Symbology::gs1_128) return kHealthcareRetailGs1_128;
            if (symbology == Symbology::dataMatrix) return kHealthcareRetailDataMatrix;
            if (eanUpc) return kHealthcareRetailEan13;
            if (symbology == Symbology::ean8) return kHealthcareRetailEan8;
            return std::nullopt;
        case Gs1Application::pharmacyDistribution:
            if (symbology == Symbology::gs1_128) return kPharmacyGs1_128;
            if (symbology == Symbology::dataMatrix) return kPharmacyDataMatrix;
            if (eanUpc) return kPharmacyEan13;
            if (symbology == Symbology::ean8) return kPharmacyEan8;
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
                                         std::optional<double> printedBarHeightMm, bool elementString) {
    std::vector<std::string> problems;
    if (application == Gs1Application::none) return problems;
    const std::string who = std::string(label(application)) + ": ";
    const std::string symbol(label(symbology));
    const auto row = gs1SymbolSize(application, symbology, elementString);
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
    return gs1SizeProblems(application, config.symbology, x, height, config.gs1ElementString);
}

}  // namespace kavelo
