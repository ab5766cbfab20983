#include "core/gs1/ai_table.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>

#include "core/gs1/gs1_rules.h"
#include "core/gs1/gtin.h"
#include "core/text.h"

namespace kavelo::gs1 {

namespace {

using enum AiCharset;
using enum AiCheck;
constexpr DlRole primaryKey = DlRole::primaryKey;
constexpr DlRole qualifier = DlRole::qualifier;
constexpr DlRole attribute = DlRole::attribute;
constexpr DlRole notInLink = DlRole::none;

// One AI as GS1's syntax dictionary writes it. `requisites` holds groups separated by spaces, each a
// comma-separated list of alternatives ("01,8006 21": 01 or 8006, and 21); `excludes` is one list.
struct Row {
    std::string_view ai;
    std::string_view title;
    AiCharset charset;
    int minLength;
    int maxLength;
    AiCheck check;
    std::string_view requisites;
    std::string_view excludes;
    DlRole dlRole;
    int qualifierOrder = 0;
};

// The requisites most AIs share: a trade item's key (GTIN, contained GTIN, ITIP, contained ITIP), with
// the made-to-order GTIN for batch and dates.
constexpr std::string_view kTradeItem = "01,02,8006,8026";
constexpr std::string_view kTradeItemMto = "01,02,03,8006,8026";
constexpr std::string_view kGtinOrContent = "01,02";

// Format and checks as the General Specifications' AI table gives them; pairings (req=, ex=) and
// Digital Link roles (dlpkey, the "?" attribute flag) as GS1's Barcode Syntax Dictionary gives them.
constexpr std::array kRows{
    Row{"00", "SSCC", numeric, 18, 18, checkDigit, "", "", primaryKey},
    Row{"01", "GTIN", numeric, 14, 14, checkDigit, "", "255,37", primaryKey},
    Row{"02", "GTIN of contained trade items", numeric, 14, 14, checkDigit, "37", "01,03", attribute},
    Row{"03", "Made-to-order GTIN", numeric, 14, 14, checkDigit, "", "01,02,37", notInLink},
    Row{"10", "Batch or lot number", cset82, 1, 20, AiCheck::none, kTradeItemMto, "", qualifier, 2},
    Row{"11", "Production date", numeric, 6, 6, dateDay00, kTradeItemMto, "", attribute},
    Row{"12", "Due date", numeric, 6, 6, dateDay00, "8020", "", attribute},
    Row{"13", "Packaging date", numeric, 6, 6, dateDay00, kTradeItemMto, "", attribute},
    Row{"15", "Best before date", numeric, 6, 6, dateDay00, kTradeItemMto, "", attribute},
    Row{"16", "Sell by date", numeric, 6, 6, dateDay00, kTradeItemMto, "", attribute},
    Row{"17", "Expiry date", numeric, 6, 6, dateDay00, "01,02,03,255,8006,8026", "", attribute},
    Row{"20", "Internal product variant", numeric, 2, 2, AiCheck::none, kTradeItem, "", attribute},
    Row{"21", "Serial number", cset82, 1, 20, AiCheck::none, "01,03,8006", "235", qualifier, 3},
    Row{"22", "Consumer product variant", cset82, 1, 20, AiCheck::none, "01", "", qualifier, 1},
    Row{"235", "Third-party controlled serialised extension of GTIN", cset82, 1, 28, AiCheck::none, "01", "", qualifier,
        3},
    Row{"240", "Additional product identification", cset82, 1, 30, AiCheck::none, kTradeItem, "", attribute},
    Row{"241", "Customer part number", cset82, 1, 30, AiCheck::none, kTradeItem, "", attribute},
    Row{"242", "Made-to-order variation number", numeric, 1, 6, AiCheck::none, kTradeItem, "", attribute},
    Row{"243", "Packaging component number", cset82, 1, 20, AiCheck::none, "01", "", attribute},
    Row{"250", "Secondary serial number", cset82, 1, 30, AiCheck::none, "01,8006 21", "", attribute},
    Row{"251", "Reference to source entity", cset82, 1, 30, AiCheck::none, "01,8006", "", attribute},
    Row{"254", "GLN extension component", cset82, 1, 20, AiCheck::none, "414", "", qualifier, 1},
    Row{"30", "Variable count of items", numeric, 1, 8, AiCheck::none, kGtinOrContent, "", attribute},
    Row{"37", "Count of trade items", numeric, 1, 8, AiCheck::none, "00 02,8026", "", attribute},
    Row{"400", "Customer's purchase order number", cset82, 1, 30, AiCheck::none, "", "", attribute},
    Row{"401", "Consignment number (GINC)", cset82, 1, 30, AiCheck::none, "", "", primaryKey},
    Row{"402", "Shipment number (GSIN)", numeric, 17, 17, checkDigit, "", "", primaryKey},
    Row{"403", "Routing code", cset82, 1, 30, AiCheck::none, "00", "", attribute},
    Row{"410", "Ship to GLN", numeric, 13, 13, checkDigit, "", "", attribute},
    Row{"411", "Bill to GLN", numeric, 13, 13, checkDigit, "", "", attribute},
    Row{"412", "Purchased from GLN", numeric, 13, 13, checkDigit, "", "", attribute},
    Row{"413", "Ship for GLN", numeric, 13, 13, checkDigit, "", "", attribute},
    Row{"414", "Physical location GLN", numeric, 13, 13, checkDigit, "", "", primaryKey},
    Row{"415", "Invoicing party GLN", numeric, 13, 13, checkDigit, "8020", "", primaryKey},
    Row{"416", "Production or service location GLN", numeric, 13, 13, checkDigit, "", "", attribute},
    Row{"417", "Party GLN", numeric, 13, 13, checkDigit, "", "", primaryKey},
    Row{"420", "Ship to postal code", cset82, 1, 20, AiCheck::none, "", "421", attribute},
    Row{"422", "Country of origin", numeric, 3, 3, countryCode, kTradeItem, "426", attribute},
    Row{"424", "Country of processing", numeric, 3, 3, countryCode, kGtinOrContent, "426", attribute},
    Row{"426", "Country of full process chain", numeric, 3, 3, countryCode, kGtinOrContent, "", attribute},
    Row{"7003", "Expiry date and time", numeric, 10, 10, dateTime, kGtinOrContent, "", attribute},
    Row{"7006", "First freeze date", numeric, 6, 6, date, kGtinOrContent, "", attribute},
    Row{"710", "National reimbursement number, Germany (PZN)", cset82, 1, 20, AiCheck::none, "01", "", attribute},
    Row{"711", "National reimbursement number, France (CIP)", cset82, 1, 20, AiCheck::none, "01", "", attribute},
    Row{"712", "National reimbursement number, Spain (CN)", cset82, 1, 20, AiCheck::none, "01", "", attribute},
    Row{"713", "National reimbursement number, Brazil (DRN)", cset82, 1, 20, AiCheck::none, "01", "", attribute},
    Row{"714", "National reimbursement number, Portugal (AIM)", cset82, 1, 20, AiCheck::none, "01", "", attribute},
    Row{"715", "National reimbursement number, United States (NDC)", cset82, 1, 20, AiCheck::none, "01", "", attribute},
    Row{"716", "National reimbursement number, Italy (AIC)", cset82, 1, 20, AiCheck::none, "01", "", attribute},
    Row{"8005", "Price per unit of measure", numeric, 6, 6, AiCheck::none, kGtinOrContent, "", attribute},
    Row{"8012", "Software version", cset82, 1, 20, AiCheck::none, "01,8006", "", attribute},
    Row{"8020", "Payment slip reference number", cset82, 1, 25, AiCheck::none, "415", "", qualifier, 1},
    // Not a Digital Link attribute: the dictionary leaves 8200 out of the query string.
    Row{"8200", "Extended packaging URL", cset82, 1, 70, AiCheck::none, "01", "", notInLink},
    Row{"90", "Information agreed between trading partners", cset82, 1, 30, AiCheck::none, "", "", attribute},
};

// The measure families 310n–369n: N6 with n implied decimal places (n = 0 to 5), each member excluding
// the family's other members. Trade item measures need 01 or 02, logistic measures 00 or 01.
struct Family {
    std::string_view base;
    std::string_view title;
    std::string_view requisites;
};
constexpr std::string_view kLogistic = "00,01";
constexpr std::array kFamilies{
    Family{"310", "Net weight (kg)", kGtinOrContent},  Family{"311", "Length (m)", kGtinOrContent},
    Family{"312", "Width (m)", kGtinOrContent},        Family{"313", "Height (m)", kGtinOrContent},
    Family{"314", "Area (m²)", kGtinOrContent},        Family{"315", "Net volume (l)", kGtinOrContent},
    Family{"316", "Net volume (m³)", kGtinOrContent},  Family{"320", "Net weight (lb)", kGtinOrContent},
    Family{"321", "Length (in)", kGtinOrContent},      Family{"322", "Length (ft)", kGtinOrContent},
    Family{"323", "Length (yd)", kGtinOrContent},      Family{"324", "Width (in)", kGtinOrContent},
    Family{"325", "Width (ft)", kGtinOrContent},       Family{"326", "Width (yd)", kGtinOrContent},
    Family{"327", "Height (in)", kGtinOrContent},      Family{"328", "Height (ft)", kGtinOrContent},
    Family{"329", "Height (yd)", kGtinOrContent},      Family{"330", "Gross weight (kg)", kLogistic},
    Family{"331", "Logistic length (m)", kLogistic},   Family{"332", "Logistic width (m)", kLogistic},
    Family{"333", "Logistic height (m)", kLogistic},   Family{"334", "Logistic area (m²)", kLogistic},
    Family{"335", "Logistic volume (l)", kLogistic},   Family{"336", "Logistic volume (m³)", kLogistic},
    Family{"337", "Kilograms per square metre", "01"}, Family{"340", "Gross weight (lb)", kLogistic},
    Family{"341", "Logistic length (in)", kLogistic},  Family{"342", "Logistic length (ft)", kLogistic},
    Family{"343", "Logistic length (yd)", kLogistic},  Family{"344", "Logistic width (in)", kLogistic},
    Family{"345", "Logistic width (ft)", kLogistic},   Family{"346", "Logistic width (yd)", kLogistic},
    Family{"347", "Logistic height (in)", kLogistic},  Family{"348", "Logistic height (ft)", kLogistic},
    Family{"349", "Logistic height (yd)", kLogistic},  Family{"350", "Area (in²)", kGtinOrContent},
    Family{"351", "Area (ft²)", kGtinOrContent},       Family{"352", "Area (yd²)", kGtinOrContent},
    Family{"353", "Logistic area (in²)", kLogistic},   Family{"354", "Logistic area (ft²)", kLogistic},
    Family{"355", "Logistic area (yd²)", kLogistic},   Family{"356", "Net weight (troy oz)", kGtinOrContent},
    Family{"357", "Net volume (oz)", kGtinOrContent},  Family{"360", "Net volume (qt)", kGtinOrContent},
    Family{"361", "Net volume (gal)", kGtinOrContent}, Family{"362", "Logistic volume (qt)", kLogistic},
    Family{"363", "Logistic volume (gal)", kLogistic}, Family{"364", "Net volume (in³)", kGtinOrContent},
    Family{"365", "Net volume (ft³)", kGtinOrContent}, Family{"366", "Net volume (yd³)", kGtinOrContent},
    Family{"367", "Logistic volume (in³)", kLogistic}, Family{"368", "Logistic volume (ft³)", kLogistic},
    Family{"369", "Logistic volume (yd³)", kLogistic},
};
constexpr int kFamilyMaxDecimals = 5;

// ISO 3166-1 numeric country codes (249), as GS1's syntax tests list them.
constexpr std::array<std::uint16_t, 249> kIso3166{
    4,   8,   10,  12,  16,  20,  24,  28,  31,  32,  36,  40,  44,  48,  50,  51,  52,  56,  60,  64,  68,  70,  72,
    74,  76,  84,  86,  90,  92,  96,  100, 104, 108, 112, 116, 120, 124, 132, 136, 140, 144, 148, 152, 156, 158, 162,
    166, 170, 174, 175, 178, 180, 184, 188, 191, 192, 196, 203, 204, 208, 212, 214, 218, 222, 226, 231, 232, 233, 234,
    238, 239, 242, 246, 248, 250, 254, 258, 260, 262, 266, 268, 270, 275, 276, 288, 292, 296, 300, 304, 308, 312, 316,
    320, 324, 328, 332, 334, 336, 340, 344, 348, 352, 356, 360, 364, 368, 372, 376, 380, 384, 388, 392, 398, 400, 404,
    408, 410, 414, 417, 418, 422, 426, 428, 430, 434, 438, 440, 442, 446, 450, 454, 458, 462, 466, 470, 474, 478, 480,
    484, 492, 496, 498, 499, 500, 504, 508, 512, 516, 520, 524, 528, 531, 533, 534, 535, 540, 548, 554, 558, 562, 566,
    570, 574, 578, 580, 581, 583, 584, 585, 586, 591, 598, 600, 604, 608, 612, 616, 620, 624, 626, 630, 634, 638, 642,
    643, 646, 652, 654, 659, 660, 662, 663, 666, 670, 674, 678, 682, 686, 688, 690, 694, 702, 703, 704, 705, 706, 710,
    716, 724, 728, 729, 732, 740, 744, 748, 752, 756, 760, 762, 764, 768, 772, 776, 780, 784, 788, 792, 795, 796, 798,
    800, 804, 807, 818, 826, 831, 832, 833, 834, 840, 850, 854, 858, 860, 862, 876, 882, 887, 894};

// The shortest GS1 Company Prefix has four digits.
constexpr int kCompanyPrefixMinDigits = 4;
// How much of a value a message repeats: enough to find it, never a paragraph.
constexpr std::size_t kShownValueChars = 32;

std::vector<std::string> splitList(std::string_view list, char separator) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find(separator, at), list.size());
        if (end > at) out.emplace_back(list.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::vector<std::vector<std::string>> requiresGroups(std::string_view spec) {
    std::vector<std::vector<std::string>> groups;
    for (const std::string& group : splitList(spec, ' ')) groups.push_back(splitList(group, ','));
    return groups;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<AiSpec> buildTable() {
    std::vector<AiSpec> table;
    for (const Row& row : kRows) {
        AiSpec spec;
        spec.ai = std::string(row.ai);
        spec.title = std::string(row.title);
        spec.charset = row.charset;
        spec.minLength = row.minLength;
        spec.maxLength = row.maxLength;
        spec.check = row.check;
        spec.requisites = requiresGroups(row.requisites);
        spec.excludes = splitList(row.excludes, ',');
        spec.dlRole = row.dlRole;
        spec.qualifierOrder = row.qualifierOrder;
        table.push_back(std::move(spec));
    }
    for (const Family& family : kFamilies) {
        for (int n = 0; n <= kFamilyMaxDecimals; ++n) {
            AiSpec spec;
            spec.ai = std::string(family.base) + static_cast<char>('0' + n);
            spec.title = std::string(family.title);
            spec.charset = numeric;
            spec.minLength = spec.maxLength = 6;
            spec.decimals = n;
            spec.requisites = requiresGroups(family.requisites);
            for (int other = 0; other <= kFamilyMaxDecimals; ++other)
                if (other != n) spec.excludes.push_back(std::string(family.base) + static_cast<char>('0' + other));
            spec.dlRole = attribute;
            table.push_back(std::move(spec));
        }
    }
    // Company internal information: 91 to 99 alike.
    for (char d = '1'; d <= '9'; ++d) {
        AiSpec spec;
        spec.ai = std::string("9") + d;
        spec.title = "Company internal information";
        spec.minLength = 1;
        spec.maxLength = 90;
        spec.dlRole = attribute;
        table.push_back(std::move(spec));
    }
    std::sort(table.begin(), table.end(), [](const AiSpec& a, const AiSpec& b) { return a.ai < b.ai; });

    auto find = [&table](std::string_view ai) -> AiSpec* {
        const auto it = std::lower_bound(table.begin(), table.end(), ai,
                                         [](const AiSpec& s, std::string_view key) { return s.ai < key; });
        return it != table.end() && it->ai == ai ? &*it : nullptr;
    };
    // An exclusion holds both ways; the dictionary writes some of them on one side only.
    for (AiSpec& spec : table)
        for (const std::string& other : spec.excludes)
            if (AiSpec* o = find(other); o && !contains(o->excludes, spec.ai)) o->excludes.push_back(spec.ai);
    for (AiSpec& spec : table) std::sort(spec.excludes.begin(), spec.excludes.end());

    find("401")->companyPrefix = true;
    find("01")->dlQualifiers = {{"22", "10", "21"}, {"235"}};
    find("414")->dlQualifiers = {{"254"}, {"7040"}};
    find("415")->dlQualifiers = {{"8020"}};
    find("417")->dlQualifiers = {{"7040"}};
    return table;
}

const AiSpec* lookup(std::string_view ai) {
    const std::vector<AiSpec>& table = knownAis();
    const auto it = std::lower_bound(table.begin(), table.end(), ai,
                                     [](const AiSpec& s, std::string_view key) { return s.ai < key; });
    return it != table.end() && it->ai == ai ? &*it : nullptr;
}

std::string hex4(char32_t c) {
    return text::codePointName(c);
}

bool invisible(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || c == 0xFEFF;
}

// A character as a person can find it in a message: quoted when it can be seen, else named.
std::string shownChar(char32_t c) {
    if (c == ' ') return "a space";
    if (invisible(c)) return hex4(c);
    return std::string(1, '\'').append(text::fromCodePoint(c)).append(1, '\'');
}

// Text from outside repeated in a message: on one line, and cut when long.
std::string shownText(std::string_view value) {
    const std::u32string cps = text::toCodePoints(value);
    std::string out;
    for (std::size_t i = 0; i < cps.size() && i < kShownValueChars; ++i)
        out += invisible(cps[i]) ? "<" + hex4(cps[i]) + ">" : text::fromCodePoint(cps[i]);
    if (cps.size() > kShownValueChars) out += "…";
    return out;
}

std::string quoted(std::string_view value) {
    return "\"" + shownText(value) + "\"";
}

std::string label(const AiSpec& spec) {
    return "AI " + spec.ai + " (" + spec.title + ")";
}

std::string label(std::string_view ai) {
    if (const AiSpec* spec = lookup(ai)) return label(*spec);
    return "AI " + shownText(ai);
}

bool inCharset(char32_t c, AiCharset charset) {
    switch (charset) {
        case numeric:
            return c >= '0' && c <= '9';
        case cset39:
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '#' || c == '-' || c == '/';
        case cset82:
            return inCharacterSet82(c);
    }
    return false;
}

int twoDigits(std::string_view s, std::size_t at) {
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

std::string pad2(int v) {
    return std::string(1, static_cast<char>('0' + v / 10)).append(1, static_cast<char>('0' + v % 10));
}

bool isLeap(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int month, int year) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

constexpr std::array<std::string_view, 12> kMonthNames{"January",   "February", "March",    "April",
                                                       "May",       "June",     "July",     "August",
                                                       "September", "October",  "November", "December"};

// Why YYMMDD at the start of `digits` is not a date, or none when it is one.
std::optional<std::string> dateReason(std::string_view digits, bool day00Allowed) {
    const int month = twoDigits(digits, 2);
    const int day = twoDigits(digits, 4);
    if (month < 1 || month > 12) return "there is no month " + pad2(month);
    if (day == 0) {
        if (day00Allowed) return std::nullopt;
        return std::string("day 00 is only allowed in AIs 11 to 17");
    }
    const int year = dateYear(twoDigits(digits, 0));
    const int days = daysInMonth(month, year);
    if (day > days) {
        const std::string name(kMonthNames[static_cast<std::size_t>(month - 1)]);
        if (month == 2) return name + " " + std::to_string(year) + " has " + std::to_string(days) + " days";
        return name + " has " + std::to_string(days) + " days";
    }
    return std::nullopt;
}

std::optional<std::string> dateTimeReason(std::string_view digits) {
    if (auto reason = dateReason(digits, false)) return reason;
    if (digits.size() >= 8 && twoDigits(digits, 6) > 23) return "there is no hour " + pad2(twoDigits(digits, 6));
    if (digits.size() >= 10 && twoDigits(digits, 8) > 59) return "there is no minute " + pad2(twoDigits(digits, 8));
    return std::nullopt;
}

std::string count(int n, std::string_view unit) {
    return std::to_string(n) + " " + std::string(unit) + (n == 1 ? "" : "s");
}

std::optional<std::string> problemOf(const AiSpec& spec, std::string_view value) {
    const std::u32string cps = text::toCodePoints(value);
    const int length = static_cast<int>(cps.size());
    const std::string_view unit = spec.charset == numeric ? "digit" : "character";
    if (length < spec.minLength || length > spec.maxLength) {
        const std::string rule =
            spec.fixedLength() ? "must be " + count(spec.minLength, unit)
                               : "must hold " + std::to_string(spec.minLength) + " to " + count(spec.maxLength, unit);
        return label(spec) + " " + rule + "; " +
               (length == 0 ? std::string("it is empty") : quoted(value) + " has " + std::to_string(length));
    }
    for (char32_t c : cps) {
        if (inCharset(c, spec.charset)) continue;
        switch (spec.charset) {
            case numeric:
                return label(spec) + ": " + shownChar(c) + " is not a digit";
            case cset82:
                return label(spec) + ": " + shownChar(c) + " is not in GS1 character set 82";
            case cset39:
                return label(spec) + ": " + shownChar(c) + " is not in GS1 character set 39";
        }
    }
    if (spec.companyPrefix) {
        const bool starts =
            length >= kCompanyPrefixMinDigits && std::all_of(cps.begin(), cps.begin() + kCompanyPrefixMinDigits,
                                                             [](char32_t c) { return c >= '0' && c <= '9'; });
        if (!starts)
            return label(spec) + ": " + quoted(value) + " does not begin with a GS1 Company Prefix (" +
                   std::to_string(kCompanyPrefixMinDigits) + " digits or more)";
    }
    switch (spec.check) {
        case AiCheck::none:
            break;
        case checkDigit: {
            const int expected = Gtin::checkDigit(value.substr(0, value.size() - 1));
            if (value.back() - '0' != expected)
                return label(spec) + ": " + std::string(value) + " has a wrong check digit; it should end in " +
                       std::to_string(expected);
            break;
        }
        case date:
        case dateDay00:
            if (auto reason = dateReason(value, spec.check == dateDay00))
                return label(spec) + ": " + std::string(value) + " is not a date: " + *reason;
            break;
        case dateTime:
            if (auto reason = dateTimeReason(value))
                return label(spec) + ": " + std::string(value) + " is not a date and time: " + *reason;
            break;
        case countryCode: {
            const int code = std::stoi(std::string(value));
            if (!std::binary_search(kIso3166.begin(), kIso3166.end(), code))
                return label(spec) + ": " + std::string(value) + " is not an ISO 3166 country code";
            break;
        }
    }
    return std::nullopt;
}

std::string isoDate(std::string_view digits) {
    const std::string yyyymm = std::to_string(dateYear(twoDigits(digits, 0))) + "-" + std::string(digits.substr(2, 2));
    return digits.substr(4, 2) == "00" ? yyyymm : yyyymm + "-" + std::string(digits.substr(4, 2));
}

std::string withDecimals(std::string_view digits, int decimals) {
    const std::size_t point = digits.size() - static_cast<std::size_t>(decimals);
    std::string whole(digits.substr(0, point));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    return decimals == 0 ? whole : whole + "." + std::string(digits.substr(point));
}

std::string joinedOr(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
        out += items[i];
    }
    return out;
}

}  // namespace

const std::vector<AiSpec>& knownAis() {
    static const std::vector<AiSpec> table = buildTable();
    return table;
}

std::optional<AiSpec> findAi(std::string_view ai) {
    if (const AiSpec* spec = lookup(ai)) return *spec;
    return std::nullopt;
}

std::string aiTitle(std::string_view ai) {
    if (const AiSpec* spec = lookup(ai)) return spec->title;
    return "AI " + std::string(ai);
}

bool hasPredefinedLength(std::string_view ai) {
    if (ai.size() < 2 || ai[0] < '0' || ai[0] > '9' || ai[1] < '0' || ai[1] > '9') return false;
    const int prefix = (ai[0] - '0') * 10 + (ai[1] - '0');
    // 00–04, 11–20, 31–36 and 41: the General Specifications' table of element strings with predefined
    // length, fixed for good so that old scanners keep reading new AIs.
    return prefix <= 4 || (prefix >= 11 && prefix <= 20) || (prefix >= 31 && prefix <= 36) || prefix == 41;
}

std::optional<std::string> aiValueProblem(std::string_view ai, std::string_view value) {
    if (const AiSpec* spec = lookup(ai)) return problemOf(*spec, value);
    if (ai.empty()) return std::string("A field has no AI");
    return "AI " + shownText(ai) + " is not a GS1 Application Identifier Kavelo knows";
}

std::vector<std::string> aiSetProblems(const std::vector<AiField>& fields) {
    std::vector<std::string> out;
    for (const AiField& field : fields)
        if (auto problem = aiValueProblem(field.ai, field.value)) out.push_back(std::move(*problem));

    // Each AI once, in the order it first appears, with every value it was given.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>, std::less<>> values;
    for (const AiField& field : fields) {
        auto& given = values[field.ai];
        if (given.empty()) order.push_back(field.ai);
        given.push_back(field.value);
    }
    // The same AI twice with the same value says nothing new and GS1 lets it pass; two values contradict.
    for (const std::string& ai : order) {
        const std::vector<std::string>& given = values[ai];
        if (std::all_of(given.begin(), given.end(), [&](const std::string& v) { return v == given.front(); })) continue;
        out.push_back(label(ai) + " is given " +
                      (given.size() == 2 ? std::string("twice") : std::to_string(given.size()) + " times"));
    }
    for (const std::string& ai : order) {
        const AiSpec* spec = lookup(ai);
        if (!spec) continue;
        for (const std::vector<std::string>& group : spec->requisites) {
            if (std::any_of(group.begin(), group.end(), [&](const std::string& r) { return values.count(r) > 0; }))
                continue;
            std::string message = label(*spec) + " requires " + label(group.front());
            if (group.size() > 1) {
                std::vector<std::string> others(group.begin() + 1, group.end());
                message += "; AI " + joinedOr(others) + " would also do";
            }
            out.push_back(std::move(message));
        }
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        const AiSpec* spec = lookup(order[i]);
        if (!spec) continue;
        for (std::size_t j = i + 1; j < order.size(); ++j)
            if (contains(spec->excludes, order[j]))
                out.push_back(label(*spec) + " and " + label(order[j]) + " may not appear together");
    }
    return out;
}

std::string titledField(const AiField& field) {
    const AiSpec* spec = lookup(field.ai);
    if (!spec) return "(" + field.ai + ") " + field.value;
    std::string shown = field.value;
    if (!problemOf(*spec, field.value)) {
        if (spec->check == date || spec->check == dateDay00) {
            shown = isoDate(field.value);
        } else if (spec->check == dateTime) {
            shown = isoDate(field.value) + " " + field.value.substr(6, 2);
            if (field.value.size() >= 10) shown += ":" + field.value.substr(8, 2);
        } else if (spec->decimals >= 0) {
            shown = withDecimals(field.value, spec->decimals);
        }
    }
    std::string out = "(" + field.ai + ") " + spec->title;
    if (!shown.empty()) out += " " + shown;
    return out;
}

int dateYear(int yy, int referenceYear) {
    const int referenceYy = referenceYear % 100;
    int century = referenceYear - referenceYy;
    // GS1's century rule: a YY 51 or more years ahead of this year's is last century's, one 50 or more
    // years behind is next century's.
    if (yy - referenceYy >= 51)
        century -= 100;
    else if (yy - referenceYy <= -50)
        century += 100;
    return century + yy;
}

int dateYear(int yy) {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return dateYear(yy, static_cast<int>(std::chrono::year_month_day{today}.year()));
}

}  // namespace kavelo::gs1
