/*
 * Checks a size readout strip by setting up or editing a workspace and reading the strip's labels
 * as a person would see them. Table cases cover the text of several modes; other tests cover
 * colours, wrapping at many widths and the helpers that decide where text may break. Edits go
 * through the store bridge, and geometry is measured after a resize and a round of event
 * processing. One test goes beyond the widgets: it exports the same settings as a PDF and has an
 * outside tool count the pages.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QTextLayout>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render/export_commands.h"
#include "support/test_support.h"
#include "ui/store_bridge.h"
#include "ui/theme.h"
#include "ui/views/scan_check.h"
#include "ui/views/size_readout.h"

namespace kavelo::ui {
namespace {

// What a person reads in a label: the zero-width break hints are invisible, a no-break space is a space.
QString seen(const QLabel* label) {
    QString t = label->text();
    // Removing these lets expectations be typed with ordinary spaces. Tests about the break
    // positions themselves look at the raw text instead.
    t.remove(QChar(0x200B));
    t.replace(QChar(0x00A0), ' ');
    return t;
}

// The lines a word-wrapped label's text is laid out in at its width.
QStringList laidOutLines(const QLabel* label) {
    // QLabel does not expose its lines, so the wrapping is repeated here with the label's own font
    // and width. The wrap mode breaks inside a word just when the word cannot fit on a line.
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList out;
    // A line's length is known only once its width is set, and the next line starts where it ends,
    // so the width must be set before createLine is called again. An invalid line means the text
    // is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        // Break hints and spaces at the ends are dropped, but no-break spaces inside the line
        // stay, and the whole-size check compares against those.
        out << label->text().mid(line.textStart(), line.textLength()).remove(QChar(0x200B)).trimmed();
    }
    layout.endLayout();
    return out;
}

// Members are declared in the order they depend on each other, workspace, bridge, readout, and are
// destroyed in reverse. The constructor does not process events, so a test that measures geometry
// has to do so itself.
struct Studio {
    explicit Studio(const AppSettings& s) : ws(s), bridge(ws), readout(bridge) {
        readout.resize(900, SizeReadout::kHeight);
        readout.show();
    }
    QLabel* label(const char* name) const { return readout.findChild<QLabel*>(name); }
    QString text(const char* name) const { return seen(label(name)); }
    // isHidden reports the label's own state and ignores a hidden parent, so a label inside a
    // hidden container still counts as shown here.
    bool shows(const char* name) const { return !label(name)->isHidden(); }
    QStringList warnings() const {
        QStringList out;
        // Warning labels share one object name, so this collects however many there are, in the
        // order findChildren returns them.
        for (QLabel* l : readout.findChildren<QLabel*>("readoutWarning")) out << seen(l);
        return out;
    }
    Workspace ws;
    StoreBridge bridge;
    SizeReadout readout;
};

AppSettings rawText(const std::string& text) {
    AppSettings s;
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = text;
    return s;
}

// Empty fields do not all mean the same. Empty bytes requires the label to be hidden, an empty mm
// or description skips that check, and an empty inchPx is checked as hidden only when mm is the
// dash.
struct ReadoutCase {
    const char* name;
    AppSettings settings;
    QString mm;
    QString inchPx;             // empty: the line is not shown
    QString description;        // a pattern
    QString bytes;              // empty: the line is not shown
    QStringList warningsStart;  // the first warnings, in order
};

std::vector<ReadoutCase> readoutCases() {
    std::vector<ReadoutCase> out;
    // The three sizes are one length: 198 px / 300 DPI = 0.660 in, and 0.660 × 25.4 = 16.76 mm.
    out.push_back({"qr20AtM",
                   rawText(std::string(20, 'x')),
                   "16.76 × 16.76 mm",
                   "0.660 × 0.660 in   ·   198 × 198 px @ 300 DPI",
                   "^Version 2 · 25×25 modules$",
                   "20 / 26 bytes used",
                   {}});
    AppSettings oneD = rawText("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    oneD.mode = AppMode::oneD;
    oneD.oneDSymbology = Symbology::code128;
    // The byte count stands alone, with no limit after a slash as in the QR case.
    out.push_back({"oneDWithoutCapacity", oneD, "", "", "", "26 bytes", {}});
    out.push_back({"emptyFreeText", rawText(""), "—", "", "^—$", "", {}});
    // One byte too many: the largest QR symbol holds 1273 bytes at level H.
    AppSettings overflow = rawText(std::string(1274, 'x'));
    overflow.ecLevel = QrEcLevel::high;
    out.push_back({"qrOverflow",
                   overflow,
                   "0.00 × 0.00 mm",
                   "0.000 × 0.000 in   ·   0 × 0 px @ 300 DPI",
                   "^—$",
                   "1274 bytes",
                   {"⚠  Data does not fit this symbol.", "⚠  Data exceeds QR capacity at EC H"}});
    AppSettings run;
    run.mode = AppMode::twoDSerial;
    run.batchCount = 24;
    run.pageFormat = PageFormat::letter;
    // A batch reports the size of the page, not of one symbol: 8.5 × 300 = 2550 px and 11 × 300 =
    // 3300 px. The grid numbers are left open in the pattern.
    out.push_back({"batchOf24OnLetter",
                   run,
                   "215.90 × 279.40 mm",
                   "8.500 × 11.000 in   ·   2550 × 3300 px @ 300 DPI",
                   "^Per cell: Version \\d+ · .*\\nGrid \\d+ × \\d+ = \\d+/page · \\d+ page\\(s\\) · 24 codes$",
                   "",
                   {}});
    return out;
}

TEST(SizeReadout, ShowsTheReadoutOfEachModeInItsLabels) {
    for (const ReadoutCase& c : readoutCases()) {
        SCOPED_TRACE(c.name);
        Studio studio(c.settings);
        // A literal on purpose of the check: the fixture resizes to kHeight, so a change to that
        // constant shows up here.
        EXPECT_EQ(studio.readout.height(), 168);
        EXPECT_EQ(studio.text("readoutCaption"), "Outer perimeter");
        if (!c.mm.isEmpty()) {
            EXPECT_EQ(studio.text("readoutMm"), c.mm);
        }
        if (!c.inchPx.isEmpty()) {
            EXPECT_EQ(studio.text("readoutInchPx"), c.inchPx);
        } else if (c.mm == "—") {
            EXPECT_FALSE(studio.shows("readoutInchPx"));
        }
        if (!c.description.isEmpty()) {
            // Without the multiline option the anchors hold the whole text, so a batch description
            // has to be exactly two lines.
            EXPECT_TRUE(QRegularExpression(c.description).match(studio.text("readoutDescription")).hasMatch())
                << studio.text("readoutDescription").toStdString();
        }
        EXPECT_EQ(studio.shows("readoutBytes"), !c.bytes.isEmpty());
        if (!c.bytes.isEmpty()) {
            EXPECT_EQ(studio.text("readoutBytes"), c.bytes);
        }
        const QStringList warnings = studio.warnings();
        // Stops the test before the loop can index past the end. More warnings than the case lists
        // are accepted.
        ASSERT_GE(warnings.size(), c.warningsStart.size()) << warnings.join(" | ").toStdString();
        for (qsizetype i = 0; i < c.warningsStart.size(); ++i) EXPECT_EQ(warnings[i], c.warningsStart[i]);
        // An empty warningsStart says nothing about extra warnings, so this case needs its own
        // check that there are none.
        if (std::string(c.name) == "emptyFreeText") {
            EXPECT_TRUE(warnings.isEmpty());
        }
    }
}

TEST(SizeReadout, FollowsEditsAndShowsTheLogoVerdictInItsColour) {
    AppSettings s = rawText("HELLO-KAVELO-0001");
    s.ecLevel = QrEcLevel::high;
    Studio studio(s);
    // The container around the logo label is what gets hidden, so the parent is asked; the label's
    // own isHidden would not tell.
    EXPECT_TRUE(studio.label("readoutLogo")->parentWidget()->isHidden()) << "no logo, no logo line";

    studio.bridge.update("logo", [](AppSettings a) {
        a.logoSideMm = 2;
        return a;
    });
    ASSERT_FALSE(studio.label("readoutLogo")->parentWidget()->isHidden());
    EXPECT_TRUE(studio.text("readoutLogo").startsWith("Logo ")) << studio.text("readoutLogo").toStdString();
    // WindowText is the role a QLabel paints its text with, so this reads the verdict's colour
    // without grabbing pixels.
    EXPECT_EQ(studio.label("readoutLogo")->palette().color(QPalette::WindowText), theme::ok());

    studio.bridge.update("logo", [](AppSettings a) {
        a.logoSideMm = 9;
        return a;
    });
    EXPECT_EQ(studio.label("readoutLogo")->palette().color(QPalette::WindowText), theme::error());
}

TEST(SizeReadout, FollowsTheDarkThemeAndNeverCutsTextOffWhenNarrow) {
    AppSettings s;
    s.mode = AppMode::comboSerial;  // two long description lines and several warnings
    s.logoSideMm = 9;
    Studio studio(s);
    // No setting changes here, so the labels have to pick up new colours from the palette change
    // alone, once its events are processed.
    QApplication::setPalette(theme::darkPalette());
    QCoreApplication::processEvents();
    for (QLabel* w : studio.readout.findChildren<QLabel*>("readoutWarning"))
        EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor("#ff9f43"));
    EXPECT_EQ(studio.label("readoutInchPx")->palette().color(QPalette::WindowText), theme::secondaryText());
    // Checks the way back and also restores the application-wide palette for the tests that
    // follow.
    QApplication::setPalette(theme::lightPalette());
    QCoreApplication::processEvents();
    for (QLabel* w : studio.readout.findChildren<QLabel*>("readoutWarning"))
        EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor("#c25e00"));

    for (const int width : {260, 420, 1400}) {
        SCOPED_TRACE(width);
        studio.readout.resize(width, SizeReadout::kHeight);
        QCoreApplication::processEvents();
        for (QLabel* l : studio.readout.findChildren<QLabel*>()) {
            // The checks below concern wrapped text that is on show; hidden, empty and single-line
            // labels are passed over.
            if (l->isHidden() || l->text().isEmpty() || !l->wordWrap()) continue;
            // Every line of text is laid out inside the label (a scroll area gives the column its
            // height), and no word runs past its right edge.
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << seen(l).toStdString();
            // For a wrapping label the minimum hint is as wide as its longest unbreakable piece,
            // so a larger value would mean a word sticking out. One pixel of difference is
            // tolerated.
            EXPECT_LE(l->minimumSizeHint().width(), l->width() + 1) << seen(l).toStdString();
        }
    }
}

// A size never splits from its unit or its "×" where the column can hold it whole, the strip has one
// scroll bar for both columns, and a column too narrow for the large type takes a smaller one.
TEST(SizeReadout, SizesStayWholeInOneScrollingStrip) {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.batchCount = 24;
    s.pageFormat = PageFormat::letter;
    s.logoSideMm = 9;
    Studio studio(s);
    EXPECT_EQ(studio.readout.findChildren<QScrollArea*>().size(), 1);
    QLabel* mm = studio.label("readoutMm");
    QLabel* inchPx = studio.label("readoutInchPx");
    // Taken at the fixture's width of 900. The last size check compares with it after the narrow
    // widths, which shows that the type grows back and does not stay small.
    const double largest = mm->font().pointSizeF();
    for (const int width : {360, 480, 640, 900, 1300}) {
        SCOPED_TRACE(width);
        studio.readout.resize(width, SizeReadout::kHeight);
        QCoreApplication::processEvents();
        // A list of one entry means the size was laid out on a single line, even at 360.
        EXPECT_EQ(laidOutLines(mm), QStringList{"215.90\u00a0×\u00a0279.40\u00a0mm"});
        for (const QString& line : laidOutLines(inchPx)) {
            // The line may wrap between the inch and the pixel sizes, never inside one.
            EXPECT_FALSE(line.endsWith("×") || line.startsWith("×") || line.startsWith("in") || line.startsWith("px") ||
                         line.startsWith("mm"))
                << line.toStdString();
        }
        for (QLabel* l : studio.readout.findChildren<QLabel*>()) {
            if (l->isHidden() || l->text().isEmpty() || !l->wordWrap()) continue;
            EXPECT_LE(l->minimumSizeHint().width(), l->width() + 1) << seen(l).toStdString();
        }
    }
    studio.readout.resize(1300, SizeReadout::kHeight);
    QCoreApplication::processEvents();
    EXPECT_EQ(mm->font().pointSizeF(), largest) << "a wide strip keeps the large type";
    // The one ordinary space left is the one before the @, so that is where this text may still
    // wrap.
    EXPECT_EQ(sizesKeptWhole("2550 × 3300 px @ 300 DPI"), "2550\u00a0×\u00a03300\u00a0px @\u00a0300\u00a0DPI");
}

// Returns what the command writes to standard output. If it cannot be started the result is empty,
// and the exit status is not looked at, so callers judge by the text.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        pclose(pipe);
    }
    return out;
}

// Has pdfinfo count the pages, independently of the exporter. The result is 0 when the tool is
// absent or cannot read the file, which then fails the comparison with the promised count.
int pdfPages(const std::string& bytes) {
    static int counter = 0;
    const std::string path = test::tempDir() + "/readout" + std::to_string(++counter) + ".pdf";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before pdfinfo opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    int pages = 0;
    const std::string info = run("pdfinfo '" + path + "' 2>/dev/null");
    const auto at = info.find("Pages:");
    // The space in the format matches any run of blanks, so the padding before the number does not
    // matter.
    if (at != std::string::npos) std::sscanf(info.c_str() + at, "Pages: %d", &pages);
    return pages;
}

// The page count the readout promises is the page count of the exported PDF, label sheets or cells.
TEST(SizeReadout, PromisesThePagesTheBatchExportWrites) {
    for (const bool labels : {true, false}) {
        SCOPED_TRACE(labels ? "label sheets" : "cells");
        AppSettings s;
        s.mode = AppMode::twoDSerial;
        s.batchCount = 45;
        s.pageFormat = PageFormat::a4;
        s.labelOn = labels;
        Studio studio(s);
        const QString description = studio.text("readoutDescription");
        const auto m = QRegularExpression("Grid (\\d+) × (\\d+) = (\\d+)/page · (\\d+) page\\(s\\)").match(description);
        ASSERT_TRUE(m.hasMatch()) << description.toStdString();
        // The export gets the same settings and label spec that the readout was built from, so a
        // difference in pages comes from the calculation and not from the input.
        const ExportPlan plan = ExportActions::exportBatchPdf(studio.ws.settings(), &studio.ws.labelSpec.state());
        ASSERT_TRUE(plan.produced()) << plan.reason;
        EXPECT_EQ(pdfPages(plan.file->bytes), m.captured(4).toInt());
        // Label sheets have known numbers: 45 at 10 a page is four full pages and one with 5. For
        // cells, only agreement with the PDF is checked.
        if (labels) {
            EXPECT_EQ(m.captured(3), "10");
            EXPECT_EQ(m.captured(4), "5");
        }
    }
}

// Long warnings wrap at URL separators and in long runs, never inside a number.
TEST(SizeReadout, WarningsBreakAfterUrlPartsButKeepDecimalNumbersWhole) {
    const QString zw(QChar(0x200B));
    // A point between two digits gets no break, so the decimal number comes back unchanged.
    EXPECT_EQ(breakable("at least 23.45 mm"), "at least 23.45 mm");
    EXPECT_EQ(breakable("id.gs1.org/01"), "id." + zw + "gs1." + zw + "org/" + zw + "01");
    // The first point sits between digits and is left alone; the last has no digit after it and
    // gets a break.
    EXPECT_EQ(breakable("v1.2."), "v1.2." + zw);
    // A GTIN stays whole; longer numbers and other runs still get a break.
    EXPECT_EQ(breakable("(01) 80614141123458 (21) 6789"), "(01) 80614141123458" + zw + " (21) 6789");
    // A run of digits is cut after the 14th, the length of a GTIN: 16 digits become 14 and 2.
    EXPECT_EQ(breakable("1234567890123456"), "12345678901234" + zw + "56");
    // Letters are cut sooner, after eight: ten letters become 8 and 2.
    EXPECT_EQ(breakable("ABCDEFGHIJ"), "ABCDEFGH" + zw + "IJ");
}

}  // namespace
}  // namespace kavelo::ui
