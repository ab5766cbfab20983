#pragma once
// Reading PDF pages the way a scanner does, shared by the batch and label-sheet tests: pages rasterised
// with pdftoppm, every symbol decoded with ZXing (matrix symbols swept window by window, each one
// blanked once read, so a symbol printed twice is counted twice).
// Include our own headers before this one: ZXing defines a FormatError macro, undone here.
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

#undef FormatError

namespace kavelo::pdfscan {

namespace fs = std::filesystem;

inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        pclose(pipe);
    }
    return out;
}

struct PdfInfo {
    int pages = 0;
    double widthPt = 0, heightPt = 0;
};

inline std::string writePdf(const std::string& bytes) {
    static int counter = 0;
    const std::string path = test::tempDir() + "/doc" + std::to_string(++counter) + ".pdf";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

inline PdfInfo pdfInfo(const std::string& path) {
    PdfInfo info;
    const std::string out = run("pdfinfo '" + path + "' 2>/dev/null");
    std::sscanf(out.c_str() + std::min(out.size(), out.find("Pages:")), "Pages: %d", &info.pages);
    std::sscanf(out.c_str() + std::min(out.size(), out.find("Page size:")), "Page size: %lf x %lf", &info.widthPt,
                &info.heightPt);
    return info;
}

struct Decoded {
    std::string text;  // with "]C1"/"]Q3"/"]d2" in front of GS1 data
    bool twoD = false;
    int widthPx = 0;  // of the symbol as found on the page
    int page = 0;
    QPointF centrePx;  // on the page, from its top-left corner
};

// `offset`: where the image the reader saw lies on the page.
inline Decoded decodedOf(const ZXing::Result& r, int page, QPoint offset = {}) {
    const std::string id = r.symbologyIdentifier();
    Decoded d;
    d.text = (id == "]C1" || id == "]d2" || id == "]Q3") ? id + r.text() : r.text();
    d.twoD = r.format() == ZXing::BarcodeFormat::QRCode || r.format() == ZXing::BarcodeFormat::DataMatrix;
    const auto& pos = r.position();
    d.widthPx = static_cast<int>(
        std::lround(std::hypot(pos.topRight().x - pos.topLeft().x, pos.topRight().y - pos.topLeft().y)));
    d.page = page;
    d.centrePx = QPointF(offset.x() + (pos[0].x + pos[1].x + pos[2].x + pos[3].x) / 4.0,
                         offset.y() + (pos[0].y + pos[1].y + pos[2].y + pos[3].y) / 4.0);
    return d;
}

// Reads matrix symbols in one window of the page again and again, blanking out each symbol found,
// until nothing more turns up.
inline void sweepMatrix(QImage& grey, const QRect& window, int page, std::vector<Decoded>& out) {
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    hints.setMaxNumberOfSymbols(255);
    hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::DataMatrix);
    for (int round = 0; round < 200; ++round) {
        const QImage crop = grey.copy(window);
        const ZXing::ImageView view(crop.constBits(), crop.width(), crop.height(), ZXing::ImageFormat::Lum,
                                    static_cast<int>(crop.bytesPerLine()));
        bool any = false;
        for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
            if (!r.isValid()) continue;
            any = true;
            out.push_back(decodedOf(r, page, window.topLeft()));
            const auto& p = r.position();
            const int x0 = std::min({p[0].x, p[1].x, p[2].x, p[3].x}), x1 = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
            const int y0 = std::min({p[0].y, p[1].y, p[2].y, p[3].y}), y1 = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
            const int pad = std::max(4, (x1 - x0) / 8);
            const QRect blank = QRect(QPoint(x0 - pad, y0 - pad), QPoint(x1 + pad, y1 + pad))
                                    .translated(window.topLeft())
                                    .intersected(grey.rect());
            for (int y = blank.top(); y <= blank.bottom(); ++y)
                std::memset(grey.scanLine(y) + blank.left(), 255, static_cast<std::size_t>(blank.width()));
        }
        if (!any) break;
    }
}

// Reads linear symbols one at a time, blanking out the bars of each one found (the reader's own
// sweep for several linear symbols trips an assertion in this ZXing build).
inline void sweepLinear(QImage& grey, int page, std::vector<Decoded>& out) {
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    hints.setMaxNumberOfSymbols(1);
    hints.setFormats(ZXing::BarcodeFormat::LinearCodes);
    const auto ink = [&grey](int y, int x0, int x1) {
        const uchar* row = grey.constScanLine(y);
        for (int x = x0; x <= x1; ++x)
            if (row[x] < 128) return true;
        return false;
    };
    for (int round = 0; round < 200; ++round) {
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                    static_cast<int>(grey.bytesPerLine()));
        const ZXing::Results found = ZXing::ReadBarcodes(view, hints);
        if (found.empty() || !found.front().isValid()) break;
        out.push_back(decodedOf(found.front(), page));
        const auto& p = found.front().position();
        const int x0 = std::max(0, std::min({p[0].x, p[1].x, p[2].x, p[3].x}) - 2);
        const int x1 = std::min(grey.width() - 1, std::max({p[0].x, p[1].x, p[2].x, p[3].x}) + 2);
        int top = std::clamp(std::min({p[0].y, p[1].y, p[2].y, p[3].y}), 0, grey.height() - 1);
        int bottom = std::clamp(std::max({p[0].y, p[1].y, p[2].y, p[3].y}), 0, grey.height() - 1);
        while (top > 0 && ink(top - 1, x0, x1)) --top;
        while (bottom < grey.height() - 1 && ink(bottom + 1, x0, x1)) ++bottom;
        for (int y = top; y <= bottom; ++y)
            std::memset(grey.scanLine(y) + x0, 255, static_cast<std::size_t>(x1 - x0 + 1));
    }
}

// Every symbol on a page, each blanked out once read, so that every printed symbol is counted exactly
// once and one printed twice is counted twice. The reader finds only some of many matrix symbols at a
// time, so they are read over the whole page and then in overlapping windows.
inline void decodePage(QImage grey, int page, int tile, std::vector<Decoded>& out) {
    sweepLinear(grey, page, out);
    sweepMatrix(grey, grey.rect(), page, out);
    const int step = tile / 2;
    for (int y = 0; y < grey.height(); y += step)
        for (int x = 0; x < grey.width(); x += step)
            sweepMatrix(grey, QRect(x, y, tile, tile).intersected(grey.rect()), page, out);
}

// Every symbol on every page of the PDF, rasterised at `dpi`. Windows of `tile` pixels should hold only
// a few matrix symbols (the Data Matrix reader gives up among many).
inline std::vector<Decoded> decodePdf(const std::string& path, int dpi = 200, int tile = 600) {
    const std::string dir = test::tempDir() + "/pages" + std::to_string(std::hash<std::string>{}(path));
    fs::create_directories(dir);
    run("pdftoppm -r " + std::to_string(dpi) + " -gray -png '" + path + "' '" + dir + "/p'");
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator(dir)) pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    std::vector<Decoded> out;
    for (std::size_t p = 0; p < pages.size(); ++p)
        decodePage(QImage(QString::fromStdString(pages[p].string())).convertToFormat(QImage::Format_Grayscale8),
                   static_cast<int>(p), tile, out);
    return out;
}

// How a scanner reports a payload: a GS1 element string "(01)…(21)…" comes back as "]C1" (GS1-128) or
// "]Q3"/"]d2" with the parentheses dropped; the serial is the last field, so no separator is needed.
inline std::string scanned(const std::string& payload, const std::string& gs1Id) {
    if (payload.empty() || payload[0] != '(') return payload;
    std::string out = gs1Id;
    for (char c : payload)
        if (c != '(' && c != ')') out += c;
    return out;
}

inline std::multiset<std::string> texts(const std::vector<Decoded>& decoded, bool twoD) {
    std::multiset<std::string> out;
    for (const Decoded& d : decoded)
        if (d.twoD == twoD) out.insert(d.text);
    return out;
}

}  // namespace kavelo::pdfscan
