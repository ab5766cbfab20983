#pragma once
// The drawing operators of a PDF as a reader gets them: every Flate stream inflated, and of those the
// page content streams (the ones that paint) split into their lines.
#include <zlib.h>

#include <string>
#include <vector>

namespace kavelo::pdfcontent {

inline std::string inflated(const std::string& compressed) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buf[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : std::string();
}

// The lines of every content stream, in the order the streams appear in the file. A content stream is
// told from fonts and images by its coordinate transform operator.
inline std::vector<std::string> contentLines(const std::string& pdf) {
    std::vector<std::string> lines;
    for (std::size_t at = pdf.find("stream"); at != std::string::npos; at = pdf.find("stream", at + 1)) {
        if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) continue;
        std::size_t start = at + 6;
        if (start < pdf.size() && pdf[start] == '\r') ++start;
        if (start < pdf.size() && pdf[start] == '\n') ++start;
        const std::size_t end = pdf.find("endstream", start);
        if (end == std::string::npos) break;
        const std::string text = inflated(pdf.substr(start, end - start));
        at = end;
        if (text.find(" cm\n") == std::string::npos) continue;
        std::size_t from = 0;
        for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
            lines.push_back(text.substr(from, nl - from));
            from = nl + 1;
        }
        if (from < text.size()) lines.push_back(text.substr(from));
    }
    return lines;
}

// How many lines end with the operator `op` (" re", or a fill such as "f" on a line of its own).
inline std::size_t countOperator(const std::vector<std::string>& lines, const std::string& op) {
    std::size_t n = 0;
    for (const std::string& line : lines) {
        if (line == op || (line.size() > op.size() && line.compare(line.size() - op.size(), op.size(), op) == 0 &&
                           line[line.size() - op.size() - 1] == ' '))
            ++n;
    }
    return n;
}

}  // namespace kavelo::pdfcontent
