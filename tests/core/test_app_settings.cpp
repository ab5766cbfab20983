#include <gtest/gtest.h>

#include <limits>

#include "core/model/app_settings.h"

namespace kavelo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(AppSettingsSafe, ReadsThroughTheSafeRule) {
    struct Case {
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
    const Case cases[] = {
        {dpiGet, dpiSet, kNaN, 300},      {dpiGet, dpiSet, kInf, 300},    {dpiGet, dpiSet, -kInf, 300},
        {dpiGet, dpiSet, 10, 36},         {dpiGet, dpiSet, 5000, 1200},   {dpiGet, dpiSet, 36, 36},
        {dpiGet, dpiSet, 1200, 1200},     {budGet, budSet, 0, 0.05},      {budGet, budSet, 1, 0.95},
        {logoGet, logoSet, -3, 0},        {gapGet, gapSet, 150, 100},     {padGet, padSet, 150, 100},
        {xGet, xSet, 0.01, 0.05},         {xGet, xSet, kNaN, 0.5},        {barGet, barSet, 0.5, 1},
        {barGet, barSet, 301, 300},
    };
    for (const auto& c : cases) {
        AppSettings s;
        c.set(s, c.stored);
        EXPECT_DOUBLE_EQ(c.get(s), c.expected) << "stored " << c.stored;
    }
}

TEST(AppSettingsSafe, StoredValuesAreNeverClamped) {
    AppSettings s;
    s.dpi = 5000;
    AppSettings copy = s;
    EXPECT_EQ(copy.dpi, 5000);
    EXPECT_EQ(copy.safeDpi(), 1200);
}

}  // namespace
}  // namespace kavelo
