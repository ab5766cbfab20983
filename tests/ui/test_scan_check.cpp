#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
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

std::vector<std::string> reads(const ScanVerdict& v) {
    std::vector<std::string> out;
    for (const ScanFinding& f : v.findings) out.push_back(f.read.value_or("<nothing>"));
    return out;
}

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
    out.push_back({"gs1_128", gs1128, {"]C10180614141123458216789"}});
    AppSettings dm;
    dm.twoDSymbology = Symbology::dataMatrix;
    dm.data.sgtinFormat = SgtinFormat::elementString;
    out.push_back({"gs1DataMatrix", dm, {"]d20180614141123458216789"}});
    AppSettings qr = dm;
    qr.twoDSymbology = Symbology::qrCode;
    out.push_back({"gs1Qr", qr, {"]Q30180614141123458216789"}});
    AppSettings combo;
    combo.mode = AppMode::combo;
    out.push_back({"comboBothSymbols", combo, {kLink, "]C10180614141123458216789"}});
    AppSettings run;
    run.mode = AppMode::comboSerial;
    run.batchCount = 40;
    out.push_back({"runFirstAndLast",
                   run,
                   {kLink, "]C10180614141123458216789", "https://id.gs1.org/01/80614141123458/21/6828",
                    "]C10180614141123458216828"}});
    AppSettings designed;
    designed.labelOn = true;
    designed.mode = AppMode::combo;
    out.push_back({"designedLabel", designed, {kLink, "]C10180614141123458216789"}});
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
        EXPECT_FALSE(v.problem) << *v.problem;
        EXPECT_TRUE(v.ok());
        EXPECT_EQ(reads(v), c.read);
    }
}

TEST(ScanCheck, ALogoOverItsBudgetThatReallyDoesNotScanIsRed) {
    AppSettings s;
    s.ecLevel = QrEcLevel::low;
    s.logoSideMm = 12;
    const ScanVerdict v = ScanCheck::run(s, LabelSpec{});
    ASSERT_EQ(v.findings.size(), 1u);
    EXPECT_FALSE(v.ok());
    EXPECT_FALSE(v.findings[0].ok);
    EXPECT_FALSE(v.findings[0].read) << "nothing was read: " << *v.findings[0].read;
}

TEST(ScanCheck, ADesignedSymbolPlacedTooSmallIsRed) {
    AppSettings s;
    s.labelOn = true;
    s.mode = AppMode::twoD;
    s.dpi = 150;
    LabelSpec label;
    label.wMm = 8;
    label.hMm = 8;
    label.titleOn = false;
    label.hriOn = false;
    label.el.set("twoD", ElRect{0.5, 0.5, 4, 4});  // 33 modules in about 24 dots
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
    EncodeConfig plain = gs1;
    plain.gs1ElementString = false;
    const std::vector<ScanRead> plainRead = ScanReader::read(RasterRenderer::render(plain));
    ASSERT_EQ(plainRead.size(), 1u);
    EXPECT_FALSE(ScanReader::matches(plainRead[0], gs1));
}

struct Studio {
    explicit Studio(const AppSettings& s) : ws(s), bridge(ws), readout(bridge) {
        readout.resize(900, SizeReadout::kHeight);
        readout.show();
    }
    bool settled() const { return readout.scanCheck().verdict() && !readout.scanCheck().busy(); }
    QStringList texts(const char* name) const {
        QStringList out;
        for (QLabel* l : readout.findChildren<QLabel*>(name)) out << l->text().remove(QChar(0x200B));
        return out;
    }
    Workspace ws;
    StoreBridge bridge;
    SizeReadout readout;
};

TEST(ScanCheck, TheReadoutShowsAGreenVerdictAndARedWarningNamingTheFailure) {
    Studio studio{AppSettings{}};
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

TEST(ScanCheck, OnlyTheNewestRequestsVerdictIsShown) {
    AppSettings s;
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = "first";
    Studio studio(s);
    QCoreApplication::processEvents();  // the check of "first" is under way
    ASSERT_TRUE(studio.readout.scanCheck().busy());
    std::vector<std::string> seen;
    QObject::connect(&studio.readout.scanCheck(), &ScanCheck::verdictChanged, [&] {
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
    EXPECT_EQ(seen.back(), "fifth");
    for (const std::string& t : seen) EXPECT_TRUE(t == "fifth") << "a stale verdict was shown: " << t;
}

}  // namespace
}  // namespace kavelo::ui
