/*
 * Checks that symbols, once rendered, scan back as the data they stand for, and that the readout
 * reports the result. Settings go straight into ScanCheck::run where only the findings matter,
 * while RasterRenderer and ScanReader are called directly where the drawn data and the expected
 * data have to differ. The readout tests change settings through StoreBridge, wait for the
 * ScanCheck inside SizeReadout to finish, then look up its labels by object name. That check
 * finishes while events are being processed, so those tests must wait before they look at a label.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <string>
#include <vector>

#include "render/raster_renderer.h"
#include "render/scan_reader.h"
#include "ui/store_bridge.h"
#include "ui/theme.h"
#include "ui/views/scan_check.h"
#include "ui/views/size_readout.h"

namespace kavelo::ui {
namespace {

const std::string kLink = "https://id.gs1.org/01/80614141123458/21/6789";

// Each read as the readout shows it, with the symbology identifier of a GS1 read after two spaces.
std::vector<std::string> reads(const ScanVerdict& v) {
    // Gives one entry per finding, in the order of the findings. A symbol that was not read still
    // takes its place as "<nothing>", so a comparison with an expected list also catches a missing
    // or extra symbol.
    std::vector<std::string> out;
    for (const ScanFinding& f : v.findings)
        out.push_back(f.read.value_or("<nothing>") + (f.symbologyId.empty() ? "" : "  " + f.symbologyId));
    return out;
}

// This is the shown form, with spaces between the fields; the encoded element string further down
// has none.
const std::string kGs1 = "(01) 80614141123458 (21) 6789";

struct Check {
    const char* name;
    AppSettings settings;
    std::vector<std::string> read;  // what each printed symbol scans as, in order
};

std::vector<Check> greenChecks() {
    std::vector<Check> out;
    out.push_back({"defaultQr", AppSettings{}, {kLink}});
    AppSettings gs1128;
    gs1128.mode = AppMode::oneD;
    gs1128.data.sgtinFormat = SgtinFormat::elementString;
    out.push_back({"gs1_128", gs1128, {kGs1 + "  ]C1"}});
    AppSettings dm;
    dm.twoDSymbology = Symbology::dataMatrix;
    dm.data.sgtinFormat = SgtinFormat::elementString;
    out.push_back({"gs1DataMatrix", dm, {kGs1 + "  ]d2"}});
    // Copied from dm, so the element string format carries over and only the symbology differs:
    // the expected identifier goes from ]d2 to ]Q3.
    AppSettings qr = dm;
    qr.twoDSymbology = Symbology::qrCode;
    out.push_back({"gs1Qr", qr, {kGs1 + "  ]Q3"}});
    AppSettings combo;
    combo.mode = AppMode::combo;
    out.push_back({"comboBothSymbols", combo, {kLink, kGs1 + "  ]C1"}});
    AppSettings run;
    run.mode = AppMode::comboSerial;
    // Forty items starting at serial 6789 end at 6789 + 39 = 6828. Only the first and last items
    // are expected in the findings, and each has two symbols, so there are four reads with the
    // link before the GS1 one.
    run.batchCount = 40;
    out.push_back({"runFirstAndLast",
                   run,
                   {kLink, kGs1 + "  ]C1", "https://id.gs1.org/01/80614141123458/21/6828",
                    "(01) 80614141123458 (21) 6828  ]C1"}});
    AppSettings designed;
    designed.labelOn = true;
    designed.mode = AppMode::combo;
    out.push_back({"designedLabel", designed, {kLink, kGs1 + "  ]C1"}});
    // Keeps the batch count of 40 from run, so the last serial is again 6828, but with one symbol
    // per item only two reads are expected.
    AppSettings sheets = run;
    sheets.labelOn = true;
    sheets.mode = AppMode::twoDSerial;
    out.push_back({"labelSheetsFirstAndLast", sheets, {kLink, "https://id.gs1.org/01/80614141123458/21/6828"}});
    return out;
}

TEST(ScanCheck, EverySymbolAsItPrintsScansAsItsDataWithGs1AsGs1) {
    for (const Check& c : greenChecks()) {
        SCOPED_TRACE(c.name);
        const ScanVerdict v = ScanCheck::run(c.settings, LabelSpec{});
        // The streamed value is evaluated only when the expectation fails, so the optional is
        // dereferenced only when it holds a problem.
        EXPECT_FALSE(v.problem) << *v.problem;
        EXPECT_TRUE(v.ok());
        EXPECT_EQ(reads(v), c.read);
    }
}

// Free text may hold a group separator or any other control character: it is data, compared byte for
// byte, and shown by its name.
TEST(ScanCheck, ControlCharactersInFreeTextAreComparedAsBytes) {
    for (const Symbology symbology : {Symbology::qrCode, Symbology::dataMatrix, Symbology::code128}) {
        SCOPED_TRACE(std::string(label(symbology)));
        AppSettings s;
        s.data.kind = DataSourceKind::rawText;
        // The literal is split because a hex escape takes every hex digit that follows: in one
        // piece, the c and d after \x1d would become part of the escape.
        s.data.rawText =
            "ab\x1d"
            "cd\tef\x04";
        // The mode has to agree with the symbology field set next, so Code 128 goes with oneD and
        // the other two with twoD.
        s.mode = is2D(symbology) ? AppMode::twoD : AppMode::oneD;
        (is2D(symbology) ? s.twoDSymbology : s.oneDSymbology) = symbology;
        const ScanVerdict v = ScanCheck::run(s, LabelSpec{});
        EXPECT_TRUE(v.ok());
        EXPECT_EQ(reads(v), std::vector<std::string>{"ab<GS>cd<HT>ef<EOT>"});
    }
    // The separator counts: a read without it is other data.
    EncodeConfig withGs;
    withGs.data =
        "ab\x1d"
        "cd";
    ScanRead read;
    read.text = "abcd";
    EXPECT_FALSE(ScanReader::matches(read, withGs));
    read.text = withGs.data;
    EXPECT_TRUE(ScanReader::matches(read, withGs));
    // The length is passed explicitly because the text starts with a zero byte; built from the
    // bare literal, the string would be empty.
    EXPECT_EQ(shownData(std::string("\0x\x7f", 3)), "<NUL>x<DEL>");
}

TEST(ScanCheck, ALogoOverItsBudgetThatReallyDoesNotScanIsRed) {
    AppSettings s;
    s.ecLevel = QrEcLevel::low;
    s.logoSideMm = 12;
    const ScanVerdict v = ScanCheck::run(s, LabelSpec{});
    ASSERT_EQ(v.findings.size(), 1u);
    EXPECT_FALSE(v.ok());
    EXPECT_FALSE(v.findings[0].ok);
    // An empty read tells a symbol that was not found from one that was read as other data.
    EXPECT_FALSE(v.findings[0].read) << "nothing was read: " << *v.findings[0].read;
}

TEST(ScanCheck, ADesignedSymbolPlacedTooSmallIsRed) {
    AppSettings s;
    s.labelOn = true;
    s.mode = AppMode::twoD;
    // At 150 dots per inch, 4 mm is 4 / 25.4 * 150, about 23.6 dots. That is fewer than the 29
    // modules across the symbol, so they cannot each get a dot of their own.
    s.dpi = 150;
    LabelSpec label;
    label.wMm = 4;
    label.hMm = 4;
    label.titleOn = false;
    label.hriOn = false;
    label.el.set("twoD", ElRect{0.5, 0.5, 3, 3});  // 29 modules on a label of about 24 dots
    const ScanVerdict v = ScanCheck::run(s, label);
    ASSERT_EQ(v.findings.size(), 1u);
    EXPECT_FALSE(v.findings[0].ok);
}

TEST(ScanCheck, AReadOfOtherDataNamesWhatWasRead) {
    // The print raster of one payload judged against another: what a mix-up between the symbol drawn
    // and the data listed would look like.
    EncodeConfig drawn;
    drawn.data = "https://example.com/a";
    const std::vector<ScanRead> read = ScanReader::read(RasterRenderer::render(drawn));
    ASSERT_EQ(read.size(), 1u);
    // A copy with only the data changed, so a failed match can come from nothing but the data.
    EncodeConfig listed = drawn;
    listed.data = "https://example.com/b";
    EXPECT_TRUE(ScanReader::matches(read[0], drawn));
    EXPECT_FALSE(ScanReader::matches(read[0], listed));
    EXPECT_EQ(read[0].symbologyId, "]Q1");
    EXPECT_FALSE(read[0].gs1);

    // GS1 data read as plain text is not the same symbol, even with the same characters.
    EncodeConfig gs1 = drawn;
    gs1.data = "(01)80614141123458(21)6789";
    gs1.gs1ElementString = true;
    // Both configurations hold the same characters and differ only in the GS1 flag, so the
    // mismatch below rests on that flag alone.
    EncodeConfig plain = gs1;
    plain.gs1ElementString = false;
    const std::vector<ScanRead> plainRead = ScanReader::read(RasterRenderer::render(plain));
    ASSERT_EQ(plainRead.size(), 1u);
    EXPECT_FALSE(ScanReader::matches(plainRead[0], gs1));
}

// Members are built in declaration order: bridge needs ws, and readout needs bridge. Keep that
// order when adding or moving members.
struct Studio {
    explicit Studio(const AppSettings& s) : ws(s), bridge(ws), readout(bridge) {
        readout.resize(900, SizeReadout::kHeight);
        readout.show();
    }
    // Does not tell which settings the verdict belongs to. Right after an update the earlier
    // verdict may still satisfy it, so waits that follow a settled state also look for the
    // expected text.
    bool settled() const { return readout.scanCheck().verdict() && !readout.scanCheck().busy(); }
    // What a person reads in the labels: rich text as it is shown, without the zero-width break hints.
    QStringList texts(const char* name) const {
        QStringList out;
        // Hidden labels are found too, so an empty list means that no label of that name exists
        // under the readout.
        for (QLabel* l : readout.findChildren<QLabel*>(name)) out << plain(l->text(), l->textFormat());
        return out;
    }
    static QString plain(const QString& text, Qt::TextFormat format) {
        QString out = text;
        if (format == Qt::RichText) {
            QTextDocument doc;
            doc.setHtml(text);
            out = doc.toPlainText();
        }
        // No-break spaces become ordinary ones, so expected strings can be written with plain
        // spaces.
        return out.remove(QChar(0x200B)).replace(QChar(0x00A0), ' ');
    }
    Workspace ws;
    StoreBridge bridge;
    SizeReadout readout;
};

TEST(ScanCheck, TheReadoutShowsAGreenVerdictAndARedWarningNamingTheFailure) {
    Studio studio{AppSettings{}};
    // The macro processes events while it polls, which lets the check finish and the labels
    // change.
    QTRY_VERIFY_WITH_TIMEOUT(studio.settled(), 10000);
    EXPECT_EQ(studio.texts("readoutScan"), QStringList{QString::fromStdString("Scans as: " + kLink)});
    const auto* line = studio.readout.findChild<QLabel*>("readoutScan");
    EXPECT_EQ(line->palette().color(QPalette::WindowText), theme::ok());
    EXPECT_TRUE(studio.texts("readoutScanWarning").isEmpty());

    studio.bridge.update("logo", [](AppSettings s) {
        s.ecLevel = QrEcLevel::low;
        s.logoSideMm = 12;
        return s;
    });
    QTRY_VERIFY_WITH_TIMEOUT(studio.settled() && !studio.texts("readoutScanWarning").isEmpty(), 10000);
    EXPECT_TRUE(studio.texts("readoutScan").isEmpty());
    const QStringList red = studio.texts("readoutScanWarning");
    ASSERT_EQ(red.size(), 1);
    EXPECT_EQ(red[0], "⚠  QR Code does not scan: the reader found no symbol in its print image.");
    EXPECT_EQ(studio.readout.findChild<QLabel*>("readoutScanWarning")->palette().color(QPalette::WindowText),
              theme::error());
}

TEST(ScanCheck, TheReadoutShowsGs1AsItsFieldsAndALongReadCutInTheMiddle) {
    AppSettings s;
    s.mode = AppMode::oneD;
    Studio studio(s);
    QTRY_VERIFY_WITH_TIMEOUT(studio.settled(), 10000);
    EXPECT_EQ(studio.texts("readoutScan"), QStringList{QString::fromStdString("Scans as: " + kGs1 + "  ]C1")});
    // Looks at the raw label text, because texts() strips the markup this expectation is about.
    EXPECT_TRUE(studio.readout.findChild<QLabel*>("readoutScan")->text().contains("<small>]C1</small>"))
        << "the symbology identifier is set small beside the fields";

    // 3000 characters: the line keeps its head and tail around an ellipsis, the tooltip holds them all.
    std::string digits;
    for (int i = 0; i < 300; ++i) digits += "0123456789";
    // Overwrites the final 6789, so the length stays 3000 and the tail differs from every other
    // part of the repeated digits. Finding WXYZ at the end of the line then proves that the cut
    // was made before it.
    digits.replace(digits.size() - 4, 4, "WXYZ");
    studio.bridge.update("data", [&digits](AppSettings a) {
        a.mode = AppMode::twoD;
        a.data.kind = DataSourceKind::rawText;
        a.data.rawText = digits;
        return a;
    });
    // The one-dimensional verdict above has already settled, so the start of the new text is what
    // shows that the label has moved on.
    const auto longLineShown = [&studio] {
        const QStringList l = studio.texts("readoutScan");
        return studio.settled() && l.size() == 1 && l[0].startsWith("Scans as: 0123456789");
    };
    QTRY_VERIFY_WITH_TIMEOUT(longLineShown(), 20000);
    const QStringList line = studio.texts("readoutScan");
    ASSERT_EQ(line.size(), 1);
    EXPECT_LT(line[0].size(), 200);
    EXPECT_TRUE(line[0].startsWith("Scans as: 0123456789")) << line[0].toStdString();
    EXPECT_TRUE(line[0].endsWith("WXYZ")) << line[0].toStdString();
    EXPECT_TRUE(line[0].contains(QChar(0x2026)));
    const QLabel* label = studio.readout.findChild<QLabel*>("readoutScan");
    // Line breaks are removed before comparing, so the tooltip may wrap the data but must not lose
    // a character.
    EXPECT_EQ(Studio::plain(label->toolTip(), Qt::RichText).remove('\n'), QString::fromStdString(digits));
    EXPECT_LE(label->heightForWidth(400), 8 * label->fontMetrics().lineSpacing());
}

TEST(ScanCheck, OnlyTheNewestRequestsVerdictIsShown) {
    AppSettings s;
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = "first";
    Studio studio(s);
    QCoreApplication::processEvents();  // the check of "first" is under way
    // Without a check already running, the updates below would not exercise requests that overtake
    // one another.
    ASSERT_TRUE(studio.readout.scanCheck().busy());
    std::vector<std::string> seen;
    QObject::connect(&studio.readout.scanCheck(), &ScanCheck::verdictChanged, [&] {
        // Signals that arrive while there is no verdict are skipped. A finding without a read is
        // recorded as an empty string, which the last loop rejects like any stale text.
        if (const auto& v = studio.readout.scanCheck().verdict())
            for (const ScanFinding& f : v->findings) seen.push_back(f.read.value_or(""));
    });
    // Typing faster than the reader: every keystroke is a new request while one is running.
    for (const char* text : {"second", "third", "fourth", "fifth"}) {
        studio.bridge.update("data.raw", [text](AppSettings a) {
            a.data.rawText = text;
            return a;
        });
    }
    QTRY_VERIFY_WITH_TIMEOUT(studio.settled(), 10000);
    ASSERT_FALSE(seen.empty());
    // The last entry shows that the newest request was answered; the loop after it shows that no
    // earlier text, "first" included, was reported on the way.
    EXPECT_EQ(seen.back(), "fifth");
    for (const std::string& t : seen) EXPECT_TRUE(t == "fifth") << "a stale verdict was shown: " << t;
}

}  // namespace
}  // namespace kavelo::ui
