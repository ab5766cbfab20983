#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/encode_config.h"
#include "core/model/symbology.h"

namespace kavelo {

// A symbol as the encoder laid it out: a grid of modules (one row for a linear code) plus the
// human-readable text the encoder derived from the data (for GS1-128 the GS1 human readable
// interpretation, each AI in parentheses).
struct Symbol {
    Symbology symbology = Symbology::qrCode;
    int columns = 0;                    // modules across, quiet zones excluded
    int rows = 0;                       // modules down (1 for linear codes)
    std::vector<std::uint8_t> modules;  // row-major, 1 = dark
    std::string humanReadable;

    bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y) * columns + x] != 0; }
};

// How one encoder is set up. Everything that changes the module pattern is here.
struct EncoderSpec {
    Symbology symbology = Symbology::qrCode;
    QrEcLevel ecLevel = QrEcLevel::medium;
    std::optional<int> qrVersion;       // fixed QR version 1..40; none lets the encoder pick
    std::optional<int> dataMatrixSide;  // fixed square Data Matrix side (10..144); none lets the encoder pick
    // The data is a GS1 element string "(AI)value…" this program built (EncodeConfig::gs1ElementString):
    // a 2D symbol encodes it as GS1 data, and GS1-128's human-readable line takes its AI boundaries from it.
    bool gs1 = false;
};

// The size of matrix symbol the encoder builds for some data with its own segment modes (numeric,
// alphanumeric, byte, …): for most payloads smaller than byte-mode capacity says.
struct MatrixSize {
    std::optional<int> size;  // QR version, or square Data Matrix side; none when the data does not fit
    bool tooLong = false;     // no symbol of the symbology is large enough for the data
};

// The one mapping from a symbology (and QR level) to a configured encoder.
struct BarcodeFactory {
    static EncoderSpec build(Symbology symbology, QrEcLevel ecLevel = QrEcLevel::medium);
    // The encoder as the sizer sized it: the QR version and Data Matrix size that matrixSize gives, fixed,
    // so that every item of a run (encoded with the run's configuration) comes out the same size.
    static EncoderSpec forConfig(const EncodeConfig& config);
    // The smallest QR version or square Data Matrix side the encoder builds for the configuration's data.
    // Data the encoder refuses for another reason than its length is sized from the byte-mode tables, so
    // that the writers report the encoder's own reason. Cached (thread-safe): the sizer, every writer and
    // each item of a run ask for the same data.
    static MatrixSize matrixSize(const EncodeConfig& config);
    // Encodes `data`; FormatError with a plain message when the symbology cannot carry it.
    static Symbol encode(const EncoderSpec& spec, const std::string& data);
};

}  // namespace kavelo
