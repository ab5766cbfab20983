#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/compose/batch_build.h"
#include "core/sizing/sizer.h"
#include "core/symbols/barcode_factory.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

AppSettings serialRun(AppMode mode, const std::string& serial, int count) {
    AppSettings s;
    s.mode = mode;
    s.data.serial = serial;
    s.batchCount = count;
    s.batchCopies = count;
    return s;
}

AppSettings rawRun(AppMode mode, const std::string& text, const std::string& serial, int count) {
    AppSettings s = serialRun(mode, serial, count);
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = text;
    return s;
}

std::vector<std::string> serials(const Batch& b) {
    std::vector<std::string> out;
    for (const auto& item : b.items) out.push_back(item.serial());
    return out;
}

TEST(SplitSerial, TrailingDigitsFormTheCounter) {
    struct Case {
        std::string serial;
        std::string prefix;
        long long start;
        int padWidth;
    };
    const Case cases[] = {
        {"SN-0999", "SN-", 999, 4},
        {"999", "", 999, 3},
        {"LOT7", "LOT", 7, 1},
        {"ABC", "ABC", 1, 0},
        {"", "", 1, 0},
        {"A0000000000000042", "A0000", 42, 12},  // only the last twelve digits count
        {"0000", "", 0, 4},
        {"12A", "12A", 1, 0},
        {"X\xd9\xa3", "X\xd9\xa3", 1, 0},  // an Arabic-Indic digit is not a counter digit
        {"AB\n12", "AB\n12", 1, 0},        // the prefix may not span a line break
        {"AB\xe2\x80\xa8"
         "12",
         "AB\xe2\x80\xa8"
         "12",
         1, 0},
    };
    for (const auto& c : cases) {
        const SerialSplit s = splitSerial(c.serial);
        EXPECT_EQ(s.prefix, c.prefix) << c.serial;
        EXPECT_EQ(s.start, c.start) << c.serial;
        EXPECT_EQ(s.padWidth, c.padWidth) << c.serial;
    }
}

TEST(BuildBatchFor, CountsUpKeepingPrefixAndZeros) {
    struct Case {
        std::string serial;
        int count;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"SN-0999", 3, {"SN-0999", "SN-1000", "SN-1001"}},
        {"999", 2, {"999", "1000"}},
        {"LOT7", 4, {"LOT7", "LOT8", "LOT9", "LOT10"}},
        {"ABC", 3, {"ABC1", "ABC2", "ABC3"}},
        {"0000", 2, {"0000", "0001"}},
    };
    for (const auto& c : cases) {
        const auto b = buildBatchFor(serialRun(AppMode::twoDSerial, c.serial, c.count));
        ASSERT_TRUE(b) << c.serial;
        EXPECT_EQ(serials(*b), c.expected) << c.serial;
    }
    // Free text has no serial check, so the empty serial counts from 1 as well.
    const auto raw = buildBatchFor(rawRun(AppMode::twoDSerial, "item-", "", 3));
    ASSERT_TRUE(raw);
    EXPECT_EQ(serials(*raw), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(raw->items[2].twoDPayload, "item-3");
}

TEST(BuildBatchFor, CountComesFromTheModeAndIsClamped) {
    AppSettings s = serialRun(AppMode::twoDSerial, "1", 0);
    EXPECT_EQ(buildBatchFor(s)->items.size(), 1u);
    s.batchCount = kMaxBatchItems + 1;
    EXPECT_EQ(buildBatchFor(s)->items.size(), static_cast<std::size_t>(kMaxBatchItems));

    s.batchCount = 7;
    s.batchCopies = 3;
    EXPECT_EQ(buildBatchFor(s)->items.size(), 7u);
    s.mode = AppMode::twoDSheet;
    EXPECT_EQ(buildBatchFor(s)->items.size(), 3u);
    s.mode = AppMode::oneDSheet;
    EXPECT_EQ(buildBatchFor(s)->items.size(), 3u);

    for (AppMode m : {AppMode::twoD, AppMode::oneD, AppMode::combo}) {
        s.mode = m;
        EXPECT_FALSE(buildBatchFor(s)) << name(m);
    }
}

TEST(BuildBatchFor, PayloadsFollowTheModeAndSymbologies) {
    // The combined run pairs the element string with the Digital Link URL of the same serial.
    auto combo = buildBatchFor(serialRun(AppMode::comboSerial, "6789", 2));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->items[1].oneDPayload, "(01)80614141123458(21)6790");
    EXPECT_EQ(combo->items[1].twoDPayload, "https://id.gs1.org/01/80614141123458/21/6790");
    ASSERT_TRUE(combo->oneDConfig && combo->twoDConfig);
    EXPECT_TRUE(combo->oneDConfig->gs1ElementString);
    EXPECT_FALSE(combo->twoDConfig->gs1ElementString);
    EXPECT_EQ(combo->oneDConfig->symbology, Symbology::gs1_128);
    EXPECT_EQ(combo->oneDConfig->ecLevel, QrEcLevel::medium);

    // A 2D run in the element-string format is GS1 data; as a Digital Link URL it is not.
    AppSettings s = serialRun(AppMode::twoDSerial, "6789", 2);
    s.data.sgtinFormat = SgtinFormat::elementString;
    auto two = buildBatchFor(s);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->items[0].twoDPayload, "(01)80614141123458(21)6789");
    EXPECT_FALSE(two->items[0].oneDPayload);
    EXPECT_TRUE(two->twoDConfig->gs1ElementString);
    EXPECT_FALSE(two->oneDConfig);

    // Code 128 carries the bare GTIN on every item; free text in GS1-128 is not an element string.
    s.mode = AppMode::oneDSerial;
    s.oneDSymbology = Symbology::code128;
    auto one = buildBatchFor(s);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->items[1].oneDPayload, "80614141123458");
    EXPECT_FALSE(one->oneDConfig->gs1ElementString);
    auto raw = buildBatchFor(rawRun(AppMode::oneDSerial, "(01)X", "5", 1));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->items[0].oneDPayload, "(01)X5");
    EXPECT_FALSE(raw->oneDConfig->gs1ElementString);

    // Only GS1-128 carries an element string: a combined run in Code 39 prints the GTIN.
    AppSettings c39 = serialRun(AppMode::comboSerial, "6789", 1);
    c39.oneDSymbology = Symbology::code39;
    auto c39Batch = buildBatchFor(c39);
    ASSERT_TRUE(c39Batch);
    EXPECT_EQ(c39Batch->items[0].oneDPayload, "80614141123458");
}

TEST(BuildBatchFor, RetailSymbologyThatCannotCarryTheGtinMintsNothing) {
    AppSettings s = serialRun(AppMode::oneDSerial, "1", 3);
    s.oneDSymbology = Symbology::ean13;
    ASSERT_TRUE(s.data.carryError(Symbology::ean13));  // 80614141123458 has indicator digit 8
    EXPECT_FALSE(buildBatchFor(s));
    s.mode = AppMode::oneDSheet;
    EXPECT_FALSE(buildBatchFor(s));

    s.data.gtin = "00614141123452";
    auto b = buildBatchFor(s);
    ASSERT_TRUE(b);
    for (const auto& item : b->items) EXPECT_EQ(item.oneDPayload, "0614141123452");
}

TEST(BuildBatchFor, IdentifierErrorsGiveNoBatch) {
    AppSettings s = serialRun(AppMode::twoDSerial, "0123", 2);
    s.data.sgtinFormat = SgtinFormat::sgtin96;  // no leading zero allowed
    EXPECT_FALSE(buildBatchFor(s));
    s = serialRun(AppMode::comboSerial, "1", 2);
    s.data.gtin = "123";
    EXPECT_FALSE(buildBatchFor(s));
}

// Every item of a run must fit the cell it is printed in, also when the counter gains a digit.
TEST(BuildBatchFor, CellsHoldTheLargestItemOfTheRun) {
    // 18 + 2 alphanumerics fill QR version 1 at level M (20 of them); the third counter digit needs version 2.
    auto b = buildBatchFor(rawRun(AppMode::comboSerial, "ABCDEFGHIJKLMNOPQR", "98", 3));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->twoDConfig->data, "ABCDEFGHIJKLMNOPQR100");
    EXPECT_EQ(b->twoDSize->description, "Version 2 \u00b7 25\u00d725 modules");
    for (const auto& item : b->items) {
        for (bool twoD : {true, false}) {
            EncodeConfig c = twoD ? *b->twoDConfig : *b->oneDConfig;
            c.data = twoD ? *item.twoDPayload : *item.oneDPayload;
            const SizeResult r = Sizer::compute(c);
            const SizeResult& cell = twoD ? *b->twoDSize : *b->oneDSize;
            EXPECT_LE(r.physical.widthMm, cell.physical.widthMm) << c.data;
            EXPECT_LE(r.physical.heightMm, cell.physical.heightMm) << c.data;
            if (twoD) {
                ASSERT_TRUE(cell.byteCapacity.has_value());
                EXPECT_LE(r.byteCount, *cell.byteCapacity) << c.data;
            }
        }
    }
    // On a tie the first item of the longest length is used.
    auto tie = buildBatchFor(rawRun(AppMode::twoDSerial, "X", "1", 3));
    EXPECT_EQ(tie->twoDConfig->data, "X1");
}

// What a scanner reads from every cell: each item encoded with the encoder the batch configures.
TEST(BuildBatchFor, EveryItemScansWithTheBatchEncoder) {
    AppSettings s = serialRun(AppMode::comboSerial, "A99999", 2);
    // 62 bytes fill QR version 4 at level M; the counter's extra digit needs version 5.
    s.data.digitalLinkDomain = "https://example.com/abcdefghijklmn";
    auto b = buildBatchFor(s);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->items[1].serial(), "A100000");
    const EncoderSpec twoD = BarcodeFactory::forConfig(*b->twoDConfig);
    const EncoderSpec oneD = BarcodeFactory::forConfig(*b->oneDConfig);
    for (const auto& item : b->items) {
        EXPECT_EQ(test::decodeSymbol(BarcodeFactory::encode(twoD, *item.twoDPayload)), *item.twoDPayload);
        EXPECT_EQ(test::decodeSymbol(BarcodeFactory::encode(oneD, *item.oneDPayload)),
                  "]C1"
                  "0180614141123458"
                  "21" +
                      item.serial());
    }
}

TEST(BuildBatchFor, PrintValuesAreReadThroughTheSafeGetters) {
    AppSettings s = serialRun(AppMode::comboSerial, "1", 1);
    s.dpi = NAN;
    s.xDimensionMm = 99;
    s.barHeightMm = 0;
    s.logoSideMm = 3;
    s.logoEcBudget = 1;
    s.ecLevel = QrEcLevel::high;
    auto b = buildBatchFor(s);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->twoDConfig->dpi, 300);
    EXPECT_EQ(b->twoDConfig->xDimensionMm, 5);
    EXPECT_EQ(b->twoDConfig->barHeightMm, 15);
    EXPECT_EQ(b->twoDConfig->logoSideMm, 3);
    EXPECT_EQ(b->twoDConfig->logoEcBudget, 0.95);
    EXPECT_EQ(b->twoDConfig->ecLevel, QrEcLevel::high);
    EXPECT_EQ(b->oneDConfig->barHeightMm, 1);
    EXPECT_EQ(b->oneDConfig->logoSideMm, 0);
    EXPECT_EQ(b->oneDConfig->logoEcBudget, 0.5);
}

// A batch with a 2D symbol of the given size and n items, for the page geometry.
Batch gridBatch(double cellW, double cellH, std::size_t n, PageFormat format,
                PageOrientation orientation = PageOrientation::portrait, int columns = 0) {
    Batch b;
    b.items.resize(n);
    b.twoDConfig = EncodeConfig{};
    SizeResult r;
    r.physical.widthMm = cellW;
    r.physical.heightMm = cellH;
    b.twoDSize = r;
    b.pageFormat = format;
    b.orientation = orientation;
    b.columnsSetting = columns;
    return b;
}

TEST(BatchGeometry, PagesOfFixedFormats) {
    // 30 + 2 + 6 = 38 mm high cells on A4 portrait: floor(265 / 42) = 6 rows, floor(178 / 34) = 5 columns.
    Batch b = gridBatch(30, 30, 61, PageFormat::a4);
    EXPECT_DOUBLE_EQ(b.cellHeightMm(), 38);
    EXPECT_EQ(b.columns(), 5);
    EXPECT_EQ(b.rows(), 6);
    EXPECT_EQ(b.perPage(), 30);
    EXPECT_EQ(b.pageCount(), 3);
    EXPECT_DOUBLE_EQ(b.pageHeightMm(), 297);

    b.orientation = PageOrientation::landscape;
    EXPECT_DOUBLE_EQ(b.effectiveWidthMm(), 297);
    EXPECT_DOUBLE_EQ(b.effectiveHeightMm(), 210);
    EXPECT_EQ(b.columns(), 7);
    EXPECT_EQ(b.rows(), 4);

    // An explicit column count is used even when it overflows the page; tiny pages still hold one cell.
    b.columnsSetting = 12;
    EXPECT_EQ(b.columns(), 12);
    Batch huge = gridBatch(500, 500, 2, PageFormat::letter);
    EXPECT_EQ(huge.columns(), 1);
    EXPECT_EQ(huge.rows(), 1);
    EXPECT_EQ(huge.pageCount(), 2);
    EXPECT_EQ(gridBatch(30, 30, 0, PageFormat::a4).pageCount(), 0);
}

TEST(BatchGeometry, ContinuousRollIsOnePage) {
    Batch b = gridBatch(30, 30, 10, PageFormat::flexo12cm, PageOrientation::landscape, 3);
    EXPECT_DOUBLE_EQ(b.effectiveWidthMm(), 120);  // landscape does not apply to a roll
    EXPECT_FALSE(std::isfinite(b.effectiveHeightMm()));
    EXPECT_EQ(b.rows(), 4);
    EXPECT_EQ(b.perPage(), 10);
    EXPECT_EQ(b.pageCount(), 1);
    EXPECT_DOUBLE_EQ(b.pageHeightMm(), 4 * (38 + 4) + 32);

    Batch empty = gridBatch(30, 30, 0, PageFormat::flexo24in);
    EXPECT_EQ(empty.rows(), 1);
    EXPECT_EQ(empty.perPage(), 1);
    EXPECT_EQ(empty.pageCount(), 0);
}

TEST(BatchGeometry, CellHeightCountsTheWrappedTextLines) {
    // 31 bytes need QR version 3 (29 modules + 8 quiet): 37 × 6 dots = 18.796 mm wide, so 17 characters
    // fit a line and the 31-character payload takes two lines.
    auto b = buildBatchFor(rawRun(AppMode::twoDSerial, std::string(29, 'a'), "10", 1));
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->cellWidthMm(), 18.796, 1e-9);
    EXPECT_EQ(b->maxTwoDLines, 2);
    EXPECT_EQ(b->maxOneDLines, 0);
    EXPECT_NEAR(b->cellHeightMm(), 18.796 + 2 * kBatchHriLineMm + 2 + 6, 1e-9);

    // Characters count as UTF-16 units: an emoji, 13 letters and the counter are 16 units (15 code points)
    // in a 16.764 mm wide version 2 symbol that takes 15 a line.
    auto emoji = buildBatchFor(rawRun(AppMode::twoDSerial, "\xf0\x9f\x98\x80" + std::string(13, 'a'), "1", 1));
    ASSERT_TRUE(emoji);
    EXPECT_NEAR(emoji->cellWidthMm(), 16.764, 1e-9);
    EXPECT_EQ(emoji->maxTwoDLines, 2);
}

}  // namespace
}  // namespace kavelo
