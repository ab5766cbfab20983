#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gs1/element_string.h"

namespace kavelo::gs1 {

// AI 21 holds 1 to 20 characters (GS1 General Specifications); SGTIN-198 keeps the same bound.
inline constexpr std::size_t kSerialMaxChars = 20;
// A GS1-128 symbol holds at most 48 data characters: the AIs, their data and the FNC1 separators
// after variable-length fields, not the leading FNC1 (GS1 General Specifications).
inline constexpr std::size_t kGs1_128MaxDataChars = 48;

// GS1 AI encodable character set 82: !"%&'()*+,-./0-9:;<=>?A-Z_a-z.
bool inCharacterSet82(char32_t c);

// The rule a serial (AI 21) breaks: 1 to 20 characters, each of character set 82; none when it keeps it.
std::optional<std::string> serialProblem(std::string_view serial);

// The rule AI 01's data breaks: 14 digits whose last is the check digit; none when it keeps it.
std::optional<std::string> gtinProblem(std::string_view gtin14);

// The data characters an element string takes in a GS1 symbol: each AI and its data, and a separator
// after every field whose AI has no predefined length unless it is the last.
std::size_t elementStringDataLength(const std::vector<AiField>& fields);

// What keeps an element string from being valid GS1 data: AI 01 and AI 21 fields that break their
// rules and, when `maxDataChars` is given, a total over the symbol's limit (`symbolName` names it).
std::vector<std::string> elementStringProblems(const std::vector<AiField>& fields,
                                               std::optional<std::size_t> maxDataChars = std::nullopt,
                                               std::string_view symbolName = {});

// GS1 Digital Link URIs (GS1 Digital Link URI syntax): "scheme://domain[/own/path]/01/<GTIN>" with the
// key qualifiers 22, 10 and 21 (in that order, each optional) or 235 alone as further path pairs, or
// "/00/<SSCC>" without qualifiers; data attributes ride in the query as AI=value pairs ("?17=270331&
// 3103=000525"); a fragment is no part of the data.

// What keeps a URL from being a valid GS1 Digital Link, one line each, naming the AI where there is one
// ("Digital Link: AI 10 (Batch or lot number) must hold 1 to 20 characters; …"): the scheme (http or
// https, all lower or all upper case), characters RFC 3986 does not allow in a URI or a broken
// percent-escape, the path's key and qualifiers and their order, each percent-decoded value against its
// AI's rule (the AI table), each all-numeric query key as an AI with a valid value, given once and not
// belonging in the path, and what the AIs require beside them or exclude. Other query parameters are
// the link's own business and pass. Keys other than 01 and 00 (a GLN's 414, …) are not read.
std::vector<std::string> digitalLinkProblems(std::string_view url);

// The AI fields a Digital Link carries, values percent-decoded: the key, its qualifiers in path order,
// then the query's AI attributes in their order (a "+" in the query is a space). Parameters whose key
// is not all digits are left out. Empty when the URL has no http(s) scheme or its path ends in no key;
// the values are not judged (digitalLinkProblems does that).
std::vector<AiField> digitalLinkFields(std::string_view url);

// A Digital Link under `domain` (one trailing slash dropped, no scheme added): the key (AI 01 or 00)
// first, then, after AI 01, the qualifiers present among 22, 10, 21 (or 235) in that order as path
// pairs, then every other field as a query attribute in the order given ("?17=270331&3103=000525"; an
// SSCC has no qualifiers, so 10 or 21 beside AI 00 go there too). Every AI and value is percent-encoded
// (digitalLinkEncode). FormatError when the fields cannot form a link: no key or both keys, an AI given
// twice, or AI 235 beside 22, 10 or 21. Values are not judged: digitalLinkProblems does that.
std::string buildDigitalLink(std::string_view domain, const std::vector<AiField>& fields);

// Percent-encoding for a Digital Link path segment or query value: the RFC 3986 unreserved characters
// (A-Z a-z 0-9 - . _ ~) stay, every other byte becomes %XX in upper-case hex.
std::string digitalLinkEncode(std::string_view value);

}  // namespace kavelo::gs1
