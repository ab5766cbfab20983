#pragma once
#include <QImage>
#include <optional>
#include <string>

#include "core/file_io.h"
#include "core/model/app_settings.h"
#include "core/model/batch.h"
#include "core/model/label_spec.h"
#include "core/progress.h"
#include "core/sizing/raster_budget.h"

namespace kavelo {

// The designed label as output: one label as a raster image at print resolution, that image as a
// one-page PDF, and label sheets (one label per item of a serialized run) as a multi-page PDF.
struct LabelExport {
    // A complete, aspect-corrected copy of the layout as it is drawn in this workspace; the given one
    // is never changed.
    static LabelSpec arrange(const AppSettings& settings, const LabelSpec& spec,
                             const std::optional<std::string>& serial = std::nullopt);

    // One label, wMm × hMm at safeDpi. Encoder errors (FormatError) reach the caller; so does a label
    // over the RasterBudget (held as `hold` says by the caller) and a background file that is
    // there but cannot be used (ImageFile's rule). A background path to nothing is left out.
    static QImage renderImage(const AppSettings& settings, const LabelSpec& spec, const QImage& logo = QImage(),
                              const std::optional<std::string>& serial = std::nullopt, const RasterHold& hold = {});

    // A one-page PDF exactly the print size of the image (pixels / dpi inches).
    static std::string singlePdf(const QImage& image, double dpi);

    // One label per batch item, in rows flowing over pages, with the layout of the first item. Symbols
    // are vectors at the run's QR version / Data Matrix size. FormatError, and no bytes, when a label
    // does not fit the page, an item cannot be encoded or the logo bytes cannot be decoded.
    static std::string sheetPdf(const AppSettings& settings, const LabelSpec& spec, const Batch& batch,
                                const std::optional<std::string>& logoBytes = std::nullopt);
    // The same document handed to `sink` page by page as it is drawn (one page's symbols held at a
    // time); `progress` hears of each page and may cancel between pages (Cancelled). On any failure what
    // was handed on is incomplete and must be dropped.
    static void writeSheetPdf(const AppSettings& settings, const LabelSpec& spec, const Batch& batch,
                              const std::optional<std::string>& logoBytes, const ByteSink& sink,
                              const Progress& progress = {});
};

}  // namespace kavelo
