// ZPL II labels as a printer would print them: every label rendered by an independent ZPL renderer
// (tools/zpl-render, installed by scripts/setup), decoded with ZXing to the exact payload with its
// symbology identifier, and the module measured in the rendered dots against the readout's.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <regex>

#include "core/compose/batch_build.h"
#include "core/compose/combined_label.h"
#include "core/compose/serial_log.h"
#include "core/sizing/dpi.h"
#include "core/sizing/logo_geometry.h"
#include "core/sizing/symbol_image.h"
#include "export_support.h"
#include "render/label_export.h"
#include "render/scan_reader.h"
#include "render/verify.h"
#include "render/zpl_writer.h"
#include "render_support.h"

namespace kavelo {
namespace {

namespace fs = std::filesystem;

const fs::path kRendererDir = fs::path(KAVELO_FIXTURES).parent_path().parent_path() / "tools" / "zpl-render";

// The labels of a ZPL text as the independent renderer draws them, at the dots per millimetre of the
// text's own resolution. Fails the test (never skips it) when node or the renderer is not installed.
std::vector<QImage> renderZpl(const std::string& zpl, int dotsPerMm) {
    int status = 0;
    test::run("node --version >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0) << "node is not installed: run scripts/setup (Debian's nodejs and npm)";
    EXPECT_TRUE(fs::exists(kRendererDir / "node_modules" / "zpl-renderer-js" / "package.json"))
        << "zpl-renderer-js is not installed in " << kRendererDir << ": run scripts/setup (npm ci there)";
    std::smatch m;
    const std::regex size(R"(\^PW(\d+)\s*\^LL(\d+))");
    EXPECT_TRUE(std::regex_search(zpl, m, size)) << zpl.substr(0, 200);
    if (m.empty()) return {};
    // The renderer's page is the label: its width and height in millimetres at the dots per millimetre.
    // Rounded down to the micrometre: the renderer rounds the page up to whole dots.
    const auto mm = [&](const std::string& dots) { return std::floor(std::stod(dots) * 1e6 / dotsPerMm) / 1e6; };
    const double widthMm = mm(m[1]), heightMm = mm(m[2]);
    const std::string dir = test::tempDir();
    test::writeFile(dir + "/label.zpl", zpl);
    const std::string out = test::run("node '" + (kRendererDir / "render.mjs").string() + "' '" + dir +
                                          "/label.zpl' '" + dir + "/label' " + std::to_string(dotsPerMm) + " " +
                                          std::to_string(widthMm) + " " + std::to_string(heightMm) + " 2>&1",
                                      &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<QImage> labels;
    for (int i = 1; fs::exists(dir + "/label-" + std::to_string(i) + ".png"); ++i)
        labels.emplace_back(QString::fromStdString(dir + "/label-" + std::to_string(i) + ".png"));
    return labels;
}

bool darkAt(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

// The first dark dot from the top, then from the left in that row: a symbol's top-left corner.
QPoint firstInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (darkAt(image, x, y)) return {x, y};
    return {-1, -1};
}

// A 40 × 40 px logo, transparent but for a black square from `from` to `to` px on both axes, saved as
// PNG in a fresh folder; its path, or empty when it could not be saved.
std::string savedLogo(const std::string& name, int from, int to) {
    QImage logo(40, 40, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int y = from; y < to; ++y)
        for (int x = from; x < to; ++x) logo.setPixel(x, y, qRgba(0, 0, 0, 255));
    const std::string path = test::tempDir() + "/" + name;
    return logo.save(QString::fromStdString(path)) ? path : std::string();
}

// The module in rendered dots, measured along the symbol's top edge: the first row with ink. A QR
// Code's finder is 7 modules there, a Data Matrix's clock track alternates module by module, and a
// linear symbol's bars all start on that row, `columns` modules from the first bar to the last.
double measuredModule(const QImage& image, Symbology symbology, int columns) {
    for (int y = 0; y < image.height(); ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (darkAt(image, x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        if (!is2D(symbology)) return static_cast<double>(last - first + 1) / columns;
        int run = 0;
        while (first + run < image.width() && darkAt(image, first + run, y)) ++run;
        return symbology == Symbology::qrCode ? run / 7.0 : run;
    }
    return 0;
}

struct Case {
    std::string name;
    Symbology symbology;
    double dpi;
    std::function<void(AppSettings&)> setUp;
    std::string symbologyId;  // what a scanner set up for GS1 reports first
    // Drawn as our own raster's graphic (--zpl-images): the renderer has no UPC-A or EAN-8 command.
    bool images = false;
};

AppSettings workspace(const Case& c) {
    AppSettings s;
    s.rulersInExports = false;
    s.dpi = c.dpi;
    s.xDimensionMm = 0.38;
    s.barHeightMm = 12;
    if (is2D(c.symbology)) {
        s.mode = AppMode::twoD;
        s.twoDSymbology = c.symbology;
    } else {
        s.mode = AppMode::oneD;
        s.oneDSymbology = c.symbology;
    }
    if (c.setUp) c.setUp(s);
    return s;
}

void rawText(AppSettings& s, const std::string& text) {
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = text;
}

class ZplSymbol : public ::testing::TestWithParam<Case> {};

// Each symbology's native command, at each of the three resolutions, read back from another renderer.
TEST_P(ZplSymbol, DecodesToThePayloadAtTheReadoutsModule) {
    const Case& c = GetParam();
    const AppSettings s = workspace(c);
    const ExportPlan plan = ZplWriter::exportZpl(s, nullptr, ZplOptions{c.images});
    ASSERT_TRUE(plan.produced()) << plan.reason;
    const std::string& zpl = plan.file->bytes;
    EXPECT_EQ(ZplWriter::labelCount(zpl), 1);
    EXPECT_EQ(zpl.find("^GFA") != std::string::npos, c.images) << zpl;
    const std::vector<QImage> labels = renderZpl(zpl, *ZplWriter::dotsPerMm(c.dpi));
    ASSERT_EQ(labels.size(), 1u);
    const EncodeConfig config = s.singleConfig();
    const std::vector<ScanRead> reads = ScanReader::read(labels[0]);
    ASSERT_FALSE(reads.empty()) << zpl;
    EXPECT_TRUE(ScanReader::matches(reads[0], config)) << reads[0].shown() << " vs " << config.data;
    EXPECT_EQ(reads[0].symbologyId, c.symbologyId);
    const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
    EXPECT_EQ(measuredModule(labels[0], c.symbology, symbol.columns), Dpi::moduleDots(config.xDimensionMm, c.dpi))
        << zpl;
    // Where the raster puts it, quiet zones and all.
    const SymbolImage image = SymbolImage::of(config, symbol.columns, symbol.rows);
    EXPECT_EQ(firstInk(labels[0]), QPoint(static_cast<int>(image.boxLeftPx), static_cast<int>(image.boxTopPx))) << zpl;
}

// Every case at each of the three resolutions a label printer has.
std::vector<Case> atEveryResolution(const std::vector<Case>& cases) {
    std::vector<Case> out;
    for (const Case& c : cases)
        for (const double dpi : {203.0, 300.0, 600.0}) {
            Case at = c;
            at.dpi = dpi;
            at.name = c.name + "_" + std::to_string(static_cast<int>(dpi));
            out.push_back(std::move(at));
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Native, ZplSymbol,
    ::testing::ValuesIn(atEveryResolution({
        Case{"qr_url", Symbology::qrCode, 300, nullptr, "]Q1"},
        Case{"qr_text", Symbology::qrCode, 203, [](AppSettings& s) { rawText(s, "Kavelo ^~\\ 42"); }, "]Q1"},
        Case{"datamatrix_gs1", Symbology::dataMatrix, 203,
             [](AppSettings& s) {
                 s.data.sgtinFormat = SgtinFormat::elementString;
                 s.data.attributes = {{"10", "LOT_1A"}, {"17", "271231"}};
             },
             "]d2"},
        Case{"datamatrix_text", Symbology::dataMatrix, 600, [](AppSettings& s) { rawText(s, "A_B-42"); }, "]d1"},
        Case{"gs1_128", Symbology::gs1_128, 300,
             [](AppSettings& s) { s.data.sgtinFormat = SgtinFormat::elementString; }, "]C1"},
        Case{"gs1_128_lot", Symbology::gs1_128, 203,
             [](AppSettings& s) {
                 s.data.sgtinFormat = SgtinFormat::elementString;
                 s.data.serialize = false;
                 s.data.attributes = {{"17", "271231"}, {"10", "AB"}};
             },
             "]C1"},
        Case{"code128", Symbology::code128, 203, [](AppSettings& s) { rawText(s, "12345678Kavelo>^x~"); }, "]C0"},
        Case{"code39", Symbology::code39, 300, [](AppSettings& s) { rawText(s, "KAVELO-42"); }, "]A0"},
        Case{"ean13", Symbology::ean13, 300, [](AppSettings& s) { s.data.gtin = "04006381333931"; }, "]E0"},
        Case{"upca_images", Symbology::upcA, 203, [](AppSettings& s) { s.data.gtin = "00036000291452"; }, "]E0", true},
        Case{"ean8_images", Symbology::ean8, 300, [](AppSettings& s) { s.data.gtin = "00000096385074"; }, "]E4", true},
    })),
    [](const auto& info) { return info.param.name; });

TEST(Zpl, RefusesAResolutionNoLabelPrinterHas) {
    AppSettings s;
    s.dpi = 254;
    const ExportPlan plan = ZplWriter::exportZpl(s);
    EXPECT_FALSE(plan.produced());
    for (const char* dpi : {"203", "300", "600"}) EXPECT_NE(plan.reason.find(dpi), std::string::npos) << plan.reason;
}

// The combined label: the GS1-128 element string and the 2D Digital Link, both native, on one label.
TEST(Zpl, CombinedLabelCarriesBothForms) {
    AppSettings s;
    s.mode = AppMode::combo;
    s.dpi = 300;
    s.rulersInExports = false;
    const ExportPlan plan = ZplWriter::exportZpl(s);
    ASSERT_TRUE(plan.produced()) << plan.reason;
    const std::vector<QImage> labels = renderZpl(plan.file->bytes, 12);
    ASSERT_EQ(labels.size(), 1u);
    const std::optional<CombinedLabel> combined = CombinedLabel::forSettings(s);
    ASSERT_TRUE(combined);
    EXPECT_EQ(labels[0].width(), combined->outer().widthPx);
    EXPECT_EQ(labels[0].height(), combined->outer().heightPx);
    const std::vector<ScanRead> reads = ScanReader::read(labels[0]);
    const auto found = [&](const EncodeConfig& config) {
        return std::any_of(reads.begin(), reads.end(),
                           [&](const ScanRead& r) { return ScanReader::matches(r, config); });
    };
    EXPECT_TRUE(found(combined->oneD));
    EXPECT_TRUE(found(combined->twoD));
}

// The designed label: its size in dots, both symbols native where the designer put them, its texts.
TEST(Zpl, DesignedLabelKeepsItsSizeSymbolsAndTexts) {
    AppSettings s;
    s.mode = AppMode::combo;
    s.labelOn = true;
    s.twoDSymbology = Symbology::dataMatrix;
    s.dpi = 203;
    s.xDimensionMm = 0.4;
    s.rulersInExports = false;
    LabelSpec spec;
    spec.wMm = 100;
    spec.hMm = 60;
    spec.title = "Box 7 \u2014 \u00c4rger";
    const ExportPlan plan = ZplWriter::exportZpl(s, &spec);
    ASSERT_TRUE(plan.produced()) << plan.reason;
    const std::string& zpl = plan.file->bytes;
    EXPECT_EQ(zpl.find("^GFA"), std::string::npos) << zpl;
    EXPECT_NE(zpl.find("^BX"), std::string::npos);
    EXPECT_NE(zpl.find("^BC"), std::string::npos);
    // The title as UTF-8 in hex, which ^CI28 prints as the text it is.
    EXPECT_NE(zpl.find("^FDBox 7 \\E2\\80\\94 \\C3\\84rger^FS"), std::string::npos) << zpl;
    const std::vector<QImage> labels = renderZpl(zpl, 8);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].width(), Dpi::dots(100, 203));
    EXPECT_EQ(labels[0].height(), Dpi::dots(60, 203));
    const LabelSpec arranged = LabelExport::arrange(s, spec);
    const LabelTexts texts = labelTextsFor(s, arranged);
    const std::vector<ScanRead> reads = ScanReader::read(labels[0]);
    const auto found = [&](const EncodeConfig& config) {
        return std::any_of(reads.begin(), reads.end(),
                           [&](const ScanRead& r) { return ScanReader::matches(r, config); });
    };
    EXPECT_TRUE(found(s.encodeConfig(Symbology::dataMatrix, texts.twoD, false)));
    EXPECT_TRUE(found(s.encodeConfig(Symbology::gs1_128, texts.oneD, texts.oneDElementString)));
}

// A designed label with a logo: the logo is a graphic over the white square the raster keeps, and both
// symbols still read from another renderer's picture.
TEST(Zpl, DesignedLabelWithALogoKeepsBothSymbolsReadable) {
    const std::string logoPath = savedLogo("label_logo.png", 12, 28);
    ASSERT_FALSE(logoPath.empty());
    AppSettings s;
    s.mode = AppMode::combo;
    s.labelOn = true;
    s.twoDSymbology = Symbology::qrCode;
    s.ecLevel = QrEcLevel::high;
    s.dpi = 300;
    s.xDimensionMm = 0.5;
    s.logoSideMm = 5;
    s.logoImagePath = logoPath;
    s.rulersInExports = false;
    LabelSpec spec;
    spec.wMm = 100;
    spec.hMm = 60;
    spec.title = "Box 8";
    const ExportPlan plan = ZplWriter::exportZpl(s, &spec);
    ASSERT_TRUE(plan.produced()) << plan.reason;
    const std::string& zpl = plan.file->bytes;
    EXPECT_NE(zpl.find("^GFA"), std::string::npos) << zpl;
    EXPECT_NE(zpl.find(",W,0^FS"), std::string::npos) << zpl;
    const std::vector<QImage> labels = renderZpl(zpl, 12);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].width(), Dpi::dots(100, 300));
    const LabelSpec arranged = LabelExport::arrange(s, spec);
    const LabelTexts texts = labelTextsFor(s, arranged);
    const std::vector<ScanRead> reads = ScanReader::read(labels[0]);
    const auto found = [&](const EncodeConfig& config) {
        return std::any_of(reads.begin(), reads.end(),
                           [&](const ScanRead& r) { return ScanReader::matches(r, config); });
    };
    EXPECT_TRUE(found(s.encodeConfig(Symbology::qrCode, texts.twoD, false))) << zpl;
    EXPECT_TRUE(found(s.encodeConfig(Symbology::gs1_128, texts.oneD, texts.oneDElementString))) << zpl;
}

// A run prints one label per item, in order; a sheet of copies prints one label that many times.
TEST(Zpl, RunIsOneLabelPerItemInOrderAndCopiesUsePq) {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.twoDSymbology = Symbology::dataMatrix;
    s.data.sgtinFormat = SgtinFormat::elementString;
    s.dpi = 203;
    s.batchCount = 24;
    s.rulersInExports = false;
    const ExportPlan plan = ZplWriter::exportZpl(s);
    ASSERT_TRUE(plan.produced()) << plan.reason;
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    const std::vector<QImage> labels = renderZpl(plan.file->bytes, 8);
    ASSERT_EQ(labels.size(), 24u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EncodeConfig config = *batch->twoDConfig;
        config.data = *batch->items[i].twoDPayload;
        const std::vector<ScanRead> reads = ScanReader::read(labels[i]);
        ASSERT_FALSE(reads.empty()) << "label " << i + 1;
        EXPECT_TRUE(ScanReader::matches(reads[0], config)) << reads[0].shown() << " vs " << config.data;
    }

    // Numbered copies each carry their own serial: five labels, never one serial printed five times.
    s.mode = AppMode::twoDSheet;
    s.batchCopies = 5;
    const ExportPlan numbered = ZplWriter::exportZpl(s);
    ASSERT_TRUE(numbered.produced()) << numbered.reason;
    EXPECT_EQ(ZplWriter::labelCount(numbered.file->bytes), 5);
    EXPECT_EQ(numbered.file->bytes.find("^PQ"), std::string::npos);
    // Copies without a serial are the same label: printed once, five times over.
    s.data.serialize = false;
    const ExportPlan copies = ZplWriter::exportZpl(s);
    ASSERT_TRUE(copies.produced()) << copies.reason;
    EXPECT_EQ(ZplWriter::labelCount(copies.file->bytes), 1);
    EXPECT_NE(copies.file->bytes.find("^PQ5\n^XZ\n"), std::string::npos) << copies.file->bytes;
}

// --zpl-images: the symbol drawn as a graphic from our own raster still reads, at the same module.
TEST(Zpl, SymbolsAsImagesReadAtTheSameModule) {
    AppSettings s;
    s.mode = AppMode::twoD;
    s.dpi = 300;
    s.xDimensionMm = 0.5;
    s.rulersInExports = false;
    const ExportPlan plan = ZplWriter::exportZpl(s, nullptr, ZplOptions{true});
    ASSERT_TRUE(plan.produced()) << plan.reason;
    EXPECT_NE(plan.file->bytes.find("^GFA"), std::string::npos);
    EXPECT_EQ(plan.file->bytes.find("^BQ"), std::string::npos);
    const std::vector<QImage> labels = renderZpl(plan.file->bytes, 12);
    ASSERT_EQ(labels.size(), 1u);
    const EncodeConfig config = s.singleConfig();
    const std::vector<ScanRead> reads = ScanReader::read(labels[0]);
    ASSERT_FALSE(reads.empty());
    EXPECT_TRUE(ScanReader::matches(reads[0], config));
    const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
    EXPECT_EQ(measuredModule(labels[0], Symbology::qrCode, symbol.columns), Dpi::moduleDots(0.5, 300));
}

// A logo: the white square the raster clears, over the native symbol, with the logo as a graphic in
// it; the symbol still reads.
TEST(Zpl, LogoClearsTheRastersSquareOverTheNativeSymbol) {
    // Transparent but for a dark centre: the square around it must print white.
    const std::string logoPath = savedLogo("logo.png", 15, 25);
    ASSERT_FALSE(logoPath.empty());
    AppSettings s;
    s.mode = AppMode::twoD;
    s.twoDSymbology = Symbology::qrCode;
    s.ecLevel = QrEcLevel::high;
    s.dpi = 300;
    s.xDimensionMm = 0.5;
    s.logoSideMm = 6;
    s.logoImagePath = logoPath;
    s.rulersInExports = false;
    const ExportPlan plan = ZplWriter::exportZpl(s);
    ASSERT_TRUE(plan.produced()) << plan.reason;
    const std::string& zpl = plan.file->bytes;
    EXPECT_NE(zpl.find("^BQN,2,6,H"), std::string::npos) << zpl;
    // The bar height a printer keeps from an earlier job moves a QR Code down by as much: it is pinned.
    EXPECT_NE(zpl.find("^BY6,3,10^FO"), std::string::npos) << zpl;
    EXPECT_NE(zpl.find(",W,0^FS"), std::string::npos) << zpl;
    EXPECT_NE(zpl.find("^GFA"), std::string::npos) << zpl;
    const std::vector<QImage> labels = renderZpl(zpl, 12);
    ASSERT_EQ(labels.size(), 1u);
    const EncodeConfig config = s.singleConfig();
    const std::vector<ScanRead> reads = ScanReader::read(labels[0]);
    ASSERT_FALSE(reads.empty());
    EXPECT_TRUE(ScanReader::matches(reads[0], config));

    const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
    const SymbolImage image = SymbolImage::of(config, symbol.columns, symbol.rows);
    const auto g = LogoGeometry::forConfig(config, symbol.columns);
    ASSERT_TRUE(g);
    const long long m = image.moduleDots;
    const int o = static_cast<int>(image.boxLeftPx + g->squareOffsetModules() * m);
    const int side = static_cast<int>(g->squareModules * m);
    // The square's outer ring of one module is white; its centre holds the logo's dark middle.
    int dark = 0;
    for (int y = o; y < o + side; ++y)
        for (int x = o; x < o + side; ++x) {
            const bool ring = x < o + m || y < o + m || x >= o + side - m || y >= o + side - m;
            if (ring && darkAt(labels[0], x, y)) ++dark;
        }
    EXPECT_EQ(dark, 0);
    EXPECT_TRUE(darkAt(labels[0], o + side / 2, o + side / 2));
}

// Data beyond ASCII would pass through the printer's character set before its encoder: the symbol is
// drawn from our own raster instead, and carries exactly our bytes.
TEST(Zpl, TwoDDataBeyondAsciiIsDrawnAsOurGraphic) {
    for (const Symbology symbology : {Symbology::dataMatrix, Symbology::qrCode}) {
        AppSettings s;
        s.mode = AppMode::twoD;
        s.twoDSymbology = symbology;
        s.dpi = 300;
        s.rulersInExports = false;
        rawText(s, "Gr\u00f6\u00dfe 42 \u2713");
        const ExportPlan plan = ZplWriter::exportZpl(s);
        ASSERT_TRUE(plan.produced()) << plan.reason;
        EXPECT_EQ(plan.file->bytes.find(symbology == Symbology::qrCode ? "^BQ" : "^BX"), std::string::npos);
        const std::vector<QImage> labels = renderZpl(plan.file->bytes, 12);
        ASSERT_EQ(labels.size(), 1u);
        const std::vector<ScanRead> reads = ScanReader::read(labels[0]);
        ASSERT_FALSE(reads.empty()) << label(symbology);
        EXPECT_TRUE(ScanReader::matches(reads[0], s.singleConfig())) << reads[0].shown();
    }
}

// A caption breaks at a line separator as every writer's does: each line a text field of its own.
TEST(Zpl, CaptionBreaksAtLineSeparators) {
    AppSettings s;
    s.mode = AppMode::twoD;
    s.dpi = 203;
    s.rulersInExports = false;
    rawText(s, "LOT 42\u2028EXP 2027");
    const ExportPlan plan = ZplWriter::exportZpl(s);
    ASSERT_TRUE(plan.produced()) << plan.reason;
    const std::string& zpl = plan.file->bytes;
    EXPECT_NE(zpl.find("^FDLOT 42^FS"), std::string::npos) << zpl;
    EXPECT_NE(zpl.find("^FDEXP 2027^FS"), std::string::npos) << zpl;
    // The separator stays in the symbol's data only, never in a text field.
    EXPECT_EQ(zpl.find("\\E2\\80\\A8", zpl.find("^A0")), std::string::npos) << zpl;
}

// The dark runs along the rows of a band, each counted for the side of `split` it starts on: the
// stroke widths a reader sees on either side.
struct Strokes {
    std::vector<int> left, right;
    int leftLastInk = -1, rightFirstInk = -1, firstInk = -1, lastInk = -1;
};
Strokes strokesIn(const QImage& image, int top, int height, int split) {
    Strokes s;
    for (int y = top; y < std::min(image.height(), top + height); ++y)
        for (int x = 0; x < image.width();) {
            if (!darkAt(image, x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width() && darkAt(image, x, y)) ++x;
            (start < split ? s.left : s.right).push_back(x - start);
            if (start < split) s.leftLastInk = std::max(s.leftLastInk, x - 1);
            if (start >= split && (s.rightFirstInk < 0 || start < s.rightFirstInk)) s.rightFirstInk = start;
            if (s.firstInk < 0 || start < s.firstInk) s.firstInk = start;
            s.lastInk = std::max(s.lastInk, x - 1);
        }
    return s;
}
int median(std::vector<int> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// A run's counter digits, bold in every other writer, print bold: ^A0 has none, so the tail is struck
// again a dot to the right. Rendered by the other renderer, every label still reads, the tail's
// strokes are thicker than the plain text's beside it, the two meet without overlapping, and the line
// is centred under the symbol as the raster centres it.
TEST(Zpl, ARunsCounterPrintsBoldAfterThePlainText) {
    for (const double dpi : {203.0, 300.0, 600.0}) {
        SCOPED_TRACE(dpi);
        AppSettings s;
        s.mode = AppMode::twoDSerial;
        s.dpi = dpi;
        s.rulersInExports = false;
        s.batchCount = 2;
        const ExportPlan plan = ZplWriter::exportZpl(s);
        ASSERT_TRUE(plan.produced()) << plan.reason;
        const std::string& zpl = plan.file->bytes;
        const std::vector<QImage> labels = renderZpl(zpl, *ZplWriter::dotsPerMm(dpi));
        ASSERT_EQ(labels.size(), 2u);

        std::vector<FoundSymbol> found;
        for (std::size_t i = 0; i < labels.size(); ++i)
            for (ScanRead& read : ScanReader::read(labels[i])) {
                FoundSymbol f;
                f.file = "run.zpl";
                f.page = static_cast<int>(i) + 1;
                f.read = std::move(read);
                found.push_back(std::move(f));
            }
        const std::vector<std::string> entries = serialLogEntries(s, buildBatchFor(s), CombinedLabel::forSettings(s));
        EXPECT_EQ(logMismatches(found, entries, false), std::vector<std::string>{});

        // The first label's line holding the counter: where its tail field starts, at which height.
        std::smatch m;
        const std::regex tailField(R"(\^FO(\d+),(\d+)\^A0N,(\d+),\d+\^FB\d+,1,0,L\^FH\\\^FD([^^]*)\^FS)");
        ASSERT_TRUE(std::regex_search(zpl, m, tailField)) << zpl;
        const int split = std::stoi(m[1]), top = std::stoi(m[2]), height = std::stoi(m[3]);
        EXPECT_EQ(m[4].str(), buildBatchFor(s)->items[0].digits);
        const Strokes strokes = strokesIn(labels[0], top, height, split);
        ASSERT_FALSE(strokes.left.empty()) << "no plain text before the counter";
        ASSERT_FALSE(strokes.right.empty());
        EXPECT_GT(median(strokes.right), median(strokes.left)) << zpl;
        // They meet as neighbouring letters do ('/' and a digit may share a column): no gap, no overlap.
        EXPECT_GE(strokes.rightFirstInk, strokes.leftLastInk) << zpl.substr(0, zpl.find("^XZ"));
        EXPECT_LT(strokes.rightFirstInk - strokes.leftLastInk, height / 3);
        const double centre = (strokes.firstInk + strokes.lastInk + 1) / 2.0;
        EXPECT_NEAR(centre, labels[0].width() / 2.0, height / 2.0);
    }
}

// A graphic field is one bit a dot, dark below half brightness, transparent pixels white.
TEST(Zpl, GraphicFieldThresholdsWithoutDithering) {
    QImage image(9, 2, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));  // transparent black reads white
    image.setPixel(0, 0, qRgba(0, 0, 0, 255));
    image.setPixel(1, 0, qRgba(120, 120, 120, 255));  // below half: dark
    image.setPixel(2, 0, qRgba(136, 136, 136, 255));  // above half: white
    image.setPixel(8, 1, qRgba(0, 0, 0, 255));
    EXPECT_EQ(ZplWriter::graphicField(image, 3, 4), "^FO3,4^GFA,4,4,2,\nC000\n0080\n^FS\n");
}

}  // namespace
}  // namespace kavelo

namespace kavelo {
namespace {

// Every mode's labels, rendered by another renderer, carry exactly the serialization log: each entry
// as often as it is listed (a combined label's GS1-128 counts with its 2D symbol).
TEST(Zpl, EveryModesLabelsCarryItsSerializationLog) {
    for (const AppModeInfo& mode : kAppModes) {
        SCOPED_TRACE(std::string(mode.name));
        AppSettings s;
        s.mode = mode.value;
        s.dpi = 203;
        s.rulersInExports = false;
        s.batchCount = 3;
        s.batchCopies = 3;
        const ExportPlan plan = ZplWriter::exportZpl(s);
        ASSERT_TRUE(plan.produced()) << plan.reason;
        const std::vector<QImage> labels = renderZpl(plan.file->bytes, 8);
        const std::optional<Batch> batch = buildBatchFor(s);
        const std::vector<std::string> entries = serialLogEntries(s, batch, CombinedLabel::forSettings(s));
        ASSERT_FALSE(entries.empty());
        std::vector<FoundSymbol> found;
        for (std::size_t i = 0; i < labels.size(); ++i)
            for (ScanRead& read : ScanReader::read(labels[i])) {
                FoundSymbol f;
                f.file = "labels.zpl";
                f.page = static_cast<int>(i) + 1;
                f.ai = gs1Fields(read);
                f.read = std::move(read);
                found.push_back(std::move(f));
            }
        EXPECT_EQ(logMismatches(found, entries, serialLogKind(s, entries) == "element string"),
                  std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kavelo
