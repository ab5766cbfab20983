#pragma once
#include <QImage>
#include <string>
#include <vector>

#include "core/model/encode_config.h"

namespace kavelo {

// One symbol as an independent decoder (ZXing-C++) reads it from an image.
struct ScanRead {
    std::string text;         // the decoded data; GS1 data has its fields run together, GS (0x1D) after
                              // variable-length fields
    std::string symbologyId;  // "]Q1", "]C1", "]d2", …
    bool gs1 = false;         // read as GS1 data (FNC1 first)
    bool twoD = false;        // QR Code or Data Matrix
    std::string formatName;   // "QRCode", "Code128", …
    QRect box;                // where the decoder found it, in the image's pixels (a linear symbol: the
                              // scan line it was read along)

    // How a scanner set up for GS1 reports it: "]Q3" + data for GS1, the plain data otherwise.
    std::string reported() const;
    // `reported` with the invisible group separator written as "<GS>", for a person to read.
    std::string shown() const;
};

// Decodes images the way a scanner would: the print raster, never the encoder's own data. Matrix
// symbols are read in one pass, linear symbols one at a time (this ZXing build asserts when it
// compares several linear results of one image), each symbol blanked once read.
struct ScanReader {
    static std::vector<ScanRead> read(const QImage& image);
    // The same for an image of any number of symbols (a page of a run): up to `maxSymbols` of each kind.
    // `unread`, when given, is set to the inked regions left after every read symbol is blanked that
    // still look like a symbol (a square of dense modules, or a row of bars): symbols a scanner would
    // try and the decoder could not read.
    static std::vector<ScanRead> readAll(const QImage& image, int maxSymbols, int* unread = nullptr);

    // What a scanner should report for a symbol made from this configuration (see ScanRead::reported,
    // without group separators).
    static std::vector<std::string> expected(const EncodeConfig& config);
    // Whether the read carries exactly the configuration's data, in the right form (GS1 data as GS1).
    static bool matches(const ScanRead& read, const EncodeConfig& config);
};

}  // namespace kavelo
