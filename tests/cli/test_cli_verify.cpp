// kavelo-cli verify end to end: files are decoded as print, whatever made them, and checked against a
// project's serialization log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QtPdf/QPdfDocument>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "render/verify.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

using test::runCli;

std::string cliFixture(const std::string& name) {
    return test::fixture("cli/" + name);
}

std::string exported(const std::vector<std::string>& projectArgs, const std::string& kind, const std::string& name) {
    const std::string out = test::tempDir() + "/" + name + "." + kind;
    std::vector<std::string> args{"export"};
    args.insert(args.end(), projectArgs.begin(), projectArgs.end());
    args.insert(args.end(), {"--" + kind, out});
    const auto r = runCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
}

int countLines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

TEST(CliVerify, OurOwnExportsInEveryFormatReadBackAsTheirPayload) {
    for (const std::string kind : {"png", "svg", "pdf"}) {
        const std::string file = exported({}, kind, "code");
        const auto r = runCli({"verify", file});
        EXPECT_EQ(r.exitCode, 0) << kind << ": " << r.err;
        EXPECT_EQ(r.err, "") << kind;
        EXPECT_EQ(countLines(r.out), 1) << kind << ": " << r.out;
        EXPECT_NE(r.out.find(file + "\t1\t"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("QRCode ]Q1\thttps://id.gs1.org/01/80614141123458/21/6789\t"
                             "(01) 80614141123458 (21) 6789\n"),
                  std::string::npos)
            << kind << ": " << r.out;
    }
}

TEST(CliVerify, PrintedRunsMatchTheirProjectsLog) {
    // The run prints one QR per item; the combined label prints its one identity twice (Data Matrix
    // and GS1-128), which the log lists once.
    for (const std::string project : {"serial_run.kavelo", "combo_label.kavelo"}) {
        const std::string pdf = exported({cliFixture(project)}, "pdf", "run");
        const auto r = runCli({"verify", pdf, "--project", cliFixture(project)});
        EXPECT_EQ(r.exitCode, 0) << project << ": " << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        const auto log = runCli({"log", cliFixture(project)});
        for (std::size_t start = 0; start < log.out.size();) {
            std::size_t end = std::min(log.out.find('\n', start), log.out.size());
            const std::string line = log.out.substr(start, end - start);
            EXPECT_NE(r.out.find(line.substr(line.find('\t') + 1)), std::string::npos) << line;
            start = end + 1;
        }
    }
    const std::string combo = exported({cliFixture("combo_label.kavelo")}, "pdf", "combo");
    const auto r = runCli({"verify", combo});
    EXPECT_NE(r.out.find("Code128 ]C1\t]C1010950600013435221ABC123\t(01) 09506000134352 (21) ABC123"),
              std::string::npos)
        << r.out;
}

TEST(CliVerify, EveryKindOfFailureIsReportedWithItsExitStatus) {
    const std::string dir = test::tempDir();
    const std::string blank = dir + "/blank.png";
    QImage image(QString::fromStdString(exported({}, "png", "code")));
    ASSERT_FALSE(image.isNull());
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(QString::fromStdString(blank)));
    const std::string notImage = cliFixture("serial_run.kavelo");
    const std::string run = exported({cliFixture("serial_run.kavelo")}, "pdf", "run");

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;  // a part of what standard error says
    };
    const std::vector<Case> cases{
        {{"verify", blank}, 1, "blank.png: no symbol found"},
        {{"verify", notImage}, 1, "not a readable image"},
        {{"verify", dir + "/absent.pdf"}, 1, "cannot open the file"},
        {{"verify", run, "--project", cliFixture("combo_label.kavelo")}, 1, "is not in the serialization log"},
        {{"verify", run, "--project", cliFixture("combo_label.kavelo")}, 1, "in the serialization log but not found"},
        // A good file beside a bad one: the good one is still listed, the run still fails.
        {{"verify", run, blank}, 1, "no symbol found"},
        {{"verify"}, 2, "verify needs at least one file"},
        {{"verify", run, "--project"}, 2, "--project needs a project file"},
        {{"verify", run, "--png"}, 2, "unknown option"},
        {{"verify", run, "--time-limit", "0"}, 2, "--time-limit needs a number of seconds above 0"},
        {{"verify", run, "--time-limit", "soon"}, 2, "not 'soon'"},
        {{"verify", run, "--project", cliFixture("truncated.kavelo")}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto r = runCli(c.args);
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(r.exitCode, c.exitCode) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << shown << "\n" << r.err;
    }
    EXPECT_EQ(countLines(runCli({"verify", run, blank}).out), 3);
}

// A run of 50 items on A4: 42 on the first page, 8 on the second.
std::string twoPageRun() {
    std::ifstream in(cliFixture("serial_run.kavelo"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find("\"count\": 3,");
    EXPECT_NE(at, std::string::npos);
    text.replace(at, 11, "\"count\": 50,");
    const std::string path = test::tempDir() + "/run50.kavelo";
    std::ofstream(path) << text;
    return path;
}

// The run's pages as a scanner sees them, printed again into a PDF with one symbol of page 2 covered
// (a smudge, a torn label): its page is short by one, which the log alone would not place.
TEST(CliVerify, APageThatHoldsFewerSymbolsThanTheRunPutsOnItIsNamed) {
    const std::string project = twoPageRun();
    const std::string pdf = exported({project}, "pdf", "run50");
    const auto intact = runCli({"verify", pdf, "--project", project});
    ASSERT_EQ(intact.exitCode, 0) << intact.err;

    QPdfDocument doc;
    ASSERT_EQ(doc.load(QString::fromStdString(pdf)), QPdfDocument::Error::None);
    ASSERT_EQ(doc.pageCount(), 2);
    const std::string damaged = test::tempDir() + "/run50_damaged.pdf";
    {
        QPdfWriter writer(QString::fromStdString(damaged));
        writer.setResolution(300);
        writer.setPageMargins(QMarginsF());
        QPainter painter;
        for (int page = 0; page < doc.pageCount(); ++page) {
            const QSizeF points = doc.pagePointSize(page);
            writer.setPageSize(QPageSize(points, QPageSize::Point));
            if (page == 0)
                ASSERT_TRUE(painter.begin(&writer));
            else
                writer.newPage();
            QImage image = doc.render(page, (points * 300 / 72).toSize());
            QPainter white(&image);
            white.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            white.fillRect(image.rect(), Qt::white);
            white.setCompositionMode(QPainter::CompositionMode_SourceOver);
            // Page 2's first symbol: its cell starts at the page's top left margin.
            if (page == 1) white.fillRect(QRectF(0, 0, 32.0 / 25.4 * 300, 32.0 / 25.4 * 300), Qt::white);
            white.end();
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image.size())), image);
        }
        painter.end();
    }
    const auto r = runCli({"verify", damaged, "--project", project});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("mismatch: " + damaged + " page 2: 1 of its 8 symbols were not read\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find(" page 1: "), std::string::npos) << r.err;
    EXPECT_EQ(countLines(r.out), 49);
}

// A PDF longer than --max-pages is read no further and fails; the default reads the longest run.
TEST(CliVerify, PagesPastTheLimitAreNotReadAndTheFileFails) {
    const std::string project = twoPageRun();
    const std::string pdf = exported({project}, "pdf", "run50_limit");
    const auto limited = runCli({"verify", pdf, "--max-pages", "1"});
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_NE(limited.err.find(pdf + ": the PDF has 2 pages; only the first 1 were read (--max-pages 1)"),
              std::string::npos)
        << limited.err;
    EXPECT_EQ(countLines(limited.out), 42);
    EXPECT_EQ(runCli({"verify", pdf, "--max-pages", "2"}).exitCode, 0);
    for (const std::string bad : {"0", "-3", "two", "2x", ""}) {
        const auto r = runCli({"verify", pdf, "--max-pages", bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--max-pages needs a whole number of pages from 1"), std::string::npos) << r.err;
    }
}

// The module of every symbol is measured in the file and held against the readout's, to the dot: 2D
// and linear symbols in PNG and PDF files, and a project with another X-dimension fails. The SVG
// export is sized in pixels, which print at whatever size a reader chooses: nothing to measure.
TEST(CliVerify, ModulesAreTheReadoutsToTheDot) {
    const std::string wider = test::tempDir() + "/wider.kavelo";
    {
        std::ofstream out(wider);
        out << R"({"print":{"xDimensionMm":0.6}})";
    }
    for (const std::string project : {"", "ean13_item.kavelo", "combo_label.kavelo", "serial_run.kavelo"}) {
        for (const std::string kind : {"png", "svg", "pdf"}) {
            if (project == "serial_run.kavelo" && kind != "pdf") continue;   // a run exports as PDF only
            if (project == "combo_label.kavelo" && kind == "svg") continue;  // SVG holds one symbol
            SCOPED_TRACE((project.empty() ? "default" : project) + " as " + kind);
            const std::vector<std::string> given =
                project.empty() ? std::vector<std::string>{} : std::vector<std::string>{cliFixture(project)};
            const std::string file = exported(given, kind, "module");
            const auto r = runCli({"verify", file, "--project", project.empty() ? wider : cliFixture(project)});
            const bool measured = kind != "svg";
            if (!project.empty() || !measured) {
                EXPECT_EQ(r.err.find("module:"), std::string::npos) << r.err;
                continue;
            }
            // The default workspace prints 0.5 mm modules at 300 dpi: 6 dots, not the 7 of 0.6 mm.
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("(6.0 dots at 300 dpi); the readout's is 0.593 mm (7 dots)"), std::string::npos)
                << r.err;
        }
    }
    // The runs and the combined label pass as a whole: log and modules.
    for (const std::string project : {"combo_label.kavelo", "serial_run.kavelo"}) {
        const std::string file = exported({cliFixture(project)}, "pdf", "whole");
        const auto r = runCli({"verify", file, "--project", cliFixture(project)});
        EXPECT_EQ(r.exitCode, 0) << project << ": " << r.err;
    }
}

void write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A run of 1D + 2D cells from a list, read back against the record log --csv wrote of it: each symbol's
// payload is checked against its own column. A record edited afterwards (a row taken out, a payload
// changed) no longer matches the print, and says where.
TEST(CliVerify, ARunIsCheckedAgainstTheRecordLogCsvWroteOfIt) {
    const std::string dir = test::tempDir();
    const std::string project = dir + "/record_run.kavelo";
    write(project, R"({"format":"Kavelo Project","version":1,
 "workspace":{"mode":"comboSerial","labelOn":false,"oneDSymbology":"gs1_128","twoDSymbology":"dataMatrix"},
 "data":{"kind":"sgtin","gtin":"09506000134352","serial":"A001","sgtinFormat":"elementString","serialize":true},
 "print":{"dpi":300.0,"xDimensionMm":0.5,"barHeightMm":15.0},
 "serialization":{"count":3,"pageFormat":"a4","pageOrientation":"portrait"}})");
    const std::string list = dir + "/record_items.csv";
    write(list, "serial,10\nA001,LOT1\nA002,LOT2\nA003,LOT3\n");
    const std::string pdf = exported({project, "--items", list}, "pdf", "record_run");
    const auto logged = runCli({"log", project, "--items", list, "--csv"});
    ASSERT_EQ(logged.exitCode, 0) << logged.err;
    const std::string record = dir + "/record.csv";
    write(record, logged.out);

    const auto whole = runCli({"verify", pdf, "--project", project, "--items", list, "--record", record});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    EXPECT_EQ(countLines(whole.out), 6) << whole.out;

    // The record's line 3 is item 2; its GS1-128 payload ends the row before the page and position.
    const std::string item2 = "010950600013435210LOT2<GS>21A002";
    ASSERT_NE(logged.out.find("\r\n2,09506000134352,LOT2,A002,"), std::string::npos) << logged.out;
    ASSERT_NE(logged.out.find("," + item2 + ",1,"), std::string::npos) << logged.out;
    std::string changed = logged.out;
    changed.replace(changed.find(item2), item2.size(), "010950600013435210LOT2<GS>21A00X");
    const std::string changedPath = dir + "/record_changed.csv";
    write(changedPath, changed);
    const auto c = runCli({"verify", pdf, "--project", project, "--items", list, "--record", changedPath});
    EXPECT_EQ(c.exitCode, 1);
    EXPECT_NE(c.err.find("mismatch: " + changedPath +
                         ":3: item 2's gs1_128 010950600013435210LOT2<GS>21A00X is in the record but was not found\n"),
              std::string::npos)
        << c.err;
    EXPECT_NE(c.err.find(": ]C1010950600013435210LOT2<GS>21A002 is not in the record\n"), std::string::npos) << c.err;
    EXPECT_EQ(countLines(c.err), 2) << c.err;

    std::string removed = logged.out;
    const std::size_t row = removed.find("\r\n3,") + 2;
    removed.erase(row, removed.find("\r\n", row) + 2 - row);
    const std::string removedPath = dir + "/record_removed.csv";
    write(removedPath, removed);
    const auto r = runCli({"verify", pdf, "--project", project, "--items", list, "--record", removedPath});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(": https://id.gs1.org/01/09506000134352/10/LOT3/21/A003 is not in the record\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(": ]C1010950600013435210LOT3<GS>21A003 is not in the record\n"), std::string::npos) << r.err;
    EXPECT_EQ(countLines(r.err), 2) << r.err;

    // What is no record is refused before anything is read; a record needs the project it was written of.
    const std::string notRecord = dir + "/not_record.csv";
    write(notRecord, "serial,10\nA001,LOT1\n");
    const auto refused = runCli({"verify", pdf, "--project", project, "--items", list, "--record", notRecord});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "kavelo-cli: " + notRecord +
                               ": not a record of a run as log --csv writes it (a header item, the AI columns, the "
                               "symbols, page, x_mm, y_mm)\n");
    EXPECT_EQ(runCli({"verify", pdf, "--record", record}).exitCode, 2);
}

// Pages after the first are read at half the resolution first; a page whose symbols are too fine for
// that is read again at the full one, so a run of fine symbols still reads whole (and a missing one is
// still named, see the short page above).
TEST(CliVerify, PagesTooFineForTheQuickReadAreReadAgainAtFullResolution) {
    std::ifstream in(cliFixture("serial_run.kavelo"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"count\": 3,", "\"count\": 120,"},
                                   {"\"xDimensionMm\": 0.5", "\"xDimensionMm\": 0.17"}}) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    const std::string project = test::tempDir() + "/fine_run.kavelo";
    write(project, text);
    const std::string pdf = exported({project}, "pdf", "fine_run");
    QPdfDocument doc;
    ASSERT_EQ(doc.load(QString::fromStdString(pdf)), QPdfDocument::Error::None);
    ASSERT_GE(doc.pageCount(), 2);
    const auto r = runCli({"verify", pdf, "--project", project});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(countLines(r.out), 120);
}

std::string deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

// `megabytes` of spaces and then `tail`, deflated a megabyte at a time.
std::string deflatedFlood(int megabytes, const std::string& tail) {
    z_stream z{};
    deflateInit(&z, 1);
    const std::string spaces(1024 * 1024, ' ');
    std::string out;
    char piece[64 * 1024];
    const auto feed = [&](const std::string& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(piece);
            z.avail_out = sizeof piece;
            deflate(&z, flush);
            out.append(piece, sizeof piece - z.avail_out);
        } while (z.avail_out == 0);
    };
    for (int i = 0; i < megabytes; ++i) feed(spaces, Z_NO_FLUSH);
    feed(tail, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// One A4 page whose content stream, given as stored with its filters, draws a black square.
// A PDF of these objects, numbered from 1 (the first is the catalog), with its cross-reference table.
std::string pdfOf(const std::vector<std::string>& objects) {
    const std::string size = std::to_string(objects.size() + 1);
    std::string pdf = "%PDF-1.4\n";
    std::string xref = "xref\n0 " + size + "\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        char offset[32];
        std::snprintf(offset, sizeof offset, "%010zu 00000 n \n", pdf.size());
        xref += offset;
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t start = pdf.size();
    return pdf + xref + "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + std::to_string(start) +
           "\n%%EOF\n";
}

std::string pdfWithContent(const std::string& stream, const std::string& filters) {
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(stream.size()) + " /Filter [" + filters + "] >>\nstream\n" + stream +
            "\nendstream",
    });
}

// A PNG of 1 × 1 px whose header claims `side` × `side`: a few bytes that ask the decoder for gigabytes.
std::string pngClaiming(quint32 side) {
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    one.save(&buffer, "PNG");
    std::string bytes = png.toStdString();
    for (int i = 0; i < 8; ++i) bytes[16 + i] = static_cast<char>((side >> (24 - 8 * (i % 4))) & 0xff);
    quint32 crc = 0xffffffffu;  // over the chunk's type and data
    for (int i = 12; i < 29; ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xff);
    return bytes;
}

std::string svgWithImage(const std::string& href) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
           R"(width="400" height="400"><image x="0" y="0" width="400" height="400" xlink:href=")" +
           href + R"("/></svg>)";
}

// What verify reads must be in the file, read once and bounded: a FIFO, a folder or a drawing that
// points at other files is refused with its reason, never waited on or read from elsewhere.
TEST(CliVerify, VerifyReadsOnlyWhatTheFileHolds) {
    const std::string dir = test::tempDir();
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A file that would verify on its own: the drawings below only refer to it.
    const std::string png = exported({}, "png", "single");
    write(dir + "/absolute.svg", svgWithImage(png));
    write(dir + "/relative.svg", svgWithImage("single.png"));
    write(dir + "/to_fifo.svg", svgWithImage(fifo));
    write(dir + "/nested.svg", svgWithImage("data:image/svg+xml;base64,PHN2Zy8+"));
    std::filesystem::copy_file(png, dir + "/single.png");
    write(dir + "/claims.png", pngClaiming(100000));

    const std::vector<std::pair<std::string, std::string>> cases{
        {fifo, "pipe: cannot open the file: not a regular file"},
        {dir, "cannot open the file: not a regular file"},
        {dir + "/absolute.svg", "the drawing refers to " + png + " outside the file"},
        {dir + "/relative.svg", "the drawing refers to single.png outside the file"},
        {dir + "/to_fifo.svg", "the drawing refers to " + fifo + " outside the file"},
        {dir + "/nested.svg", "the drawing refers to data:image/svg+xml"},
        {dir + "/claims.png", "the 100000 \u00d7 100000 px image is too large to read"},
    };
    for (const auto& [file, err] : cases) {
        const auto r = runCli({"verify", file});
        EXPECT_EQ(r.exitCode, 1) << file;
        EXPECT_NE(r.err.find(err), std::string::npos) << file << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }

    // Our own SVG export embeds the logo as a data: URI: that is the file's own, and it still reads.
    const std::string logo = dir + "/logo.png";
    QImage square(8, 8, QImage::Format_RGB32);
    square.fill(Qt::blue);
    ASSERT_TRUE(square.save(QString::fromStdString(logo)));
    const std::string project = dir + "/logo.kavelo";
    write(project, R"({"logo":{"sideMm":3,"imagePath":")" + logo + R"("}})");
    const std::string svg = exported({project}, "svg", "logo");
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_NE(text.find("href=\"data:image/png;base64,"), std::string::npos);
    const auto r = runCli({"verify", svg});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("QRCode ]Q1"), std::string::npos) << r.out;
}

// Without a project nothing says how many symbols a page holds: a symbol the decoder cannot read is
// still named, as a warning, when something that looks like one is left on the page.
TEST(CliVerify, SymbolsThatCouldNotBeReadAreCountedAsAWarning) {
    const std::string dir = test::tempDir();
    QImage sheet(6 * 400, 400, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < 6; ++i) {
        const std::string project = dir + "/item" + std::to_string(i) + ".kavelo";
        write(project, R"({"workspace":{"mode":"twoD"},"data":{"kind":"rawText","rawText":"ITEM-)" + std::to_string(i) +
                           R"("},"rulers":{"inExports":false}})");
        const QImage code(QString::fromStdString(exported({project}, "png", "item" + std::to_string(i))));
        ASSERT_FALSE(code.isNull());
        painter.drawImage(i * 400 + 20, 20, code);
        // Two of them lose a finder pattern: no decoder finds them, a person still sees a symbol.
        if (i % 3 == 1) {
            const QRect read = [&] {
                const auto reads = ScanReader::read(code);
                return reads.empty() ? QRect() : reads.front().box;
            }();
            ASSERT_FALSE(read.isEmpty());
            painter.fillRect(QRect(read.topLeft() + QPoint(i * 400 + 20, 20), read.size() * 0.3), Qt::white);
        }
    }
    painter.end();
    const std::string file = dir + "/sheet.png";
    ASSERT_TRUE(sheet.save(QString::fromStdString(file)));

    const auto r = runCli({"verify", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(countLines(r.out), 4) << r.out;
    EXPECT_EQ(r.err, file + ": warning: 2 inked regions look like symbols but held none that could be read\n");
}

// A page tree that lists itself as its own page makes the PDF library spin for ever while it opens the
// file: the file is stopped at the time limit and reported, and the files after it are still read.
TEST(CliVerify, AFileThatStallsTheReaderIsStoppedAtTheTimeLimitAndTheOthersAreRead) {
    const std::string dir = test::tempDir();
    write(dir + "/loop.pdf", pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}));
    const std::string good = exported({}, "png", "good");

    const auto r = runCli({"verify", dir + "/loop.pdf", good, "--time-limit", "4"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("loop.pdf: could not be read: opening it or reading one of its pages took longer than 4 s "
                         "(--time-limit)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(countLines(r.out), 1) << r.out;
    EXPECT_NE(r.out.find(good + "\t1\t"), std::string::npos) << r.out;
}

// A log of GS1 element strings is read back as GS1 (]C1, ]Q3, ]d2): a plain QR Code or Code 128 that
// spells the same "(01)…(21)…" text is what a scanner set up for GS1 rejects.
// The PDF reader inflates a page's content whole before drawing it: a stream that inflates past what a
// page needs is refused before it is handed over. A megabyte of stream must not cost a gigabyte.
TEST(CliVerify, APdfStreamThatInflatesPastItsLimitIsRefused) {
    const std::string dir = test::tempDir();
    const std::string square = "0 0 0 rg 100 100 50 50 re f";
    const std::string once = deflatedFlood(300, square);  // 300 MB, about a megabyte stored
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"flood.pdf", pdfWithContent(once, "/FlateDecode"), "(object 4) inflates to more than 256 MB"},
        {"twice.pdf", pdfWithContent(deflated(once), "/FlateDecode /FlateDecode"),
         "(object 4) inflates to more than 256 MB"},
        // A stream of an ordinary size is read: the square is no symbol.
        {"small.pdf", pdfWithContent(deflated(square), "/FlateDecode"), "no symbol found"},
    };
    for (const auto& [name, pdf, err] : cases) {
        write(dir + "/" + name, pdf);
        const auto r = runCli({"verify", dir + "/" + name});
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_NE(r.err.find(name + ": " + (err.front() == '(' ? "a stream of the PDF " : "") + err), std::string::npos)
            << r.err;
    }
}

TEST(CliVerify, AGs1EntryIsOnlyMatchedByAGs1Symbol) {
    const std::string dir = test::tempDir();
    const std::string gs1 = dir + "/gs1.kavelo";
    write(gs1, R"({"workspace":{"mode":"oneD","oneDSymbology":"gs1_128"},)"
               R"("data":{"kind":"sgtin","gtin":"09506000134352","serial":"ABC123"}})");
    ASSERT_EQ(runCli({"log", gs1}).out, "1\t(01)09506000134352(21)ABC123");

    const auto good = runCli({"verify", exported({gs1}, "png", "gs1"), "--project", gs1});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_NE(good.out.find("Code128 ]C1"), std::string::npos) << good.out;

    for (const auto& [mode, symbology, id] : {std::tuple{"twoD", "qrCode", "]Q1"}, {"oneD", "code128", "]C0"}}) {
        const std::string plain = dir + "/" + symbology + ".kavelo";
        write(plain, std::string(R"({"workspace":{"mode":")") + mode + R"(",")" + mode + R"(Symbology":")" + symbology +
                         R"("},"data":{"kind":"rawText","rawText":"(01)09506000134352(21)ABC123"}})");
        const auto r = runCli({"verify", exported({plain}, "png", symbology), "--project", gs1});
        EXPECT_EQ(r.exitCode, 1) << symbology;
        EXPECT_NE(r.out.find(std::string(id) + "\t(01)09506000134352(21)ABC123"), std::string::npos) << r.out;
        EXPECT_NE(
            r.err.find("carries the log's element string as plain text (" + std::string(id) + "), not as GS1 data"),
            std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("(01)09506000134352(21)ABC123: in the serialization log but not found"), std::string::npos)
            << r.err;
    }
}

TEST(CliVerify, Gs1FieldsComeFromElementStringsAndDigitalLinks) {
    const std::vector<std::pair<std::string, std::vector<AiField>>> raw{
        {"0109506000134352216789", {{"01", "09506000134352"}, {"21", "6789"}}},
        // A variable-length field ends at the group separator; a fixed-length one needs none.
        {"10ABC\x1d"
         "17250101"
         "3103000123"
         "21X",
         {{"10", "ABC"}, {"17", "250101"}, {"3103", "000123"}, {"21", "X"}}},
        {"(01)09506000134352(21)6789", {{"01", "09506000134352"}, {"21", "6789"}}},
        {"01ABC", {{"01", "ABC"}}},
    };
    for (const auto& [data, fields] : raw) EXPECT_EQ(rawElementStringFields(data), fields) << data;

    const std::vector<std::pair<std::string, std::vector<AiField>>> links{
        {"https://id.gs1.org/01/09506000134352/21/67%2F89", {{"01", "09506000134352"}, {"21", "67/89"}}},
        {"https://example.com/shop/01/09506000134352/10/L1?17=250101&x=1",
         {{"01", "09506000134352"}, {"10", "L1"}, {"17", "250101"}}},
        {"https://example.com/01", {}},
        {"https://example.com/about", {}},
        {"not a link", {}},
    };
    for (const auto& [url, fields] : links) EXPECT_EQ(digitalLinkFields(url), fields) << url;
}

}  // namespace
}  // namespace kavelo
