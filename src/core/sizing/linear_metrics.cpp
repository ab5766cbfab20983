#include "core/sizing/linear_metrics.h"

#include "core/errors.h"
#include "core/symbols/barcode_factory.h"
#include "core/text.h"

namespace kavelo {

namespace {

void require1D(Symbology symbology) {
    if (is2D(symbology))
        throw ArgumentError(std::string(label(symbology)) + " is not 1D", "symbology", std::string(name(symbology)));
}

}  // namespace

int LinearMetrics::estimate(Symbology symbology, const std::string& data) {
    require1D(symbology);
    const int n = static_cast<int>(text::utf16Length(data));
    switch (symbology) {
        case Symbology::code128:
        case Symbology::gs1_128: {
            const int c = text::isAsciiDigits(data) ? (n + 1) / 2 : n;
            return (c + 2) * 11 + 13;
        }
        case Symbology::code39:
            return (n + 2) * 14 - 1;
        case Symbology::ean13:
            return 95;
        case Symbology::ean8:
            return 67;
        case Symbology::upcA:
            return 95;
        default:
            return 0;
    }
}

LinearWidth LinearMetrics::measure(Symbology symbology, const std::string& data) {
    require1D(symbology);
    const bool fixedWidth =
        symbology == Symbology::ean13 || symbology == Symbology::ean8 || symbology == Symbology::upcA;
    try {
        const int columns = BarcodeFactory::encode(BarcodeFactory::build(symbology), data).columns;
        return {fixedWidth ? estimate(symbology, data) : columns, false, std::nullopt};
    } catch (const FormatError& e) {
        return {estimate(symbology, data), !fixedWidth, std::string(e.what())};
    }
}

}  // namespace kavelo
