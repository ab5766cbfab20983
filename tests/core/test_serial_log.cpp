#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/compose/batch_build.h"
#include "core/compose/serial_log.h"

namespace kavelo {
namespace {

std::vector<std::string> logFor(const AppSettings& s) {
    return serialLogEntries(s, buildBatchFor(s), CombinedLabel::forSettings(s));
}

TEST(SerialLogEntries, SerializedModesListEveryItem) {
    AppSettings s;
    s.data.serial = "41";
    s.batchCount = 3;
    s.batchCopies = 2;

    s.mode = AppMode::comboSerial;
    EXPECT_EQ(logFor(s), (std::vector<std::string>{"https://id.gs1.org/01/80614141123458/21/41",
                                                   "https://id.gs1.org/01/80614141123458/21/42",
                                                   "https://id.gs1.org/01/80614141123458/21/43"}));
    s.mode = AppMode::oneDSerial;
    EXPECT_EQ(logFor(s), (std::vector<std::string>{"(01)80614141123458(21)41", "(01)80614141123458(21)42",
                                                   "(01)80614141123458(21)43"}));
    s.mode = AppMode::twoDSheet;
    EXPECT_EQ(logFor(s), (std::vector<std::string>{"https://id.gs1.org/01/80614141123458/21/41",
                                                   "https://id.gs1.org/01/80614141123458/21/42"}));

    // A run that cannot be built lists nothing, even though the data source itself resolves.
    s.mode = AppMode::oneDSerial;
    s.oneDSymbology = Symbology::ean13;
    EXPECT_TRUE(logFor(s).empty());
    EXPECT_TRUE(s.data.resolve().payload);

    // An item without payloads is listed by its serial.
    Batch b;
    BatchItem item;
    item.prefix = "SN-";
    item.digits = "07";
    b.items = {item};
    EXPECT_EQ(serialLogEntries(s, b, std::nullopt), (std::vector<std::string>{"SN-07"}));
}

TEST(SerialLogEntries, SingleModesListTheCurrentPayload) {
    AppSettings s;
    EXPECT_EQ(logFor(s), (std::vector<std::string>{"https://id.gs1.org/01/80614141123458/21/6789"}));
    // A 1D mode lists what its symbol carries, never a Digital Link that no symbol encodes.
    s.mode = AppMode::oneD;
    EXPECT_EQ(logFor(s), (std::vector<std::string>{"(01)80614141123458(21)6789"}));
    s.oneDSymbology = Symbology::code128;
    EXPECT_EQ(logFor(s), (std::vector<std::string>{"80614141123458"}));
    EXPECT_EQ(singleSymbolPayload(s), "80614141123458");
    s.oneDSymbology = Symbology::ean13;
    EXPECT_TRUE(logFor(s).empty()) << "an EAN-13 cannot carry this GTIN-14";
    s.oneDSymbology = Symbology::gs1_128;

    s.mode = AppMode::combo;
    s.data.sgtinFormat = SgtinFormat::elementString;
    EXPECT_EQ(logFor(s), (std::vector<std::string>{"https://id.gs1.org/01/80614141123458/21/6789"}))
        << "the combined label's Digital Link URL";

    // Without a combined label the data source decides; here it does not resolve either.
    s.data.serial = "";
    EXPECT_TRUE(logFor(s).empty());
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = "hello";
    EXPECT_EQ(serialLogEntries(s, std::nullopt, std::nullopt), (std::vector<std::string>{"hello"}));
    s.data.rawText = "";
    s.mode = AppMode::twoD;
    EXPECT_TRUE(logFor(s).empty());
}

TEST(SerialLogText, FullLogIsNumberedTabSeparatedLines) {
    EXPECT_EQ(fullLogText({"a", "b", "c"}), "1\ta\n2\tb\n3\tc");
    EXPECT_EQ(fullLogText({}), "");
    std::vector<std::string> twelve(12, "x");
    const std::string text = fullLogText(twelve);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    EXPECT_EQ(text.substr(0, 4), "1\tx\n") << "numbers are not padded in the saved text";
    EXPECT_EQ(text.substr(text.size() - 4), "12\tx");
}

TEST(SerialLogText, RowsArePaddedToTheCountWidth) {
    struct Case {
        std::size_t index, count;
        std::string expected;
    };
    const Case cases[] = {
        {0, 1, "1.  p"},    {0, 9, "1.  p"},     {0, 12, " 1.  p"},
        {11, 12, "12.  p"}, {0, 100, "  1.  p"}, {99, 100, "100.  p"},
    };
    for (const auto& c : cases) EXPECT_EQ(logRowText(c.index, c.count, "p"), c.expected);
}

// The subtitle names what the entries are, and why there are none.
TEST(SerialLogText, SubtitleSaysWhatTheEntriesAreOrWhyThereAreNone) {
    struct Case {
        const char* name;
        AppSettings settings;
        std::string subtitle;
    };
    std::vector<Case> cases;
    AppSettings s;
    cases.push_back({"digitalLink", s, "1 code \u00b7 Digital Link"});
    s.mode = AppMode::twoDSerial;
    s.batchCount = 24;
    cases.push_back({"run", s, "24 codes \u00b7 Digital Link"});
    s.mode = AppMode::oneDSerial;
    cases.push_back({"oneDRun", s, "24 codes \u00b7 element string"});
    s.mode = AppMode::twoD;
    s.data.sgtinFormat = SgtinFormat::sgtin96;
    cases.push_back({"epc", s, "1 code \u00b7 EPC tag URI"});
    s.mode = AppMode::oneD;
    s.oneDSymbology = Symbology::code128;
    cases.push_back({"gtin", s, "1 code \u00b7 GTIN"});
    AppSettings text;
    text.data.kind = DataSourceKind::rawText;
    text.data.rawText = "https://example.com/a";
    cases.push_back({"freeTextUrl", text, "1 code \u00b7 text"});
    text.data.rawText = "";
    cases.push_back({"emptyText", text, "Enter some text to encode"});
    AppSettings badGtin;
    badGtin.data.gtin = "80614141123450";
    const std::string gtinError = *badGtin.data.resolve().error;
    cases.push_back({"badGtin", badGtin, gtinError});
    badGtin.mode = AppMode::comboSerial;
    cases.push_back({"badGtinRun", badGtin, gtinError});
    AppSettings ean;
    ean.mode = AppMode::oneD;
    ean.oneDSymbology = Symbology::ean13;
    cases.push_back({"eanCannotCarry", ean, *ean.data.carryError(Symbology::ean13)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serialLogSubtitle(c.settings, logFor(c.settings)), c.subtitle);
    }
    EXPECT_FALSE(gtinError.empty());
    EXPECT_NE(gtinError, "No codes in this workspace.");
}

TEST(SerialLogText, SheetTitle) {
    EXPECT_EQ(serialLogSheetTitle(1), "Serialization Log \u2014 1 codes (full encoded payload)");
    EXPECT_EQ(serialLogSheetTitle(2000), "Serialization Log \u2014 2000 codes (full encoded payload)");
}

// 2 columns × 5 rows of 45 mm cells on A4: 10 per page.
Batch pagedBatch(std::size_t n, PageFormat format) {
    Batch b;
    b.items.resize(n);
    b.twoDConfig = EncodeConfig{};
    SizeResult r;
    r.physical.widthMm = 37;
    r.physical.heightMm = 37;
    b.twoDSize = r;
    b.pageFormat = format;
    b.columnsSetting = 2;
    return b;
}

AppSettings cellRun(AppMode mode = AppMode::twoDSerial) {
    AppSettings s;
    s.mode = mode;
    s.labelOn = false;
    return s;
}

TEST(SerialLogPaging, RowsLinkToThePageHoldingTheItem) {
    const std::optional<Batch> b = pagedBatch(25, PageFormat::a4);
    const std::optional<PageFlow> paging = logPaging(cellRun(), LabelSpec{}, b);
    ASSERT_TRUE(paging);
    ASSERT_EQ(b->perPage(), 10);
    ASSERT_EQ(b->pageCount(), 3);
    struct Case {
        std::size_t index;
        std::string text;
        int target;
    };
    const Case cases[] = {{0, "Page: 1 of 3", 0},
                          {9, "Page: 1 of 3", 0},
                          {10, "Page: 2 of 3", 1},
                          {20, "Page: 3 of 3", 2},
                          {24, "Page: 3 of 3", 2}};
    for (const auto& c : cases) {
        const std::optional<PageLink> link = pageLink(c.index, paging);
        ASSERT_TRUE(link) << c.index;
        EXPECT_EQ(link->text, c.text);
        EXPECT_EQ(link->page, c.target);
    }

    // No links without a batch, on a roll, or when everything fits one page.
    for (const std::optional<Batch>& none :
         {std::optional<Batch>{}, std::optional<Batch>{pagedBatch(25, PageFormat::flexo12in)},
          std::optional<Batch>{pagedBatch(10, PageFormat::a4)}}) {
        EXPECT_FALSE(logPaging(cellRun(), LabelSpec{}, none));
        EXPECT_FALSE(pageLink(0, logPaging(cellRun(), LabelSpec{}, none)));
    }
}

}  // namespace
}  // namespace kavelo
