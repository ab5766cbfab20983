#pragma once
#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "core/model/app_settings.h"
#include "core/model/label_spec.h"
#include "core/symbols/barcode_factory.h"
#include "render/export_commands.h"

namespace kavelo {

struct ZplOptions {
    // Every symbol as a ^GFA graphic from our own raster, for printers whose native encoders differ.
    bool symbolsAsImages = false;
};

// The ZPL II a thermal label printer takes for the workspace: one "^XA … ^XZ" per label, every size
// in whole printer dots at the workspace's dpi, so the module a native bar code command prints is the
// module the readout gives.
struct ZplWriter {
    // Printer dots per millimetre for a dpi a label printer has (203, 300, 600), or none.
    static std::optional<int> dotsPerMm(double dpi);
    // Why a workspace at this dpi cannot be printed as ZPL, naming the three resolutions; none when it can.
    static std::optional<std::string> dpiProblem(double dpi);

    // "label.zpl": the single symbol, the combined label, the designed label, or each item of a run
    // (one label each, in order). A sheet of copies prints identical labels once with ^PQ; numbered
    // copies (the data carries a serial) are one label each.
    static ExportPlan exportZpl(const AppSettings& settings, const LabelSpec* label = nullptr,
                                const ZplOptions& options = {});

    // How many labels (^XA … ^XZ blocks) a ZPL text holds.
    static int labelCount(const std::string& zpl);

    // An image as a ^GFA graphic field at (x, y): one bit per dot, dark where the pixel over white is
    // below half its brightness (never dithered; transparent pixels are white).
    static std::string graphicField(const QImage& image, long long x, long long y);

    // The ^BC field data for a Code 128 or GS1-128 symbol that repeats the encoder's own symbol
    // characters (start code, code set changes, FNC1 as ">8"), so the printer draws the same bars and
    // the width the readout gives; none when the symbol uses what ^BC cannot be told (shifts, FNC4,
    // control characters).
    static std::optional<std::string> code128Data(const Symbol& symbol);

    // Text for ^FD behind ^FH\: '^', '~', '\' and every byte outside printable ASCII written as \hh.
    static std::string fieldHex(const std::string& text);
};

}  // namespace kavelo
