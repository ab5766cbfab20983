#include "core/gs1/element_string.h"

#include <algorithm>

namespace kavelo {

namespace {

constexpr std::size_t kGtinDigits = 14;

}  // namespace

std::vector<AiField> splitElementString(std::string_view s, ElementStringLayout layout) {
    std::vector<AiField> fields;
    std::size_t at = 0;
    while (at < s.size()) {
        const std::size_t close = s[at] == '(' ? s.find(')', at) : std::string_view::npos;
        if (close == std::string_view::npos) {
            // Text that does not start with a complete AI is kept as it is rather than dropped.
            fields.push_back({{}, std::string(s.substr(at))});
            break;
        }
        AiField field{std::string(s.substr(at + 1, close - at - 1)), {}};
        const std::size_t from = close + 1;
        std::size_t end = std::min(s.find('(', from), s.size());
        if (layout == ElementStringLayout::product) {
            if (field.ai == "01") end = std::min(from + kGtinDigits, s.size());
            if (field.ai == "21") end = s.size();
        }
        field.value = std::string(s.substr(from, end - from));
        fields.push_back(std::move(field));
        at = end;
    }
    return fields;
}

std::string humanReadableInterpretation(const std::vector<AiField>& fields) {
    std::string out;
    for (const AiField& f : fields) {
        if (!out.empty()) out += ' ';
        if (!f.ai.empty()) out += "(" + f.ai + ")";
        if (!f.ai.empty() && !f.value.empty()) out += ' ';
        out += f.value;
    }
    return out;
}

}  // namespace kavelo
