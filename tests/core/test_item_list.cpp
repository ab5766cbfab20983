// Item lists as users get them from spreadsheets and order systems: every file shape reads to the same
// rows, and a list with any broken row is refused whole, each problem named with its line.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/compose/batch_build.h"
#include "core/compose/item_list.h"
#include "core/compose/serial_log.h"
#include "core/project/project_io.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

DataSourceInput product() {
    DataSourceInput d;
    d.kind = DataSourceKind::sgtin;
    d.gtin = "09506000134352";
    d.serial = "1";
    d.sgtinFormat = SgtinFormat::elementString;
    return d;
}

// Each row as "field=value|field=value" over the checked items' own data.
std::vector<std::string> itemsOf(const CheckedItemList& list, const DataSourceInput& project) {
    std::vector<std::string> out;
    for (const ListedItem& item : list.items) {
        std::string row = std::to_string(item.line) + ":";
        for (const AiField& f : dataOf(item, project).gs1Fields(item.serial)) row += "(" + f.ai + ")" + f.value;
        out.push_back(row);
    }
    return out;
}

TEST(ItemList, EveryFileShapeReadsToTheSameItems) {
    struct Case {
        const char* name;
        std::string text;
        char separator;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"comma, LF", "serial,10\nA1,LOT1\nA2,LOT2\n", ','},
        {"comma, CRLF, no line end at the end", "serial,10\r\nA1,LOT1\r\nA2,LOT2", ','},
        {"byte-order mark before the header", bom + "serial,10\nA1,LOT1\nA2,LOT2\n", ','},
        {"semicolon (a spreadsheet in a decimal-comma locale)", "21;10\nA1;LOT1\nA2;LOT2\n", ';'},
        {"tab", "Serial\t(10)\nA1\tLOT1\nA2\tLOT2\n", '\t'},
        {"quoted fields, doubled quotes, trailing empty lines", "\"serial\",\"10\"\n\"A1\",LOT1\nA2,\"LOT2\"\n\n\r\n",
         ','},
        {"spaces around unquoted values", "serial , 10\n A1 ,LOT1\nA2, LOT2 \n", ','},
        {"CR line ends", "serial,10\rA1,LOT1\rA2,LOT2\r", ','},
    };
    for (const Case& c : cases) {
        const ParsedItemList parsed = parseItemList(c.text, "l.csv");
        EXPECT_TRUE(parsed.problems.empty()) << c.name << ": " << parsed.problems.front().text;
        EXPECT_TRUE(parsed.header) << c.name;
        EXPECT_EQ(parsed.separator, c.separator) << c.name;
        const CheckedItemList checked = checkItemList(parsed, product());
        ASSERT_TRUE(checked.problems.empty()) << c.name << ": " << checked.problems.front();
        EXPECT_EQ(itemsOf(checked, product()), (std::vector<std::string>{"2:(01)09506000134352(10)LOT1(21)A1",
                                                                         "3:(01)09506000134352(10)LOT2(21)A2"}))
            << c.name;
    }
}

TEST(ItemList, QuotedFieldsKeepSeparatorsQuotesAndLineBreaks) {
    // Free text takes any value; the record of a field with a line break starts on its first line.
    DataSourceInput text;
    text.kind = DataSourceKind::rawText;
    text.rawText = "T:";
    const std::string csv = "serial\n\"a,b\"\n\"say \"\"hi\"\"\"\n\"two\r\nlines\"\nlast;one\n";
    const CheckedItemList checked = checkItemList(parseItemList(csv, "t.csv"), text);
    ASSERT_TRUE(checked.problems.empty()) << checked.problems.front();
    ASSERT_EQ(checked.items.size(), 4u);
    EXPECT_EQ(checked.items[0].serial, "a,b");
    EXPECT_EQ(checked.items[1].serial, "say \"hi\"");
    EXPECT_EQ(checked.items[2].serial, "two\r\nlines");
    EXPECT_EQ(checked.items[3].serial, "last;one");
    EXPECT_EQ(
        (std::vector<int>{checked.items[0].line, checked.items[1].line, checked.items[2].line, checked.items[3].line}),
        (std::vector<int>{2, 3, 4, 6}));

    // A semicolon list with a quoted value holding the separator.
    const CheckedItemList semi = checkItemList(parseItemList("serial;10\n\"A;1\";L1\n", "s.csv"), product());
    ASSERT_TRUE(semi.problems.empty()) << semi.problems.front();
    EXPECT_EQ(itemsOf(semi, product()), std::vector<std::string>{"2:(01)09506000134352(10)L1(21)A;1"});
}

TEST(ItemList, HeaderlessListsAreOneValuePerLine) {
    // A serial with a comma stays one value: a list without a header has one column.
    const CheckedItemList serials = checkItemList(parseItemList("\xEF\xBB\xBF"
                                                                "A1\r\nB,2\r\n\"C3\"\r\n",
                                                                "s.txt"),
                                                  product());
    ASSERT_TRUE(serials.problems.empty()) << serials.problems.front();
    EXPECT_EQ(itemsOf(serials, product()),
              (std::vector<std::string>{"1:(01)09506000134352(21)A1", "2:(01)09506000134352(21)B,2",
                                        "3:(01)09506000134352(21)C3"}));

    // For an SSCC source the one column is the SSCC, with or without its check digit.
    DataSourceInput sscc;
    sscc.kind = DataSourceKind::sscc;
    const CheckedItemList units =
        checkItemList(parseItemList("106141412345678908\n10614141234567891\n", "u.txt"), sscc);
    ASSERT_TRUE(units.problems.empty()) << units.problems.front();
    EXPECT_EQ(itemsOf(units, sscc), (std::vector<std::string>{"1:(00)106141412345678908", "2:(00)106141412345678915"}));
}

TEST(ItemList, RowsGiveTheirOwnGtinAndAisOverTheProject) {
    DataSourceInput d = product();
    d.attributes = {{"17", "270331"}, {"10", "PROJECTLOT"}};
    const CheckedItemList checked =
        checkItemList(parseItemList("gtin,serial,10\n09506000134369,S1,\n,S2,L2\n", "g.csv"), d);
    ASSERT_TRUE(checked.problems.empty()) << checked.problems.front();
    EXPECT_EQ(itemsOf(checked, d), (std::vector<std::string>{"2:(01)09506000134369(17)270331(10)PROJECTLOT(21)S1",
                                                             "3:(01)09506000134352(17)270331(10)L2(21)S2"}));
}

TEST(ItemList, ABrokenListIsRefusedWithEveryProblemAndItsLine) {
    struct Case {
        const char* name;
        std::string text;
        DataSourceKind kind;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"duplicates name the first line",
         "serial\nA1\nA2\nA1\nA2\nA1\n",
         DataSourceKind::sgtin,
         {"l.csv:4: duplicate serial A1 (first on line 2)", "l.csv:5: duplicate serial A2 (first on line 3)",
          "l.csv:6: duplicate serial A1 (first on line 2)"}},
        {"a GTIN column makes the pair the identity",
         "gtin,serial\n09506000134352,A1\n09506000134369,A1\n09506000134352,A1\n",
         DataSourceKind::sgtin,
         {"l.csv:4: duplicate GTIN 09506000134352 with serial A1 (first on line 2)"}},
        {"the same SSCC with and without its check digit",
         "sscc\n106141412345678908\n10614141234567890\n",
         DataSourceKind::sscc,
         {"l.csv:3: duplicate SSCC 106141412345678908 (first on line 2)"}},
        {"GS1 rules of each row, an empty serial, too many and too few fields, an empty row in the middle",
         "serial,17\nA1,270228\nA 2,270301\n,270301\nA4,270301,extra\n\nA5\nA6,270431\n\n\n",
         DataSourceKind::sgtin,
         {"l.csv:3: AI 21 (Serial number): a space is not in GS1 character set 82", "l.csv:4: the serial is empty",
          "l.csv:5: 3 fields where the header names 2", "l.csv:6: empty row",
          "l.csv:7: 1 field where the header names 2",
          "l.csv:8: AI 17 (Expiry date): 270431 is not a date: April has 30 days"}},
        {"a column the data source does not use",
         "serial,sscc\nA1,106141412345678908\n",
         DataSourceKind::sgtin,
         {"l.csv:1: column \"sscc\" is not used by the data source (GS1)"}},
        {"a serial column for a logistic unit",
         "serial\n1\n",
         DataSourceKind::sscc,
         {"l.csv:1: column \"serial\" is not used by the data source (Logistic unit (SSCC))"}},
        {"an unknown column name",
         "serial,lot\nA1,L1\n",
         DataSourceKind::sgtin,
         {"l.csv:1: \"lot\" is not a column name: a list of several columns starts with a header naming each one "
          "(serial or 21, sscc or 00, gtin or 01, or an AI number such as 17 or 10)"}},
        {"a header with an empty cell at its end",
         "serial,10,\nA1,L1,\n",
         DataSourceKind::sgtin,
         {"l.csv:1: column 3 of the header has no name: a list of several columns starts with a header naming each "
          "one (serial or 21, sscc or 00, gtin or 01, or an AI number such as 17 or 10)"}},
        {"a column named twice",
         "serial,21\nA1,A1\n",
         DataSourceKind::sgtin,
         {"l.csv:1: column \"21\" repeats column \"serial\""}},
        {"no serial column",
         "10\nL1\n",
         DataSourceKind::sgtin,
         {"l.csv:1: the list has no serial column (\"serial\" or \"21\")"}},
        {"a quote left open",
         "serial\nA1\n\"A2\nA3\n",
         DataSourceKind::sgtin,
         {"l.csv:3: a quoted field is never closed"}},
        {"a quote inside an unquoted field",
         "serial,10\nA1,L\"1\nA2,L2\n",
         DataSourceKind::sgtin,
         {"l.csv:2: a quote is misplaced: a field that holds a quote, a separator or a line break is written in "
          "quotes, with each quote inside doubled"}},
        {"not UTF-8",
         "serial\nA1\n\xE9t\xE9\n",
         DataSourceKind::sgtin,
         {"l.csv:3: is not UTF-8 text; save the list as UTF-8 (CSV UTF-8)"}},
        {"nothing but a header", "serial\n\n", DataSourceKind::sgtin, {"l.csv: holds no items"}},
        {"an empty file", "", DataSourceKind::sgtin, {"l.csv: holds no items"}},
    };
    for (const Case& c : cases) {
        DataSourceInput d = product();
        d.kind = c.kind;
        const CheckedItemList checked = checkItemList(parseItemList(c.text, "l.csv"), d);
        EXPECT_EQ(checked.problems, c.problems) << c.name;
    }
}

std::string writeList(const std::string& name, const std::string& text) {
    const std::string path = test::tempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

AppSettings listRun(const std::string& path) {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.data = product();
    s.serialSource = SerialSource::list;
    s.listPath = path;
    return s;
}

TEST(ItemList, ARunFromAListHoldsTheListsItemsOrItsReasons) {
    const std::string good = writeList("good.csv", "serial,10\nX9,L1\nX7,L2\nX8,L1\n");
    const AppSettings s = listRun(good);
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    EXPECT_EQ(serialLogEntries(s, batch, std::nullopt),
              (std::vector<std::string>{"(01)09506000134352(10)L1(21)X9", "(01)09506000134352(10)L2(21)X7",
                                        "(01)09506000134352(10)L1(21)X8"}));
    EXPECT_EQ(runProblem(s), std::nullopt);

    // A file that is not there refuses the run; it never prints an empty one.
    const AppSettings missing = listRun(test::tempDir() + "/none.csv");
    EXPECT_FALSE(buildBatchFor(missing));
    ASSERT_TRUE(runProblem(missing));
    EXPECT_NE(runProblem(missing)->find("The run's list cannot be read, so nothing prints. Could not read "),
              std::string::npos)
        << *runProblem(missing);
    AppSettings unnamed = s;
    unnamed.listPath.reset();
    EXPECT_EQ(runProblem(unnamed), "The run reads its items from a list, and no list file is chosen.");

    // The readout's reason counts the problems and names the first three; runProblems has them all.
    const std::string bad = writeList("bad.csv", "serial\nA\nA\nA\nA\nA\n");
    const AppSettings refused = listRun(bad);
    EXPECT_FALSE(buildBatchFor(refused));
    EXPECT_EQ(runProblems(refused).size(), 4u);
    EXPECT_EQ(*runProblem(refused), "The list is refused, so nothing prints: 4 problems\n" + bad +
                                        ":3: duplicate serial A (first on line 2)\n" + bad +
                                        ":4: duplicate serial A (first on line 2)\n" + bad +
                                        ":5: duplicate serial A (first on line 2)\n\u2026 and 1 more");

    // What only the symbol refuses is named with the row's line too, beside the rows the GS1 rules
    // refuse: an SGTIN-96 serial with a letter.
    AppSettings epc = listRun(writeList("epc.csv", "serial\n12\nA 1\nA1\n"));
    epc.data.sgtinFormat = SgtinFormat::sgtin96;
    EXPECT_FALSE(buildBatchFor(epc));
    const std::vector<std::string> epcProblems = runProblems(epc);
    ASSERT_EQ(epcProblems.size(), 2u);
    EXPECT_EQ(epcProblems[0],
              epc.listPath.value() + ":3: AI 21 (Serial number): a space is not in GS1 character set 82");
    EXPECT_TRUE(epcProblems[1].starts_with(epc.listPath.value() + ":4: ")) << epcProblems[1];

    // The sheet modes print copies: the list is not theirs.
    AppSettings sheet = refused;
    sheet.mode = AppMode::twoDSheet;
    EXPECT_TRUE(buildBatchFor(sheet));
}

TEST(ItemList, AListOfTheMostItemsARunHoldsBuildsAndOneMoreIsRefused) {
    std::string text = "serial\n";
    // Appended piece by piece: GCC 12 at -O3 reports a false overlap (-Wrestrict) for "S" + a temporary.
    for (int i = 0; i < kMaxBatchItems; ++i) text.append("S").append(std::to_string(i)).append("\n");
    const std::string path = writeList("big.csv", text);
    const AppSettings s = listRun(path);
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->items.size(), static_cast<std::size_t>(kMaxBatchItems));
    EXPECT_EQ(batch->items.back().serial(), "S99999");
    EXPECT_EQ(batch->items.back().line, kMaxBatchItems + 1);

    const AppSettings over = listRun(writeList("over.csv", text + "S100000\n"));
    EXPECT_EQ(runProblem(over), over.listPath.value() + ": 100001 rows: a run prints at most 100000 items");
}

TEST(ItemList, TheProjectSavesTheListOnlyWhenItIsUsed) {
    AppSettings counted;
    const std::string plain = ProjectIo::encode(counted, nullptr);
    EXPECT_EQ(plain.find("listPath"), std::string::npos);
    EXPECT_EQ(plain.find("\"source\""), std::string::npos);

    const AppSettings listed = listRun("lists/items.csv");
    const AppSettings read = ProjectIo::fromMap(ProjectIo::toMap(listed, nullptr));
    EXPECT_EQ(read.serialSource, SerialSource::list);
    EXPECT_EQ(read.listPath, "lists/items.csv");
    EXPECT_EQ(ProjectIo::encode(read, nullptr), ProjectIo::encode(listed, nullptr));
    // An older project has neither key: it counts.
    EXPECT_EQ(ProjectIo::fromMap(ProjectIo::toMap(counted, nullptr)).serialSource, SerialSource::counter);
}

}  // namespace
}  // namespace kavelo
