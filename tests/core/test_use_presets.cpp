#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/compose/batch_build.h"
#include "core/model/app_settings.h"
#include "core/model/use_presets.h"
#include "core/sizing/gs1_symbol_sizes.h"

namespace kavelo {
namespace {

std::vector<std::string> aisOf(const DataSourceInput& d) {
    std::vector<std::string> out;
    for (const AiField& f : d.attributes) out.push_back(f.ai);
    return out;
}

// What each preset must leave in the workspace, as a user reads the task it names.
struct PresetCase {
    UsePreset preset;
    DataSourceKind kind;
    AppMode mode;
    Symbology printed;  // the symbol the size table is checked for
    Symbology twoD;     // unchanged from the default when the preset prints no 2D symbol
    Symbology oneD;
    SgtinFormat format;
    std::vector<std::string> ais;
    Gs1Application application;
    std::string summary;
};

TEST(UsePresets, EachSetsItsDataSymbolAndSizeTable) {
    const AppSettings defaults;
    const std::vector<PresetCase> cases{
        {UsePreset::euPharma,
         DataSourceKind::sgtin,
         AppMode::twoD,
         Symbology::dataMatrix,
         Symbology::dataMatrix,
         defaults.oneDSymbology,
         SgtinFormat::elementString,
         {"17", "10"},
         Gs1Application::healthcareRetail,
         "Set: GS1 DataMatrix \u00b7 (01)(17)(10)(21) \u00b7 Healthcare table 10 \u00b7 X 0.396 mm"},
        {UsePreset::usDscsa,
         DataSourceKind::sgtin,
         AppMode::twoD,
         Symbology::dataMatrix,
         Symbology::dataMatrix,
         defaults.oneDSymbology,
         SgtinFormat::elementString,
         {"17", "10"},
         Gs1Application::healthcareRetail,
         "Set: GS1 DataMatrix \u00b7 (01)(17)(10)(21) \u00b7 Healthcare table 10 \u00b7 X 0.396 mm"},
        {UsePreset::medicalUdi,
         DataSourceKind::sgtin,
         AppMode::twoD,
         Symbology::dataMatrix,
         Symbology::dataMatrix,
         defaults.oneDSymbology,
         SgtinFormat::elementString,
         {"17", "10"},
         Gs1Application::healthcare,
         "Set: GS1 DataMatrix \u00b7 (01)(17)(10)(21) \u00b7 optional (11)"},
        {UsePreset::retail2D,
         DataSourceKind::sgtin,
         AppMode::combo,
         Symbology::qrCode,
         Symbology::qrCode,
         Symbology::ean13,
         SgtinFormat::digitalLink,
         {"10", "17"},
         Gs1Application::retailPos,
         "Set: QR Code Digital Link + EAN-13 \u00b7 /01/\u2026/10/\u2026/21/\u2026?17=\u2026 \u00b7 Retail table 1"},
        {UsePreset::logisticLabel,
         DataSourceKind::sscc,
         AppMode::oneD,
         Symbology::gs1_128,
         defaults.twoDSymbology,
         Symbology::gs1_128,
         SgtinFormat::elementString,
         {},
         Gs1Application::generalDistribution,
         "Set: GS1-128 \u00b7 (00) \u00b7 General distribution table 2 \u00b7 X 0.495 mm \u00b7 bars 31.75 mm"},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(std::string(name(c.preset)));
        AppSettings s;
        applyPreset(s, c.preset);
        EXPECT_EQ(s.data.kind, c.kind);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.twoDSymbology, c.twoD);
        EXPECT_EQ(s.oneDSymbology, c.oneD);
        EXPECT_EQ(s.data.sgtinFormat, c.format);
        EXPECT_EQ(aisOf(s.data), c.ais);
        for (const AiField& f : s.data.attributes) EXPECT_EQ(f.value, "") << f.ai << " is left to fill";
        EXPECT_EQ(s.application, c.application);
        EXPECT_EQ(presetSummary(c.preset).rfind(c.summary, 0), 0u) << presetSummary(c.preset);
        // What the preset leaves alone.
        EXPECT_EQ(s.data.gtin, defaults.data.gtin);
        EXPECT_EQ(s.data.serial, defaults.data.serial);
        EXPECT_EQ(s.data.sscc, defaults.data.sscc);
        EXPECT_EQ(s.dpi, defaults.dpi);

        // The X-dimension lies in the band of the size table the preset names, for every symbol it
        // prints, and a linear symbol gets at least the bar height that X-dimension needs.
        std::vector<Symbology> printed{c.printed};
        if (isCombo(s.mode)) printed.push_back(s.oneDSymbology);
        for (Symbology symbology : printed) {
            SCOPED_TRACE(std::string(name(symbology)));
            const auto row = gs1SymbolSize(s.application, symbology);
            ASSERT_TRUE(row.has_value());
            EXPECT_GE(s.xDimensionMm, row->minXMm);
            EXPECT_LE(s.xDimensionMm, row->maxXMm);
            if (symbology == c.printed) {
                EXPECT_TRUE(s.xDimensionMm == row->minXMm || s.xDimensionMm == row->targetXMm)
                    << "the table's own figure, not a rounded one: " << s.xDimensionMm;
            }
            if (!is2D(symbology)) {
                EXPECT_GE(s.barHeightMm + 1e-9, gs1MinimumBarHeightMm(*row, s.xDimensionMm));
            }
            EXPECT_TRUE(gs1SizeProblems(s.application, symbology, s.xDimensionMm,
                                        is2D(symbology) ? std::nullopt : std::optional<double>(s.barHeightMm))
                            .empty());
        }
    }
}

TEST(UsePresets, KeepTypedValuesAndTheUsersOwnAisAndDropTheIdentifiersAis) {
    AppSettings s;
    s.data.attributes = {{"21", "stray"}, {"3103", "000525"}, {"10", "LOT42"}, {"00", "106141412345678908"}};
    applyPreset(s, UsePreset::euPharma);
    // The preset's AIs first, in its order, the lot as typed; then the weight the user added. The serial
    // is the product's own field and never an attribute; AI 00 is another identifier's and stays as
    // typed for the user to see (the rules flag it).
    EXPECT_EQ(s.data.attributes,
              (std::vector<AiField>{{"17", ""}, {"10", "LOT42"}, {"3103", "000525"}, {"00", "106141412345678908"}}));
    // The EU pack prints the pharmacist's lines under its code; another use prints the data again.
    EXPECT_EQ(s.hriBlock, HriBlock::pharma);

    applyPreset(s, UsePreset::logisticLabel);
    EXPECT_EQ(s.hriBlock, HriBlock::data);
    EXPECT_EQ(s.data.kind, DataSourceKind::sscc);
    EXPECT_EQ(aisOf(s.data), (std::vector<std::string>{"17", "10", "3103"}));
}

TEST(UsePresets, KeepTheKindOfRun) {
    struct Case {
        AppMode before;
        UsePreset preset;
        AppMode after;
    };
    const Case cases[] = {
        {AppMode::twoDSerial, UsePreset::euPharma, AppMode::twoDSerial},
        {AppMode::oneDSerial, UsePreset::usDscsa, AppMode::twoDSerial},
        {AppMode::twoDSheet, UsePreset::medicalUdi, AppMode::twoDSheet},
        {AppMode::twoDSerial, UsePreset::retail2D, AppMode::comboSerial},
        {AppMode::comboSerial, UsePreset::logisticLabel, AppMode::oneD},  // an SSCC carries no AI 21 run
        {AppMode::combo, UsePreset::euPharma, AppMode::twoD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.before)) + " + " + std::string(name(c.preset)));
        AppSettings s;
        s.mode = c.before;
        applyPreset(s, c.preset);
        EXPECT_EQ(s.mode, c.after);
    }
}

TEST(UsePresets, SerialIsSwitchedOnForTradeItems) {
    AppSettings s;
    s.data.serialize = false;
    applyPreset(s, UsePreset::usDscsa);
    EXPECT_TRUE(s.data.serialize);
}

TEST(UsePresets, PharmaLinesNameProductCodeSerialLotAndExpiry) {
    AppSettings s;
    applyPreset(s, UsePreset::euPharma);
    s.data.gtin = "9506000134352";  // a GTIN-13 prints as its GTIN-14
    s.data.serial = "ABC123";
    s.data.attributes = {{"17", "270331"}, {"10", "LOT42"}};
    EXPECT_EQ(pharmaHumanReadableLines(s.data),
              (std::vector<std::string>{"PC: 09506000134352", "SN: ABC123", "Lot: LOT42", "EXP: 270331"}));
    EXPECT_EQ(pharmaHumanReadableLines(s.data, std::string("ABC124"))[1], "SN: ABC124");

    s.data.serialize = false;
    s.data.attributes = {{"10", "LOT42"}};
    EXPECT_EQ(pharmaHumanReadableLines(s.data), (std::vector<std::string>{"PC: 09506000134352", "Lot: LOT42"}));
    s.data.gtin = "123";
    EXPECT_TRUE(pharmaHumanReadableLines(s.data).empty());
    s.data.kind = DataSourceKind::sscc;
    EXPECT_TRUE(pharmaHumanReadableLines(s.data).empty());
}

// A run of EU packs prints each item's own lines under its code, and its cells are tall enough for
// all four lines.
TEST(UsePresets, ARunOfPacksCaptionsEachItemWithItsOwnLines) {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    applyPreset(s, UsePreset::euPharma);
    s.data.gtin = "09506000134352";
    s.data.serial = "ABC100";
    s.data.attributes = {{"17", "270331"}, {"10", "LOT42"}};
    s.batchCount = 3;
    const std::optional<Batch> run = buildBatchFor(s);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->items.size(), 3u);
    EXPECT_EQ(run->items[2].twoDCaption,
              pharmaCaptionText({"PC: 09506000134352", "SN: ABC102", "Lot: LOT42", "EXP: 270331"}));
    EXPECT_GE(run->maxTwoDLines, 4);

    s.hriBlock = HriBlock::data;
    const std::optional<Batch> plain = buildBatchFor(s);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->items[0].twoDCaption);
}

}  // namespace
}  // namespace kavelo
