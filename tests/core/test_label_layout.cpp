#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/compose/label_prepare.h"
#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/sizing/symbol_image.h"
#include "core/symbols/barcode_factory.h"

namespace kavelo {
namespace {

std::vector<std::string> keys(const LabelSpec& spec) {
    std::vector<std::string> out;
    for (const auto& [k, r] : spec.el.entries()) out.push_back(k);
    return out;
}

void expectRect(const ElRect* r, double x, double y, double w, double h) {
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->x, x, 1e-9);
    EXPECT_NEAR(r->y, y, 1e-9);
    EXPECT_NEAR(r->w, w, 1e-9);
    EXPECT_NEAR(r->h, h, 1e-9);
}

TEST(ElMap, SetReplacesInPlaceAndKeepsOrder) {
    ElMap m;
    m.set("oneD", {1, 2, 3, 4});
    m.set("custom", {0, 0, 1, 1});
    m.set("oneD", {5, 6, 7, 8});
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.entries()[0].first, "oneD");
    EXPECT_EQ(m.find("oneD")->x, 5);
    EXPECT_TRUE(m.contains("custom"));
    EXPECT_FALSE(m.contains("twoD"));
    EXPECT_EQ(m.find("twoD"), nullptr);

    LabelSpec spec;
    spec.el = m;
    LabelSpec copy = spec.clone();
    copy.el.find("oneD")->w = 99;
    EXPECT_EQ(spec.el.find("oneD")->w, 7) << "clone is deep";
}

TEST(LabelSpec, SwitchesAndShownElements) {
    LabelSpec s;
    s.twoDOn = false;
    s.hriOn = false;
    EXPECT_TRUE(s.on("title"));
    EXPECT_FALSE(s.on("twoD"));
    EXPECT_TRUE(s.on("oneD"));
    EXPECT_FALSE(s.on("hri"));
    EXPECT_FALSE(s.on("custom"));

    LabelSpec all;
    EXPECT_TRUE(labelElementShown(all, "twoD", AppMode::twoD));
    EXPECT_FALSE(labelElementShown(all, "oneD", AppMode::twoD));
    EXPECT_TRUE(labelElementShown(all, "oneD", AppMode::oneDSerial));
    EXPECT_FALSE(labelElementShown(all, "twoD", AppMode::oneDSheet));
    EXPECT_TRUE(labelElementShown(all, "twoD", AppMode::comboSerial));
    EXPECT_TRUE(labelElementShown(all, "title", AppMode::oneD));
    EXPECT_FALSE(labelElementShown(all, "custom", AppMode::combo));
    EXPECT_FALSE(labelElementShown(s, "twoD", AppMode::combo));
}

TEST(LabelTexts, GsOneWorkAndFreeText) {
    DataSourceInput gs1;
    LabelTexts t = labelTexts(gs1, std::string("0042"));
    EXPECT_EQ(t.oneD, "(01)80614141123458(21)0042");
    EXPECT_TRUE(t.oneDElementString);
    EXPECT_EQ(t.twoD, "https://id.gs1.org/01/80614141123458/21/0042");
    EXPECT_EQ(t.hri, t.twoD);
    gs1.sgtinFormat = SgtinFormat::sgtin96;  // the label ignores the workspace's 2D format
    EXPECT_EQ(labelTexts(gs1).twoD, "https://id.gs1.org/01/80614141123458/21/6789");
    EXPECT_THROW(labelTexts(gs1, std::string("")), FormatError);

    DataSourceInput raw;
    raw.kind = DataSourceKind::rawText;
    raw.rawText = "abc";
    t = labelTexts(raw, std::string("0042"));
    EXPECT_EQ(t.oneD, "abc0042");
    EXPECT_EQ(t.twoD, "abc0042");
    EXPECT_EQ(t.hri, "abc0042");
    EXPECT_FALSE(t.oneDElementString);
}

TEST(LabelTexts, OneDTextIsWhatTheSymbologyCarries) {
    AppSettings s;
    s.mode = AppMode::combo;
    s.data.gtin = "00614141123452";
    struct Case {
        Symbology symbology;
        std::string oneD;
        bool elementString;
    };
    const Case cases[] = {
        {Symbology::gs1_128, "(01)00614141123452(21)6789", true},
        {Symbology::code128, "00614141123452", false},
        {Symbology::code39, "00614141123452", false},
        {Symbology::ean13, "0614141123452", false},
    };
    for (const auto& c : cases) {
        s.oneDSymbology = c.symbology;
        const LabelTexts t = labelTextsFor(s);
        EXPECT_EQ(t.oneD, c.oneD) << name(c.symbology);
        EXPECT_EQ(t.oneDElementString, c.elementString) << name(c.symbology);
        EXPECT_EQ(t.twoD, "https://id.gs1.org/01/00614141123452/21/6789");
    }
    // An EAN-13 cannot drop the indicator digit 8: the reason is raised instead of a wrong text.
    s.data.gtin = "80614141123458";
    s.oneDSymbology = Symbology::ean13;
    EXPECT_THROW(labelTextsFor(s), FormatError);
    // A 2D mode draws no 1D symbol, so the symbology it would have used stops nothing.
    s.mode = AppMode::twoD;
    EXPECT_EQ(labelTextsFor(s).twoD, "https://id.gs1.org/01/80614141123458/21/6789");
}

TEST(LabelTexts, SharedLineNamesWhatTheShownSymbolsCarry) {
    AppSettings s;
    s.mode = AppMode::combo;
    LabelSpec spec;
    const std::string link = "https://id.gs1.org/01/80614141123458/21/6789";
    const std::string elementString = "(01) 80614141123458 (21) 6789";
    struct Case {
        const char* what;
        AppMode mode;
        bool twoDOn, oneDOn;
        std::string hri;
    };
    const Case cases[] = {
        {"both symbols", AppMode::combo, true, true, link},
        {"the 2D symbol hidden", AppMode::combo, false, true, elementString},
        {"a 1D mode", AppMode::oneD, true, true, elementString},
        {"a 1D run", AppMode::oneDSerial, true, true, elementString},
        {"only the 2D symbol", AppMode::combo, true, false, link},
        {"a 2D mode without its symbol", AppMode::twoD, false, true, elementString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.mode = c.mode;
        spec.twoDOn = c.twoDOn;
        spec.oneDOn = c.oneDOn;
        const LabelTexts t = labelTextsFor(s, spec);
        EXPECT_EQ(t.hri, c.hri);
        EXPECT_EQ(t.twoD, link);
        EXPECT_EQ(t.oneD, "(01)80614141123458(21)6789") << "the symbols carry what they carried";
    }
    // Another 1D symbology: the line is what it carries.
    s.mode = AppMode::oneD;
    s.data.gtin = "00614141123452";
    s.oneDSymbology = Symbology::code128;
    EXPECT_EQ(labelTextsFor(s, spec).hri, "00614141123452");
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = "abc";
    EXPECT_EQ(labelTextsFor(s, spec).hri, "abc");
}

TEST(NaturalLabelSymbolSize, PrintedSizeOrNone) {
    auto qr = naturalLabelSymbolSize(std::string(20, 'a'), QrEcLevel::medium, Symbology::qrCode, 15, 300, 0.5);
    ASSERT_TRUE(qr);
    EXPECT_NEAR(qr->w, 198 / 300.0 * 25.4, 1e-9);
    EXPECT_NEAR(qr->h, qr->w, 1e-9);
    auto ean = naturalLabelSymbolSize("0614141123452", QrEcLevel::medium, Symbology::ean13, 15, 300, 0.33);
    ASSERT_TRUE(ean);
    EXPECT_NEAR(ean->w, 452 / 300.0 * 25.4, 1e-9);
    EXPECT_NEAR(ean->h, 177 / 300.0 * 25.4, 1e-9);
    EXPECT_FALSE(naturalLabelSymbolSize(std::string(1274, 'a'), QrEcLevel::high, Symbology::qrCode, 15, 300, 0.5));
    EXPECT_FALSE(
        naturalLabelSymbolSize(std::string(4000, 'a'), QrEcLevel::medium, Symbology::dataMatrix, 15, 300, 0.5));
}

TEST(AutoArrangeLabel, SymbolsKeepTheirNaturalSizeWhenTheLabelHoldsThem) {
    LabelSpec s;
    s.el.set("custom", {1, 1, 1, 1});
    autoArrangeLabel(s, SizeMm{20, 20, 6}, SizeMm{40, 15, 6});
    EXPECT_EQ(keys(s), (std::vector<std::string>{"title", "twoD", "oneD", "hri"}));
    // Margin 3.6, title 1.4 × 4.2 = 5.88, HRI 2 × 1.3 × 3.2 + 0.6 = 8.92, gap 1.44.
    expectRect(s.el.find("title"), 3.6, 3.6, 82.8, 5.88);
    expectRect(s.el.find("hri"), 3.6, 50 - 3.6 - 8.92, 82.8, 8.92);
    // The band between title and HRI is 25.12 high and the row 20 + 3.6 + 40 wide: both fit as they
    // print, centred in the band, the row's symbols centred on each other.
    const double x = 3.6 + (82.8 - 63.6) / 2;
    const double y = 10.92 + (25.12 - 20) / 2;
    expectRect(s.el.find("twoD"), x, y, 20, 20);
    expectRect(s.el.find("oneD"), x + 23.6, y + 2.5, 40, 15);

    // One symbol alone is centred without a gap.
    autoArrangeLabel(s, SizeMm{20, 20}, std::nullopt);
    EXPECT_EQ(keys(s), (std::vector<std::string>{"title", "twoD", "hri"}));
    expectRect(s.el.find("twoD"), 35, y, 20, 20);
    autoArrangeLabel(s, std::nullopt, std::nullopt);
    EXPECT_EQ(keys(s), (std::vector<std::string>{"title", "hri"}));
}

TEST(AutoArrangeLabel, SymbolsTooLargeShrinkToAWholeDotModule) {
    struct Case {
        const char* what;
        std::optional<SizeMm> twoD, oneD;
        double wantTwoD, wantOneD;  // the scale each symbol is placed at
    };
    const Case cases[] = {
        // 100 + 3.6 mm across 82.8: the 2D symbol keeps its size, the 1D symbol takes the 59.2 mm left,
        // 0.74 of 6 dots is 4.44, so 4 dots.
        {"row too wide", SizeMm{20, 20, 6}, SizeMm{80, 20, 6}, 1.0, 4.0 / 6},
        // Not a dot a module left for the 1D symbol beside a full-size 2D one: both share the row,
        // 79.2 / 500 = 0.1584 (under a dot a module, so the share itself).
        {"row far too wide", SizeMm{20, 20, 6}, SizeMm{480, 20, 6}, 0.1584, 0.1584},
        // Without a known module the row fills the inner width exactly.
        {"module unknown", SizeMm{20, 20}, SizeMm{80, 20}, 0.792, 0.792},
        // 30 mm into a 25.12 mm band: 0.837 of 5 dots is 4.19, so 4 dots.
        {"too tall", SizeMm{30, 30, 5}, std::nullopt, 0.8, 0},
        // Less than one dot per module left: the share itself (it prints at one dot).
        {"under a dot", SizeMm{20, 20, 1}, SizeMm{80, 20, 1}, 0.792, 0.792},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelSpec s;
        autoArrangeLabel(s, c.twoD, c.oneD);
        if (c.twoD) {
            EXPECT_NEAR(s.el.find("twoD")->w, c.twoD->w * c.wantTwoD, 1e-9);
            EXPECT_NEAR(s.el.find("twoD")->h, c.twoD->h * c.wantTwoD, 1e-9);
        }
        if (c.oneD) {
            EXPECT_NEAR(s.el.find("oneD")->w, c.oneD->w * c.wantOneD, 1e-9);
        }
        double right = 0;
        for (const auto& [key, r] : s.el.entries()) right = std::max(right, r.x + r.w);
        EXPECT_LE(right, 90 - 3.6 + 1e-9) << "within the margins";
    }
}

TEST(AutoArrangeLabel, BareShortAndFixedFontLabels) {
    LabelSpec bare;
    bare.titleOn = false;
    bare.hriOn = false;
    autoArrangeLabel(bare, std::nullopt, SizeMm{30, 10});
    EXPECT_EQ(keys(bare), (std::vector<std::string>{"oneD"}));
    expectRect(bare.el.find("oneD"), 30, 20, 30, 10);

    // A label so short that the band would vanish still gives the symbols 4 mm.
    LabelSpec shortLabel;
    shortLabel.hMm = 12;
    autoArrangeLabel(shortLabel, SizeMm{10, 10}, std::nullopt);
    EXPECT_NEAR(shortLabel.el.find("twoD")->h, 4, 1e-9);

    // A fixed HRI font sets the HRI band.
    LabelSpec fixedFont;
    fixedFont.hriFontMm = 50;
    autoArrangeLabel(fixedFont, std::nullopt, std::nullopt);
    EXPECT_NEAR(fixedFont.el.find("hri")->h, 2 * 1.3 * 30 + 0.6, 1e-9);
}

// A label narrower than its two margins (3 mm at the smallest margin) has no room for anything: every
// rectangle must still have a width and height of at least zero, never a negative one.
TEST(AutoArrangeLabel, NarrowLabelGetsNoNegativeRectangles) {
    for (const double w : {0.0, 0.5, 1.0, 2.0, 2.9, 3.0, 3.1, 4.0}) {
        for (const int symbols : {0, 1, 2, 3}) {
            LabelSpec s;
            s.wMm = w;
            s.hMm = 20;
            const auto two = symbols & 1 ? std::optional<SizeMm>(SizeMm{20, 20}) : std::nullopt;
            const auto one = symbols & 2 ? std::optional<SizeMm>(SizeMm{40, 15}) : std::nullopt;
            autoArrangeLabel(s, two, one);
            for (const auto& [key, r] : s.el.entries()) {
                SCOPED_TRACE(key + " on a " + std::to_string(w) + " mm label");
                EXPECT_GE(r.w, 0);
                EXPECT_GE(r.h, 0);
            }
            if (w < 3) {
                // Nothing fits between the margins: the symbols shrink to nothing at all.
                for (const char* key : {"twoD", "oneD"}) {
                    if (const ElRect* r = s.el.find(key)) {
                        EXPECT_EQ(r->w, 0) << key << " at " << w << " mm";
                    }
                }
            }
        }
    }
    // A label just wide enough keeps its symbols.
    LabelSpec ok;
    ok.wMm = 10;
    autoArrangeLabel(ok, SizeMm{20, 20}, std::nullopt);
    EXPECT_GT(ok.el.find("twoD")->w, 0);
}

TEST(LabelTextSizes, TitleAndHri) {
    EXPECT_DOUBLE_EQ(titleFontMm(7), 5);
    EXPECT_DOUBLE_EQ(titleFontMm(1), 1.5);
    LabelSpec s;
    EXPECT_DOUBLE_EQ(hriFontMmFor(s, 5.2), 2);
    EXPECT_DOUBLE_EQ(hriFontMmFor(s, 1), 1.2);
    EXPECT_DOUBLE_EQ(hriFontMmFor(s, 100), 3.2);
    s.hriFontMm = 0.5;
    EXPECT_DOUBLE_EQ(hriFontMmFor(s, 100), 0.8);
    s.hriFontMm = 40;
    EXPECT_DOUBLE_EQ(hriFontMmFor(s, 1), 30);
    s.hriFontMm = 5;
    EXPECT_DOUBLE_EQ(hriFontMmFor(s, 1), 5);
}

// A fresh label prints each symbol at the workspace's module whenever the label can hold it: the
// arranged rectangle, fitted the way every writer fits it, gives Dpi::moduleDots of the X-dimension.
TEST(PreparedForDrawing, FreshLabelPrintsAtTheWorkspaceModule) {
    struct Case {
        const char* what;
        AppMode mode;
        Symbology twoD, oneD;
        double xMm, dpi, labelW, labelH;
    };
    const Case cases[] = {
        {"the default QR label", AppMode::twoD, Symbology::qrCode, Symbology::gs1_128, 0.5, 300, 90, 50},
        {"Data Matrix at 600 dpi", AppMode::twoD, Symbology::dataMatrix, Symbology::gs1_128, 0.5, 600, 90, 50},
        {"a small module", AppMode::twoD, Symbology::qrCode, Symbology::gs1_128, 0.25, 203, 40, 30},
        {"GS1-128 on a wide label", AppMode::oneD, Symbology::qrCode, Symbology::gs1_128, 0.33, 300, 100, 40},
        {"both on a wide label", AppMode::combo, Symbology::qrCode, Symbology::gs1_128, 0.4, 300, 150, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings s;
        s.mode = c.mode;
        s.twoDSymbology = c.twoD;
        s.oneDSymbology = c.oneD;
        s.xDimensionMm = c.xMm;
        s.dpi = c.dpi;
        LabelSpec fresh;
        fresh.wMm = c.labelW;
        fresh.hMm = c.labelH;
        const LabelSpec drawn = preparedForDrawing(fresh, s);
        const LabelTexts texts = labelTextsFor(s, drawn);
        const long long want = Dpi::moduleDots(c.xMm, c.dpi);
        const double k = c.dpi / 25.4;
        int symbols = 0;
        for (const bool two : {true, false}) {
            const std::string key = two ? "twoD" : "oneD";
            if (!labelElementShown(drawn, key, c.mode)) continue;
            const EncodeConfig config = two ? s.encodeConfig(c.twoD, texts.twoD, false)
                                            : s.encodeConfig(c.oneD, texts.oneD, texts.oneDElementString);
            const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
            const ElRect* r = drawn.el.find(key);
            ASSERT_NE(r, nullptr) << key;
            EXPECT_EQ(SymbolImage::fitted(config, symbol.columns, symbol.rows, r->w * k, r->h * k).moduleDots, want)
                << key;
            EXPECT_LE(r->x + r->w, c.labelW) << key;
            EXPECT_LE(r->y + r->h, c.labelH) << key;
            ++symbols;
        }
        EXPECT_GT(symbols, 0);
    }
}

TEST(PreparedForDrawing, ArrangesOnlyWhenAShownElementIsMissing) {
    AppSettings settings;  // 2D mode
    const LabelSpec empty;
    const LabelSpec drawn = preparedForDrawing(empty, settings);
    EXPECT_TRUE(empty.el.empty()) << "the caller's spec is never changed";
    EXPECT_EQ(keys(drawn), (std::vector<std::string>{"title", "twoD", "hri"}));
    EXPECT_NEAR(drawn.el.find("twoD")->w, drawn.el.find("twoD")->h, 1e-9);

    // A complete spec keeps its placement; only the symbol heights follow the natural proportions.
    LabelSpec placed;
    placed.el.set("title", {1, 1, 10, 3});
    placed.el.set("twoD", {5, 6, 20, 999});
    placed.el.set("hri", {1, 40, 10, 5});
    placed.el.set("oneD", {0, 0, 30, 1});  // not shown in the 2D mode, left alone
    const LabelSpec kept = preparedForDrawing(placed, settings);
    expectRect(kept.el.find("twoD"), 5, 6, 20, 20);
    expectRect(kept.el.find("title"), 1, 1, 10, 3);
    expectRect(kept.el.find("oneD"), 0, 0, 30, 1);

    // In the combo mode the 1D element is shown too, so its missing rectangle triggers arranging.
    settings.mode = AppMode::combo;
    placed.el = ElMap{};
    placed.el.set("title", {1, 1, 10, 3});
    placed.el.set("twoD", {5, 6, 20, 20});
    placed.el.set("hri", {1, 40, 10, 5});
    const LabelSpec combo = preparedForDrawing(placed, settings);
    EXPECT_EQ(keys(combo), (std::vector<std::string>{"title", "twoD", "oneD", "hri"}));
    const auto natural = labelNaturalSizes(placed, settings);
    ASSERT_TRUE(natural.oneD && natural.twoD);
    const ElRect* one = combo.el.find("oneD");
    EXPECT_NEAR(one->h, one->w * natural.oneD->h / natural.oneD->w, 1e-9);

    // Data that cannot be encoded leaves the natural sizes unknown: only title and HRI are placed.
    settings.data.serial = "";
    EXPECT_EQ(keys(preparedForDrawing(LabelSpec{}, settings)), (std::vector<std::string>{"title", "hri"}));
}

}  // namespace
}  // namespace kavelo
