#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/gs1/ai_table.h"
#include "core/gs1/gtin.h"

namespace kavelo::gs1 {
namespace {

constexpr const char* kGtin = "09506000134352";
constexpr const char* kSscc = "106141412345678908";
constexpr const char* kGln = "9506000134352";

// ---------------------------------------------------------------------------------------------------
// Single values: every rule the table knows, with the messages a person reads.

struct ValueCase {
    std::string ai;
    std::string value;
    std::optional<std::string> problem;  // the whole message; none when the value keeps the rules
};

TEST(AiTable, ValuesBreakTheirRulesWithOneLineMessages) {
    const ValueCase cases[] = {
        // Check digits (mod 10) on every key that carries one.
        {"01", kGtin, std::nullopt},
        {"01", "09506000134353", "AI 01 (GTIN): 09506000134353 has a wrong check digit; it should end in 2"},
        {"00", kSscc, std::nullopt},
        {"00", "106141412345678907", "AI 00 (SSCC): 106141412345678907 has a wrong check digit; it should end in 8"},
        {"02", kGtin, std::nullopt},
        {"414", kGln, std::nullopt},
        {"410", "9506000134351", "AI 410 (Ship to GLN): 9506000134351 has a wrong check digit; it should end in 2"},
        {"402", Gtin::withCheckDigit("9506000123456789"), std::nullopt},
        // Lengths: fixed in digits, variable in characters, counted as a person counts them.
        {"17", "2703", "AI 17 (Expiry date) must be 6 digits; \"2703\" has 4"},
        {"01", "9506000134352", "AI 01 (GTIN) must be 14 digits; \"9506000134352\" has 13"},
        {"17", "", "AI 17 (Expiry date) must be 6 digits; it is empty"},
        {"10", std::string(20, 'A'), std::nullopt},
        {"10", std::string(21, 'A'),
         "AI 10 (Batch or lot number) must hold 1 to 20 characters; \"AAAAAAAAAAAAAAAAAAAAA\" has 21"},
        {"10", "", "AI 10 (Batch or lot number) must hold 1 to 20 characters; it is empty"},
        {"30", "123456789", "AI 30 (Variable count of items) must hold 1 to 8 digits; \"123456789\" has 9"},
        {"37", "0", std::nullopt},
        {"8200", "https://example.com/" + std::string(50, 'a'), std::nullopt},
        {"235", std::string(28, 'x'), std::nullopt},
        {"235", std::string(29, 'x'),
         "AI 235 (Third-party controlled serialised extension of GTIN) must hold 1 to 28 characters; "
         "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" has 29"},
        // Character sets.
        {"10", "!\"%&'()*+,-./09:;<", std::nullopt},
        {"10", "=>?AZ_az", std::nullopt},
        {"10", std::string(40, 'x'),
         "AI 10 (Batch or lot number) must hold 1 to 20 characters; \"" + std::string(32, 'x') + "…\" has 40"},
        {"10", "é", "AI 10 (Batch or lot number): 'é' is not in GS1 character set 82"},
        {"10", "LOT 42", "AI 10 (Batch or lot number): a space is not in GS1 character set 82"},
        {"21", "A#1", "AI 21 (Serial number): '#' is not in GS1 character set 82"},
        {"21",
         "A\x1D"
         "1",
         "AI 21 (Serial number): U+001D is not in GS1 character set 82"},
        {"17", "27O431", "AI 17 (Expiry date): 'O' is not a digit"},
        {"3103", "00052x", "AI 3103 (Net weight (kg)): 'x' is not a digit"},
        // Dates: the day must exist in its month; day 00 only in 11 to 17.
        {"17", "270430", std::nullopt},
        {"17", "270431", "AI 17 (Expiry date): 270431 is not a date: April has 30 days"},
        {"17", "270229", "AI 17 (Expiry date): 270229 is not a date: February 2027 has 28 days"},
        {"17", "280229", std::nullopt},
        {"17", "280230", "AI 17 (Expiry date): 280230 is not a date: February 2028 has 29 days"},
        {"17", "000229", std::nullopt},  // 2000 was a leap year
        {"17", "271301", "AI 17 (Expiry date): 271301 is not a date: there is no month 13"},
        {"11", "270001", "AI 11 (Production date): 270001 is not a date: there is no month 00"},
        {"17", "270300", std::nullopt},
        {"15", "270300", std::nullopt},
        {"7006", "270300", "AI 7006 (First freeze date): 270300 is not a date: day 00 is only allowed in AIs 11 to 17"},
        {"7003", "2703310000", std::nullopt},
        {"7003", "2703312359", std::nullopt},
        {"7003", "2703001200",
         "AI 7003 (Expiry date and time): 2703001200 is not a date and time: day 00 is only allowed in AIs 11 to 17"},
        {"7003", "2703312400",
         "AI 7003 (Expiry date and time): 2703312400 is not a date and time: there is no hour 24"},
        {"7003", "2703311260",
         "AI 7003 (Expiry date and time): 2703311260 is not a date and time: there is no minute 60"},
        {"7003", "27033112", "AI 7003 (Expiry date and time) must be 10 digits; \"27033112\" has 8"},
        // Country codes, the GS1 Company Prefix of a GINC.
        {"422", "276", std::nullopt},
        {"422", "999", "AI 422 (Country of origin): 999 is not an ISO 3166 country code"},
        {"401", "9506000ABC", std::nullopt},
        {"401", "95A6000",
         "AI 401 (Consignment number (GINC)): \"95A6000\" does not begin with a GS1 Company Prefix (4 digits or more)"},
        {"401", "950",
         "AI 401 (Consignment number (GINC)): \"950\" does not begin with a GS1 Company Prefix (4 digits or more)"},
        // AIs the table does not hold.
        {"99X", "1", "AI 99X is not a GS1 Application Identifier Kavelo knows"},
        {"3106", "000525", "AI 3106 is not a GS1 Application Identifier Kavelo knows"},
        {"23", "1", "AI 23 is not a GS1 Application Identifier Kavelo knows"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE("(" + c.ai + ") " + c.value);
        EXPECT_EQ(aiValueProblem(c.ai, c.value), c.problem);
    }
}

TEST(AiTable, MessagesStayOnOneLine) {
    const std::optional<std::string> problem = aiValueProblem("10", "a\nb\rc" + std::string(40, 'x'));
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->find('\n'), std::string::npos);
    EXPECT_EQ(problem->find('\r'), std::string::npos);
    EXPECT_EQ(*problem,
              "AI 10 (Batch or lot number) must hold 1 to 20 characters; "
              "\"a<U+000A>b<U+000D>cxxxxxxxxxxxxxxxxxxxxxxxxxxx…\" has 45");
}

// ---------------------------------------------------------------------------------------------------
// Sets of fields: AIs given twice, requisites and exclusions as GS1's syntax dictionary states them.

struct SetCase {
    std::vector<AiField> fields;
    std::vector<std::string> problems;
};

TEST(AiTable, SetsKeepTheirPairings) {
    const SetCase cases[] = {
        {{{"01", kGtin}, {"17", "270331"}, {"10", "LOT42"}, {"21", "S1"}}, {}},
        {{{"21", "S1"}}, {"AI 21 (Serial number) requires AI 01 (GTIN); AI 03 or 8006 would also do"}},
        {{{"10", "L1"}}, {"AI 10 (Batch or lot number) requires AI 01 (GTIN); AI 02, 03, 8006 or 8026 would also do"}},
        {{{"01", kGtin}, {"02", kGtin}, {"37", "5"}, {"00", kSscc}},
         {"AI 01 (GTIN) and AI 02 (GTIN of contained trade items) may not appear together",
          "AI 01 (GTIN) and AI 37 (Count of trade items) may not appear together"}},
        {{{"00", kSscc}, {"02", kGtin}, {"37", "5"}, {"10", "L1"}, {"17", "270300"}}, {}},
        {{{"02", kGtin}}, {"AI 02 (GTIN of contained trade items) requires AI 37 (Count of trade items)"}},
        {{{"02", kGtin}, {"37", "5"}}, {"AI 37 (Count of trade items) requires AI 00 (SSCC)"}},
        {{{"37", "5"}, {"00", kSscc}},
         {"AI 37 (Count of trade items) requires AI 02 (GTIN of contained trade items); AI 8026 would also do"}},
        {{{"01", kGtin}, {"21", "S1"}, {"235", "TPX1"}},
         {"AI 21 (Serial number) and AI 235 (Third-party controlled serialised extension of GTIN) may not appear "
          "together"}},
        {{{"01", kGtin}, {"250", "S2"}}, {"AI 250 (Secondary serial number) requires AI 21 (Serial number)"}},
        {{{"01", kGtin}, {"10", "A"}, {"10", "B"}}, {"AI 10 (Batch or lot number) is given twice"}},
        {{{"01", kGtin}, {"10", "A"}, {"10", "A"}}, {}},  // the same value again contradicts nothing
        {{{"01", kGtin}, {"3103", "000525"}, {"3102", "005250"}},
         {"AI 3103 (Net weight (kg)) and AI 3102 (Net weight (kg)) may not appear together"}},
        {{{"01", kGtin}, {"3103", "000525"}, {"3203", "001157"}}, {}},
        {{{"3303", "000525"}}, {"AI 3303 (Gross weight (kg)) requires AI 00 (SSCC); AI 01 would also do"}},
        {{{"01", kGtin}, {"422", "276"}, {"426", "276"}},
         {"AI 422 (Country of origin) and AI 426 (Country of full process chain) may not appear together"}},
        {{{"415", kGln}}, {"AI 415 (Invoicing party GLN) requires AI 8020 (Payment slip reference number)"}},
        {{{"12", "270331"}, {"8020", "R1"}, {"415", kGln}}, {}},
        {{{"403", "R1"}}, {"AI 403 (Routing code) requires AI 00 (SSCC)"}},
        {{{"01", kGtin}, {"99X", "1"}, {"7003", "2703310000"}},
         {"AI 99X is not a GS1 Application Identifier Kavelo knows"}},
        {{{"400", "PO1"}, {"90", "x"}, {"91", "y"}}, {}},
    };
    for (const SetCase& c : cases) {
        std::string trace;
        for (const AiField& f : c.fields) trace += "(" + f.ai + ")" + f.value;
        SCOPED_TRACE(trace);
        EXPECT_EQ(aiSetProblems(c.fields), c.problems);
    }
}

// Value problems come first, then the pairings, so the first line names the field to fix.
TEST(AiTable, SetProblemsIncludeEachValueProblem) {
    const std::vector<std::string> problems = aiSetProblems({{"21", "S 1"}, {"17", "270431"}});
    const std::vector<std::string> expected{
        "AI 21 (Serial number): a space is not in GS1 character set 82",
        "AI 17 (Expiry date): 270431 is not a date: April has 30 days",
        "AI 21 (Serial number) requires AI 01 (GTIN); AI 03 or 8006 would also do",
        "AI 17 (Expiry date) requires AI 01 (GTIN); AI 02, 03, 255, 8006 or 8026 would also do",
    };
    EXPECT_EQ(problems, expected);
}

// ---------------------------------------------------------------------------------------------------
// The table itself.

TEST(AiTable, HoldsTheCommonAisWithGs1Formats) {
    struct Expect {
        std::string ai;
        std::string title;
        AiCharset charset;
        int minLength, maxLength;
        AiCheck check;
        int decimals;
    };
    const Expect expects[] = {
        {"00", "SSCC", AiCharset::numeric, 18, 18, AiCheck::checkDigit, -1},
        {"01", "GTIN", AiCharset::numeric, 14, 14, AiCheck::checkDigit, -1},
        {"02", "GTIN of contained trade items", AiCharset::numeric, 14, 14, AiCheck::checkDigit, -1},
        {"10", "Batch or lot number", AiCharset::cset82, 1, 20, AiCheck::none, -1},
        {"11", "Production date", AiCharset::numeric, 6, 6, AiCheck::dateDay00, -1},
        {"12", "Due date", AiCharset::numeric, 6, 6, AiCheck::dateDay00, -1},
        {"13", "Packaging date", AiCharset::numeric, 6, 6, AiCheck::dateDay00, -1},
        {"15", "Best before date", AiCharset::numeric, 6, 6, AiCheck::dateDay00, -1},
        {"16", "Sell by date", AiCharset::numeric, 6, 6, AiCheck::dateDay00, -1},
        {"17", "Expiry date", AiCharset::numeric, 6, 6, AiCheck::dateDay00, -1},
        {"20", "Internal product variant", AiCharset::numeric, 2, 2, AiCheck::none, -1},
        {"21", "Serial number", AiCharset::cset82, 1, 20, AiCheck::none, -1},
        {"22", "Consumer product variant", AiCharset::cset82, 1, 20, AiCheck::none, -1},
        {"235", "Third-party controlled serialised extension of GTIN", AiCharset::cset82, 1, 28, AiCheck::none, -1},
        {"240", "Additional product identification", AiCharset::cset82, 1, 30, AiCheck::none, -1},
        {"241", "Customer part number", AiCharset::cset82, 1, 30, AiCheck::none, -1},
        {"250", "Secondary serial number", AiCharset::cset82, 1, 30, AiCheck::none, -1},
        {"30", "Variable count of items", AiCharset::numeric, 1, 8, AiCheck::none, -1},
        {"3100", "Net weight (kg)", AiCharset::numeric, 6, 6, AiCheck::none, 0},
        {"3103", "Net weight (kg)", AiCharset::numeric, 6, 6, AiCheck::none, 3},
        {"3695", "Logistic volume (yd³)", AiCharset::numeric, 6, 6, AiCheck::none, 5},
        {"37", "Count of trade items", AiCharset::numeric, 1, 8, AiCheck::none, -1},
        {"400", "Customer's purchase order number", AiCharset::cset82, 1, 30, AiCheck::none, -1},
        {"401", "Consignment number (GINC)", AiCharset::cset82, 1, 30, AiCheck::none, -1},
        {"403", "Routing code", AiCharset::cset82, 1, 30, AiCheck::none, -1},
        {"410", "Ship to GLN", AiCharset::numeric, 13, 13, AiCheck::checkDigit, -1},
        {"415", "Invoicing party GLN", AiCharset::numeric, 13, 13, AiCheck::checkDigit, -1},
        {"422", "Country of origin", AiCharset::numeric, 3, 3, AiCheck::countryCode, -1},
        {"7003", "Expiry date and time", AiCharset::numeric, 10, 10, AiCheck::dateTime, -1},
        {"710", "National reimbursement number, Germany (PZN)", AiCharset::cset82, 1, 20, AiCheck::none, -1},
        {"716", "National reimbursement number, Italy (AIC)", AiCharset::cset82, 1, 20, AiCheck::none, -1},
        {"8005", "Price per unit of measure", AiCharset::numeric, 6, 6, AiCheck::none, -1},
        {"8200", "Extended packaging URL", AiCharset::cset82, 1, 70, AiCheck::none, -1},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.ai);
        const std::optional<AiSpec> spec = findAi(e.ai);
        ASSERT_TRUE(spec);
        EXPECT_EQ(spec->ai, e.ai);
        EXPECT_EQ(spec->title, e.title);
        EXPECT_EQ(aiTitle(e.ai), e.title);
        EXPECT_EQ(spec->charset, e.charset);
        EXPECT_EQ(spec->minLength, e.minLength);
        EXPECT_EQ(spec->maxLength, e.maxLength);
        EXPECT_EQ(spec->check, e.check);
        EXPECT_EQ(spec->decimals, e.decimals);
    }
    EXPECT_EQ(aiTitle("99X"), "AI 99X");
    EXPECT_FALSE(findAi("3106"));
    EXPECT_FALSE(findAi(""));

    // Every family member 310n to 369n that GS1 defines, n = 0 to 5, and no other.
    int members = 0;
    for (const AiSpec& spec : knownAis())
        if (spec.decimals >= 0) {
            ++members;
            EXPECT_EQ(spec.decimals, spec.ai[3] - '0') << spec.ai;
            EXPECT_LE(spec.decimals, 5) << spec.ai;
        }
    EXPECT_EQ(members, 53 * 6);
    EXPECT_TRUE(std::is_sorted(knownAis().begin(), knownAis().end(),
                               [](const AiSpec& a, const AiSpec& b) { return a.ai < b.ai; }));
}

TEST(AiTable, PairingsAndDigitalLinkRolesFollowTheSyntaxDictionary) {
    using Groups = std::vector<std::vector<std::string>>;
    EXPECT_EQ(findAi("21")->requisites, (Groups{{"01", "03", "8006"}}));
    EXPECT_EQ(findAi("10")->requisites, (Groups{{"01", "02", "03", "8006", "8026"}}));
    EXPECT_EQ(findAi("17")->requisites, (Groups{{"01", "02", "03", "255", "8006", "8026"}}));
    EXPECT_EQ(findAi("37")->requisites, (Groups{{"00"}, {"02", "8026"}}));
    EXPECT_EQ(findAi("250")->requisites, (Groups{{"01", "8006"}, {"21"}}));
    EXPECT_EQ(findAi("02")->requisites, (Groups{{"37"}}));
    EXPECT_TRUE(findAi("00")->requisites.empty());
    // Exclusions hold both ways.
    const std::vector<std::string> gtinExcludes = findAi("01")->excludes;
    EXPECT_EQ(gtinExcludes, (std::vector<std::string>{"02", "03", "255", "37"}));
    EXPECT_EQ(findAi("02")->excludes, (std::vector<std::string>{"01", "03"}));
    EXPECT_EQ(findAi("235")->excludes, (std::vector<std::string>{"21"}));
    EXPECT_EQ(findAi("3102")->excludes, (std::vector<std::string>{"3100", "3101", "3103", "3104", "3105"}));

    struct Role {
        std::string ai;
        DlRole role;
        int order;
    };
    const Role roles[] = {
        {"00", DlRole::primaryKey, 0},  {"01", DlRole::primaryKey, 0},  {"401", DlRole::primaryKey, 0},
        {"414", DlRole::primaryKey, 0}, {"22", DlRole::qualifier, 1},   {"10", DlRole::qualifier, 2},
        {"21", DlRole::qualifier, 3},   {"235", DlRole::qualifier, 3},  {"17", DlRole::attribute, 0},
        {"3103", DlRole::attribute, 0}, {"8005", DlRole::attribute, 0}, {"7003", DlRole::attribute, 0},
        {"8200", DlRole::none, 0},      {"03", DlRole::none, 0},
    };
    for (const Role& r : roles) {
        SCOPED_TRACE(r.ai);
        EXPECT_EQ(findAi(r.ai)->dlRole, r.role);
        EXPECT_EQ(findAi(r.ai)->qualifierOrder, r.order);
    }
    EXPECT_EQ(findAi("01")->dlQualifiers, (Groups{{"22", "10", "21"}, {"235"}}));
    EXPECT_TRUE(findAi("00")->dlQualifiers.empty());
}

TEST(AiTable, PredefinedLengthFollowsTheFirstTwoDigits) {
    const std::set<std::string> predefined{"00", "01", "02", "03", "04", "11", "12", "13", "14", "15", "16",
                                           "17", "18", "19", "20", "31", "32", "33", "34", "35", "36", "41"};
    for (int prefix = 0; prefix <= 99; ++prefix) {
        const std::string two{static_cast<char>('0' + prefix / 10), static_cast<char>('0' + prefix % 10)};
        EXPECT_EQ(hasPredefinedLength(two), predefined.count(two) > 0) << two;
        EXPECT_EQ(hasPredefinedLength(two + "03"), predefined.count(two) > 0) << two;
    }
    EXPECT_TRUE(hasPredefinedLength("3103"));
    EXPECT_TRUE(hasPredefinedLength("414"));
    EXPECT_FALSE(hasPredefinedLength("21"));
    EXPECT_FALSE(hasPredefinedLength("37"));
    EXPECT_FALSE(hasPredefinedLength("4"));
    EXPECT_FALSE(hasPredefinedLength(""));
    EXPECT_FALSE(hasPredefinedLength("A1"));
}

TEST(AiTable, TitledFieldsReadAsAPersonReadsThem) {
    struct Case {
        AiField field;
        std::string shown;
    };
    const Case cases[] = {
        {{"17", "270331"}, "(17) Expiry date 2027-03-31"},
        {{"17", "270300"}, "(17) Expiry date 2027-03"},
        {{"17", "270431"}, "(17) Expiry date 270431"},  // not a date: shown as given
        {{"7003", "2703311430"}, "(7003) Expiry date and time 2027-03-31 14:30"},
        {{"10", "LOT42"}, "(10) Batch or lot number LOT42"},
        {{"01", kGtin}, "(01) GTIN 09506000134352"},
        {{"3103", "000525"}, "(3103) Net weight (kg) 0.525"},
        {{"3100", "000525"}, "(3100) Net weight (kg) 525"},
        {{"3105", "123456"}, "(3105) Net weight (kg) 1.23456"},
        {{"3202", "001500"}, "(3202) Net weight (lb) 15.00"},
        {{"3103", "52"}, "(3103) Net weight (kg) 52"},
        {{"99X", "abc"}, "(99X) abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(titledField(c.field), c.shown);
}

TEST(AiTable, TwoDigitYearsSlideAroundTheYearTheyAreRead) {
    // At most 49 years back and 50 ahead, as GS1's century rule reads YY.
    EXPECT_EQ(dateYear(27, 2026), 2027);
    EXPECT_EQ(dateYear(76, 2026), 2076);
    EXPECT_EQ(dateYear(77, 2026), 1977);
    EXPECT_EQ(dateYear(0, 2026), 2000);
    EXPECT_EQ(dateYear(99, 2026), 1999);
    EXPECT_EQ(dateYear(0, 2051), 2100);
    EXPECT_EQ(dateYear(1, 2051), 2101);
    EXPECT_EQ(dateYear(2, 2051), 2002);
    EXPECT_EQ(dateYear(99, 2049), 2099);
    EXPECT_EQ(dateYear(99, 2048), 1999);
}

// ---------------------------------------------------------------------------------------------------
// libzint 2.11 as a second opinion. It carries GS1's own checks of each AI's value (length, character
// set, check digit, date, country code) but not the pairings between AIs: each corpus entry therefore
// brings the fields its AI requires, so that zint and the table judge the same thing, the values.

struct ZintVerdict {
    bool accepted = false;
    std::string error;
};

ZintVerdict zintVerdict(const std::vector<AiField>& fields) {
    std::string input;
    for (const AiField& f : fields) input += "[" + f.ai + "]" + f.value;
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    symbol->symbology = BARCODE_DATAMATRIX;
    symbol->input_mode = GS1_MODE;
    symbol->warn_level = WARN_FAIL_ALL;
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(input.data()),
                                   static_cast<int>(input.size()));
    return {rc == 0, symbol->errtxt};
}

// A valid value for the context fields a corpus entry needs beside it.
std::string contextValue(const std::string& ai) {
    if (ai == "00") return kSscc;
    if (ai == "01" || ai == "02") return kGtin;
    if (ai == "414" || ai == "415") return kGln;
    if (ai == "37") return "12";
    if (ai == "21") return "S1";
    if (ai == "8020") return "REF1";
    return {};
}

// The fields with, in front, what their requisites ask for: the first alternative of each unmet
// group that the table can give a value for.
std::vector<AiField> withContext(std::vector<AiField> fields) {
    for (bool added = true; added;) {
        added = false;
        std::set<std::string> present;
        for (const AiField& f : fields) present.insert(f.ai);
        for (const AiField& f : std::vector<AiField>(fields)) {
            const std::optional<AiSpec> spec = findAi(f.ai);
            if (!spec) continue;
            for (const auto& group : spec->requisites) {
                if (std::any_of(group.begin(), group.end(), [&](const std::string& r) { return present.count(r); }))
                    continue;
                for (const std::string& r : group)
                    if (!contextValue(r).empty()) {
                        fields.insert(fields.begin(), {r, contextValue(r)});
                        present.insert(r);
                        added = true;
                        break;
                    }
            }
        }
    }
    return fields;
}

std::string goodValue(const AiSpec& spec) {
    switch (spec.check) {
        case AiCheck::checkDigit: {
            std::string body;
            while (static_cast<int>(body.size()) < spec.maxLength - 1) body += "9506000134";
            return Gtin::withCheckDigit(body.substr(0, static_cast<std::size_t>(spec.maxLength - 1)));
        }
        case AiCheck::date:
        case AiCheck::dateDay00:
            return "270315";
        case AiCheck::dateTime:
            return "2703151230";
        case AiCheck::countryCode:
            return "276";
        case AiCheck::none:
            break;
    }
    if (spec.companyPrefix) return "9506000ABC";
    if (spec.charset == AiCharset::numeric) {
        if (!spec.fixedLength()) return "123";
        if (spec.minLength == 6) return "000525";
        return std::string(static_cast<std::size_t>(spec.minLength - 1), '0') + "5";
    }
    return std::string("Ab-1/2.x_%").substr(0, static_cast<std::size_t>(spec.maxLength));
}

struct Entry {
    std::vector<AiField> fields;
    std::string why;  // what the entry tries
};

std::vector<Entry> corpus() {
    std::vector<Entry> out;
    auto add = [&out](const std::string& ai, const std::string& value, const std::string& why) {
        out.push_back({withContext({{ai, value}}), why});
    };
    for (const AiSpec& spec : knownAis()) {
        const std::string good = goodValue(spec);
        add(spec.ai, good, "good value");
        const char filler = spec.charset == AiCharset::numeric ? '1' : 'A';
        add(spec.ai, std::string(static_cast<std::size_t>(spec.maxLength + 1), filler), "one too long");
        add(spec.ai,
            spec.charset == AiCharset::numeric ? std::string(static_cast<std::size_t>(spec.maxLength), '1')
                                               : std::string(static_cast<std::size_t>(spec.maxLength), 'A'),
            "longest");
        if (spec.minLength > 1) add(spec.ai, good.substr(0, good.size() - 1), "one too short");
        if (spec.charset == AiCharset::numeric) {
            std::string letter = good;
            letter[0] = 'A';
            add(spec.ai, letter, "a letter in digits");
        } else {
            add(spec.ai, "A B", "a space");
            add(spec.ai, "A~", "a tilde");
            add(spec.ai, "é", "a letter outside ASCII");
        }
        if (spec.check == AiCheck::checkDigit) {
            std::string wrong = good;
            wrong.back() = static_cast<char>('0' + (wrong.back() - '0' + 1) % 10);
            add(spec.ai, wrong, "wrong check digit");
        }
        if (spec.check == AiCheck::date || spec.check == AiCheck::dateDay00) {
            for (const char* d : {"270430", "270431", "270229", "280229", "280230", "000229", "271301", "270001",
                                  "270400", "270132", "991231", "500229", "520229"})
                add(spec.ai, d, "date");
        }
        if (spec.check == AiCheck::dateTime) {
            for (const char* d : {"2704301200", "2704311200", "2704300000", "2704302359", "2704302400", "2704302360",
                                  "2704002359", "2702291200", "2802291200"})
                add(spec.ai, d, "date and time");
        }
        if (spec.decimals >= 0) add(spec.ai, "999999", "largest measure");
    }
    // Every three-digit code as a country of origin.
    for (int code = 0; code < 1000; ++code) {
        char text[4];
        std::snprintf(text, sizeof text, "%03d", code);
        add("422", text, "country code");
    }
    // The punctuation of character set 82, and what lies just outside it ('[' and ']' are zint's own
    // delimiters and stay out).
    for (char c : std::string("!\"%&'()*+,-./:;<=>?_#$@\\^`{|}"))
        add("10", std::string("A") + c + "1", "character set 82");
    // A GINC starts with a GS1 Company Prefix.
    for (const char* v : {"1234", "1234ABC", "123A", "ABCD", "12"}) add("401", v, "company prefix");
    // AIs no one has defined.
    for (const char* ai : {"3106", "3700", "14", "19", "23", "3960", "5000"}) add(ai, "123456", "unknown AI");
    // Several values in one element string.
    out.push_back(
        {{{"01", kGtin}, {"17", "280229"}, {"10", "LOT-42"}, {"21", "ABC/123"}, {"3103", "000525"}}, "several good"});
    out.push_back({{{"01", kGtin}, {"17", "270229"}, {"10", "LOT-42"}}, "several, one bad"});
    return out;
}

// AIs GS1 added after zint 2.11's AI table: zint judges their values as those of an older AI with the
// same format and checks, so the table is still checked against it.
struct StandIn {
    std::string ai;
    std::string zintAi;
    std::string reason;
};
const StandIn kStandIns[] = {
    {"03", "02", "AI 03 (made-to-order GTIN, N14 with check digit) is newer than zint 2.11"},
    {"716", "715", "AI 716 (Italy's AIC, X..20) is newer than zint 2.11"},
};

std::vector<AiField> forZint(std::vector<AiField> fields) {
    for (AiField& f : fields)
        for (const StandIn& s : kStandIns)
            if (f.ai == s.ai) f.ai = s.zintAi;
    return fields;
}

// Where zint 2.11 and GS1's current rules part: the table follows GS1, and says why.
struct Disagreement {
    std::string ai;
    std::string value;
    bool tableAccepts;
    std::string reason;
};
const Disagreement kDisagreements[] = {
    {"401", "12", false,
     "a GINC begins with a whole GS1 Company Prefix, 4 digits or more (GS1's key check); zint 2.11 checks only "
     "the digits that are there"},
    {"401", "123A", false, "as above: zint 2.11 lets a letter in the fourth place of the company prefix pass"},
};

const Disagreement* knownDisagreement(const std::vector<AiField>& fields) {
    for (const Disagreement& d : kDisagreements)
        for (const AiField& f : fields)
            if (f.ai == d.ai && f.value == d.value) return &d;
    return nullptr;
}

TEST(AiTable, AgreesWithLibzintOnEveryValueOfTheCorpus) {
    const std::vector<Entry> entries = corpus();
    ASSERT_GT(entries.size(), 500u);
    int good = 0, bad = 0, exceptions = 0;
    for (const Entry& e : entries) {
        std::string input;
        for (const AiField& f : e.fields) input += "(" + f.ai + ")" + f.value;
        SCOPED_TRACE(input + " [" + e.why + "]");
        const std::vector<std::string> problems = aiSetProblems(e.fields);
        const bool tableAccepts = problems.empty();
        (tableAccepts ? good : bad)++;
        if (const Disagreement* d = knownDisagreement(e.fields)) {
            ++exceptions;
            EXPECT_EQ(tableAccepts, d->tableAccepts) << d->reason;
            continue;
        }
        const ZintVerdict zint = zintVerdict(forZint(e.fields));
        EXPECT_EQ(tableAccepts, zint.accepted)
            << "table: " << (problems.empty() ? std::string("accepts") : problems.front())
            << "\nzint: " << (zint.accepted ? std::string("accepts") : zint.error);
    }
    // The corpus holds plenty of both, and the exceptions stay few.
    EXPECT_GT(good, 300);
    EXPECT_GT(bad, 1000);
    EXPECT_LT(exceptions, 40);
}

}  // namespace
}  // namespace kavelo::gs1
