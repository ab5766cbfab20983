#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QWidget>
#include <ostream>

#include "core/compose/batch_build.h"
#include "core/state/workspace.h"
#include "render/export_commands.h"
#include "support/test_support.h"
#include "ui/dialogs.h"
#include "ui/store_bridge.h"
#include "ui/studio_commands.h"
// After our own headers: ZXing's format error macro is undone there.
#include "render/pdf_scan.h"

namespace kavelo::ui {
namespace {

using namespace pdfscan;

// Answers the print dialog from a script: prints into a PDF file at the given resolution, or cancels.
// The preview "prints" by drawing its pages on that same file, as the preview's Print button does.
class PrintingDialogs : public Dialogs {
public:
    std::optional<QString> pdfPath;  // none: the person cancels
    int resolution = 300;
    int asked = 0;

    std::optional<QString> openFile(QWidget*, const QString&, const FileTypes&) override {
        ADD_FAILURE() << "unexpected file dialog";
        return std::nullopt;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const FileTypes&) override {
        ADD_FAILURE() << "unexpected save dialog";
        return std::nullopt;
    }
    UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return UnsavedAnswer::cancel; }

    bool askPrint(QWidget*, QPrinter& printer) override {
        ++asked;
        if (!pdfPath) return false;
        toPdf(printer);
        return true;
    }
    bool previewPrint(QWidget*, QPrinter& printer, const std::function<void(QPrinter*)>& paint) override {
        ++asked;
        if (!pdfPath) return false;
        toPdf(printer);
        paint(&printer);
        return true;
    }

private:
    void toPdf(QPrinter& printer) const {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*pdfPath);
        printer.setResolution(resolution);
    }
};

struct Studio {
    explicit Studio(AppSettings initial) : ws(std::move(initial)), bridge(ws), commands(bridge, dialogs, &window) {
        QObject::connect(&commands, &StudioCommands::message, [this](const QString& m) { messages << m; });
    }
    Workspace ws;
    StoreBridge bridge;
    PrintingDialogs dialogs;
    QWidget window;
    StudioCommands commands;
    QStringList messages;

    // What Export PDF would write now.
    ExportPlan exported() {
        return ExportActions::exportPdf(ws.settings(), *ws.singleSize.get(), ws.labelSpec.snapshot().get());
    }
};

AppSettings serializedRun() {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.pageFormat = PageFormat::a4;
    s.rulersInExports = false;
    s.batchCount = 70;
    s.batchCopies = 70;
    s.data.serial = "95";
    return s;
}

AppSettings inMode(AppMode mode) {
    AppSettings s;
    s.mode = mode;
    return s;
}

struct PrintCase {
    const char* name;
    AppSettings settings;
    bool preview;
    int minPages;
};

void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintAtTrueSize : public ::testing::TestWithParam<PrintCase> {};

// The printed file has the export's pages, each at the export page's size, and every symbol on them
// scans to the workspace's payloads.
TEST_P(PrintAtTrueSize, PrintsTheExportPagesAtTheirOwnSize) {
    const PrintCase& c = GetParam();
    Studio studio(c.settings);
    const QString printed = QString::fromStdString(test::tempDir()) + "/printed-" + c.name + ".pdf";
    QFile::remove(printed);
    studio.dialogs.pdfPath = printed;

    const ExportPlan plan = studio.exported();
    ASSERT_TRUE(plan.produced()) << plan.reason;
    const PdfInfo want = pdfInfo(writePdf(plan.file->bytes));
    ASSERT_GE(want.pages, c.minPages);

    EXPECT_TRUE(c.preview ? studio.commands.printPreview() : studio.commands.print());
    EXPECT_EQ(studio.dialogs.asked, 1);
    ASSERT_EQ(studio.messages.size(), 1);
    EXPECT_TRUE(studio.messages.front().startsWith("Printed ")) << studio.messages.front().toStdString();
    EXPECT_TRUE(studio.messages.front().endsWith(QString("to printed-") + c.name + ".pdf"));

    const PdfInfo got = pdfInfo(printed.toStdString());
    EXPECT_EQ(got.pages, want.pages);
    EXPECT_NEAR(got.widthPt, want.widthPt, 0.5);
    EXPECT_NEAR(got.heightPt, want.heightPt, 0.5);

    const std::vector<Decoded> decoded = decodePdf(printed.toStdString(), 300);
    const AppSettings& s = studio.ws.settings();
    std::multiset<std::string> expected;
    if (const auto batch = buildBatchFor(s)) {
        for (const BatchItem& item : batch->items)
            if (item.twoDPayload) expected.insert(scanned(*item.twoDPayload, "]Q3"));
    } else {
        expected.insert(scanned(s.singleConfig().data, "]Q3"));
    }
    EXPECT_EQ(texts(decoded, true), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, PrintAtTrueSize,
                         ::testing::Values(PrintCase{"single", AppSettings{}, false, 1},
                                           PrintCase{"combined", inMode(AppMode::combo), false, 1},
                                           PrintCase{"run", serializedRun(), false, 2},
                                           PrintCase{"preview", AppSettings{}, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A single symbol prints at its physical size: the printed page is the export's page, and the symbol on
// it is as wide as on the export at the same resolution.
TEST(Print, SymbolKeepsItsPhysicalWidth) {
    Studio studio(AppSettings{});
    const QString printed = QString::fromStdString(test::tempDir()) + "/printed-width.pdf";
    studio.dialogs.pdfPath = printed;
    ASSERT_TRUE(studio.commands.print());
    const ExportPlan plan = studio.exported();
    ASSERT_TRUE(plan.produced());
    const auto fromExport = decodePdf(writePdf(plan.file->bytes), 300);
    const auto fromPrint = decodePdf(printed.toStdString(), 300);
    ASSERT_EQ(fromExport.size(), 1u);
    ASSERT_EQ(fromPrint.size(), 1u);
    EXPECT_NEAR(fromPrint.front().widthPx, fromExport.front().widthPx, 2);
    // A printer that writes PDF gets the dots losslessly: JPEG would blur every module edge.
    EXPECT_EQ(test::readFile(printed.toStdString()).find("/DCTDecode"), std::string::npos);
    EXPECT_NEAR(fromPrint.front().centrePx.x(), fromExport.front().centrePx.x(), 2);
    EXPECT_NEAR(fromPrint.front().centrePx.y(), fromExport.front().centrePx.y(), 2);
}

TEST(Print, CancelPrintsNothingAndSaysNothing) {
    for (bool preview : {false, true}) {
        Studio studio(AppSettings{});
        const QString path = QString::fromStdString(test::tempDir()) + "/never-printed.pdf";
        QFile::remove(path);
        EXPECT_FALSE(preview ? studio.commands.printPreview() : studio.commands.print());
        EXPECT_EQ(studio.dialogs.asked, 1);
        EXPECT_TRUE(studio.messages.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
}

// When the export has nothing to produce the status line gives its reason and no dialog opens.
TEST(Print, NothingToExportSaysWhyWithoutADialog) {
    AppSettings s;
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = "";
    Studio studio(s);
    const ExportPlan plan = studio.exported();
    ASSERT_FALSE(plan.produced()) << "the fixture should leave nothing to export";
    for (bool preview : {false, true}) {
        studio.messages.clear();
        EXPECT_FALSE(preview ? studio.commands.printPreview() : studio.commands.print());
        ASSERT_EQ(studio.messages.size(), 1);
        EXPECT_EQ(studio.messages.front(), QString::fromStdString(plan.reason));
    }
    EXPECT_EQ(studio.dialogs.asked, 0);
}

}  // namespace
}  // namespace kavelo::ui
