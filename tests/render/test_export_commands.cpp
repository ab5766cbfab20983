// The export commands' decisions: what each command produces for each workspace mode, with which
// suggested name and file type, and the reason when it produces nothing or fails. Produced files are
// read back the way a user's printer and scanner would.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include "core/compose/batch_build.h"
#include "core/compose/serial_log.h"
#include "core/sizing/sizer.h"
#include "core/state/workspace.h"
#include "export_support.h"
#include "render/export_commands.h"
#include "render/raster_renderer.h"
#include "render_support.h"

namespace kavelo {
namespace {

// The link that the tests' default settings encode: 80614141123458 after /01/ and serial 6789
// after /21/. Tests that leave the data alone compare decoded text with this string exactly, so a
// change to the default data in AppSettings has to be matched here.
const std::string kUrl = "https://id.gs1.org/01/80614141123458/21/6789";

// Sizes the single symbol of the settings. The result is handed to exportPdf just as a caller
// would pass it, as an optional, and the tests that read it directly dereference it without a
// check.
std::optional<SizeResult> sizeOf(const AppSettings& s) {
    return Sizer::compute(s.singleConfig());
}

// Rulers are off so that image and page sizes are those of the symbol or label alone; tests that
// want the ruler band switch it on themselves. The small counts keep the serialized and sheet runs
// short.
AppSettings inMode(AppMode mode) {
    AppSettings s;
    s.mode = mode;
    s.rulersInExports = false;
    s.batchCount = 6;
    s.batchCopies = 4;
    return s;
}

struct Expect {
    std::string name, type, ext;
};

// Checks a plan that holds its document in memory: a streamed plan would fail here, because its
// bytes are empty. The function must return void for the ASSERT macros to compile, and a failed
// ASSERT ends only this helper, not the test that called it.
void expectFile(const ExportPlan& plan, const Expect& e) {
    ASSERT_TRUE(plan.produced()) << plan.reason;
    ASSERT_TRUE(plan.file);
    EXPECT_EQ(plan.file->suggestedName, e.name);
    EXPECT_EQ(plan.file->typeLabel, e.type);
    EXPECT_EQ(plan.file->extensions, std::vector<std::string>{e.ext});
    EXPECT_FALSE(plan.file->bytes.empty());
    // A produced plan carries no reason. The text is reserved for commands that give nothing or
    // fail.
    EXPECT_TRUE(plan.reason.empty());
}

// Reads the codes of every page and sorts them, so a comparison ignores page and position but
// still notices a missing or doubled code. Expected lists must be sorted too: "]C1…" comes before
// "https…" because ']' is a lower byte than 'h'. The margin added round each page gives symbols
// near the edge clear space for the reader.
std::vector<std::string> decodePdf(const std::string& pdf) {
    std::vector<std::string> all;
    for (const QImage& page : test::rasterisePdf(pdf, 300))
        for (std::string& t : test::decodeAll(test::padded(page, 40))) all.push_back(std::move(t));
    std::sort(all.begin(), all.end());
    return all;
}

// The file name tells which document was made: code for a lone symbol, label for a composed or
// designed label, batch for a serialized run. The PNG command keeps code.png even when it draws a
// label.
const Expect kPng{"code.png", "PNG image", "png"};
const Expect kSvg{"code.svg", "SVG image", "svg"};
const Expect kCodePdf{"code.pdf", "PDF document", "pdf"};
const Expect kLabelPdf{"label.pdf", "PDF document", "pdf"};
const Expect kBatchPdf{"batch.pdf", "PDF document", "pdf"};

// Goes through eight modes with the label designer off and on, sixteen settings in all, and pins
// the outcome of four commands for each. A new mode has to be added to the list by hand to be
// covered.
TEST(ExportDecisions, WhatEachCommandProducesInEachMode) {
    const LabelSpec spec;
    for (const AppMode mode : {AppMode::twoD, AppMode::oneD, AppMode::combo, AppMode::twoDSheet, AppMode::oneDSheet,
                               AppMode::twoDSerial, AppMode::oneDSerial, AppMode::comboSerial}) {
        for (const bool labelOn : {false, true}) {
            SCOPED_TRACE(std::string(name(mode)) + (labelOn ? " label on" : " label off"));
            AppSettings s = inMode(mode);
            s.labelOn = labelOn;
            expectFile(ExportActions::exportPng(s, &spec), kPng);

            const ExportPlan svg = ExportActions::exportSvg(s);
            // SVG is offered for a lone symbol only, so any one of these three conditions is
            // enough to refuse it. A refusal is the outcome "nothing" with a reason, not a
            // failure.
            if (labelOn || isCombo(mode) || isSerialized(mode)) {
                EXPECT_EQ(svg.outcome, ExportOutcome::nothing);
                EXPECT_FALSE(svg.file);
                EXPECT_FALSE(svg.reason.empty());
            } else {
                expectFile(svg, kSvg);
            }

            const ExportPlan pdf = ExportActions::exportPdf(s, sizeOf(s), &spec);
            // Serialization is tested before the label switch because it wins: a serialized mode
            // with the designer on still gives batch.pdf, with the label repeated over the run,
            // and not label.pdf.
            if (isSerialized(mode))
                expectFile(pdf, kBatchPdf);
            else if (labelOn || mode == AppMode::combo)
                expectFile(pdf, kLabelPdf);
            else
                expectFile(pdf, kCodePdf);

            const ExportPlan batch = ExportActions::exportBatchPdf(s, &spec);
            // Unlike exportPdf, which picks the document from the mode, this command has no other
            // document to fall back on and gives nothing outside the serialized modes.
            if (isSerialized(mode))
                expectFile(batch, kBatchPdf);
            else
                EXPECT_EQ(batch.outcome, ExportOutcome::nothing);
        }
    }
}

TEST(ExportDecisions, PngShowsTheLabelOnlyOutsideSerializedModes) {
    LabelSpec spec;
    spec.wMm = 90;
    spec.hMm = 50;
    AppSettings s = inMode(AppMode::twoD);
    s.labelOn = true;
    const ImagePlan label = ExportActions::renderImage(s, &spec);
    ASSERT_TRUE(label.produced()) << label.reason;
    // 90 mm at 300 dpi is 90 / 25.4 * 300 = 1062.99 dots and 50 mm is 590.55, each rounded to the
    // nearest whole dot.
    EXPECT_EQ(label.image.size(), QSize(1063, 591));
    // Serialized with the designer on: the PNG is the single symbol of the current data.
    s.mode = AppMode::twoDSerial;
    const ImagePlan single = ExportActions::renderImage(s, &spec);
    ASSERT_TRUE(single.produced());
    // The list must hold exactly one code, so a picture of several run items would fail here as
    // surely as a wrong payload.
    EXPECT_EQ(test::decodeAll(single.image), std::vector<std::string>{kUrl});
    // Without a spec the designer's switch alone changes nothing.
    s.mode = AppMode::twoD;
    EXPECT_EQ(test::decodeAll(ExportActions::renderImage(s, nullptr).image), std::vector<std::string>{kUrl});
}

TEST(ExportDecisions, CombinedLabelPdfIsOnePageAtItsPrintSize) {
    AppSettings s = inMode(AppMode::combo);
    const ImagePlan image = ExportActions::renderImage(s);
    ASSERT_TRUE(image.produced());
    const ExportPlan pdf = ExportActions::exportPdf(s, sizeOf(s), nullptr);
    expectFile(pdf, kLabelPdf);
    const auto pages = test::pdfPageSizes(pdf.file->bytes);
    ASSERT_EQ(pages.size(), 1u);
    // The label is drawn at 300 dpi and a point is 1/72 inch, so pixels / 300 * 72 gives the page
    // size; an image 600 px wide needs a page of 144 pt.
    EXPECT_NEAR(pages[0].widthPt, image.image.width() / 300.0 * 72, 0.01);
    EXPECT_NEAR(pages[0].heightPt, image.image.height() / 300.0 * 72, 0.01);
    // The two adjacent literals join into one string: the prefix ]C1, then 01 with 80614141123458,
    // then 21 with 6789. The break in the source falls inside the 21 and means nothing. The linear
    // code stands first to match the sorted result.
    EXPECT_EQ(decodePdf(pdf.file->bytes), (std::vector<std::string>{"]C101806141411234582"
                                                                    "16789",
                                                                    kUrl}));
    // The PNG command draws the same label.
    const ExportPlan png = ExportActions::exportPng(s);
    expectFile(png, kPng);
    EXPECT_EQ(test::decodeAll(test::padded(test::readPng(png.file->bytes).image, 40)),
              (std::vector<std::string>{"]C101806141411234582"
                                        "16789",
                                        kUrl}));
    // Rulers join the image first, as on the label PNG.
    s.rulersInExports = true;
    const auto ruled = test::pdfPageSizes(ExportActions::exportPdf(s, sizeOf(s), nullptr).file->bytes);
    ASSERT_EQ(ruled.size(), 1u);
    // The ruler band is 154 px wide, which at 300 dpi is 36.96 pt. The unruled page was measured
    // before the switch was turned on, so the difference is the band alone.
    EXPECT_NEAR(ruled[0].widthPt - pages[0].widthPt, 154 / 300.0 * 72, 0.01);
}

TEST(ExportDecisions, CombinedLabelReadoutPngAndPdfAgreeToTheDot) {
    struct Print {
        double dpi, xDimensionMm;
    };
    // Twelve combinations, chosen so that rounding matters: 0.5 mm at 300 dpi is 5.91 dots, 0.33
    // mm at 600 dpi is 7.80 and 0.25 mm at 203 dpi is 1.998. Readout, PNG and PDF must all settle
    // on the same whole dots.
    for (const LabelArrangement arrangement : {LabelArrangement::stacked, LabelArrangement::sideBySide}) {
        for (const Print print : {Print{300, 0.5}, Print{600, 0.33}, Print{203, 0.25}}) {
            for (const Symbology twoD : {Symbology::qrCode, Symbology::dataMatrix}) {
                AppSettings s = inMode(AppMode::combo);
                s.arrangement = arrangement;
                s.dpi = print.dpi;
                s.xDimensionMm = print.xDimensionMm;
                s.twoDSymbology = twoD;
                SCOPED_TRACE(std::string(name(arrangement)) + " " + std::to_string(print.dpi) + " dpi " +
                             std::to_string(print.xDimensionMm) + " mm " + std::string(name(twoD)));
                Workspace ws(s);
                const auto readout = ws.readout.get();
                ASSERT_TRUE(readout->outer);
                const PhysicalSize outer = *readout->outer;

                const ExportPlan png = ExportActions::exportPng(s);
                ASSERT_TRUE(png.produced()) << png.reason;
                const auto file = test::readPng(png.file->bytes);
                // Pixels are compared without tolerance, since the readout promises the size of
                // the file that is written.
                EXPECT_EQ(file.width, outer.widthPx);
                EXPECT_EQ(file.height, outer.heightPx);

                const ExportPlan pdf = ExportActions::exportPdf(s, sizeOf(s), nullptr);
                ASSERT_TRUE(pdf.produced()) << pdf.reason;
                const auto pages = test::pdfPageSizes(pdf.file->bytes);
                ASSERT_EQ(pages.size(), 1u);
                // The tolerance is far below one dot: at 600 dpi a dot is 72 / 600 = 0.12 pt, so a
                // page that is one dot off fails.
                EXPECT_NEAR(pages[0].widthPt, outer.widthMm * 72 / 25.4, 0.01);
                EXPECT_NEAR(pages[0].heightPt, outer.heightMm * 72 / 25.4, 0.01);
            }
        }
    }
}

TEST(ExportDecisions, DesignedLabelReadoutIsTheLabelThatPrints) {
    for (const AppMode mode : {AppMode::twoD, AppMode::oneD, AppMode::combo}) {
        for (const double dpi : {203.0, 300.0, 600.0}) {
            SCOPED_TRACE(std::string(name(mode)) + " " + std::to_string(dpi) + " dpi");
            AppSettings s = inMode(mode);
            s.labelOn = true;
            s.dpi = dpi;
            Workspace ws(s);
            // Neither side is a whole number of dots at these resolutions: at 300 dpi 62.5 mm is
            // 738.19 and 41 mm is 484.25. Readout and exports therefore have to round alike.
            ws.labelSpec.mutate([](LabelSpec& l) {
                l.wMm = 62.5;
                l.hMm = 41;
            });
            const auto readout = ws.readout.get();
            ASSERT_TRUE(readout->outer);
            // rfind with position 0 can match only at the start, so a result of 0 means "begins
            // with". Both sides are written with one decimal, which is why 41 reads 41.0; what
            // follows the dot is left open.
            EXPECT_EQ(readout->description.rfind("Label 62.5 \u00d7 41.0 mm \u00b7 ", 0), 0u) << readout->description;

            // The exports get the spec held by the workspace, the one the readout was computed
            // from. A fresh LabelSpec would have the default size and the comparison would fail.
            const LabelSpec& label = ws.labelSpec.state();
            const ExportPlan png = ExportActions::exportPng(s, &label);
            ASSERT_TRUE(png.produced()) << png.reason;
            const auto file = test::readPng(png.file->bytes);
            EXPECT_EQ(file.width, readout->outer->widthPx);
            EXPECT_EQ(file.height, readout->outer->heightPx);

            const auto pages = test::pdfPageSizes(ExportActions::exportPdf(s, sizeOf(s), &label).file->bytes);
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_NEAR(pages[0].widthPt, readout->outer->widthMm * 72 / 25.4, 0.01);
            EXPECT_NEAR(pages[0].heightPt, readout->outer->heightMm * 72 / 25.4, 0.01);
        }
    }
}

TEST(ExportDecisions, DesignedComboLabelLogsTheLinkItPrints) {
    for (const bool serialize : {false, true}) {
        SCOPED_TRACE(serialize ? "counter serial" : "no counter serial");
        AppSettings s = inMode(AppMode::combo);
        s.labelOn = true;
        s.data.serialize = serialize;
        Workspace ws(s);
        const auto log = ws.serialLog.get();
        // Stops the test unless there is exactly one entry, because front() on an empty log is
        // undefined behaviour.
        ASSERT_EQ(log->size(), 1u);
        const LabelSpec& label = ws.labelSpec.state();
        const ExportPlan png = ExportActions::exportPng(s, &label);
        ASSERT_TRUE(png.produced()) << png.reason;
        const auto read = test::decodeAll(test::padded(test::readPng(png.file->bytes).image, 40));
        // Looks for the logged entry among the codes read, not for an exact list, since a combined
        // label carries other codes as well.
        EXPECT_NE(std::find(read.begin(), read.end(), log->front()), read.end())
            << "logged " << log->front() << ", the label carries something else";
    }
}

TEST(ExportDecisions, ASaturatedColumnCountIsCountedAndRefusedAlikeByReadoutAndExport) {
    AppSettings s = inMode(AppMode::twoDSerial);
    s.batchCount = 24;
    // The largest int stands for a column count pushed to its limit. It must be cut to the 24
    // items of the run before any widths are worked out, because multiplying the raw value could
    // overflow and turn negative.
    s.batchColumns = std::numeric_limits<int>::max();
    Workspace ws(s);
    const auto readout = ws.readout.get();
    EXPECT_NE(readout->description.find("Grid 24 \u00d7 "), std::string::npos) << readout->description;
    // Any hyphen in the description fails this check, not just a minus sign, so new wording there
    // must do without one.
    EXPECT_EQ(readout->description.find('-'), std::string::npos) << "no negative counts: " << readout->description;

    const ExportPlan pdf = ExportActions::exportPdf(s, sizeOf(s), nullptr);
    ASSERT_FALSE(pdf.produced());
    EXPECT_NE(pdf.reason.find("A row of 24 cells"), std::string::npos) << pdf.reason;
    // The warning has to equal the export's reason character for character, so both texts must
    // change together.
    EXPECT_NE(std::find(readout->warnings.begin(), readout->warnings.end(), pdf.reason), readout->warnings.end())
        << "the readout warns with the export's own reason";
}

TEST(ExportDecisions, SingleSymbolFilesDecodeToThePayload) {
    AppSettings s = inMode(AppMode::twoD);
    s.rulersInExports = true;
    const ExportPlan pdf = ExportActions::exportPdf(s, sizeOf(s), nullptr);
    expectFile(pdf, kCodePdf);
    const auto pages = test::pdfPageSizes(pdf.file->bytes);
    ASSERT_EQ(pages.size(), 1u);
    const SizeResult size = *sizeOf(s);
    // With rulers on, this page is 16 mm wider than the symbol. The PNG below grows by 154 px,
    // about 13 mm at 300 dpi, so the two allowances cannot be swapped.
    EXPECT_NEAR(pages[0].widthPt, (size.physical.widthMm + 16) * 72 / 25.4, 0.01);
    EXPECT_EQ(decodePdf(pdf.file->bytes), std::vector<std::string>{kUrl});

    const ExportPlan png = ExportActions::exportPng(s);
    expectFile(png, kPng);
    const auto file = test::readPng(png.file->bytes);
    ASSERT_TRUE(file.ok);
    // PNG stores resolution in pixels per metre: 300 / 0.0254 = 11811.02, kept as a whole number.
    EXPECT_EQ(file.physX, 11811u);
    // The encoder packs the GTIN's digits as numbers: version 3, 29 modules plus 4 quiet on each side,
    // 6 dots each: 222 px, then the 154 px ruler band.
    EXPECT_EQ(file.width, 222 + 154);
    EXPECT_EQ(test::decodeAll(file.image), std::vector<std::string>{kUrl});

    const ExportPlan svg = ExportActions::exportSvg(s);
    expectFile(svg, kSvg);
    EXPECT_EQ(test::decodeAll(test::padded(test::rasteriseSvg(svg.file->bytes), 100)), std::vector<std::string>{kUrl});
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A linear symbol prints its data in its own text band; the export adds no second copy below it. A 2D
// symbol has no text of its own and keeps its caption.
TEST(ExportDecisions, ALinearSymbolsTextIsPrintedOnce) {
    struct Case {
        const char* name;
        Symbology symbology;
        std::string decoded;
        bool caption;
    };
    // The GS1-128 decodes to 01, 80614141123458, 21 and 6789 run together behind ]C1, while the
    // plain Code 128 carries only the 14 digits and has no prefix.
    const Case cases[] = {
        {"gs1_128", Symbology::gs1_128, "]C10180614141123458216789", false},
        {"code128", Symbology::code128, "80614141123458", false},
        {"qr", Symbology::qrCode, kUrl, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings s = inMode(is2D(c.symbology) ? AppMode::twoD : AppMode::oneD);
        (is2D(c.symbology) ? s.twoDSymbology : s.oneDSymbology) = c.symbology;
        const EncodeConfig config = s.singleConfig();
        EXPECT_EQ(singleSymbolCaption(config).isNotEmpty(), c.caption);
        // The height of the symbol as rendered, before the export adds anything. It is the
        // baseline for telling whether a caption was put below.
        const int bare = RasterRenderer::render(config).height();

        // PNG and the clipboard's image: only the symbol's own rows unless a caption is wanted.
        const ExportPlan png = ExportActions::exportPng(s);
        ASSERT_TRUE(png.produced()) << png.reason;
        const auto file = test::readPng(png.file->bytes);
        // Compares two truths, so it checks both directions: without a caption the heights must be
        // equal, and with one they must differ.
        EXPECT_EQ(file.height == bare, !c.caption) << file.height << " vs " << bare;
        EXPECT_EQ(test::decodeAll(test::padded(file.image, 40)), std::vector<std::string>{c.decoded});

        // PDF: the page is the symbol's height, with a caption band only under a 2D symbol.
        const ExportPlan pdf = ExportActions::exportPdf(s, sizeOf(s), nullptr);
        ASSERT_TRUE(pdf.produced()) << pdf.reason;
        const auto pages = test::pdfPageSizes(pdf.file->bytes);
        ASSERT_EQ(pages.size(), 1u);
        const double symbolPt = sizeOf(s)->physical.heightMm * 72 / 25.4;
        EXPECT_EQ(std::abs(pages[0].heightPt - symbolPt) < 0.01, !c.caption) << pages[0].heightPt << " vs " << symbolPt;
        EXPECT_EQ(decodePdf(pdf.file->bytes), std::vector<std::string>{c.decoded});

        // SVG: the serial is written once, in the symbol's band or (2D) in the caption.
        const ExportPlan svg = ExportActions::exportSvg(s);
        ASSERT_TRUE(svg.produced()) << svg.reason;
        // Counts a piece of the printed text: the serial 6789 for the QR code, the 14 digits for
        // the linear ones. Those digits must stand unbroken in the SVG; splitting them over
        // several elements or adding spaces would make the count 0.
        EXPECT_EQ(occurrences(svg.file->bytes, is2D(c.symbology) ? "6789" : "80614141123458"), 1u);
    }
}

TEST(ExportDecisions, SerializedRunDecodesToExactlyTheLog) {
    for (const bool labelOn : {false, true}) {
        SCOPED_TRACE(labelOn ? "label sheets" : "batch cells");
        AppSettings s = inMode(AppMode::twoDSerial);
        s.labelOn = labelOn;
        s.batchCount = 7;
        const LabelSpec spec;
        const ExportPlan pdf = ExportActions::exportPdf(s, sizeOf(s), &spec);
        expectFile(pdf, kBatchPdf);
        // The log is built from the same settings as the PDF and sorted because decodePdf returns
        // its codes sorted. Equality then means that every logged code is printed once and nothing
        // else is.
        std::vector<std::string> log = serialLogEntries(s, buildBatchFor(s), std::nullopt);
        std::sort(log.begin(), log.end());
        ASSERT_EQ(log.size(), 7u);
        EXPECT_EQ(decodePdf(pdf.file->bytes), log);
    }
}

TEST(ExportFailures, ReasonsAndNoPartialResult) {
    const std::string dir = test::tempDir();
    // A logo that exists but is no image: every export that would draw it fails with the reason.
    const std::string badLogo = dir + "/logo.png";
    test::writeFile(badLogo, "this is not an image");
    AppSettings s = inMode(AppMode::twoD);
    s.logoSideMm = 4;
    s.logoImagePath = badLogo;
    for (const ExportPlan& plan :
         {ExportActions::exportPng(s), ExportActions::exportSvg(s), ExportActions::exportPdf(s, sizeOf(s), nullptr)}) {
        EXPECT_EQ(plan.outcome, ExportOutcome::failed);
        EXPECT_FALSE(plan.file);
        EXPECT_NE(plan.reason.find("logo"), std::string::npos) << plan.reason;
    }
    // Copied while the path still names the unreadable logo; the path in s changes further down,
    // so this copy has to be taken before that.
    AppSettings serial = s;
    serial.mode = AppMode::twoDSerial;
    EXPECT_EQ(ExportActions::exportBatchPdf(serial).outcome, ExportOutcome::failed);

    // A logo file that is gone: the exports go on without it (white dead-space, no logo elements).
    s.logoImagePath = dir + "/gone.png";
    const ExportPlan svg = ExportActions::exportSvg(s);
    ASSERT_TRUE(svg.produced());
    // A missing file must not leave an image element behind that points at nothing.
    EXPECT_EQ(svg.file->bytes.find("<image"), std::string::npos);
    EXPECT_TRUE(ExportActions::exportPdf(s, sizeOf(s), nullptr).produced());

    // Data the encoder rejects: a reason, no bytes.
    AppSettings lower = inMode(AppMode::oneD);
    lower.oneDSymbology = Symbology::code39;
    lower.data.kind = DataSourceKind::rawText;
    lower.data.rawText = "lowercase";
    for (const ExportPlan& plan : {ExportActions::exportPng(lower), ExportActions::exportSvg(lower),
                                   ExportActions::exportPdf(lower, sizeOf(lower), nullptr)}) {
        EXPECT_EQ(plan.outcome, ExportOutcome::failed);
        EXPECT_FALSE(plan.file);
        EXPECT_FALSE(plan.reason.empty());
    }

    // Nothing to encode: nothing produced, with the data source's reason.
    AppSettings empty = inMode(AppMode::twoD);
    empty.data.kind = DataSourceKind::rawText;
    empty.data.rawText = "";
    EXPECT_EQ(ExportActions::exportPng(empty).outcome, ExportOutcome::nothing);
    EXPECT_FALSE(ExportActions::exportPng(empty).reason.empty());
    // The single-symbol PDF needs a size.
    EXPECT_EQ(ExportActions::exportPdf(inMode(AppMode::twoD), std::nullopt, nullptr).outcome, ExportOutcome::nothing);
    // An invalid GTIN leaves the combined mode without a label.
    AppSettings combo = inMode(AppMode::combo);
    // A GTIN has 8, 12, 13 or 14 digits, so five digits cannot form one.
    combo.data.gtin = "12345";
    EXPECT_EQ(ExportActions::exportPdf(combo, std::nullopt, nullptr).outcome, ExportOutcome::nothing);
}

TEST(SaveExport, ReplacesWholeOrLeavesTheFileAsItWas) {
    const std::string dir = test::tempDir();
    const std::string path = dir + "/code.png";
    // saveExport returns nullopt when the file is written and a message when it is not. The second
    // save shows that an existing file is replaced whole.
    EXPECT_EQ(saveExport("first", path), std::nullopt);
    EXPECT_EQ(test::readFile(path), "first");
    EXPECT_EQ(saveExport("second", path), std::nullopt);
    EXPECT_EQ(test::readFile(path), "second");
    const auto missing = saveExport("x", dir + "/no/such/folder/code.png");
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("no/such/folder"), std::string::npos);
    // The target here is an existing folder, which cannot be replaced by a file.
    const auto onFolder = saveExport("x", dir);
    EXPECT_TRUE(onFolder);
    // No temporary files left beside the target.
    std::size_t files = 0;
    // Counts the entries directly in the folder after two good and two refused saves. One entry
    // means code.png alone: no temporary file and no newly created "no" folder.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace kavelo
