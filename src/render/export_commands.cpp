#include "render/export_commands.h"

#include <cctype>
#include <utility>

#include "core/compose/batch_build.h"
#include "core/compose/combined_label.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/model/caption.h"
#include "core/model/use_presets.h"
#include "core/sizing/dpi.h"
#include "core/symbols/barcode_factory.h"
#include "core/symbols/layout.h"
#include "render/batch_pdf.h"
#include "render/image_file.h"
#include "render/label_export.h"
#include "render/label_renderer.h"
#include "render/pdf_exporter.h"
#include "render/raster_renderer.h"
#include "render/ruler.h"
#include "render/svg_exporter.h"

namespace kavelo {

namespace {

const std::string kPngType = "PNG image";
const std::string kSvgType = "SVG image";
const std::string kPdfType = "PDF document";

ImagePlan imageFailed(std::string reason) {
    return ImagePlan{ExportOutcome::failed, QImage(), std::move(reason)};
}
ImagePlan imageNothing(std::string reason) {
    return ImagePlan{ExportOutcome::nothing, QImage(), std::move(reason)};
}

ExportPlan fromImage(const ImagePlan& plan) {
    return plan.outcome == ExportOutcome::failed ? ExportPlan::failed(plan.reason) : ExportPlan::nothing(plan.reason);
}

// GS1 data that breaks a rule (a date that does not exist, a wrong check digit, an AI without the
// one it requires) is refused before anything prints: a scanner set up for GS1 rejects the symbol.
std::optional<std::string> gs1Refusal(const AppSettings& settings) {
    std::vector<Symbology> printed;
    if (settings.mode == AppMode::combo || settings.labelOn) {
        printed = {settings.twoDSymbology, settings.oneDSymbology};
    } else {
        printed = {settings.activeSymbology()};
    }
    for (const Symbology symbology : printed)
        if (auto problems = settings.data.gs1Problems(symbology); !problems.empty()) return problems.front();
    return std::nullopt;
}

// Why the workspace's own single symbol has nothing to carry, or none when it has.
std::optional<std::string> singleSymbolProblem(const AppSettings& settings) {
    const Resolution resolution = settings.data.resolve();
    if (!resolution.payload) return resolution.error.value_or("There is no data to encode.");
    if (auto carry = settings.data.carryError(settings.activeSymbology())) return carry;
    if (settings.singleConfig().data.empty()) return "There is no data to encode.";
    return gs1Refusal(settings);
}

bool logoUsedBy(const EncodeConfig& config) {
    return is2D(config.symbology) && config.logoSideMm > 0;
}

// Runs a producing step; the identifier, encoder and writer failures become the plan's reason.
template <typename Fn>
ExportPlan producing(Fn&& fn) {
    try {
        return fn();
    } catch (const Error& e) {
        return ExportPlan::failed(e.what());
    }
}

// The image with rulers joined when the workspace asks for them in exports. Taken by value so that
// the caller's copy is gone once the ruled one exists.
QImage withRulers(const AppSettings& settings, QImage image) {
    return settings.rulersInExports ? Ruler::addRulers(image, settings.safeDpi()) : image;
}

// What an export holds beside the image it renders, for the RasterBudget: the ruled copy (the band
// larger) is made while the image still exists, and a PDF keeps its own copy of the pixels while it
// is written.
RasterHold heldBy(const AppSettings& settings, bool pdf) {
    const long long band = settings.rulersInExports ? Dpi::dots(kRulerBandMm, settings.safeDpi()) : 0;
    return RasterHold{pdf || settings.rulersInExports ? 2 : 1, band};
}

}  // namespace

ExportPlan ExportPlan::of(ExportFile file) {
    return ExportPlan{ExportOutcome::produced, std::move(file), {}};
}
ExportPlan ExportPlan::nothing(std::string reason) {
    return ExportPlan{ExportOutcome::nothing, std::nullopt, std::move(reason)};
}
ExportPlan ExportPlan::failed(std::string reason) {
    return ExportPlan{ExportOutcome::failed, std::nullopt, std::move(reason)};
}

LogoFile LogoFile::read(const std::optional<std::string>& path) {
    LogoFile logo;
    if (!path) return logo;
    Result<std::optional<ImageFile>> file = ImageFile::read(*path, "logo");
    if (!file) {
        logo.error = file.error().message;
    } else if (*file) {
        logo.bytes = std::move((*file)->bytes);
        logo.image = std::move((*file)->image);
    }
    return logo;
}

ImagePlan ExportActions::renderImage(const AppSettings& settings, const LabelSpec* label, const RasterHold& hold) {
    try {
        const bool designed = settings.labelOn && label && !isSerialized(settings.mode);
        const bool combo = !designed && settings.mode == AppMode::combo;
        const bool logoWanted = settings.safeLogoSideMm() > 0 && use2D(settings.mode);
        const LogoFile logo = logoWanted ? LogoFile::read(settings.logoImagePath) : LogoFile{};
        if (logo.error) return imageFailed(*logo.error);
        if (designed || combo)
            if (auto refusal = gs1Refusal(settings)) return imageNothing(*refusal);

        if (designed)
            return ImagePlan{ExportOutcome::produced,
                             LabelExport::renderImage(settings, *label, logo.image, std::nullopt, hold),
                             {}};
        if (combo) {
            const std::optional<CombinedLabel> combined = CombinedLabel::forSettings(settings);
            if (!combined)
                return imageNothing("The GTIN and serial do not form an SGTIN, so there is no combined label.");
            return ImagePlan{ExportOutcome::produced, LabelRenderer::render(*combined, logo.image, hold), {}};
        }
        if (auto problem = singleSymbolProblem(settings)) return imageNothing(*problem);
        const EncodeConfig config = settings.singleConfig();
        return ImagePlan{ExportOutcome::produced,
                         RasterRenderer::render(config, singleSymbolCaption(settings, config), logo.image, hold),
                         {}};
    } catch (const Error& e) {
        return imageFailed(e.what());
    }
}

ExportPlan ExportActions::exportPng(const AppSettings& settings, const LabelSpec* label) {
    ImagePlan image = renderImage(settings, label, heldBy(settings, false));
    if (!image.produced()) return fromImage(image);
    return producing([&] {
        const QImage out = withRulers(settings, std::exchange(image.image, QImage()));
        return ExportPlan::of({RasterRenderer::toPng(out, settings.safeDpi()), "code.png", kPngType, {"png"}});
    });
}

ExportPlan ExportActions::exportSvg(const AppSettings& settings) {
    if (settings.labelOn)
        return ExportPlan::nothing("SVG export is for a single symbol; switch the label designer off to export one.");
    if (isCombo(settings.mode))
        return ExportPlan::nothing("SVG export is for a single symbol; the combined label has two.");
    if (isSerialized(settings.mode))
        return ExportPlan::nothing("SVG export is for a single symbol; use PDF for a serialized sheet.");
    if (auto problem = singleSymbolProblem(settings)) return ExportPlan::nothing(*problem);
    return producing([&] {
        const EncodeConfig config = settings.singleConfig();
        LogoFile logo;
        if (logoUsedBy(config)) logo = LogoFile::read(settings.logoImagePath);
        if (logo.error) return ExportPlan::failed(*logo.error);
        std::string svg = SvgExporter::exportSvg(config, singleSymbolCaption(settings, config), logo.bytes);
        return ExportPlan::of({std::move(svg), "code.svg", kSvgType, {"svg"}});
    });
}

ExportPlan ExportActions::exportPdf(const AppSettings& settings, const std::optional<SizeResult>& size,
                                    const LabelSpec* label, bool streamed) {
    if (isSerialized(settings.mode)) return exportBatchPdf(settings, label, streamed);

    if ((settings.labelOn && label) || settings.mode == AppMode::combo) {
        // One page at the label's print size: the designed label, or the combined 1D + 2D label.
        ImagePlan image = renderImage(settings, label, heldBy(settings, true));
        if (!image.produced()) return fromImage(image);
        return producing([&] {
            const QImage out = withRulers(settings, std::exchange(image.image, QImage()));
            return ExportPlan::of({LabelExport::singlePdf(out, settings.safeDpi()), "label.pdf", kPdfType, {"pdf"}});
        });
    }

    if (auto problem = singleSymbolProblem(settings)) return ExportPlan::nothing(*problem);
    if (!size) return ExportPlan::nothing("The symbol has no size yet.");
    return producing([&] {
        const EncodeConfig config = settings.singleConfig();
        LogoFile logo;
        if (logoUsedBy(config)) logo = LogoFile::read(settings.logoImagePath);
        if (logo.error) return ExportPlan::failed(*logo.error);
        std::string pdf = PdfExporter::exportPdf(config, *size, singleSymbolCaption(settings, config),
                                                 settings.rulersInExports, logo.bytes);
        return ExportPlan::of({std::move(pdf), "code.pdf", kPdfType, {"pdf"}});
    });
}

ExportPlan ExportActions::exportBatchPdf(const AppSettings& settings, const LabelSpec* label, bool streamed) {
    if (!isSerialized(settings.mode))
        return ExportPlan::nothing("Batch sheets are made in the serialized and sheet-of-copies modes.");
    if (use2D(settings.mode))
        if (auto carry = settings.data.carryError(settings.twoDSymbology)) return ExportPlan::nothing(*carry);
    if (use1D(settings.mode))
        if (auto carry = settings.data.carryError(settings.oneDSymbology)) return ExportPlan::nothing(*carry);
    return producing([&] {
        std::optional<Batch> batch = buildBatchFor(settings);
        if (!batch) {
            // An item that cannot be minted refuses the whole run, with the readout's own reason.
            if (auto problem = runProblem(settings)) return ExportPlan::failed(*problem);
            const Resolution resolution = settings.data.resolve();
            return ExportPlan::nothing(resolution.error.value_or("The run could not be built from the data."));
        }
        if (batch->items.empty()) return ExportPlan::nothing("The run has no items.");
        LogoFile logo;
        if (settings.logoSideMm > 0 && use2D(settings.mode)) logo = LogoFile::read(settings.logoImagePath);
        if (logo.error) return ExportPlan::failed(*logo.error);
        // The writer owns what it draws from, so the workspace may change while a long run is written.
        auto run = std::make_shared<const Batch>(std::move(*batch));
        auto spec = settings.labelOn && label ? std::make_shared<const LabelSpec>(*label) : nullptr;
        auto writer = [settings, spec, run, logoBytes = logo.bytes](const ByteSink& sink, const Progress& progress) {
            if (spec)
                LabelExport::writeSheetPdf(settings, *spec, *run, logoBytes, sink, progress);
            else
                BatchPdf::write(*run, settings.rulersInExports, logoBytes, sink, progress);
        };
        if (streamed) return ExportPlan::of({{}, "batch.pdf", kPdfType, {"pdf"}, writer});
        std::string pdf;
        writer([&pdf](std::string_view chunk) { pdf.append(chunk); }, Progress{});
        return ExportPlan::of({std::move(pdf), "batch.pdf", kPdfType, {"pdf"}, {}});
    });
}

namespace {

// The text as a reader compares it on paper: what is not blank, with Code 39's start and stop asterisks
// left out.
std::string inkOf(const std::string& text, Symbology symbology) {
    std::string out;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(c);
    if (symbology == Symbology::code39 && out.size() >= 2 && out.front() == '*' && out.back() == '*')
        out = out.substr(1, out.size() - 2);
    return out;
}

}  // namespace

LabelCaption singleSymbolCaption(const AppSettings& settings, const EncodeConfig& config) {
    if (settings.hriBlock == HriBlock::pharma && is2D(config.symbology)) {
        const std::vector<std::string> lines = pharmaHumanReadableLines(settings.data);
        if (!lines.empty()) return {pharmaCaptionText(lines), {}};
    }
    return singleSymbolCaption(config);
}

LabelCaption singleSymbolCaption(const EncodeConfig& config) {
    LabelCaption caption = LabelCaption::hri(config.data);
    if (is2D(config.symbology)) return caption;
    // The line every writer prints in the symbol's own text band (layout's human-readable line).
    const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
    const std::string line = humanReadableLine(config.symbology, symbol.humanReadable);
    if (!line.empty() && inkOf(line, config.symbology) == inkOf(config.data, config.symbology)) return {};
    return caption;
}

std::optional<std::string> saveExport(const ExportFile& file, const std::string& path, const Progress& progress) {
    if (!file.stream) return saveExport(file.bytes, path);
    try {
        writeFileAtomically(path, [&](const ByteSink& sink) { file.stream(sink, progress); });
        return std::nullopt;
    } catch (const FileError& e) {
        return std::string(e.what());
    } catch (const Cancelled&) {
        throw;
    } catch (const Error& e) {
        return std::string(e.what());
    }
}

std::optional<std::string> saveExport(const std::string& bytes, const std::string& path) {
    try {
        writeFileAtomically(path, bytes);
        return std::nullopt;
    } catch (const FileError& e) {
        return std::string(e.what());
    }
}

}  // namespace kavelo
