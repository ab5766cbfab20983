#pragma once
#include <QImage>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/model/app_settings.h"
#include "core/model/caption.h"
#include "core/model/label_spec.h"
#include "core/model/size_result.h"
#include "core/progress.h"
#include "core/sizing/raster_budget.h"

namespace kavelo {

// What an export command decided.
enum class ExportOutcome {
    produced,  // bytes are ready to be saved (or copied)
    nothing,   // the workspace has nothing of this kind to export; `reason` says why
    failed,    // producing it failed (data the encoder rejects, an undecodable logo, a row taller than
               // the page, …); `reason` says why and nothing was produced, not even in part
};

// A file ready to be saved: the bytes and what the save dialog offers.
struct ExportFile {
    // Empty when the file is streamed.
    std::string bytes;
    std::string suggestedName;            // "code.png", "label.pdf", …
    std::string typeLabel;                // "PNG image", "SVG image", "PDF document"
    std::vector<std::string> extensions;  // without the dot
    // A file too large to hold (a long run's PDF) writes itself to the sink piece by piece instead;
    // everything that can refuse the export up front has been checked before this is set.
    std::function<void(const ByteSink&, const Progress&)> stream = {};
};

struct ExportPlan {
    ExportOutcome outcome = ExportOutcome::nothing;
    std::optional<ExportFile> file;  // present exactly when produced
    std::string reason;              // empty when produced

    bool produced() const { return outcome == ExportOutcome::produced; }
    static ExportPlan of(ExportFile file);
    static ExportPlan nothing(std::string reason);
    static ExportPlan failed(std::string reason);
};

struct ImagePlan {
    ExportOutcome outcome = ExportOutcome::nothing;
    QImage image;        // not null exactly when produced
    std::string reason;  // empty when produced

    bool produced() const { return outcome == ExportOutcome::produced; }
};

// The commands behind the export buttons, without any dialog: each works out from the workspace what
// to produce and returns the file, or the reason there is nothing (or why producing it failed). The
// studio puts its save dialog and clipboard around them; kavelo-cli writes the bytes to its path.
struct ExportActions {
    // The raster image the PNG and clipboard commands show: the designed label (label designer on,
    // a spec given, not serialized), the combined label (combo), or the single symbol with its payload
    // as caption. Failed with the RasterBudget's reason when the image, held as `hold` says by the caller, is
    // over it; nothing is allocated then.
    static ImagePlan renderImage(const AppSettings& settings, const LabelSpec* label = nullptr,
                                 const RasterHold& hold = {});

    // "code.png": renderImage, rulers joined when rulersInExports is set, at safeDpi. The clipboard
    // copy uses the same bytes.
    static ExportPlan exportPng(const AppSettings& settings, const LabelSpec* label = nullptr);

    // "code.svg": the single symbol only (not with the label designer on, nor in combined or serialized
    // modes). The logo's square comes from the symbol itself (LogoGeometry).
    static ExportPlan exportSvg(const AppSettings& settings);

    // Serialized modes: the batch sheets. Label designer on with a spec: "label.pdf", one page of the
    // designed label. Combined 1D + 2D mode: "label.pdf", one page of the combined label at its print
    // size. Otherwise the single symbol at its physical size, "code.pdf".
    // With `streamed`, a run's PDF comes as ExportFile::stream rather than bytes.
    static ExportPlan exportPdf(const AppSettings& settings, const std::optional<SizeResult>& size,
                                const LabelSpec* label = nullptr, bool streamed = false);

    // "batch.pdf": the serialized run as cells (BatchPdf) or, with the label designer on and a spec
    // given, as label sheets.
    static ExportPlan exportBatchPdf(const AppSettings& settings, const LabelSpec* label = nullptr,
                                     bool streamed = false);
};

// The caption an export prints under a single symbol: its data, except under a linear symbol whose own
// human-readable line already shows that data ("(01) 80614141123458 (21) 6789" under a GS1-128, the
// digits under an EAN-13), where a second copy would only print the same text twice. Every writer (PNG,
// clipboard, SVG, PDF) takes its caption from here. Raises FormatError when the data cannot be encoded.
LabelCaption singleSymbolCaption(const EncodeConfig& config);
// The same for the workspace's own single symbol: a 2D symbol of GS1 data under the pharma block
// prints its "PC:", "SN:", "Lot:" and "EXP:" lines (pharmaHumanReadableLines) instead.
LabelCaption singleSymbolCaption(const AppSettings& settings, const EncodeConfig& config);

// A logo file as the exports use it (read by ImageFile's rule). A path to nothing is no logo (the
// export goes on without one); a file that is there but cannot be used is an error, because the user
// asked for a logo that would silently be left out.
struct LogoFile {
    std::optional<std::string> bytes;
    QImage image;
    std::optional<std::string> error;

    static LogoFile read(const std::optional<std::string>& path);
};

// Writes the bytes to the path atomically (a temporary file beside it, then a rename): the file is
// either replaced whole or left as it was. The reason when it could not be written, else none.
std::optional<std::string> saveExport(const std::string& bytes, const std::string& path);
// The same for an export's file, held or streamed. A streamed file hears `progress`; a cancel throws
// Cancelled, with the file at `path` left as it was and nothing else written.
std::optional<std::string> saveExport(const ExportFile& file, const std::string& path, const Progress& progress = {});

}  // namespace kavelo
