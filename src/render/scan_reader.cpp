// Our headers before ZXing's: ZXing defines a FormatError macro that must not reach our error class.
// clang-format off
#include "render/scan_reader.h"
#include "core/gs1/element_string.h"
#include "core/model/symbology.h"
// clang-format on

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#undef FormatError

namespace kavelo {

namespace {

constexpr char kGroupSeparator = '\x1d';
// A handful of rounds is plenty: the studio's images hold at most two symbols.
constexpr int kMaxRounds = 8;
// Blocks read one by one when the whole image gave no matrix symbol.
constexpr int kMaxBlocks = 24;

bool isGs1Id(const std::string& id) {
    return id == "]C1" || id == "]Q3" || id == "]d2" || id == "]e0";
}

QRect boxOf(const ZXing::Position& p) {
    const int x0 = std::min({p[0].x, p[1].x, p[2].x, p[3].x}), x1 = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    const int y0 = std::min({p[0].y, p[1].y, p[2].y, p[3].y}), y1 = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

ScanRead readOf(const ZXing::Result& r) {
    ScanRead out;
    out.box = boxOf(r.position());
    out.text = r.text();
    out.symbologyId = r.symbologyIdentifier();
    out.gs1 = isGs1Id(out.symbologyId);
    out.twoD = r.format() == ZXing::BarcodeFormat::QRCode || r.format() == ZXing::BarcodeFormat::DataMatrix ||
               r.format() == ZXing::BarcodeFormat::MicroQRCode;
    out.formatName = ZXing::ToString(r.format());
    return out;
}

void blank(QImage& grey, const ZXing::Position& p, bool growAlongBars) {
    const int pad = 3;
    int x0 = std::min({p[0].x, p[1].x, p[2].x, p[3].x}) - pad, x1 = std::max({p[0].x, p[1].x, p[2].x, p[3].x}) + pad;
    int y0 = std::min({p[0].y, p[1].y, p[2].y, p[3].y}) - pad, y1 = std::max({p[0].y, p[1].y, p[2].y, p[3].y}) + pad;
    x0 = std::max(0, x0);
    x1 = std::min(grey.width() - 1, x1);
    y0 = std::clamp(y0, 0, grey.height() - 1);
    y1 = std::clamp(y1, 0, grey.height() - 1);
    if (x1 < x0) return;
    // A linear symbol is reported along one scan line: follow its bars up and down.
    const auto ink = [&grey, x0, x1](int y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = x0; x <= x1; ++x)
            if (row[x] < 128) return true;
        return false;
    };
    if (growAlongBars) {
        while (y0 > 0 && ink(y0 - 1)) --y0;
        while (y1 < grey.height() - 1 && ink(y1 + 1)) ++y1;
    }
    for (int y = y0; y <= y1; ++y) std::memset(grey.scanLine(y) + x0, 255, static_cast<std::size_t>(x1 - x0 + 1));
}

ZXing::ImageView viewOf(const QImage& grey) {
    return ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                            static_cast<int>(grey.bytesPerLine()));
}

// Ink tests read the raster through its row pointers: QImage's own accessors are calls out of line,
// and a page of many cells is tested millions of times.
bool rowHasInk(const QImage& grey, int y, int x0, int x1) {
    const uchar* row = grey.constScanLine(y);
    for (int x = x0; x <= x1; ++x)
        if (row[x] < 128) return true;
    return false;
}

bool columnHasInk(const uchar* bits, qsizetype stride, int x, int y0, int y1) {
    const uchar* p = bits + y0 * stride + x;
    for (int y = y0; y <= y1; ++y, p += stride)
        if (*p < 128) return true;
    return false;
}

// The inked blocks of an image: bands of rows with ink, each cut where a white gap runs down it. A text
// line or a neighbouring symbol then no longer touches a matrix symbol's one-module quiet zone. Every
// column of a matrix symbol has ink (a Data Matrix's solid edge, a QR Code's timing row), so a gap of
// about a millimetre at print resolution never cuts one, and it parts the symbols of a row of cells.
std::vector<QRect> inkBlocks(const QImage& grey) {
    std::vector<QRect> out;
    const int w = grey.width(), h = grey.height();
    const int gap = std::max(8, w / 200);
    const uchar* bits = grey.constBits();
    const qsizetype stride = grey.bytesPerLine();
    for (int y = 0; y < h;) {
        if (!rowHasInk(grey, y, 0, w - 1)) {
            ++y;
            continue;
        }
        const int top = y;
        while (y < h && rowHasInk(grey, y, 0, w - 1)) ++y;
        const int bottom = y - 1;
        for (int x = 0; x < w;) {
            if (!columnHasInk(bits, stride, x, top, bottom)) {
                ++x;
                continue;
            }
            const int left = x;
            int white = 0;
            while (x < w && white < gap) {
                white = columnHasInk(bits, stride, x, top, bottom) ? 0 : white + 1;
                ++x;
            }
            out.emplace_back(QPoint(left, top), QPoint(x - 1 - white, bottom));
        }
    }
    return out;
}

// The inked regions of an image: ink joined across gaps narrower than `cell` pixels, so that the
// modules of a symbol or the letters of a line make one region each, and a quiet zone parts them.
std::vector<QRect> inkRegions(const QImage& grey, int cell) {
    const int gw = (grey.width() + cell - 1) / cell, gh = (grey.height() + cell - 1) / cell;
    std::vector<std::uint8_t> inked(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh), 0);
    const int w = grey.width(), h = grey.height();
    for (int y = 0; y < h; ++y) {
        const uchar* row = grey.constScanLine(y);
        std::uint8_t* cells = inked.data() + static_cast<std::size_t>(y / cell) * static_cast<std::size_t>(gw);
        for (int x = 0; x < w; ++x)
            if (row[x] < 128) cells[x / cell] = 1;
    }
    std::vector<QRect> out;
    std::vector<int> stack;
    for (int start = 0; start < gw * gh; ++start) {
        if (inked[static_cast<std::size_t>(start)] != 1) continue;
        int x0 = gw, y0 = gh, x1 = -1, y1 = -1;
        inked[static_cast<std::size_t>(start)] = 2;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int cx = at % gw, cy = at / gw;
            x0 = std::min(x0, cx), x1 = std::max(x1, cx), y0 = std::min(y0, cy), y1 = std::max(y1, cy);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= gw || ny >= gh) continue;
                    std::uint8_t& c = inked[static_cast<std::size_t>(ny) * static_cast<std::size_t>(gw) +
                                            static_cast<std::size_t>(nx)];
                    if (c != 1) continue;
                    c = 2;
                    stack.push_back(ny * gw + nx);
                }
        }
        out.push_back(QRect(QPoint(x0 * cell, y0 * cell), QPoint(std::min(grey.width(), (x1 + 1) * cell) - 1,
                                                                 std::min(grey.height(), (y1 + 1) * cell) - 1)));
    }
    return out;
}

// Whether an inked region left unread looks like a symbol rather than text, a rule or a picture edge.
// A matrix symbol is a near square, about half inked, whose rows and columns both cross many module
// edges; a linear symbol is a row of bars, each column inked from top to bottom or not at all. Text is
// neither: a line is long and thin, a block of lines lightly inked, a glyph's columns cross few edges.
// `minSide` keeps out anything smaller than the symbols read.
bool looksLikeSymbol(const QImage& grey, const QRect& region, int minSide) {
    const int w = region.width(), h = region.height();
    if (std::min(w, h) < minSide) return false;
    const uchar* bits = grey.constBits();
    const qsizetype stride = grey.bytesPerLine();
    const auto dark = [bits, stride](int x, int y) { return bits[y * stride + x] < 128; };
    std::int64_t inked = 0, rowEdges = 0, columnEdges = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const bool d = dark(x, y);
            inked += d;
            rowEdges += x > region.left() && d != dark(x - 1, y);
            columnEdges += y > region.top() && d != dark(x, y - 1);
        }
    const double density = static_cast<double>(inked) / (static_cast<double>(w) * h);
    if (std::max(w, h) <= 1.6 * std::min(w, h) && density >= 0.38 && density <= 0.72 && rowEdges >= 5 * h &&
        columnEdges >= 5 * w)
        return true;
    // Bars: over the middle rows, nearly every column is all ink or all paper, and there are many.
    const int y0 = region.top() + h / 10, y1 = region.bottom() - h / 10;
    if (y1 - y0 < 8 || w < 40) return false;
    int pure = 0, bars = 0;
    bool last = false;
    for (int x = region.left(); x <= region.right(); ++x) {
        int ink = 0;
        for (int y = y0; y <= y1; ++y) ink += dark(x, y);
        const int rows = y1 - y0 + 1;
        pure += ink * 20 <= rows || ink * 20 >= rows * 19;
        const bool bar = ink * 2 > rows;
        bars += bar && !last;
        last = bar;
    }
    return pure * 10 >= w * 9 && bars >= 15;
}

std::string withoutSeparators(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), kGroupSeparator), s.end());
    return s;
}

std::string gs1IdFor(Symbology symbology) {
    switch (symbology) {
        case Symbology::qrCode:
            return "]Q3";
        case Symbology::dataMatrix:
            return "]d2";
        default:
            return "]C1";
    }
}

}  // namespace

std::string ScanRead::reported() const {
    return gs1 ? symbologyId + text : text;
}

std::string ScanRead::shown() const {
    std::string out;
    for (char c : reported()) {
        if (c == kGroupSeparator)
            out += "<GS>";
        else
            out += c;
    }
    return out;
}

std::vector<ScanRead> ScanReader::read(const QImage& image) {
    return readAll(image, kMaxRounds);
}

std::vector<ScanRead> ScanReader::readAll(const QImage& image, int maxSymbols, int* unread) {
    std::vector<ScanRead> out;
    if (unread) *unread = 0;
    maxSymbols = std::clamp(maxSymbols, 1, 255);
    if (image.isNull()) return out;
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);

    ZXing::DecodeHints matrix;
    matrix.setTryHarder(true);
    matrix.setTryRotate(false);
    matrix.setMaxNumberOfSymbols(maxSymbols);
    matrix.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::DataMatrix);
    // A page of many symbols: the whole-image pass misses some of a dense page, which the blocks find.
    const bool page = maxSymbols > kMaxRounds;
    // Its downscaled copies cost a page a quarter of its decoding and find nothing the blocks would not.
    ZXing::DecodeHints whole = matrix;
    if (page) whole.setTryDownscale(false);
    for (const ZXing::Result& r : ZXing::ReadBarcodes(viewOf(grey), whole)) {
        if (!r.isValid()) continue;
        out.push_back(readOf(r));
        blank(grey, r.position(), false);
    }
    if (out.empty() || page) {
        // The Data Matrix detector gives up when text or another symbol lies close to a symbol's
        // one-module quiet zone, where a scanner aimed at the symbol reads it: read each inked block
        // on its own, with white around it.
        const int maxBlocks = page ? 4 * maxSymbols : kMaxBlocks;
        int tried = 0;
        for (const QRect& block : inkBlocks(grey)) {
            if (block.width() < 16 || block.height() < 16 || ++tried > maxBlocks) continue;
            const int pad = std::max(8, std::min(block.width(), block.height()) / 6);
            QImage crop(block.width() + 2 * pad, block.height() + 2 * pad, QImage::Format_Grayscale8);
            crop.fill(255);
            for (int y = 0; y < block.height(); ++y)
                std::memcpy(crop.scanLine(y + pad) + pad, grey.constScanLine(block.top() + y) + block.left(),
                            static_cast<std::size_t>(block.width()));
            for (const ZXing::Result& r : ZXing::ReadBarcodes(viewOf(crop), matrix)) {
                if (!r.isValid()) continue;
                ZXing::Position p = r.position();
                for (int k = 0; k < 4; ++k) p[k] = {p[k].x + block.left() - pad, p[k].y + block.top() - pad};
                out.push_back(readOf(r));
                out.back().box = boxOf(p);
                blank(grey, p, false);
            }
        }
    }

    ZXing::DecodeHints linear;
    linear.setTryHarder(true);
    linear.setTryRotate(false);
    linear.setMaxNumberOfSymbols(1);
    linear.setFormats(ZXing::BarcodeFormat::LinearCodes);
    for (int round = 0; round < maxSymbols; ++round) {
        const ZXing::Results found = ZXing::ReadBarcodes(viewOf(grey), linear);
        if (found.empty() || !found.front().isValid()) break;
        out.push_back(readOf(found.front()));
        blank(grey, found.front().position(), true);
    }
    // A page with nothing read already fails; what is left is counted beside symbols that were read.
    if (unread && !out.empty()) {
        // Nothing smaller than half the smallest matrix symbol read (or 32 px, about 2.7 mm at 300 dpi,
        // when none was) is taken for a symbol: captions and the digits under a bar code are smaller.
        int smallest = 0;
        for (const ScanRead& r : out)
            if (r.twoD) {
                const int side = std::min(r.box.width(), r.box.height());
                if (side > 0 && (smallest == 0 || side < smallest)) smallest = side;
            }
        const int minSide = smallest > 0 ? std::max(16, smallest / 2) : 32;
        for (const QRect& region : inkRegions(grey, std::max(2, minSide / 8)))
            if (looksLikeSymbol(grey, region, minSide)) ++*unread;
    }
    return out;
}

std::vector<std::string> ScanReader::expected(const EncodeConfig& config) {
    if (!config.gs1ElementString) return {config.data};
    // The text alone cannot tell where a serial that holds parentheses ends; either reading is the
    // data the encoder was given.
    std::vector<std::string> out;
    for (const auto layout : {ElementStringLayout::product, ElementStringLayout::typed}) {
        std::string s = gs1IdFor(config.symbology);
        for (const AiField& f : splitElementString(config.data, layout)) s += f.ai + f.value;
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
    return out;
}

bool ScanReader::matches(const ScanRead& read, const EncodeConfig& config) {
    if (read.gs1 != config.gs1ElementString) return false;
    // Other data is compared byte for byte: a group separator in free text is data, not a field's end.
    if (!config.gs1ElementString) {
        if (read.text == config.data) return true;
        // EAN-13 and UPC-A carry the same number; a reader may report a UPC-A as its EAN-13 form.
        return read.text.size() == 13 && read.text.front() == '0' && read.text.substr(1) == config.data;
    }
    const std::string got = withoutSeparators(read.reported());
    for (const std::string& want : expected(config))
        if (got == want) return true;
    return false;
}

}  // namespace kavelo
