/*
 * Checks that print settings outside their range are kept as typed, while the values handed to a
 * symbol are clamped. The tests work outward: first the safe getters alone, then a trip through
 * the workspace store and the project file, then the configs built by the single, batch and
 * combined-label paths. The bounds in the first test's table reappear as expected values in the
 * later tests, so a limit changed in AppSettings has to be followed through all three.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/compose/batch_build.h"
#include "core/compose/combined_label.h"
#include "core/model/app_settings.h"
#include "core/project/project_io.h"
#include "core/state/workspace.h"

namespace kavelo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(AppSettingsSafe, ReadsThroughTheSafeRule) {
    struct Case {
        // Getter and setter are plain function pointers, so one table can cover differently named
        // fields. The lambdas below convert to them only because they capture nothing.
        double (*get)(const AppSettings&);
        void (*set)(AppSettings&, double);
        double stored;
        double expected;
    };
    auto dpiGet = [](const AppSettings& s) { return s.safeDpi(); };
    auto dpiSet = [](AppSettings& s, double v) { s.dpi = v; };
    auto budGet = [](const AppSettings& s) { return s.safeLogoEcBudget(); };
    auto budSet = [](AppSettings& s, double v) { s.logoEcBudget = v; };
    auto logoGet = [](const AppSettings& s) { return s.safeLogoSideMm(); };
    auto logoSet = [](AppSettings& s, double v) { s.logoSideMm = v; };
    auto gapGet = [](const AppSettings& s) { return s.safeLabelGapMm(); };
    auto gapSet = [](AppSettings& s, double v) { s.labelGapMm = v; };
    auto padGet = [](const AppSettings& s) { return s.safeLabelPaddingMm(); };
    auto padSet = [](AppSettings& s, double v) { s.labelPaddingMm = v; };
    auto xGet = [](const AppSettings& s) { return s.safeXDimensionMm(); };
    auto xSet = [](AppSettings& s, double v) { s.xDimensionMm = v; };
    auto barGet = [](const AppSettings& s) { return s.safeBarHeightMm(); };
    auto barSet = [](AppSettings& s, double v) { s.barHeightMm = v; };
    // Non-finite values fall back to a default rather than to the nearest bound: +inf dpi reads as
    // 300, while 5000 reads as 1200. Finite values stop at the bound they crossed, and 36 and 1200
    // pass unchanged, so both ends of the dpi range are inclusive.
    const Case cases[] = {
        {dpiGet, dpiSet, kNaN, 300},  {dpiGet, dpiSet, kInf, 300},  {dpiGet, dpiSet, -kInf, 300},
        {dpiGet, dpiSet, 10, 36},     {dpiGet, dpiSet, 5000, 1200}, {dpiGet, dpiSet, 36, 36},
        {dpiGet, dpiSet, 1200, 1200}, {budGet, budSet, 0, 0.05},    {budGet, budSet, 1, 0.95},
        {logoGet, logoSet, -3, 0},    {gapGet, gapSet, 150, 100},   {padGet, padSet, 150, 100},
        {xGet, xSet, 0.01, 0.05},     {xGet, xSet, kNaN, 0.5},      {barGet, barSet, 0.5, 1},
        {barGet, barSet, 301, 300},
    };
    for (const auto& c : cases) {
        // Fresh settings for each row keep one row's stored value from leaking into the next.
        AppSettings s;
        c.set(s, c.stored);
        EXPECT_DOUBLE_EQ(c.get(s), c.expected) << "stored " << c.stored;
    }
}

// What a person typed survives the store and the project file; only what is computed from it is clamped.
TEST(AppSettingsSafe, StoredValuesAreNeverClampedButTheSymbolReadsSafeOnes) {
    AppSettings typed;
    // Each value lies outside its safe range, so a clamp at any step on the way to the store or
    // the file would change it and fail the comparisons below.
    typed.dpi = 5000;
    typed.xDimensionMm = 0.01;
    typed.barHeightMm = 301;
    typed.logoSideMm = -3;
    typed.logoEcBudget = 1;

    Workspace ws;
    // The callback ignores the current settings it is given and returns the typed ones whole.
    ws.appController.update([&](const AppSettings&) { return typed; });
    const auto reopened = ProjectIo::decode(ProjectIo::encode(ws.settings(), nullptr), "p.kavelo");
    // A failed decode must stop the test here, because the loop dereferences reopened.
    ASSERT_TRUE(reopened);
    for (const AppSettings* s : {&ws.settings(), &reopened->settings}) {
        EXPECT_EQ(s->dpi, 5000);
        // Exact equality, not a tolerance: 0.01 has no exact binary form, so the project file must
        // hold enough digits to restore the same double.
        EXPECT_EQ(s->xDimensionMm, 0.01);
        EXPECT_EQ(s->barHeightMm, 301);
        EXPECT_EQ(s->logoSideMm, -3);
        EXPECT_EQ(s->logoEcBudget, 1);

        // Bar height and logo side are both checked on one config, so singleConfig must fill the
        // linear and the 2D fields alike, whichever symbology it has picked.
        const EncodeConfig config = s->singleConfig();
        EXPECT_EQ(config.dpi, 1200);
        EXPECT_EQ(config.xDimensionMm, 0.05);
        EXPECT_EQ(config.barHeightMm, 300);
        EXPECT_EQ(config.logoSideMm, 0);
        EXPECT_EQ(config.logoEcBudget, 0.95);
    }
}

// Whichever mode draws a symbol, it reads the same print fields through the safe getters, so the same
// workspace prints it at the same size. Each kind is checked on the fields it reads (a 2D symbol has
// no bar height, a linear one no QR level or logo); the combined label's own logo budget is its rule.
TEST(EncodeConfigProducers, EveryModeReadsTheSafePrintFields) {
    AppSettings s;
    s.ecLevel = QrEcLevel::high;
    s.dpi = 5000;
    s.xDimensionMm = 0.01;
    s.barHeightMm = 301;
    s.logoSideMm = 4;
    s.logoEcBudget = 1;
    // Works on a copy, so the producers get settings that differ in the mode alone and any
    // mismatch below comes from the producer.
    const auto in = [&s](AppMode mode) {
        AppSettings m = s;
        m.mode = mode;
        return m;
    };
    const auto run2 = buildBatchFor(in(AppMode::twoDSerial));
    const auto sheet2 = buildBatchFor(in(AppMode::twoDSheet));
    const auto run1 = buildBatchFor(in(AppMode::oneDSerial));
    const auto comboRun = buildBatchFor(in(AppMode::comboSerial));
    const auto combo = CombinedLabel::forSettings(in(AppMode::combo));
    // Every result is dereferenced below, so a mode that yields nothing has to end the test here.
    ASSERT_TRUE(run2 && sheet2 && run1 && comboRun && combo);

    const std::pair<const char*, EncodeConfig> twoD[] = {
        {"single", in(AppMode::twoD).singleConfig()}, {"run", *run2->twoDConfig},      {"sheet", *sheet2->twoDConfig},
        {"combined run", *comboRun->twoDConfig},      {"combined label", combo->twoD},
    };
    for (const auto& [who, c] : twoD) {
        EXPECT_TRUE(is2D(c.symbology)) << who;
        EXPECT_EQ(c.ecLevel, QrEcLevel::high) << who;
        EXPECT_EQ(c.dpi, 1200) << who;
        EXPECT_EQ(c.xDimensionMm, 0.05) << who;
        // 4 mm is already in range and must arrive unchanged, unlike dpi and module width, which
        // arrive clamped.
        EXPECT_EQ(c.logoSideMm, 4) << who;
    }
    const std::pair<const char*, EncodeConfig> oneD[] = {
        {"single", in(AppMode::oneD).singleConfig()},
        {"run", *run1->oneDConfig},
        {"combined run", *comboRun->oneDConfig},
        {"combined label", combo->oneD},
    };
    // The combined run and combined label appear in both tables, since each carries a 2D and a
    // linear config. is2D confirms that the two halves have not been swapped.
    for (const auto& [who, c] : oneD) {
        EXPECT_FALSE(is2D(c.symbology)) << who;
        EXPECT_EQ(c.dpi, 1200) << who;
        EXPECT_EQ(c.xDimensionMm, 0.05) << who;
        EXPECT_EQ(c.barHeightMm, 300) << who;
    }
}

}  // namespace
}  // namespace kavelo
