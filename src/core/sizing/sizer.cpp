#include "core/sizing/sizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/model/data_source.h"
#include "core/sizing/dpi.h"
#include "core/sizing/linear_metrics.h"
#include "core/sizing/logo_ec.h"
#include "core/sizing/logo_geometry.h"
#include "core/symbols/barcode_factory.h"
#include "core/symbols/capacity.h"
#include "core/text.h"

namespace kavelo {

namespace {

constexpr const char* kEstimateWarning =
    "Width is an estimate; the encoder's mode choices may shift it by a few modules.";
constexpr const char* kLinearLogoWarning =
    "A logo must not overlap the bars of a 1D code \u2014 it is placed in the caption/quiet band only.";

double mmFromDots(long long dots, double dpi) {
    return static_cast<double>(dots) / dpi * 25.4;
}

SizeResult overflow(const EncodeConfig& config, std::string message) {
    SizeResult r;
    r.physical = PhysicalSize{0, 0, 0, 0, config.dpi};
    r.description = "\u2014";
    r.byteCount = config.byteCount();
    r.fits = false;
    r.warnings.push_back(std::move(message));
    return r;
}

// The budget counts the white square every writer clears (whole modules, centred), not the raw logo
// side: that square is what the decoder has to make up for.
std::optional<LogoBudget> logo(const EncodeConfig& config, std::vector<std::string>& warnings, int symbolModules,
                               double recoveryFraction) {
    const std::optional<LogoGeometry> geometry = LogoGeometry::forConfig(config, symbolModules);
    if (!geometry) return std::nullopt;
    const LogoBudget b = LogoEc::evaluate(*geometry, recoveryFraction, config.logoEcBudget);
    if (b.coverage > b.budget)
        warnings.push_back("Logo covers " + text::fixed(b.coverage * 100, 1) + "% of the symbol \u2014 over the " +
                           text::fixed(b.budget * 100, 1) + "% budget. Max safe logo \u2248 " +
                           text::fixed(b.maxSafeSideMm, 1) + " mm.");
    return b;
}

SizeResult linear(const EncodeConfig& config) {
    const long long moduleDots = Dpi::moduleDots(config.xDimensionMm, config.dpi);
    // The encoder's own count, so that the size matches every rendering to the module.
    const LinearWidth width = LinearMetrics::measure(config.symbology, config.data);
    const long long total =
        width.modules + quietZoneModules(config.symbology) + rightQuietZoneModules(config.symbology);

    SizeResult r;
    r.physical.dpi = config.dpi;
    r.physical.widthPx = moduleDots * total;
    r.physical.heightPx = Dpi::dots(config.barHeightMm, config.dpi);
    r.physical.widthMm = mmFromDots(r.physical.widthPx, config.dpi);
    r.physical.heightMm = mmFromDots(r.physical.heightPx, config.dpi);
    r.modulesWide = width.modules;
    r.modulesHigh = 1;
    // The encoder's reason comes first: it is what keeps the symbol from being drawn at all.
    if (width.encoderError) r.warnings.push_back(*width.encoderError);
    if (width.estimated) r.warnings.emplace_back(kEstimateWarning);
    if (config.logoSideMm > 0) r.warnings.emplace_back(kLinearLogoWarning);
    r.description = std::string(label(config.symbology)) + " \u00B7 " + std::to_string(width.modules) + " modules wide";
    r.byteCount = config.byteCount();
    r.fits = true;
    return r;
}

// Byte-mode capacity is what any bytes may use; data the encoder packs tighter (digits, capitals) can
// hold more than that, and then a byte count over the capacity would read as an overflow.
std::optional<int> shownCapacity(int bytes, int byteCapacity) {
    if (bytes > byteCapacity) return std::nullopt;
    return byteCapacity;
}

SizeResult qr(const EncodeConfig& config) {
    const int bytes = config.byteCount();
    // The version the encoder really builds: its segment modes make many payloads smaller than byte mode.
    const auto version = BarcodeFactory::matrixSize(config).size;
    if (!version) return overflow(config, "Data exceeds QR capacity at EC " + std::string(label(config.ecLevel)));
    const long long moduleDots = Dpi::moduleDots(config.xDimensionMm, config.dpi);
    const int side = *version * 4 + 17;
    const int total = side + 2 * quietZoneModules(Symbology::qrCode);

    SizeResult r;
    r.physical = PhysicalSize::fromModules(total, total, moduleDots, config.dpi);
    r.modulesWide = r.modulesHigh = side;
    r.logo = logo(config, r.warnings, side, recoveryFraction(config.ecLevel));
    r.description = "Version " + std::to_string(*version) + " \u00B7 " + std::to_string(side) + "\u00D7" +
                    std::to_string(side) + " modules";
    r.byteCount = bytes;
    r.byteCapacity = shownCapacity(bytes, QrCapacity::byteCapacity(*version, config.ecLevel));
    r.fits = true;
    return r;
}

SizeResult dataMatrix(const EncodeConfig& config) {
    const auto side = BarcodeFactory::matrixSize(config).size;
    const DmSize* size = nullptr;
    for (int i = 0; side && i < DataMatrixCapacity::kSizeCount; ++i)
        if (DataMatrixCapacity::sizes()[i].side == *side) size = &DataMatrixCapacity::sizes()[i];
    if (!size) return overflow(config, "Data exceeds the largest Data Matrix symbol");
    const long long moduleDots = Dpi::moduleDots(config.xDimensionMm, config.dpi);
    const int total = size->side + 2 * quietZoneModules(Symbology::dataMatrix);
    const double share =
        static_cast<double>(size->eccCodewords) / static_cast<double>(size->eccCodewords + size->dataCodewords);

    SizeResult r;
    r.physical = PhysicalSize::fromModules(total, total, moduleDots, config.dpi);
    r.modulesWide = r.modulesHigh = size->side;
    // A dead-space is damage at positions the decoder does not know, and Reed-Solomon corrects only
    // half as many such codewords as it has check codewords: the share the logo may eat into is half
    // the check-codeword share (QR's level fractions already are such correctable shares).
    r.logo = logo(config, r.warnings, size->side, share / 2);
    r.warnings.push_back("Data Matrix correction is fixed at " + std::to_string(std::lround(share * 100)) +
                         "% (ECC 200) \u2014 not adjustable.");
    r.description = "Size " + std::to_string(size->side) + "\u00D7" + std::to_string(size->side);
    r.byteCount = config.byteCount();
    r.byteCapacity = shownCapacity(config.byteCount(), size->byteCapacity());
    r.fits = true;
    return r;
}

SizeResult sized(const EncodeConfig& config) {
    switch (config.symbology) {
        case Symbology::qrCode:
            return qr(config);
        case Symbology::dataMatrix:
            return dataMatrix(config);
        default:
            return linear(config);
    }
}

}  // namespace

SizeResult Sizer::compute(const EncodeConfig& config) {
    SizeResult r = sized(config);
    // GS1 data is checked here, not when a writer encodes it: a 2D symbol whose data the encoder refuses
    // is sized from the byte-mode tables without a word from the encoder, and a GS1 scanner rejects a symbol whose
    // element string breaks a rule even when it encodes.
    if (config.gs1ElementString) {
        auto problems = gs1PayloadProblems(config.data, Gs1Payload::elementString, config.symbology);
        r.warnings.insert(r.warnings.end(), std::make_move_iterator(problems.begin()),
                          std::make_move_iterator(problems.end()));
    }
    // The other GS1-128 limit beside its 48 data characters: the symbol's length, quiet zones included.
    // An estimated width (data the encoder refused, which a warning already names) proves nothing.
    constexpr double kGs1_128MaxLengthMm = 165.10;
    const bool estimated = std::find(r.warnings.begin(), r.warnings.end(), kEstimateWarning) != r.warnings.end();
    if (config.symbology == Symbology::gs1_128 && !estimated && r.physical.widthMm > kGs1_128MaxLengthMm + 1e-9) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "A GS1-128 symbol may be at most 165.10 mm long with its quiet zones; this one is %.2f mm",
                      r.physical.widthMm);
        r.warnings.push_back(line);
    }
    return r;
}

}  // namespace kavelo
