#include "render/verify.h"

#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

#include "core/compose/serial_log.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/gs1/ai_table.h"
#include "core/model/symbology.h"
#include "core/sizing/dpi.h"
#include "core/state/print_record.h"
#include "core/symbols/barcode_factory.h"

namespace kavelo {

namespace {

// Symbols a page can hold: a dense run page of small cells stays below this.
constexpr int kMaxSymbolsPerPage = 255;
// White added around an image: a symbol printed to its edge keeps a quiet zone for the decoder.
constexpr int kPad = 40;
// A file verify reads is read whole, once, through the size-limited reader: a FIFO or a device can
// neither stall nor exhaust it, and what is decoded is what was checked.
constexpr std::size_t kMaxFileBytes = 256u * 1024 * 1024;
// What the image decoder may allocate: an image of kMaxReadPixels, 4 bytes each.
constexpr int kMaxDecodeMegabytes = static_cast<int>(kMaxReadPixels * 4 / (1024 * 1024)) + 1;

bool isGs1Id(const std::string& id) {
    return id == "]C1" || id == "]Q3" || id == "]d2" || id == "]e0";
}

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// How many digits the AI at the front of `data` has and how long its data is (0: variable, up to GS),
// from the GS1 table of predefined lengths and the AI families in use.
std::pair<std::size_t, std::size_t> aiShape(std::string_view data) {
    if (data.size() < 2) return {data.size(), 0};
    // The AI table knows most: its AIs are a prefix code, so at most one length matches.
    for (std::size_t n = 2; n <= 4 && n <= data.size(); ++n)
        if (const auto spec = gs1::findAi(data.substr(0, n)))
            return {n, spec->fixedLength() ? static_cast<std::size_t>(spec->maxLength) : 0};
    const int two = (data[0] - '0') * 10 + (data[1] - '0');
    switch (two) {
        case 0:
            return {2, 18};
        case 1:
        case 2:
        case 3:
            return {2, 14};
        case 4:
            return {2, 16};
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
            return {2, 6};
        case 20:
            return {2, 2};
        case 10:
        case 21:
        case 22:
        case 30:
        case 37:
            return {2, 0};
        default:
            break;
    }
    if (two >= 31 && two <= 36) return {4, 6};
    if (two >= 90) return {2, 0};
    if (two == 41) return {3, 13};
    if ((two >= 23 && two <= 29) || (two >= 40 && two <= 49) || two == 71) return {3, 0};
    return {4, 0};
}

std::string percentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t end = std::min(s.find(sep, start), s.size());
        out.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Scanners see white where a page is transparent: filled in place, the page keeps one copy.
void whiteUnder(QImage& image) {
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    p.fillRect(image.rect(), Qt::white);
}

// A rendered page (premultiplied ARGB) as the grey a scanner sees, on white paper where it is
// transparent: one pass, where filling and converting cost several times as long as the decoding of a
// page read at a low resolution. The weights are qGray's.
QImage greyOnWhite(const QImage& page) {
    const QImage::Format format = page.format();
    if (format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied &&
        format != QImage::Format_RGB32) {
        QImage copy = page.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        whiteUnder(copy);
        return copy.convertToFormat(QImage::Format_Grayscale8);
    }
    QImage grey(page.size(), QImage::Format_Grayscale8);
    if (grey.isNull()) return grey;
    const int w = page.width(), h = page.height();
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const QRgb c = in[x];
            int r = qRed(c), g = qGreen(c), b = qBlue(c);
            const int a = qAlpha(c);
            // Most of a page is bare paper or solid ink.
            if (a == 0 && format != QImage::Format_RGB32) {
                out[x] = 255;
                continue;
            }
            if (a < 255 && format != QImage::Format_RGB32) {
                const int under = 255 - a;
                if (format == QImage::Format_ARGB32) {  // straight alpha: weighted first
                    r = (r * a + 127) / 255;
                    g = (g * a + 127) / 255;
                    b = (b * a + 127) / 255;
                }
                r += under;
                g += under;
                b += under;
            }
            out[x] = static_cast<uchar>(std::min((r * 11 + g * 16 + b * 5) / 32, 255));
        }
    }
    return grey;
}

// `scale` is pixels per unit; `mmPerPixel` the size of a pixel in millimetres, 0 when unknown. The
// symbols found are appended to `into`; their count is returned.
int collectGrey(const QImage& grey, int page, double scale, int pad, const std::string& unit, double mmPerPixel,
                FileScan& into, int* unread) {
    int unreadHere = 0;
    std::vector<ScanRead> reads = ScanReader::readAll(grey, kMaxSymbolsPerPage, &unreadHere);
    if (unread) *unread = unreadHere;
    for (ScanRead& read : reads) {
        FoundSymbol s;
        s.mmPerPixel = mmPerPixel;
        s.page = page;
        const QPointF c = QRectF(read.box).center() - QPointF(pad, pad);
        s.x = c.x() / scale;
        s.y = c.y() / scale;
        s.unit = unit;
        s.read = std::move(read);
        s.ai = gs1Fields(s.read);
        into.symbols.push_back(std::move(s));
    }
    return static_cast<int>(reads.size());
}

// Takes the raster: the decoder reads a grey copy, and the colour one is let go before it starts.
void collect(QImage image, int page, double scale, int pad, const std::string& unit, double mmPerPixel,
             FileScan& into) {
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    image = QImage();
    int unread = 0;
    collectGrey(grey, page, scale, pad, unit, mmPerPixel, into, &unread);
    into.unreadRegions += unread;
}

// What one PDF stream may inflate to. The PDF reader inflates a page's content whole before it draws
// it: a one-megabyte stream of zeros asks for a gigabyte. Our own run pages stay far below this.
constexpr std::uint64_t kMaxInflatedStreamBytes = 256u * 1024 * 1024;

// Inflates `in` (zlib or raw deflate data, trailing bytes ignored), handing each piece to `sink`; stops
// when the data ends, is damaged, or `sink` says so. The bytes inflated.
template <typename Sink>
std::uint64_t inflateInto(const unsigned char* in, std::size_t size, Sink&& sink) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return 0;
    unsigned char piece[64 * 1024];
    z.next_in = const_cast<unsigned char*>(in);
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(size, 0x7fffffff));
    std::uint64_t total = 0;
    for (;;) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = sizeof piece - z.avail_out;
        total += got;
        if (got > 0 && !sink(piece, got)) break;
        if (rc != Z_OK) break;  // the end, damage, or no more input
    }
    inflateEnd(&z);
    return total;
}

// The first Flate stream of the PDF that inflates past kMaxInflatedStreamBytes (filters applied twice
// counted through both), as "object N"; none when every stream stays below.
std::optional<std::string> oversizedStream(const QByteArray& pdf) {
    const auto* data = reinterpret_cast<const unsigned char*>(pdf.constData());
    for (qsizetype at = pdf.indexOf("stream"); at >= 0; at = pdf.indexOf("stream", at + 6)) {
        if (at > 0 && pdf[at - 1] == 'd') continue;  // "endstream"
        qsizetype begin = at + 6;
        if (begin < pdf.size() && pdf[begin] == '\r') ++begin;
        if (begin >= pdf.size() || pdf[begin] != '\n') continue;
        ++begin;
        // The stream's dictionary: from its object's "obj" to here.
        const qsizetype obj = pdf.lastIndexOf(" obj", at);
        if (obj < 0) continue;
        const QByteArray dict = pdf.mid(obj, at - obj);
        const int flates =
            static_cast<int>(dict.count("/FlateDecode") + dict.count("/Fl ") + dict.count("/Fl]") + dict.count("/Fl/"));
        if (flates == 0) continue;
        std::uint64_t size = 0;
        const auto* in = data + begin;
        const auto length = static_cast<std::size_t>(pdf.size() - begin);
        // Counted in pieces, never kept, up to the first piece past the limit.
        std::uint64_t counted = 0;
        const auto count = [&counted](const unsigned char*, std::size_t n) {
            counted += n;
            return counted <= kMaxInflatedStreamBytes;
        };
        if (flates == 1) {
            size = inflateInto(in, length, count);
        } else {
            // A second Flate filter inflates what the first gave: count through both, keeping at most
            // what the limit allows of the first.
            std::string first;
            inflateInto(in, length, [&](const unsigned char* p, std::size_t n) {
                first.append(reinterpret_cast<const char*>(p), n);
                return first.size() <= kMaxInflatedStreamBytes;
            });
            size = std::max<std::uint64_t>(
                first.size(), inflateInto(reinterpret_cast<const unsigned char*>(first.data()), first.size(), count));
        }
        if (size > kMaxInflatedStreamBytes) {
            // "… 4 0 obj": the object's number is the first word of its line.
            QByteArray line = pdf.mid(std::max<qsizetype>(0, obj - 24), std::min<qsizetype>(obj, 24));
            line.replace('\r', '\n');
            return "object " + line.split('\n').last().trimmed().split(' ').first().toStdString();
        }
    }
    return std::nullopt;
}

void scanPdf(const QByteArray& bytes, const ScanLimits& limits, FileScan& out) {
    if (const auto stream = oversizedStream(bytes)) {
        out.problem = "a stream of the PDF (" + *stream + ") inflates to more than " +
                      std::to_string(kMaxInflatedStreamBytes / (1024 * 1024)) + " MB; it is not read";
        return;
    }
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    if (doc.status() != QPdfDocument::Status::Ready || doc.pageCount() < 1) {
        out.problem = "not a readable PDF file";
        return;
    }
    if (limits.onProgress) limits.onProgress();
    // A file of thousands of pages takes minutes a page at a time: past the limit nothing more is read,
    // and the file fails rather than pass on the pages that were.
    const int pages = std::min(doc.pageCount(), std::max(limits.maxPages, 0));
    const int stride = std::max(limits.pageStride, 1);
    // Renders page i at `dpi` as grey; a null image when it cannot be rendered.
    const auto renderGrey = [&doc](int i, QSizeF points, double dpi) {
        const QImage rendered = doc.render(i, (points * dpi / 72).toSize());
        return rendered.isNull() ? QImage() : greyOnWhite(rendered);
    };
    for (int i = std::max(limits.pageOffset, 0); i < pages; i += stride) {
        const QSizeF points = doc.pagePointSize(i);
        const double pageDpi = pdfReadDpi(points, limits.pdfDpi, limits.maxPixels);
        const int wanted = static_cast<std::size_t>(i) < limits.symbolsPerPage.size()
                               ? limits.symbolsPerPage[static_cast<std::size_t>(i)]
                               : -1;
        // The quick read stands only when it is complete: the symbols the page must hold, and nothing
        // left that looks like a symbol. Otherwise the page is read as before, and only that read counts.
        const double quickDpi = pageDpi / 2;
        if (i > 0 && wanted > 0 && quickDpi >= kQuickDpiFloor) {
            const QImage grey = renderGrey(i, points, quickDpi);
            if (!grey.isNull()) {
                FileScan quick;
                int unread = 0;
                const int found = collectGrey(grey, i + 1, quickDpi / 25.4, 0, "mm", 25.4 / quickDpi, quick, &unread);
                if (found >= wanted && unread == 0) {
                    for (FoundSymbol& s : quick.symbols) out.symbols.push_back(std::move(s));
                    out.pagesRead = i + 1;
                    if (limits.onProgress) limits.onProgress();
                    continue;
                }
                ++out.pagesReread;
            }
        }
        const QImage grey = renderGrey(i, points, pageDpi);
        if (grey.isNull()) {
            out.problem = "page " + std::to_string(i + 1) + " could not be rendered";
            out.pagesRead = i;  // the pages before it, whichever reader took them
            return;
        }
        int unread = 0;
        collectGrey(grey, i + 1, pageDpi / 25.4, 0, "mm", 25.4 / pageDpi, out, &unread);
        out.unreadRegions += unread;
        out.pagesRead = i + 1;
        if (limits.onProgress) limits.onProgress();
    }
    if (pages > 0 && out.pagesRead < pages) out.pagesRead = pages;  // the last pages fell to another reader
    if (doc.pageCount() > pages)
        out.problem = "the PDF has " + std::to_string(doc.pageCount()) + " pages; only the first " +
                      std::to_string(pages) + " were read (--max-pages " + std::to_string(limits.maxPages) + ")";
}

// Qt SVG draws a nested <svg> element without its viewport (our own exports nest the symbol in one):
// each becomes a group with the translation and scale its x, y, width, height and viewBox give.
QByteArray withoutNestedViewports(const QByteArray& text) {
    QXmlStreamReader in(text);
    QByteArray result;
    QXmlStreamWriter out(&result);
    int depth = 0;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement()) {
            const bool nested = in.name() == QLatin1String("svg") && depth > 0;
            ++depth;
            if (!nested) {
                out.writeCurrentToken(in);
                continue;
            }
            const QXmlStreamAttributes a = in.attributes();
            const QStringList box = a.value("viewBox").toString().simplified().split(' ');
            const double x = a.value("x").toDouble(), y = a.value("y").toDouble();
            const double w = a.value("width").toDouble(), h = a.value("height").toDouble();
            QString transform = QString("translate(%1 %2)").arg(x).arg(y);
            if (box.size() == 4 && box[2].toDouble() > 0 && box[3].toDouble() > 0 && w > 0 && h > 0) {
                const double scale = std::min(w / box[2].toDouble(), h / box[3].toDouble());
                const double dx = (w - box[2].toDouble() * scale) / 2, dy = (h - box[3].toDouble() * scale) / 2;
                transform += QString(" translate(%1 %2) scale(%3) translate(%4 %5)")
                                 .arg(dx)
                                 .arg(dy)
                                 .arg(scale)
                                 .arg(-box[0].toDouble())
                                 .arg(-box[1].toDouble());
            }
            out.writeStartElement(in.namespaceUri().toString(), "g");
            out.writeAttribute("transform", transform);
        } else if (in.isEndElement()) {
            --depth;
            out.writeCurrentToken(in);
        } else {
            out.writeCurrentToken(in);
        }
    }
    return in.hasError() ? text : result;
}

// Millimetres per unit of the drawing, from a root width given in physical units ("50mm", "2in");
// 0 when the width is in pixels or absent, which print at whatever size a reader chooses.
double svgMmPerUnit(const QByteArray& text, double widthUnits) {
    QXmlStreamReader in(text);
    while (!in.atEnd() && !in.isStartElement()) in.readNext();
    if (!in.isStartElement() || !(widthUnits > 0)) return 0;
    const QString width = in.attributes().value("width").toString().trimmed();
    static const std::pair<const char*, double> units[] = {{"mm", 1}, {"cm", 10}, {"in", 25.4}, {"pt", 25.4 / 72}};
    for (const auto& [unit, mm] : units)
        if (width.endsWith(QLatin1String(unit))) {
            bool ok = false;
            const double value = width.chopped(2).toDouble(&ok);
            return ok && value > 0 ? value * mm / widthUnits : 0;
        }
    return 0;
}

// The first reference in the drawing to anything outside it ("/abs/file.png", "logo.png",
// "https://…"): a renderer would load it from the disk or the network, so what is read would not be
// what the file holds. References within the drawing ("#id") and PNG or JPEG images embedded as data:
// URIs (our exports embed the logo so) are the file's own. A hyperlink's target is never loaded.
std::optional<QString> externalReference(const QByteArray& text) {
    QXmlStreamReader in(text);
    while (!in.atEnd()) {
        in.readNext();
        if (!in.isStartElement() || in.name() == QLatin1String("a")) continue;
        for (const QXmlStreamAttribute& a : in.attributes()) {
            if (a.name() != QLatin1String("href")) continue;
            const QString ref = a.value().toString().trimmed();
            if (ref.startsWith('#') || ref.startsWith(QLatin1String("data:image/png"), Qt::CaseInsensitive) ||
                ref.startsWith(QLatin1String("data:image/jpeg"), Qt::CaseInsensitive))
                continue;
            return ref.size() > 80 ? ref.left(80) + QString::fromUtf8("\u2026") : ref;
        }
    }
    return std::nullopt;
}

void scanSvg(const QByteArray& text, double maxPixels, FileScan& out) {
    if (const auto ref = externalReference(text)) {
        out.problem =
            "the drawing refers to " + ref->toStdString() + " outside the file; verify reads only what the file holds";
        return;
    }
    QSvgRenderer svg(withoutNestedViewports(text));
    if (!svg.isValid() || svg.defaultSize().isEmpty()) {
        out.problem = "not a readable SVG file";
        return;
    }
    const QSizeF base = svg.defaultSize();
    const double scale = svgReadScale(base, kPad, maxPixels);
    QImage image(svgCanvasSize(base, kPad, maxPixels), QImage::Format_RGB32);
    if (image.isNull()) {
        out.problem = "the drawing is too large to read";
        return;
    }
    image.fill(Qt::white);
    {
        QPainter p(&image);
        svg.render(&p, QRectF(QPointF(kPad, kPad), base * scale));
    }
    collect(std::move(image), 1, scale, kPad, "px", svgMmPerUnit(text, base.width()) / scale, out);
}

// Whether the PNG file has a pHYs chunk in pixels per metre before its image data.
bool pngStatesResolution(const QByteArray& bytes) {
    QByteArray data = bytes;
    QBuffer file(&data);
    if (!file.open(QIODevice::ReadOnly) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) return false;
    for (int chunks = 0; chunks < 64; ++chunks) {
        const QByteArray head = file.read(8);
        if (head.size() != 8) return false;
        const quint32 length = (quint32(uchar(head[0])) << 24) | (quint32(uchar(head[1])) << 16) |
                               (quint32(uchar(head[2])) << 8) | quint32(uchar(head[3]));
        const QByteArray type = head.mid(4, 4);
        if (type == "IDAT" || type == "IEND") return false;
        if (type == "pHYs") {
            const QByteArray data = file.read(9);
            return data.size() == 9 && data[8] == 1;
        }
        if (!file.seek(file.pos() + qint64(length) + 4)) return false;
    }
    return false;
}

void scanImage(const QByteArray& bytes, double maxPixels, FileScan& out) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header can claim any size; the decoder refuses to allocate past this before it starts.
    reader.setAllocationLimit(std::min(kMaxDecodeMegabytes, static_cast<int>(maxPixels * 4 / (1024 * 1024)) + 1));
    const QSize claimed = reader.size();
    if (claimed.isValid() &&
        (static_cast<double>(claimed.width()) + 2 * kPad) * (claimed.height() + 2 * kPad) > maxPixels) {
        out.problem = "the " + std::to_string(claimed.width()) + " \u00d7 " + std::to_string(claimed.height()) +
                      " px image is too large to read";
        return;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        out.problem = "not a readable image: " + reader.errorString().toStdString();
        return;
    }
    // Only a PNG that says its resolution (a pHYs chunk) gives pixels a size; other images read
    // with a screen's default.
    const double mmPerPixel =
        pngStatesResolution(bytes) && image.dotsPerMeterX() > 0 ? 1000.0 / image.dotsPerMeterX() : 0;
    // White under what is transparent, then grey, then the margin: the colour image and its grey
    // copy are never held beside a padded colour one.
    if (image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        whiteUnder(image);
    }
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    image = QImage();
    QImage canvas(grey.width() + 2 * kPad, grey.height() + 2 * kPad, QImage::Format_Grayscale8);
    if (grey.isNull() || canvas.isNull()) {
        out.problem = "the image is too large to read";
        return;
    }
    canvas.fill(255);
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(canvas.scanLine(y + kPad) + kPad, grey.constScanLine(y), static_cast<std::size_t>(grey.width()));
    grey = QImage();
    collect(std::move(canvas), 1, 1.0, kPad, "px", mmPerPixel, out);
}

std::string fixed1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// The log writes GS1 element strings as "(AI)value…"; a scanner reports the same data run together.
std::string logForm(const FoundSymbol& s) {
    if (!s.read.gs1 || s.ai.empty()) return s.read.text;
    std::string out;
    for (const AiField& f : s.ai) out += "(" + f.ai + ")" + f.value;
    return out;
}

}  // namespace

double svgReadScale(QSizeF drawing, int pad, double maxPixels) {
    // The drawing's own units are CSS pixels (96 per inch): read at about 300 per inch, lower when the
    // canvas, white margin included, would hold more than a page may.
    const double w = drawing.width(), h = drawing.height();
    double scale = 300.0 / 96.0;
    const auto pixels = [&](double s) { return (std::ceil(w * s) + 2 * pad) * (std::ceil(h * s) + 2 * pad); };
    if (pixels(scale) <= maxPixels) return scale;
    // (w s + 2p)(h s + 2p) = cap, solved for s; a drawing all margin has nothing left to read.
    const double a = w * h, b = 2.0 * pad * (w + h), c = 4.0 * pad * pad - maxPixels;
    scale = a > 0 ? (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a) : -c / b;
    while (scale > 0 && pixels(scale) > maxPixels) scale *= 0.999;
    return std::max(scale, 0.0);
}

int defaultMaxPages(int runPages) {
    const long long withMargin = static_cast<long long>(std::max(runPages, 0)) * 11 / 10 + 10;
    return static_cast<int>(std::clamp<long long>(withMargin, kDefaultMaxPages, std::numeric_limits<int>::max()));
}

double pdfReadDpi(QSizeF points, double dpi, double maxPixels) {
    const auto pixels = [&](double d) {
        return std::ceil(points.width() * d / 72) * std::ceil(points.height() * d / 72);
    };
    if (pixels(dpi) <= maxPixels) return dpi;
    double pageDpi = dpi * std::sqrt(maxPixels / pixels(dpi));
    while (pageDpi > 0 && pixels(pageDpi) > maxPixels) pageDpi *= 0.999;
    return pageDpi;
}

QSize svgCanvasSize(QSizeF drawing, int pad, double maxPixels) {
    const double scale = svgReadScale(drawing, pad, maxPixels);
    return QSize(static_cast<int>(std::ceil(drawing.width() * scale)) + 2 * pad,
                 static_cast<int>(std::ceil(drawing.height() * scale)) + 2 * pad);
}

FileScan scanFile(const std::string& path, const ScanLimits& limits) {
    Result<std::string> read = readFileLimited(path, kMaxFileBytes);
    if (!read) {
        FileScan out;
        // The reader says "Could not read PATH: why"; the line already names the file.
        const std::string& message = read.error().message;
        const std::string lead = "Could not read " + path + ": ";
        out.problem = "cannot open the file: " + (message.rfind(lead, 0) == 0 ? message.substr(lead.size()) : message);
        return out;
    }
    return scanBytes(path, *read, limits);
}

FileScan scanBytes(const std::string& name, const std::string& raw, const ScanLimits& limits) {
    FileScan out;
    // Read in place: a file of hundreds of megabytes is held once.
    const QByteArray bytes = QByteArray::fromRawData(raw.data(), static_cast<qsizetype>(raw.size()));
    const QByteArray head = bytes.left(512);
    if (head.startsWith("%PDF-"))
        scanPdf(bytes, limits, out);
    else if (head.contains("<svg") || QString::fromStdString(name).endsWith(".svg", Qt::CaseInsensitive))
        scanSvg(bytes, limits.maxPixels, out);
    else
        scanImage(bytes, limits.maxPixels, out);
    for (FoundSymbol& s : out.symbols) s.file = name;
    // A reader of a share of the pages may find none; the shares together say whether the file has any.
    if (!out.problem && out.symbols.empty() && limits.pageStride <= 1) out.problem = kNoSymbolFound;
    return out;
}

std::vector<std::string> pageShortfalls(const std::vector<FoundSymbol>& found, const std::string& file, int pagesRead,
                                        const std::vector<int>& wanted) {
    std::vector<int> read(static_cast<std::size_t>(std::max(pagesRead, 0)), 0);
    for (const FoundSymbol& s : found)
        if (s.file == file && s.page >= 1 && s.page <= pagesRead) ++read[static_cast<std::size_t>(s.page - 1)];
    std::vector<std::string> out;
    for (std::size_t p = 0; p < read.size() && p < wanted.size(); ++p)
        if (read[p] < wanted[p])
            out.push_back(file + " page " + std::to_string(p + 1) + ": " + std::to_string(wanted[p] - read[p]) +
                          " of its " + std::to_string(wanted[p]) + " symbols were not read");
    return out;
}

std::vector<AiField> rawElementStringFields(const std::string& data) {
    std::vector<AiField> out;
    if (!data.empty() && data.front() == '(') return splitElementString(data, ElementStringLayout::typed);
    std::size_t i = 0;
    while (i < data.size()) {
        if (data[i] == '\x1d') {
            ++i;
            continue;
        }
        const auto [aiLen, dataLen] = aiShape(std::string_view(data).substr(i));
        if (i + aiLen > data.size() || !allDigits(std::string_view(data).substr(i, aiLen))) return {};
        AiField field{data.substr(i, aiLen), {}};
        i += aiLen;
        const std::size_t end =
            dataLen ? std::min(i + dataLen, data.size()) : std::min(data.find('\x1d', i), data.size());
        field.value = data.substr(i, end - i);
        out.push_back(std::move(field));
        i = end;
    }
    return out;
}

std::vector<AiField> digitalLinkFields(const std::string& link) {
    // A fragment is no part of the data.
    const std::string url = link.substr(0, link.find('#'));
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const std::size_t pathStart = url.find('/', scheme + 3);
    if (pathStart == std::string::npos) return {};
    const std::size_t queryStart = std::min(url.find('?', pathStart), url.size());
    std::vector<std::string> segments =
        split(std::string_view(url).substr(pathStart + 1, queryStart - pathStart - 1), '/');
    static const std::vector<std::string> primaryKeys{"00",   "01",   "253",  "255",  "401",  "402",  "414", "417",
                                                      "8003", "8004", "8006", "8010", "8013", "8017", "8018"};
    auto first = std::find_if(segments.begin(), segments.end(), [](const std::string& s) {
        return std::find(primaryKeys.begin(), primaryKeys.end(), s) != primaryKeys.end();
    });
    if (first == segments.end()) return {};
    const auto start = static_cast<std::size_t>(first - segments.begin());
    if ((segments.size() - start) % 2 != 0) return {};
    std::vector<AiField> out;
    for (std::size_t i = start; i < segments.size(); i += 2) {
        if (!allDigits(segments[i])) return {};
        out.push_back({segments[i], percentDecoded(segments[i + 1])});
    }
    if (queryStart < url.size())
        for (const std::string& pair : split(std::string_view(url).substr(queryStart + 1), '&')) {
            const std::size_t eq = pair.find('=');
            if (eq != std::string::npos && allDigits(pair.substr(0, eq)))
                out.push_back({pair.substr(0, eq), percentDecoded(pair.substr(eq + 1))});
        }
    return out;
}

std::vector<AiField> gs1Fields(const ScanRead& read) {
    if (isGs1Id(read.symbologyId)) return rawElementStringFields(read.text);
    return digitalLinkFields(read.text);
}

std::vector<std::string> logMismatches(const std::vector<FoundSymbol>& found, const std::vector<std::string>& entries,
                                       bool elementStrings) {
    std::map<std::string, int> wanted;
    for (const std::string& e : entries) ++wanted[e];
    // A label that prints one identity twice (the combined label's GS1-128 beside its 2D symbol, a run's
    // 1D and 2D symbol of one item) has one log entry: a linear symbol carrying the same GS1 fields as a
    // 2D symbol on its page is that item's second symbol.
    std::vector<bool> companion(found.size(), false), paired(found.size(), false);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].read.twoD || found[i].ai.empty()) continue;
        for (std::size_t j = 0; j < found.size(); ++j)
            if (found[j].read.twoD && !paired[j] && found[j].file == found[i].file && found[j].page == found[i].page &&
                found[j].ai == found[i].ai) {
                paired[j] = companion[i] = true;
                break;
            }
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (companion[i]) continue;
        const FoundSymbol& s = found[i];
        // A reader may report a UPC-A as its EAN-13 form, with a leading zero.
        std::vector<std::string> forms{logForm(s), s.read.text};
        if (s.read.text.size() == 13 && s.read.text.front() == '0') forms.push_back(s.read.text.substr(1));
        // A GS1 entry is read back as GS1 only: a plain symbol spelling "(01)…" is not it.
        const bool plainText = elementStrings && !s.read.gs1;
        if (plainText) forms.clear();
        const auto hit = std::find_if(forms.begin(), forms.end(), [&](const std::string& f) {
            const auto it = wanted.find(f);
            return it != wanted.end() && it->second > 0;
        });
        if (hit != forms.end()) {
            --wanted[*hit];
            continue;
        }
        const std::string why =
            plainText && wanted.count(s.read.text)
                ? " carries the log's element string as plain text (" + s.read.symbologyId + "), not as GS1 data"
            : wanted.count(logForm(s)) ? " is printed more often than the log lists it"
                                       : " is not in the serialization log";
        out.push_back(s.file + " page " + std::to_string(s.page) + " at " + fixed1(s.x) + "," + fixed1(s.y) + " " +
                      s.unit + ": " + s.read.shown() + why);
    }
    for (const auto& [entry, missing] : wanted)
        if (missing > 0)
            out.push_back(entry + ": in the serialization log but " +
                          (missing == 1 ? std::string("not found") : "missing " + std::to_string(missing) + " times"));
    return out;
}

namespace {

// The records of an RFC 4180 text: fields split at commas, quoted fields holding commas, quotes
// (doubled) and line breaks; each with the line it starts on. False when a quote is misplaced or left
// open, with that line in `badLine`.
bool csvRecords(std::string_view text, std::vector<std::pair<int, std::vector<std::string>>>& out, int& badLine) {
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        const int start = line;
        std::vector<std::string> fields(1);
        bool done = false;
        while (!done) {
            std::string& field = fields.back();
            if (i < text.size() && text[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        badLine = start;
                        return false;
                    }
                    const char c = text[i++];
                    if (c == '"') {
                        if (i < text.size() && text[i] == '"') {
                            field += '"';
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n') ++line;
                    field += c;
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    badLine = line;
                    return false;
                }
            }
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"') {
                    badLine = line;
                    return false;
                }
                field += text[i++];
            }
            if (i < text.size() && text[i] == ',') {
                ++i;
                fields.emplace_back();
                continue;
            }
            if (i < text.size() && text[i] == '\r') ++i;
            if (i < text.size() && text[i] == '\n') ++i;
            ++line;
            done = true;
        }
        out.emplace_back(start, std::move(fields));
    }
    return true;
}

// A decoded symbol as a record writes its payload: the data as read, a group separator as "<GS>".
std::string recordForm(const std::string& text) {
    return encodedPayload(text, false);
}

}  // namespace

Result<RunRecord> parseRunRecord(std::string_view text, const std::string& name) {
    const auto fail = [&name](int line, const std::string& why) {
        return Failure{ErrorKind::format, name + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + why};
    };
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::pair<int, std::vector<std::string>>> rows;
    int badLine = 0;
    if (!csvRecords(text, rows, badLine)) return fail(badLine, "a quote is misplaced or not closed");
    const std::string shape =
        "not a record of a run as log --csv writes it (a header item, the AI columns, the "
        "symbols, page, x_mm, y_mm)";
    if (rows.empty()) return fail(0, shape);
    const std::vector<std::string>& header = rows.front().second;
    const std::size_t n = header.size();
    if (n < 5 || header[0] != "item" || header[n - 3] != "page" || header[n - 2] != "x_mm" || header[n - 1] != "y_mm")
        return fail(0, shape);
    RunRecord record;
    record.name = name;
    std::vector<std::size_t> symbolColumns;
    for (std::size_t k = 1; k + 3 < n; ++k) {
        if (byName<Symbology>(kSymbologies, header[k])) {
            symbolColumns.push_back(k);
            record.symbols.push_back(header[k]);
        } else if (!allDigits(header[k]) || !symbolColumns.empty()) {
            return fail(1, "the column " + header[k] + " is neither an AI nor a symbology; " + shape);
        }
    }
    if (symbolColumns.empty()) return fail(1, "no symbol column; " + shape);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& [line, fields] = rows[r];
        if (fields.size() == 1 && fields.front().empty()) continue;  // an empty line
        if (fields.size() != n)
            return fail(line, std::to_string(fields.size()) + " fields; the header has " + std::to_string(n));
        if (!allDigits(fields[0])) return fail(line, "the item number '" + fields[0] + "' is not a number");
        for (std::size_t k = 0; k < symbolColumns.size(); ++k)
            if (!fields[symbolColumns[k]].empty())
                record.entries.push_back({line, fields[0], k, fields[symbolColumns[k]]});
    }
    return record;
}

std::vector<std::string> recordMismatches(const std::vector<FoundSymbol>& found, const RunRecord& record,
                                          const std::vector<bool>& gs1, const std::vector<bool>& printed) {
    const auto flag = [](const std::vector<bool>& v, std::size_t k) { return k < v.size() && v[k]; };
    // The entries that list each payload of each column, used up in file order.
    struct Listed {
        std::vector<std::size_t> entries;
        std::size_t used = 0;
    };
    std::map<std::pair<std::size_t, std::string>, Listed> wanted;
    for (std::size_t e = 0; e < record.entries.size(); ++e) {
        const RunRecord::Entry& entry = record.entries[e];
        if (flag(printed, entry.symbol)) wanted[{entry.symbol, entry.payload}].entries.push_back(e);
    }
    std::vector<bool> twoD;
    for (const std::string& symbol : record.symbols) {
        const auto s = byName<Symbology>(kSymbologies, symbol);
        twoD.push_back(s && is2D(*s));
    }
    std::vector<bool> seen(record.entries.size(), false);
    std::vector<std::string> out;
    for (const FoundSymbol& s : found) {
        // A reader may report a UPC-A as its EAN-13 form, with a leading zero.
        std::vector<std::string> forms{recordForm(s.read.text)};
        if (s.read.text.size() == 13 && s.read.text.front() == '0') forms.push_back(s.read.text.substr(1));
        bool matched = false, listed = false, plain = false;
        for (std::size_t k = 0; k < record.symbols.size() && !matched; ++k) {
            if (!flag(printed, k) || twoD[k] != s.read.twoD) continue;
            for (const std::string& form : forms) {
                const auto it = wanted.find({k, form});
                if (it == wanted.end()) continue;
                listed = true;
                // GS1 data is read back as GS1 only: a plain symbol spelling its digits is not it.
                if (flag(gs1, k) && !s.read.gs1) {
                    plain = true;
                    continue;
                }
                if (it->second.used < it->second.entries.size()) {
                    seen[it->second.entries[it->second.used++]] = true;
                    matched = true;
                    break;
                }
            }
        }
        if (matched) continue;
        const std::string why =
            plain    ? " carries the record's payload as plain text (" + s.read.symbologyId + "), not as GS1 data"
            : listed ? " is printed more often than the record lists it"
                     : " is not in the record";
        out.push_back(s.file + " page " + std::to_string(s.page) + " at " + fixed1(s.x) + "," + fixed1(s.y) + " " +
                      s.unit + ": " + s.read.shown() + why);
    }
    for (std::size_t e = 0; e < record.entries.size(); ++e) {
        const RunRecord::Entry& entry = record.entries[e];
        if (seen[e] || !flag(printed, entry.symbol)) continue;
        out.push_back(record.name + ":" + std::to_string(entry.line) + ": item " + entry.item + "'s " +
                      record.symbols[entry.symbol] + " " + entry.payload + " is in the record but was not found");
    }
    return out;
}

std::vector<std::string> moduleMismatches(const std::vector<FoundSymbol>& found,
                                          const std::vector<EncodeConfig>& configs) {
    std::vector<std::string> out;
    // Module counts by configuration and data: every 2D symbol of a run has the same one.
    std::map<std::pair<std::size_t, std::string>, int> counts;
    for (const FoundSymbol& s : found) {
        if (!(s.mmPerPixel > 0)) continue;
        const auto config = std::find_if(configs.begin(), configs.end(),
                                         [&](const EncodeConfig& c) { return is2D(c.symbology) == s.read.twoD; });
        if (config == configs.end()) continue;
        // A 2D symbol of the configuration has its size fixed by the configuration; a linear one is
        // as wide as its data, so its own data (as read) gives the module count.
        EncodeConfig probe = *config;
        if (!s.read.twoD) {
            probe.gs1ElementString = s.read.gs1 && !s.ai.empty();
            probe.data = probe.gs1ElementString ? logForm(s) : s.read.text;
        }
        const auto key = std::make_pair(static_cast<std::size_t>(config - configs.begin()), probe.data);
        auto count = counts.find(key);
        if (count == counts.end()) {
            int columns = 0;  // data the configuration cannot encode: the log check names it
            try {
                columns = BarcodeFactory::encode(BarcodeFactory::forConfig(probe), probe.data).columns;
            } catch (const Error&) {
            }
            count = counts.emplace(key, columns).first;
        }
        const int modules = count->second;
        if (modules <= 0 || s.read.box.width() <= 0) continue;
        const double dpi = config->dpi;
        const long long dots = Dpi::moduleDots(config->xDimensionMm, dpi);
        const double wantMm = static_cast<double>(dots) / dpi * 25.4;
        // The decoder's box edges fall on whole pixels of the raster it read.
        const double measuredMm = static_cast<double>(s.read.box.width()) * s.mmPerPixel / modules;
        const double slackMm = 0.5 / dpi * 25.4 + 2.0 * s.mmPerPixel / modules;
        if (std::abs(measuredMm - wantMm) <= slackMm) continue;
        char line[160];
        std::snprintf(line, sizeof line,
                      "the module measures %.3f mm (%.1f dots at %g dpi); the readout's is %.3f mm (%lld dots)",
                      measuredMm, measuredMm / 25.4 * dpi, dpi, wantMm, dots);
        out.push_back(s.file + " page " + std::to_string(s.page) + " at " + fixed1(s.x) + "," + fixed1(s.y) + " " +
                      s.unit + ": " + s.read.shown() + ": " + line);
    }
    return out;
}

std::string symbolLine(const FoundSymbol& s) {
    std::string line = std::to_string(s.page) + "\t" + fixed1(s.x) + "," + fixed1(s.y) + " " + s.unit + "\t" +
                       s.read.formatName + " " + s.read.symbologyId + "\t" + s.read.shown();
    if (!s.ai.empty()) {
        line += '\t';
        // A GTIN and serial read as they always have; data beyond them with each AI's title.
        const std::string titled = titledFieldsOf(s.ai);
        line += titled.empty() ? humanReadableInterpretation(s.ai) : titled;
    }
    return line;
}

}  // namespace kavelo
