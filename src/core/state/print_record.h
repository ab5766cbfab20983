#pragma once
#include <string>

namespace kavelo {

class Workspace;

// The record of what a workspace prints, as a serialization system takes it back: one RFC 4180 row
// per item (the single symbol's one row outside the serial modes) with its number, each AI's value (a
// column per AI, headed by its number), each symbol's exact payload (headed by the symbology, group
// separators written "<GS>"), and where it prints: its page and the top-left corner of its cell or
// label in mm from the page's top-left corner. CRLF line ends. FormatError with the log's own reason
// when there is nothing to record.
std::string printRecordCsv(const Workspace& ws);

// A CSV field as RFC 4180 writes it: quoted when it holds a separator, a quote or a line break.
std::string csvField(const std::string& value);

// What a symbol encodes, as a person reads it: an element string as its AIs and data with the group
// separator after each field of variable length written "<GS>"; any other payload as it is, with a
// group separator it holds written the same way.
std::string encodedPayload(const std::string& payload, bool elementString);

}  // namespace kavelo
