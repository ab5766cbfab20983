// Designed labels read back the way a scanner sees them: the label image decoded directly, PDFs
// rasterised with pdftoppm, every symbol decoded with ZXing and compared with what the run printed.
// Our headers first: ZXing defines a FormatError macro that must not reach our error class.
// clang-format off
#include "core/errors.h"
#include "core/compose/batch_build.h"
#include "core/compose/label_prepare.h"
#include "core/model/label_spec.h"
#include "core/sizing/dpi.h"
#include "core/compose/serial_log.h"
#include "render/label_export.h"
#include "render/raster_renderer.h"
// clang-format on

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "pdf_scan.h"
#include "render_support.h"
#include "support/test_support.h"

// ZXing names a macro after its own format error; ours is the class.
#undef FormatError

namespace kavelo {
namespace {

using namespace pdfscan;

std::vector<Decoded> decodeImage(const QImage& image) {
    std::vector<Decoded> out;
    decodePage(image.convertToFormat(QImage::Format_Grayscale8), 0, 600, out);
    return out;
}

AppSettings labelSettings(AppMode mode) {
    AppSettings s;
    s.mode = mode;
    s.labelOn = true;
    s.rulersInExports = false;
    s.data.serial = "95";
    return s;
}

TEST(LabelExport, ImageSizeFrameAndSymbols) {
    const LabelSpec spec;  // no rectangles: every export arranges a copy
    AppSettings s = labelSettings(AppMode::combo);
    const QImage image = LabelExport::renderImage(s, spec);
    EXPECT_EQ(image.width(), 1063);
    EXPECT_EQ(image.height(), 591);
    EXPECT_TRUE(spec.el.empty()) << "the caller's spec was changed";
    const LabelTexts texts = labelTextsFor(s);
    std::multiset<std::string> twoD, oneD;
    for (const Decoded& d : decodeImage(image)) (d.twoD ? twoD : oneD).insert(d.text);
    EXPECT_EQ(twoD, std::multiset<std::string>{texts.twoD});
    EXPECT_EQ(oneD, std::multiset<std::string>{scanned(texts.oneD, "]C1")});

    // A 2D-only mode neither arranges nor draws the 1D symbol, whatever oneDOn says.
    s.mode = AppMode::twoD;
    const LabelSpec arranged = LabelExport::arrange(s, spec);
    EXPECT_FALSE(arranged.el.contains("oneD"));
    EXPECT_TRUE(arranged.el.contains("twoD"));
    std::multiset<std::string> only;
    for (const Decoded& d : decodeImage(LabelExport::renderImage(s, spec))) only.insert(d.text);
    EXPECT_EQ(only, std::multiset<std::string>{texts.twoD});

    // 36 dpi: 128 × 71 pixels; the printed frame is dashed, 12 on and 9 off, at least one pixel wide.
    s.dpi = 36;
    LabelSpec framed;
    framed.framePrinted = true;
    framed.titleOn = false;
    framed.hriOn = false;
    s.dpi = 300;
    const QImage f = LabelExport::renderImage(s, framed);
    const auto dark = [&f](int x, int y) { return qGray(f.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(2, 0) && dark(10, 0)) << "a dash starts at the top-left corner";
    EXPECT_FALSE(dark(16, 0)) << "a gap follows 12 pixels on";
    EXPECT_TRUE(dark(23, 0)) << "the next dash starts 21 pixels in";
    s.dpi = 36;
    const QImage small = LabelExport::renderImage(s, framed);
    EXPECT_EQ(small.width(), 128);
    EXPECT_EQ(small.height(), 71);
}

// The box a symbol was drawn in, found the way a loupe finds it: the dark pixels inside its
// rectangle. A linear symbol's box stops at the first white row under the bars, above its digits.
QRect drawnSymbolBox(const QImage& image, const QRect& rect, bool linear) {
    const auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    int left = rect.right(), right = rect.left(), top = rect.bottom(), bottom = rect.top();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (dark(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (left > right) return {};
    if (linear) {
        for (int y = top; y <= bottom; ++y) {
            bool white = true;
            for (int x = left; x <= right && white; ++x) white = !dark(x, y);
            if (white) {
                bottom = y - 1;
                break;
            }
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The greatest common divisor of every run of one colour along the box's rows (and columns): the
// module in dots when every module is a whole number of dots, 1 when modules are of uneven width.
int commonRun(const QImage& image, const QRect& box, bool columnsToo) {
    int g = 0;
    const auto runs = [&](auto at, int from, int to) {
        int start = from;
        for (int i = from + 1; i <= to + 1; ++i)
            if (i > to || at(i) != at(start)) {
                g = std::gcd(g, i - start);
                start = i;
            }
    };
    for (int y = box.top(); y <= box.bottom(); ++y)
        runs([&](int x) { return image.pixel(x, y) & 0xFFFFFF; }, box.left(), box.right());
    if (columnsToo)
        for (int x = box.left(); x <= box.right(); ++x)
            runs([&](int y) { return image.pixel(x, y) & 0xFFFFFF; }, box.top(), box.bottom());
    return g;
}

TEST(LabelExport, SymbolsKeepWholeDotModulesAndScan) {
    struct Case {
        Symbology twoD;
        double dpi;
    };
    for (const Case& c : {Case{Symbology::qrCode, 300}, Case{Symbology::dataMatrix, 300}, Case{Symbology::qrCode, 203},
                          Case{Symbology::dataMatrix, 600}}) {
        SCOPED_TRACE(std::string(name(c.twoD)) + " at " + std::to_string(c.dpi) + " dpi");
        AppSettings s = labelSettings(AppMode::combo);
        s.twoDSymbology = c.twoD;
        s.dpi = c.dpi;
        LabelSpec spec;
        spec.titleOn = false;
        spec.hriOn = false;
        const QImage image = LabelExport::renderImage(s, spec).convertToFormat(QImage::Format_RGB32);
        const LabelSpec arranged = LabelExport::arrange(s, spec);
        const double k = c.dpi / 25.4;
        for (const char* key : {"twoD", "oneD"}) {
            SCOPED_TRACE(key);
            const ElRect* r = arranged.el.find(key);
            ASSERT_TRUE(r);
            const QRect rect = QRectF(r->x * k, r->y * k, r->w * k, r->h * k).toAlignedRect() & image.rect();
            const bool linear = std::string(key) == "oneD";
            const QRect box = drawnSymbolBox(image, rect, linear);
            ASSERT_FALSE(box.isEmpty());
            int grey = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QRgb px = image.pixel(x, y) & 0xFFFFFF;
                    if (px != 0x000000 && px != 0xFFFFFF) ++grey;
                }
            EXPECT_EQ(grey, 0) << "pixels neither black nor white in the symbol's box";
            // Every module the same whole number of dots (2 or more at these resolutions).
            const int module = commonRun(image, box, !linear);
            EXPECT_GE(module, 2);
            EXPECT_EQ(box.width() % std::max(module, 1), 0);
        }
        const LabelTexts texts = labelTextsFor(s);
        std::multiset<std::string> found;
        for (const Decoded& d : decodeImage(image)) found.insert(d.text);
        EXPECT_EQ(found, (std::multiset<std::string>{texts.twoD, scanned(texts.oneD, "]C1")}));
    }
}

// A label nobody has touched prints its QR code at the workspace's X-dimension (0.5 mm is 6 dots at
// 300 dpi), not at whatever module the label's free space happens to give.
TEST(LabelExport, FreshLabelPrintsAtTheWorkspaceXDimension) {
    for (const double dpi : {300.0, 203.0, 600.0}) {
        SCOPED_TRACE(dpi);
        AppSettings s = labelSettings(AppMode::twoD);
        s.dpi = dpi;
        const LabelSpec fresh;
        const QImage image = LabelExport::renderImage(s, fresh).convertToFormat(QImage::Format_RGB32);
        const LabelSpec arranged = LabelExport::arrange(s, fresh);
        const ElRect* r = arranged.el.find("twoD");
        ASSERT_TRUE(r);
        const double k = dpi / 25.4;
        const QRect rect = QRectF(r->x * k, r->y * k, r->w * k, r->h * k).toAlignedRect() & image.rect();
        EXPECT_EQ(commonRun(image, drawnSymbolBox(image, rect, false), true), Dpi::moduleDots(0.5, dpi));
        std::multiset<std::string> found;
        for (const Decoded& d : decodeImage(image)) found.insert(d.text);
        EXPECT_EQ(found, std::multiset<std::string>{labelTextsFor(s).twoD});
    }
}

// Without its 2D symbol the label carries only the 1D one, and its shared line is that symbol's text.
TEST(LabelExport, LabelWithOnlyTheOneDSymbolScansAsIt) {
    AppSettings s = labelSettings(AppMode::combo);
    LabelSpec spec;
    spec.twoDOn = false;
    const LabelTexts texts = labelTextsFor(s, spec);
    EXPECT_EQ(texts.hri, "(01) 80614141123458 (21) 95");
    std::multiset<std::string> found;
    for (const Decoded& d : decodeImage(LabelExport::renderImage(s, spec))) found.insert(d.text);
    EXPECT_EQ(found, std::multiset<std::string>{scanned(texts.oneD, "]C1")});
}

TEST(LabelExport, BackgroundFillsTheLabelAndAFileThatCannotBeUsedStopsIt) {
    const std::string dir = test::tempDir();
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(dir + "/bg.png"), "PNG"));
    std::ofstream(dir + "/bg.txt") << "not an image";
    std::filesystem::create_directory(dir + "/folder.png");

    const AppSettings s = labelSettings(AppMode::twoD);
    LabelSpec spec;
    spec.titleOn = false;
    spec.hriOn = false;
    // A path to nothing leaves the paper white: the file may have moved, the label still prints.
    for (const auto& [file, corner] :
         {std::pair{"bg.png", QColor(Qt::red)}, std::pair{"gone.png", QColor(Qt::white)}}) {
        spec.bgImagePath = dir + "/" + file;
        const QImage image = LabelExport::renderImage(s, spec);
        // The corner is clear of the symbol, so it shows the background (stretched over the label) or paper.
        EXPECT_EQ(image.pixelColor(3, image.height() - 4), corner) << file;
        EXPECT_EQ(decodeImage(image).size(), 1u) << file << ": the symbol is drawn over the background";
    }
    for (const auto& [file, reason] :
         {std::pair{"bg.txt", "it is not a PNG or JPEG image"}, std::pair{"folder.png", "it is a folder"}}) {
        spec.bgImagePath = dir + "/" + file;
        try {
            LabelExport::renderImage(s, spec);
            ADD_FAILURE() << file << ": drawn without the background asked for";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The background image file " + dir + "/" + file + " cannot be used: " + reason + ".");
        }
    }
}

TEST(LabelExport, OneLabelPdfIsThePrintSizeOfTheImage) {
    const AppSettings s = labelSettings(AppMode::combo);
    const QImage image = LabelExport::renderImage(s, LabelSpec{});
    const std::string path = writePdf(LabelExport::singlePdf(image, 300));
    const PdfInfo info = pdfInfo(path);
    EXPECT_EQ(info.pages, 1);
    // The PDF writer keeps page boxes to whole points: 1063 × 591 px at 300 dpi is 255.12 × 141.84 pt.
    EXPECT_NEAR(info.widthPt, 1063 / 300.0 * 72, 0.5);
    EXPECT_NEAR(info.heightPt, 591 / 300.0 * 72, 0.5);
    std::multiset<std::string> found;
    for (const Decoded& d : decodePdf(path, 300)) found.insert(d.text);
    const LabelTexts texts = labelTextsFor(s);
    EXPECT_EQ(found, (std::multiset<std::string>{texts.twoD, scanned(texts.oneD, "]C1")}));
}

// A run whose serials gain a digit (…98 to …02) prints every QR code at the size of the longest payload;
// a fresh layout on its sheets holds that size at the workspace's module, not the first item's smaller one.
TEST(LabelExport, SheetLayoutHoldsTheRunSymbolAtTheWorkspaceModule) {
    AppSettings s = labelSettings(AppMode::twoDSerial);
    s.batchCount = 5;
    // The first serial of 9, 99, 999, … whose run ends on a larger QR version than it starts with.
    std::optional<Batch> batch;
    bool grows = false;
    for (std::string serial = "9"; serial.size() < 20 && !grows; serial += "9") {
        s.data.serial = serial;
        batch = buildBatchFor(s);
        ASSERT_TRUE(batch && batch->twoDSize);
        const auto first = labelNaturalSizes(LabelSpec{}, s, batch->items.front().serial()).twoD;
        ASSERT_TRUE(first);
        grows = first->w < batch->twoDSize->physical.widthMm;
    }
    ASSERT_TRUE(grows) << "no run whose QR version grows";
    const std::string path = writePdf(LabelExport::sheetPdf(s, LabelSpec{}, *batch));
    const std::vector<Decoded> decoded = decodePdf(path, 300);
    int seen = 0;
    for (const Decoded& d : decoded) {
        if (!d.twoD) continue;
        ++seen;
        // 6 dots a module at 300 dpi; the decoder's corners may sit a module off.
        EXPECT_NEAR(d.widthPx, batch->twoDSize->modulesWide * 6, 6) << d.text;
    }
    EXPECT_EQ(seen, 5);
}

struct SheetCase {
    AppMode mode;
    PageFormat format;
    bool rulers;
    int count;
    int pages;
};

std::string sheetName(const ::testing::TestParamInfo<SheetCase>& info) {
    const SheetCase& c = info.param;
    return std::string(name(c.mode)) + "_" + std::string(name(c.format)) + (c.rulers ? "_rulers" : "_plain");
}

class LabelSheetRoundTrip : public ::testing::TestWithParam<SheetCase> {};

// Every item of the run is on the sheets exactly once, at the run's symbol size, and the 2D payloads (or,
// without a 2D symbol, the 1D payloads) are exactly the serialization log.
TEST_P(LabelSheetRoundTrip, EveryItemScansOnceAndMatchesTheLog) {
    const SheetCase& c = GetParam();
    AppSettings s = labelSettings(c.mode);
    s.pageFormat = c.format;
    s.rulersInExports = c.rulers;
    s.batchCount = c.count;
    s.batchCopies = c.count;
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    const std::vector<std::string> log = serialLogEntries(s, batch, std::nullopt);
    ASSERT_EQ(log.size(), static_cast<std::size_t>(c.count));
    const std::string path = writePdf(LabelExport::sheetPdf(s, LabelSpec{}, *batch));
    EXPECT_EQ(pdfInfo(path).pages, c.pages);
    const std::vector<Decoded> decoded = decodePdf(path, 300);

    std::multiset<std::string> want2, want1, logged;
    for (const BatchItem& item : batch->items) {
        if (item.twoDPayload) want2.insert(scanned(*item.twoDPayload, "]Q3"));
        if (item.oneDPayload) want1.insert(scanned(*item.oneDPayload, "]C1"));
    }
    for (const std::string& e : log) logged.insert(scanned(e, batch->twoDConfig ? "]Q3" : "]C1"));
    EXPECT_EQ(texts(decoded, true), want2);
    EXPECT_EQ(texts(decoded, false), want1);
    EXPECT_EQ(batch->twoDConfig ? texts(decoded, true) : texts(decoded, false), logged);
    std::set<int> widths;
    for (const Decoded& d : decoded)
        if (d.twoD) widths.insert(d.widthPx);
    if (!widths.empty()) {
        EXPECT_LE(*widths.rbegin() - *widths.begin(), 3) << "labels of one sheet with different symbol sizes";
    }
}

// A4 holds 2 × 5 labels of 90 × 50 mm; a roll is one page.
INSTANTIATE_TEST_SUITE_P(Sheets, LabelSheetRoundTrip,
                         ::testing::Values(SheetCase{AppMode::comboSerial, PageFormat::a4, false, 12, 2},
                                           SheetCase{AppMode::comboSerial, PageFormat::flexo12cm, true, 7, 1},
                                           SheetCase{AppMode::twoDSerial, PageFormat::a4, true, 12, 2},
                                           SheetCase{AppMode::twoDSerial, PageFormat::flexo24cm, false, 9, 1},
                                           SheetCase{AppMode::oneDSerial, PageFormat::letter, false, 8, 1},
                                           SheetCase{AppMode::oneDSerial, PageFormat::flexo12cm, true, 7, 1},
                                           SheetCase{AppMode::twoDSheet, PageFormat::a4, true, 11, 2},
                                           SheetCase{AppMode::oneDSheet, PageFormat::flexo24cm, false, 8, 1}),
                         sheetName);

TEST(LabelExport, SheetPageSizes) {
    // A 120 mm roll with 10 labels of 50 × 30 mm in one column is one page 10 × 33 + 20 = 350 mm tall.
    AppSettings s = labelSettings(AppMode::twoDSerial);
    s.pageFormat = PageFormat::flexo12cm;
    s.batchCount = 10;
    LabelSpec spec;
    spec.wMm = 50;
    spec.hMm = 30;
    std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    PdfInfo info = pdfInfo(writePdf(LabelExport::sheetPdf(s, spec, *batch)));
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.widthPt, 120 * 72 / 25.4, 0.5);
    EXPECT_NEAR(info.heightPt, 350 * 72 / 25.4, 0.5);

    // US Letter landscape: 792 × 612 pt.
    s.pageFormat = PageFormat::letter;
    s.pageOrientation = PageOrientation::landscape;
    batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    info = pdfInfo(writePdf(LabelExport::sheetPdf(s, spec, *batch)));
    EXPECT_NEAR(info.widthPt, 792, 0.5);
    EXPECT_NEAR(info.heightPt, 612, 0.5);
}

TEST(LabelExport, SheetFailuresGiveAReasonAndNoDocument) {
    AppSettings s = labelSettings(AppMode::twoDSerial);
    s.pageFormat = PageFormat::a4;
    s.batchCount = 3;
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    LabelSpec tall;
    tall.hMm = 300;  // taller than the 277 mm between the margins of A4
    EXPECT_THROW((void)LabelExport::sheetPdf(s, tall, *batch), FormatError);
    LabelSpec wide;
    wide.wMm = 200;  // wider than the 190 mm between the margins
    EXPECT_THROW((void)LabelExport::sheetPdf(s, wide, *batch), FormatError);
    s.logoSideMm = 4;
    const std::optional<Batch> withLogo = buildBatchFor(s);
    ASSERT_TRUE(withLogo);
    EXPECT_THROW((void)LabelExport::sheetPdf(s, LabelSpec{}, *withLogo, std::string("not an image")), FormatError);
}

}  // namespace
}  // namespace kavelo
