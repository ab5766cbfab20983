#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gs1/element_string.h"

namespace kavelo::gs1 {

// The characters an AI's data may hold.
enum class AiCharset {
    numeric,  // digits only
    cset82,   // GS1 AI encodable character set 82
    cset39,   // GS1 AI encodable character set 39 (A–Z, 0–9, # - /)
};

// The check an AI's data gets beyond its character set and length.
enum class AiCheck {
    none,
    checkDigit,   // the last digit is the GS1 mod-10 check digit (GTIN, SSCC, GLN, …)
    date,         // YYMMDD, a real date; day 00 is not allowed
    dateDay00,    // YYMMDD where day 00 means the end of the month (AIs 11 to 17)
    dateTime,     // YYMMDD (no day 00) then HH and, when given, MM (AI 7003 always gives all ten digits)
    countryCode,  // an ISO 3166 numeric code, three digits
};

// Where an AI goes in a GS1 Digital Link URI.
enum class DlRole {
    none,        // not in a Digital Link
    primaryKey,  // 01, 00, …: the first path pair
    qualifier,   // 22, 10, 21, 235: path pairs after the key, in `qualifierOrder`
    attribute,   // everything else: the query string
};

struct AiSpec {
    std::string ai;     // "17"; a family member is given with its digit filled in ("3103")
    std::string title;  // as a person reads it: "Expiry date"
    AiCharset charset = AiCharset::cset82;
    int minLength = 1;  // data characters; equal to maxLength when the length is fixed
    int maxLength = 1;
    AiCheck check = AiCheck::none;
    int decimals = -1;  // 310n–369n: n, the implied decimal places; -1 otherwise
    // What must appear beside it: each group lists alternatives, one of which must be present
    // ({{"01", "02"}}: 01 or 02). (Not named `requires`: that is a keyword since C++20.)
    std::vector<std::vector<std::string>> requisites;
    std::vector<std::string> excludes;  // AIs that may not appear beside it
    DlRole dlRole = DlRole::none;
    int qualifierOrder = 0;  // among qualifiers: 22 = 1, 10 = 2, 21 = 3, 235 = 3

    // The data must begin with a GS1 Company Prefix (at least four digits), as a GINC (401) does.
    bool companyPrefix = false;
    // A primary key's qualifier paths, each in path order: {{"22", "10", "21"}, {"235"}} for 01 (either
    // 22/10/21, any of them left out, or 235 alone); empty for a key that takes none or for any other AI.
    std::vector<std::vector<std::string>> dlQualifiers;

    bool fixedLength() const { return minLength == maxLength; }
};

// The AI as the table knows it, families (310n…) resolved; none for an AI the table does not hold.
std::optional<AiSpec> findAi(std::string_view ai);
// Every AI the table holds, in GS1's order (digit by digit: 00, 01, …, 10, …, 235, 240, …, 30, 3100, …);
// a family appears once per decimal position (3100–3105).
const std::vector<AiSpec>& knownAis();
// The AI's title, or "AI <ai>" when the table does not hold it.
std::string aiTitle(std::string_view ai);

// Whether the AI's first two digits give it a predefined length, so that no FNC1 follows its data
// (GS1 General Specifications, the table of element strings with predefined length).
bool hasPredefinedLength(std::string_view ai);

// The first rule the value breaks, named with its AI, title and the rule, e.g. "AI 17 (Expiry date):
// 270431 is not a date: April has 30 days"; none when it keeps them. An AI the table does not hold is
// a problem too.
std::optional<std::string> aiValueProblem(std::string_view ai, std::string_view value);

// Every rule a set of fields breaks: each value (aiValueProblem), an AI given twice, and the pairs each
// AI requires or excludes ("AI 21 (Serial number) requires AI 01 (GTIN)").
std::vector<std::string> aiSetProblems(const std::vector<AiField>& fields);

// A field as a person reads it, with its title: "(17) Expiry date 2027-03-31", "(10) Batch or lot
// number LOT42", "(3103) Net weight (kg) 0.525". A date whose day is 00 (no day given, AIs 11 to 17)
// is shown as its month, ISO style: "2027-03"; a date and time as "2027-03-31 14:30". A value that
// breaks its AI's rules, and the value of an AI the table does not hold, is shown as given.
std::string titledField(const AiField& field);

// The four-digit year of a date's YY: GS1's sliding century, at most 49 years before and 50 years after
// `referenceYear` (the year the date is read in).
int dateYear(int yy, int referenceYear);
// As above, read this year.
int dateYear(int yy);

}  // namespace kavelo::gs1
