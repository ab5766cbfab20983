#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/compose/combined_label.h"
#include "core/sizing/sizer.h"
#include "core/symbols/barcode_factory.h"
#include "support/test_support.h"

using namespace kavelo;

namespace {

CombinedLabel labelFor(const std::string& serial, Symbology twoD = Symbology::qrCode, double logoSideMm = 0) {
    return CombinedLabel::fromSgtin(Sgtin("80614141123458", serial), "https://id.gs1.org/", twoD, QrEcLevel::quartile,
                                    300, 0.5, 12, logoSideMm, LabelArrangement::stacked, 3, 2);
}

}  // namespace

TEST(CombinedLabel, FromSgtinBuildsBothSymbols) {
    const CombinedLabel label = labelFor("6789");
    EXPECT_EQ(label.oneD.symbology, Symbology::gs1_128);
    EXPECT_EQ(label.oneD.data, "(01)80614141123458(21)6789");
    EXPECT_TRUE(label.oneD.gs1ElementString);
    EXPECT_EQ(label.oneD.ecLevel, QrEcLevel::medium);
    EXPECT_EQ(label.oneD.barHeightMm, 12);
    EXPECT_EQ(label.oneD.logoSideMm, 0);
    EXPECT_EQ(label.twoD.symbology, Symbology::qrCode);
    EXPECT_EQ(label.twoD.data, "https://id.gs1.org/01/80614141123458/21/6789");
    EXPECT_FALSE(label.twoD.gs1ElementString);
    EXPECT_EQ(label.twoD.ecLevel, QrEcLevel::quartile);
    EXPECT_EQ(label.twoD.barHeightMm, 15);
    EXPECT_EQ(label.twoD.logoEcBudget, 0.5);

    // What a scanner reads from each symbol, and each symbol exactly as large as its size says.
    const Symbol oneD = BarcodeFactory::encode(BarcodeFactory::forConfig(label.oneD), label.oneD.data);
    EXPECT_EQ(test::decodeSymbol(oneD), "]C10180614141123458216789");
    EXPECT_EQ(label.oneDSize.description, "GS1-128 · 167 modules wide");
    EXPECT_EQ(oneD.columns, 167);
    EXPECT_EQ(label.oneDSize.physical.widthPx, 6 * (167 + 20));
    EXPECT_TRUE(label.oneDSize.warnings.empty());

    const Symbol twoD = BarcodeFactory::encode(BarcodeFactory::forConfig(label.twoD), label.twoD.data);
    EXPECT_EQ(test::decodeSymbol(twoD), label.twoD.data);
    EXPECT_EQ(label.twoDSize.physical.widthPx, 6 * (twoD.columns + 8));
}

TEST(CombinedLabel, OuterSizeIsTheSymbolImagesWithGapAndPadding) {
    // The 1D image is 321 modules + 20 of quiet zone at 6 dots (2046 px) wide, and its 15 mm bars
    // (177.17 dots) with the 4 % gap and 18 % band under them plus 60-dot margins above and below make
    // it round(216.14 + 120) = 336 px tall; the 2D image is 25 + 8 modules, 198 px square.
    CombinedLabel label;
    label.oneD.symbology = Symbology::gs1_128;
    label.oneD.dpi = label.twoD.dpi = 300;
    label.oneDSize.modulesWide = 321;
    label.oneDSize.modulesHigh = 1;
    label.twoDSize.modulesWide = label.twoDSize.modulesHigh = 25;
    label.gapMm = 3;
    label.paddingMm = 2;

    label.arrangement = LabelArrangement::stacked;
    PhysicalSize outer = label.outer();
    EXPECT_EQ(outer.px(), "2094 × 617 px");
    EXPECT_DOUBLE_EQ(outer.widthMm, 2094.0 / 300 * 25.4);
    EXPECT_DOUBLE_EQ(outer.heightMm, 617.0 / 300 * 25.4);
    EXPECT_EQ(outer.dpi, 300);
    label.arrangement = LabelArrangement::sideBySide;
    EXPECT_EQ(label.outer().px(), "2327 × 384 px");

    // Without gap and padding the label is exactly the union of the two symbol images.
    label.gapMm = 0;
    label.paddingMm = 0;
    EXPECT_EQ(label.outer().px(), "2244 × 336 px");
    label.arrangement = LabelArrangement::stacked;
    EXPECT_EQ(label.outer().px(), "2046 × 534 px");
}

TEST(CombinedLabel, WarningsOneDFirst) {
    // A space is outside the serial character set: the encoder says so, the 1D width falls back to
    // the estimate, and the sizer names the GS1 rule. The URL carries it as %20 (47 bytes, which the
    // encoder packs into a 24×24 Data Matrix).
    const CombinedLabel label = labelFor("67 89", Symbology::dataMatrix);
    EXPECT_EQ(label.warnings(), (std::vector<std::string>{
                                    "GS1-128: AI (21) position 3: character not allowed in a GS1 field: ' '",
                                    "Width is an estimate; the encoder's mode choices may shift it by a few modules.",
                                    "AI 21 (Serial number): a space is not in GS1 character set 82",
                                    "Data Matrix correction is fixed at 40% (ECC 200) — not adjustable."}));
}

TEST(CombinedLabel, TwoDOverflowEntersTheOuterSize) {
    // Lower case goes in byte mode: 1700 of them are more than version 40 holds at level Q.
    const CombinedLabel label = labelFor(std::string(1700, 'a'));
    EXPECT_FALSE(label.twoDSize.fits);
    const PhysicalSize outer = label.outer();
    // The 1D image alone: its 12 mm bars (141.73 dots) with gap and band, 172.91, and 60-dot margins.
    EXPECT_EQ(outer.widthPx, label.oneDSize.physical.widthPx + 2 * 24);
    EXPECT_EQ(outer.heightPx, 293 + 35 + 2 * 24);
    EXPECT_EQ(label.warnings().back(), "Data exceeds QR capacity at EC Q");
}

TEST(CombinedLabel, ForSettings) {
    AppSettings settings;
    settings.mode = AppMode::combo;
    settings.twoDSymbology = Symbology::dataMatrix;
    settings.dpi = 5000;  // read through the safe getter: 1200
    settings.labelGapMm = 4;
    settings.arrangement = LabelArrangement::sideBySide;
    std::optional<CombinedLabel> label = CombinedLabel::forSettings(settings);
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(label->oneD.data, "(01)80614141123458(21)6789");
    EXPECT_EQ(label->twoD.data, "https://id.gs1.org/01/80614141123458/21/6789");
    EXPECT_EQ(label->twoD.symbology, Symbology::dataMatrix);
    EXPECT_EQ(label->oneD.dpi, 1200);
    EXPECT_EQ(label->gapMm, 4);
    EXPECT_EQ(label->arrangement, LabelArrangement::sideBySide);

    // The data source's kind, format and serialize switch play no part.
    settings.data.kind = DataSourceKind::rawText;
    settings.data.sgtinFormat = SgtinFormat::sgtin96;
    settings.data.serialize = false;
    EXPECT_TRUE(CombinedLabel::forSettings(settings).has_value());

    for (AppMode mode : {AppMode::twoD, AppMode::oneD, AppMode::comboSerial, AppMode::twoDSheet}) {
        settings.mode = mode;
        EXPECT_FALSE(CombinedLabel::forSettings(settings).has_value()) << name(mode);
    }
    settings.mode = AppMode::combo;
    settings.data.serial = "";
    EXPECT_FALSE(CombinedLabel::forSettings(settings).has_value());
    settings.data.serial = "6789";
    settings.data.gtin = "80614141123459";
    EXPECT_FALSE(CombinedLabel::forSettings(settings).has_value());
}

TEST(CombinedLabel, LogoWarningIgnoresTheWorkspaceBudget) {
    AppSettings settings;
    settings.mode = AppMode::combo;
    settings.logoSideMm = 6;
    settings.logoEcBudget = 0.5;
    const auto a = CombinedLabel::forSettings(settings);
    settings.logoEcBudget = 0.95;
    const auto b = CombinedLabel::forSettings(settings);
    ASSERT_TRUE(a && b);
    ASSERT_FALSE(a->warnings().empty());
    EXPECT_EQ(a->warnings(), b->warnings());
    EXPECT_EQ(a->twoD.logoEcBudget, 0.5);
}
