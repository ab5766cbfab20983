#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/project/project_io.h"
#include "core/sizing/gs1_symbol_sizes.h"
#include "core/state/workspace.h"

namespace kavelo {
namespace {

bool mentions(const std::vector<std::string>& problems, const std::string& part) {
    for (const std::string& p : problems)
        if (p.find(part) != std::string::npos) return true;
    return false;
}

// Every row of every table, each X-dimension edge and each height point: on the edge is inside, one
// micrometre (X) or one hundredth of a millimetre (height) beyond it is outside.
struct Row {
    Gs1Application application;
    Symbology symbology;
    double minX, targetX, maxX;
    double h0, h1, h2;  // 0: a 2D row without heights
};

// The rows as GS1 General Specifications release 26 gives them (section 5.12.3).
const Row kRows[] = {
    // Table 1 and its addendum 2 (a GS1 QR Code with an element string is the test below).
    {Gs1Application::retailPos, Symbology::ean13, 0.264, 0.330, 0.660, 18.28, 22.85, 45.70},
    {Gs1Application::retailPos, Symbology::upcA, 0.264, 0.330, 0.660, 18.28, 22.85, 45.70},
    {Gs1Application::retailPos, Symbology::ean8, 0.264, 0.330, 0.660, 14.58, 18.23, 36.46},
    {Gs1Application::retailPos, Symbology::qrCode, 0.396, 0.495, 0.990, 0, 0, 0},
    {Gs1Application::retailPos, Symbology::dataMatrix, 0.396, 0.495, 0.990, 0, 0, 0},
    // Table 2.
    {Gs1Application::generalDistribution, Symbology::gs1_128, 0.495, 0.495, 1.016, 31.75, 31.75, 31.75},
    {Gs1Application::generalDistribution, Symbology::ean13, 0.495, 0.660, 0.660, 34.28, 45.70, 45.70},
    {Gs1Application::generalDistribution, Symbology::upcA, 0.495, 0.660, 0.660, 34.28, 45.70, 45.70},
    {Gs1Application::generalDistribution, Symbology::dataMatrix, 0.743, 0.743, 1.50, 0, 0, 0},
    {Gs1Application::generalDistribution, Symbology::qrCode, 0.743, 0.743, 1.50, 0, 0, 0},
    // Table 6.
    {Gs1Application::healthcare, Symbology::gs1_128, 0.170, 0.495, 0.495, 12.70, 12.70, 12.70},
    {Gs1Application::healthcare, Symbology::dataMatrix, 0.254, 0.380, 0.990, 0, 0, 0},
    {Gs1Application::healthcare, Symbology::ean13, 0.170, 0.330, 0.660, 18.28, 22.85, 45.70},
    {Gs1Application::healthcare, Symbology::upcA, 0.170, 0.330, 0.660, 18.28, 22.85, 45.70},
    {Gs1Application::healthcare, Symbology::ean8, 0.170, 0.330, 0.660, 14.58, 18.23, 36.46},
    // Table 10.
    {Gs1Application::healthcareRetail, Symbology::gs1_128, 0.264, 0.330, 0.660, 12.70, 12.70, 12.70},
    {Gs1Application::healthcareRetail, Symbology::dataMatrix, 0.396, 0.495, 0.990, 0, 0, 0},
    {Gs1Application::healthcareRetail, Symbology::ean13, 0.264, 0.330, 0.660, 18.28, 22.85, 45.70},
    {Gs1Application::healthcareRetail, Symbology::ean8, 0.264, 0.330, 0.660, 14.58, 18.23, 36.46},
    // Table 8.
    {Gs1Application::pharmacyDistribution, Symbology::gs1_128, 0.495, 0.495, 1.016, 31.75, 31.75, 31.75},
    {Gs1Application::pharmacyDistribution, Symbology::dataMatrix, 0.750, 0.750, 1.520, 0, 0, 0},
    {Gs1Application::pharmacyDistribution, Symbology::upcA, 0.495, 0.660, 0.660, 34.28, 45.70, 45.70},
    {Gs1Application::pharmacyDistribution, Symbology::ean8, 0.495, 0.660, 0.660, 27.35, 36.46, 36.46},
};

TEST(Gs1SymbolSizes, EveryBandEdgeOfEveryTableRow) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(label(row.application)) + " / " + std::string(label(row.symbology)));
        const bool linear = row.h0 > 0;
        const auto tall = linear ? std::optional<double>(100.0) : std::nullopt;
        EXPECT_TRUE(gs1SizeProblems(row.application, row.symbology, row.minX, tall).empty());
        EXPECT_TRUE(gs1SizeProblems(row.application, row.symbology, row.targetX, tall).empty());
        EXPECT_TRUE(gs1SizeProblems(row.application, row.symbology, row.maxX, tall).empty());
        const auto below = gs1SizeProblems(row.application, row.symbology, row.minX - 0.001, tall);
        ASSERT_EQ(below.size(), 1u);
        EXPECT_TRUE(mentions(below, "below the GS1 minimum")) << below[0];
        const auto above = gs1SizeProblems(row.application, row.symbology, row.maxX + 0.001, tall);
        ASSERT_EQ(above.size(), 1u);
        EXPECT_TRUE(mentions(above, "above the GS1 maximum")) << above[0];
        if (!linear) continue;
        const std::pair<double, double> points[] = {{row.minX, row.h0}, {row.targetX, row.h1}, {row.maxX, row.h2}};
        for (const auto& [x, h] : points) {
            SCOPED_TRACE("X " + std::to_string(x) + " mm, height " + std::to_string(h) + " mm");
            EXPECT_TRUE(gs1SizeProblems(row.application, row.symbology, x, h).empty());
            const auto low = gs1SizeProblems(row.application, row.symbology, x, h - 0.01);
            ASSERT_EQ(low.size(), 1u);
            EXPECT_TRUE(mentions(low, "GS1 asks at least " + text::fixed(h, 2) + " mm")) << low[0];
        }
    }
}

TEST(Gs1SymbolSizes, HeightsBetweenTheTablePointsFollowTheXDimension) {
    const auto ean13 = gs1SymbolSize(Gs1Application::retailPos, Symbology::ean13);
    ASSERT_TRUE(ean13.has_value());
    // EAN-13 heights scale with the magnification: 4 dots at 300 dpi print 0.339 mm modules.
    EXPECT_NEAR(gs1MinimumBarHeightMm(*ean13, 4 / 300.0 * 25.4), 23.45, 0.005);
    EXPECT_DOUBLE_EQ(gs1MinimumBarHeightMm(*ean13, 0.1), 18.28);
    EXPECT_DOUBLE_EQ(gs1MinimumBarHeightMm(*ean13, 2.0), 45.70);
    const auto gs1_128 = gs1SymbolSize(Gs1Application::generalDistribution, Symbology::gs1_128);
    ASSERT_TRUE(gs1_128.has_value());
    EXPECT_DOUBLE_EQ(gs1MinimumBarHeightMm(*gs1_128, 0.75), 31.75);
}

TEST(Gs1SymbolSizes, NoneChecksNothingAndAnUnlistedSymbolSaysSo) {
    for (Symbology s : {Symbology::qrCode, Symbology::code39, Symbology::ean13})
        EXPECT_TRUE(gs1SizeProblems(Gs1Application::none, s, 0.01, 0.5).empty());
    // Only where the table has no row: table 1 has no GS1-128, table 2 no EAN-8, the healthcare tables
    // no QR Code, none of them Code 128 or Code 39.
    const std::pair<Gs1Application, Symbology> unlisted[] = {
        {Gs1Application::retailPos, Symbology::gs1_128},
        {Gs1Application::retailPos, Symbology::code128},
        {Gs1Application::generalDistribution, Symbology::ean8},
        {Gs1Application::generalDistribution, Symbology::code39},
        {Gs1Application::healthcare, Symbology::qrCode},
        {Gs1Application::healthcare, Symbology::code39},
        {Gs1Application::healthcareRetail, Symbology::qrCode},
        {Gs1Application::pharmacyDistribution, Symbology::qrCode},
        {Gs1Application::pharmacyDistribution, Symbology::code128},
    };
    for (const auto& [application, symbology] : unlisted) {
        const auto problems = gs1SizeProblems(application, symbology, 0.5, 30.0);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], std::string(label(application)) + ": GS1 gives no size for " +
                                   std::string(label(symbology)) + " in this application, so its size is not checked.");
    }
}

// At retail point of sale a GS1 QR Code carrying an element string has only table 1's addendum for
// AI (8200), up to 0.743 mm; with a Digital Link, and GS1 DataMatrix either way, up to 0.990 mm.
TEST(Gs1SymbolSizes, ARetailQrCodeWithAnElementStringStopsAt0743) {
    PrintFields print;
    print.dpi = 600;
    print.xDimensionMm = 0.889;  // 21 dots
    const auto problems = [&print](Symbology symbology, const std::string& data, bool elementString) {
        return gs1SizeProblems(Gs1Application::retailPos,
                               EncodeConfig::of(symbology, data, elementString, print, PrintUse::ownKind));
    };
    const std::string elementString = "(01)09506000134352(10)LOT42";
    const std::string link = "https://id.gs1.org/01/09506000134352/10/LOT42";
    const auto qr = problems(Symbology::qrCode, elementString, true);
    ASSERT_EQ(qr.size(), 1u);
    EXPECT_EQ(qr[0],
              "Retail point of sale: the QR Code X-dimension prints at 0.889 mm, above the GS1 maximum; allowed "
              "0.396 mm to 0.743 mm (target 0.495 mm, GS1 symbol specification table 1, addendum 1).");
    EXPECT_TRUE(problems(Symbology::qrCode, link, false).empty());
    EXPECT_TRUE(problems(Symbology::dataMatrix, elementString, true).empty());
    print.xDimensionMm = 0.72;  // 17 dots, 0.720 mm: inside the addendum's band
    EXPECT_TRUE(problems(Symbology::qrCode, elementString, true).empty());
}

// Project files store the application by name: a file naming an old one reads as it always did, and
// the new tables go out and come back by theirs.
TEST(Gs1SymbolSizes, ProjectFilesKeepEachApplication) {
    const auto read = [](const std::string& name) {
        return ProjectIo::fromMap(nlohmann::ordered_json::parse(R"({"print":{"application":")" + name + R"("}})"))
            .application;
    };
    EXPECT_EQ(read("healthcare"), Gs1Application::healthcare);
    EXPECT_EQ(read("generalDistribution"), Gs1Application::generalDistribution);
    for (const Gs1ApplicationInfo& row : kGs1Applications) {
        AppSettings s;
        s.application = row.value;
        EXPECT_EQ(ProjectIo::fromMap(ProjectIo::toMap(s, nullptr)).application, row.value) << row.name;
    }
}

// The readout judges the symbol as it prints: a typed 0.264 mm at 300 dpi rounds to 3 dots, 0.254 mm.
TEST(Gs1SymbolSizes, TheReadoutWarnsAboutThePrintedSizeAndNamesTheRange) {
    AppSettings s;
    s.mode = AppMode::oneD;
    s.oneDSymbology = Symbology::ean13;
    s.data.gtin = "4006381333931";
    s.xDimensionMm = 0.264;
    s.barHeightMm = 25;
    s.application = Gs1Application::retailPos;
    {
        Workspace ws(s);
        const auto warnings = ws.readout.get()->warnings;
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0],
                  "Retail point of sale: the EAN-13 X-dimension prints at 0.254 mm, below the GS1 minimum; allowed "
                  "0.264 mm to 0.660 mm (target 0.330 mm, GS1 symbol specification table 1).");
    }
    s.dpi = 600;  // 0.264 mm is 6 dots, 0.254 mm again; 0.3 mm is 7 dots, 0.296 mm, inside
    s.xDimensionMm = 0.3;
    s.barHeightMm = 15;
    {
        Workspace ws(s);
        const auto warnings = ws.readout.get()->warnings;
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(mentions(warnings, "the EAN-13 bars print 14.99 mm high; GS1 asks at least 20.52 mm"))
            << warnings[0];
    }
    s.application = Gs1Application::none;
    EXPECT_TRUE(Workspace(s).readout.get()->warnings.empty());
}

// A run and the combined label check both of their symbols.
TEST(Gs1SymbolSizes, RunsAndCombinedLabelsCheckEachSymbol) {
    AppSettings s;
    s.application = Gs1Application::generalDistribution;
    s.xDimensionMm = 0.5;
    s.barHeightMm = 15;
    for (AppMode mode : {AppMode::combo, AppMode::comboSerial}) {
        SCOPED_TRACE(std::string(name(mode)));
        s.mode = mode;
        Workspace ws(s);
        const auto warnings = ws.readout.get()->warnings;
        // Table 2 gives the QR Code 0.743 mm at least.
        EXPECT_TRUE(mentions(warnings,
                             "General distribution: the QR Code X-dimension prints at 0.508 mm, below the "
                             "GS1 minimum"));
        EXPECT_TRUE(mentions(warnings,
                             "General distribution: the GS1-128 bars print 14.99 mm high; GS1 asks at "
                             "least 31.75 mm"));
    }
}

}  // namespace
}  // namespace kavelo
