#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/sizing/linear_metrics.h"
#include "core/sizing/logo_ec.h"
#include "core/sizing/sizer.h"
#include "core/symbols/barcode_factory.h"

using namespace kavelo;

namespace {

constexpr const char* kElementString = "(01)80614141123458(21)6789";
constexpr const char* kEstimateWarning =
    "Width is an estimate; the encoder's mode choices may shift it by a few modules.";
constexpr const char* kLinearLogoWarning =
    "A logo must not overlap the bars of a 1D code — it is placed in the caption/quiet band only.";

EncodeConfig config(Symbology s, std::string data, QrEcLevel level = QrEcLevel::medium) {
    EncodeConfig c;
    c.symbology = s;
    c.data = std::move(data);
    c.ecLevel = level;
    c.dpi = 300;
    c.xDimensionMm = 0.5;
    return c;
}

}  // namespace

TEST(Dpi, ModuleDotsIsWholeAndAtLeastOne) {
    EXPECT_EQ(Dpi::moduleDots(0.5, 300), 6);
    EXPECT_EQ(Dpi::moduleDots(0.33, 300), 4);
    EXPECT_EQ(Dpi::moduleDots(0.05, 36), 1);
    EXPECT_EQ(Dpi::moduleDots(0.254, 50), 1);   // 0.5 exactly rounds away from zero
    EXPECT_EQ(Dpi::moduleDots(0.762, 100), 3);  // 2.99999… to the nearest
}

TEST(Sizer, QrCode) {
    const SizeResult r = Sizer::compute(config(Symbology::qrCode, std::string(20, 'a')));
    EXPECT_TRUE(r.fits);
    EXPECT_EQ(r.description, "Version 2 · 25×25 modules");
    EXPECT_EQ(r.physical.widthPx, 198);
    EXPECT_EQ(r.physical.heightPx, 198);
    EXPECT_EQ(r.physical.mm(), "16.76 × 16.76 mm");
    EXPECT_EQ(r.physical.inch(), "0.660 × 0.660 in");
    EXPECT_EQ(r.physical.px(), "198 × 198 px");
    EXPECT_EQ(r.byteCount, 20);
    EXPECT_EQ(r.byteCapacity, 26);
    EXPECT_FALSE(r.logo.has_value());
    EXPECT_TRUE(r.warnings.empty());
}

TEST(Sizer, QrCodeLogoOverBudget) {
    EncodeConfig c = config(Symbology::qrCode, std::string(20, 'a'));
    c.logoSideMm = 5;
    c.logoEcBudget = 0.5;
    const SizeResult r = Sizer::compute(c);
    ASSERT_TRUE(r.logo.has_value());
    // 5 mm is 9.84 modules of 0.508 mm: 10 rounded, 11 to leave 7 modules on each side of the 25. The
    // budget counts that cleared square, (11 / 25)², not the raw logo side.
    EXPECT_NEAR(r.logo->coverage, 0.1936, 1e-9);
    EXPECT_DOUBLE_EQ(r.logo->budget, 0.075);
    // The largest square within 7.5 %: 6.85 modules, and 5 is the largest odd side.
    EXPECT_NEAR(r.logo->maxSafeSideMm, 5 * 0.508, 1e-9);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "Logo covers 19.4% of the symbol — over the 7.5% budget. Max safe logo ≈ 2.5 mm.");
    EXPECT_NEAR(r.logo->coverage / (r.logo->budget / c.logoEcBudget), 1.29, 0.005);

    // The automatic side for a 15 % share: the largest square within recovery × share, 25 × √0.0225 =
    // 3.75 modules, so 3.
    c.logoSideMm = 1;
    c.logoEcBudget = 0.15;
    const SizeResult automatic = Sizer::compute(c);
    ASSERT_TRUE(automatic.logo.has_value());
    EXPECT_NEAR(automatic.logo->maxSafeSideMm, 3 * 0.508, 1e-9);
    EXPECT_TRUE(automatic.warnings.empty());
}

TEST(Sizer, Overflow) {
    const SizeResult qr = Sizer::compute(config(Symbology::qrCode, std::string(1274, 'a'), QrEcLevel::high));
    EXPECT_FALSE(qr.fits);
    EXPECT_EQ(qr.description, "—");
    EXPECT_EQ(qr.physical.widthPx, 0);
    EXPECT_EQ(qr.physical.heightPx, 0);
    EXPECT_EQ(qr.physical.widthMm, 0);
    EXPECT_EQ(qr.physical.heightMm, 0);
    EXPECT_EQ(qr.physical.dpi, 300);
    EXPECT_EQ(qr.byteCount, 1274);
    EXPECT_FALSE(qr.byteCapacity.has_value());
    EXPECT_EQ(qr.warnings, std::vector<std::string>{"Data exceeds QR capacity at EC H"});

    // Bytes no mode packs tighter than one a codeword: one more than the largest symbol holds.
    const SizeResult dm = Sizer::compute(config(Symbology::dataMatrix, std::string(1557, '\xe9')));
    EXPECT_FALSE(dm.fits);
    EXPECT_EQ(dm.warnings, std::vector<std::string>{"Data exceeds the largest Data Matrix symbol"});
}

TEST(Sizer, DataMatrix) {
    // Bytes that only base 256 carries: 34 of them fill the 24×24 symbol's 36 data codewords.
    SizeResult r = Sizer::compute(config(Symbology::dataMatrix, std::string(34, '\xe9')));
    EXPECT_EQ(r.description, "Size 24×24");
    EXPECT_EQ(r.physical.widthPx, 26 * 6);
    EXPECT_EQ(r.physical.heightPx, 26 * 6);
    EXPECT_EQ(r.byteCapacity, 34);
    EXPECT_EQ(r.warnings,
              std::vector<std::string>{"Data Matrix correction is fixed at 40% (ECC 200) — not adjustable."});

    // 10×10: 5 of 8 codewords (62.5 %) is reported as 63 %; the logo warning comes first. A logo may
    // use half of that share: Reed-Solomon corrects half as many codewords as it has check codewords
    // when it does not know where the damage is.
    EncodeConfig c = config(Symbology::dataMatrix, "x");
    c.logoSideMm = 4;
    r = Sizer::compute(c);
    EXPECT_EQ(r.description, "Size 10×10");
    ASSERT_TRUE(r.logo.has_value());
    EXPECT_NEAR(r.logo->budget, 0.625 / 2 * 0.5, 1e-12);
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0].rfind("Logo covers ", 0), 0u);
    EXPECT_EQ(r.warnings[1], "Data Matrix correction is fixed at 63% (ECC 200) — not adjustable.");
}

TEST(Sizer, Ean13) {
    EncodeConfig c = config(Symbology::ean13, "4006381333931");
    c.xDimensionMm = 0.33;
    c.barHeightMm = 15;
    const SizeResult r = Sizer::compute(c);
    EXPECT_EQ(r.physical.widthPx, 452);
    EXPECT_EQ(r.physical.heightPx, 177);
    EXPECT_EQ(r.physical.mm(), "38.27 × 14.99 mm");
    EXPECT_EQ(r.description, "EAN-13 · 95 modules wide");
    EXPECT_FALSE(r.byteCapacity.has_value());
    EXPECT_TRUE(r.fits);
    EXPECT_TRUE(r.warnings.empty());
}

TEST(LinearMetrics, FormulaEstimate) {
    struct Case {
        Symbology symbology;
        std::string data;
        int modules;
    };
    const std::vector<Case> cases{
        {Symbology::code128, "0123456789", 90},
        {Symbology::code128, "AB12", 79},
        {Symbology::code128, "", 35},
        {Symbology::code128, "12345", 68},  // odd digit count rounds up
        {Symbology::code39, "ABCDE", 97},
        {Symbology::gs1_128, kElementString, 321},
        {Symbology::code128, "é€", 57},  // counted in UTF-16 units, not bytes
        {Symbology::ean13, "", 95},
        {Symbology::ean8, "x", 67},
        {Symbology::upcA, "", 95},
    };
    for (const Case& c : cases) EXPECT_EQ(LinearMetrics::estimate(c.symbology, c.data), c.modules) << c.data;
}

TEST(LinearMetrics, TwoDimensionalSymbologiesAreRejected) {
    try {
        LinearMetrics::moduleWidth(Symbology::qrCode, "x");
        ADD_FAILURE();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "QR Code is not 1D");
    }
    EXPECT_THROW(LinearMetrics::estimate(Symbology::dataMatrix, "x"), ArgumentError);
}

// The size of a linear symbol is the encoder's own: the sizer's module count equals the columns of
// the encoded symbol, without the estimate warning.
TEST(Sizer, LinearWidthIsTheEncodedSymbols) {
    struct Case {
        Symbology symbology;
        std::string data;
        int modules;  // as encoded
    };
    const std::vector<Case> cases{
        {Symbology::gs1_128, kElementString, 167}, {Symbology::gs1_128, "(01)80614141123458(21)AB-7(10)LOT1", 0},
        {Symbology::code128, "0123456789", 90},    {Symbology::code128, "AB12", 79},
        {Symbology::code128, "Kavelo-001", 145},   {Symbology::code128, "012345678", 101},
        {Symbology::code39, "ABCDE", 90},          {Symbology::code39, "A", 38},
        {Symbology::code39, "HELLO WORLD", 168},   {Symbology::ean8, "96385074", 67},
        {Symbology::upcA, "036000291452", 95},
    };
    for (const Case& c : cases) {
        const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::build(c.symbology), c.data);
        if (c.modules > 0) {
            EXPECT_EQ(symbol.columns, c.modules) << c.data;
        }
        const LinearWidth w = LinearMetrics::measure(c.symbology, c.data);
        EXPECT_EQ(w.modules, symbol.columns) << c.data;
        EXPECT_FALSE(w.estimated) << c.data;

        EncodeConfig cfg = config(c.symbology, c.data);
        cfg.xDimensionMm = 0.25;  // 3 dots at 300 dpi
        const SizeResult r = Sizer::compute(cfg);
        const int quiet = quietZoneModules(c.symbology) + rightQuietZoneModules(c.symbology);
        EXPECT_EQ(r.physical.widthPx, 3 * (symbol.columns + quiet)) << c.data;
        EXPECT_EQ(r.description,
                  std::string(label(c.symbology)) + " · " + std::to_string(symbol.columns) + " modules wide");
        EXPECT_TRUE(r.warnings.empty()) << c.data;
    }
}

TEST(Sizer, LinearFallsBackToTheEstimateAndSaysWhyWhenTheEncoderRefuses) {
    struct Case {
        Symbology symbology;
        std::string data;
    };
    const std::vector<Case> cases{
        {Symbology::code128, ""},
        {Symbology::code128, "5 €"},
        {Symbology::code39, "lower case"},
        {Symbology::gs1_128, "(01)80614141123459(21)6789"},
        {Symbology::gs1_128, "no element string"},
    };
    for (const Case& c : cases) {
        const LinearWidth w = LinearMetrics::measure(c.symbology, c.data);
        EXPECT_TRUE(w.estimated) << c.data;
        EXPECT_EQ(w.modules, LinearMetrics::estimate(c.symbology, c.data)) << c.data;
        ASSERT_TRUE(w.encoderError) << c.data;
        const SizeResult r = Sizer::compute(config(c.symbology, c.data));
        EXPECT_TRUE(r.fits);
        // The encoder's own reason first (the readout shows it), then the estimate note.
        EXPECT_EQ(r.warnings, (std::vector<std::string>{*w.encoderError, kEstimateWarning})) << c.data;
        EXPECT_EQ(r.warnings[0].rfind(std::string(label(c.symbology)), 0), 0u) << r.warnings[0];
    }
    EXPECT_EQ(Sizer::compute(config(Symbology::code128, "")).description, "Code 128 · 35 modules wide");

    // EAN and UPC keep their fixed widths, but data they cannot carry is still reported.
    const SizeResult ean = Sizer::compute(config(Symbology::ean13, "abc"));
    EXPECT_EQ(ean.description, "EAN-13 · 95 modules wide");
    ASSERT_EQ(ean.warnings.size(), 1u);
    EXPECT_EQ(ean.warnings[0].rfind("EAN-13", 0), 0u) << ean.warnings[0];
}

TEST(Sizer, LinearLogoWarning) {
    EncodeConfig c = config(Symbology::code39, "lower");
    c.logoSideMm = 4;
    const auto warnings = Sizer::compute(c).warnings;
    ASSERT_EQ(warnings.size(), 3u);  // the encoder's reason, then the estimate before the logo note
    EXPECT_EQ((std::vector<std::string>{warnings[1], warnings[2]}),
              (std::vector<std::string>{kEstimateWarning, kLinearLogoWarning}));
    c.data = "UPPER";
    EXPECT_EQ(Sizer::compute(c).warnings, std::vector<std::string>{kLinearLogoWarning});
    c.symbology = Symbology::ean13;
    c.data = "4006381333931";
    const SizeResult r = Sizer::compute(c);
    EXPECT_EQ(r.warnings, std::vector<std::string>{kLinearLogoWarning});
    EXPECT_FALSE(r.logo.has_value());
}

TEST(LogoEc, CountsTheWhiteSquareAndItsLargestSafeSide) {
    struct Case {
        int n;
        double share;
        int safeModules;  // the largest square (with the symbol's parity) within the share
    };
    // 6-dot modules at 300 dpi: 0.508 mm.
    for (const Case& c :
         {Case{25, 0.075, 5}, Case{24, 0.1, 6}, Case{24, 0.0625, 6}, Case{21, 0.001, 0}, Case{21, 1.0, 21}}) {
        SCOPED_TRACE(std::to_string(c.n) + " modules, share " + std::to_string(c.share));
        const LogoGeometry anyLogo = LogoGeometry::forSymbol(c.n, 1, 6, 300);
        const LogoBudget b = LogoEc::evaluate(anyLogo, c.share, 1.0);
        EXPECT_NEAR(b.maxSafeSideMm, c.safeModules * 0.508, 1e-9);
        if (c.safeModules == 0) continue;
        // A logo of the safe side clears exactly that square and stays within the budget; the next
        // possible square does not.
        const LogoGeometry safe = LogoGeometry::forSymbol(c.n, b.maxSafeSideMm, 6, 300);
        EXPECT_EQ(safe.squareModules, c.safeModules);
        EXPECT_LE(LogoEc::evaluate(safe, c.share, 1.0).coverage, b.budget);
        if (c.safeModules + 2 <= c.n) {
            const LogoGeometry over = LogoGeometry::forSymbol(c.n, (c.safeModules + 1) * 0.508, 6, 300);
            EXPECT_EQ(over.squareModules, c.safeModules + 2);
            EXPECT_GT(LogoEc::evaluate(over, c.share, 1.0).coverage, b.budget);
        }
    }
    const LogoBudget none = LogoEc::evaluate(LogoGeometry{}, 0.15, 0.5);
    EXPECT_EQ(none.coverage, 0);
    EXPECT_EQ(none.maxSafeSideMm, 0);
}

TEST(PhysicalSize, FromModulesAndTexts) {
    const PhysicalSize s = PhysicalSize::fromModules(113, 10, 4, 300);
    EXPECT_EQ(s.widthPx, 452);
    EXPECT_EQ(s.heightPx, 40);
    EXPECT_DOUBLE_EQ(s.widthMm, 452.0 / 300 * 25.4);
    EXPECT_EQ(s.mm(), "38.27 × 3.39 mm");
    EXPECT_EQ(s.inch(), "1.507 × 0.133 in");
    EXPECT_EQ(s.px(), "452 × 40 px");
}

// GS1-128 has two limits: 48 data characters and 165.10 mm with its quiet zones. Each is named on its
// own, so the user knows whether to shorten the data or lower the X-dimension.
TEST(Sizer, Gs1_128SaysWhichOfItsTwoLimitsIsBroken) {
    const auto warningsAt = [](double xMm, const std::string& data) {
        EncodeConfig c = config(Symbology::gs1_128, data);
        c.gs1ElementString = true;
        c.xDimensionMm = xMm;
        return Sizer::compute(c).warnings;
    };
    const auto mentions = [](const std::vector<std::string>& w, const std::string& part) {
        return std::any_of(w.begin(), w.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; });
    };
    const std::string product = "(01)09506000134352(21)ABC123";
    EXPECT_TRUE(mentions(warningsAt(0.8, product), "at most 165.10 mm long with its quiet zones; this one is"));
    EXPECT_FALSE(mentions(warningsAt(0.33, product), "165.10 mm"));
    EXPECT_FALSE(mentions(warningsAt(0.33, product), "at most 48"));
    const auto tooMuch = warningsAt(0.25, "(01)09506000134352(10)LOT42LOT42LOT42(21)ABC123ABC123ABC");
    EXPECT_TRUE(mentions(tooMuch, "at most 48 data characters"));
}
