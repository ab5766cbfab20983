#include "core/symbols/barcode_factory.h"

#include <zint.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/errors.h"
#include "core/gs1/element_string.h"
#include "core/symbols/capacity.h"
#include "core/text.h"

namespace kavelo {

namespace {

using ZintPtr = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;

// zint's own messages start with "Error 123: " (or "Warning 123: "); the number means nothing to a user.
std::string cleanMessage(const char* errtxt) {
    std::string message = errtxt;
    const auto colon = message.find(": ");
    if (colon != std::string::npos && (message.rfind("Error ", 0) == 0 || message.rfind("Warning ", 0) == 0))
        message.erase(0, colon + 2);
    // "CSET 82" is the standard's name for the set of characters a GS1 field may hold.
    const std::string cset = "Invalid CSET 82 character";
    if (const auto at = message.find(cset); at != std::string::npos)
        message.replace(at, cset.size(), "character not allowed in a GS1 field:");
    if (message.empty()) message = "The data cannot be encoded";
    return message;
}

std::string prefixed(Symbology symbology, const std::string& message) {
    return std::string(label(symbology)) + ": " + message;
}

bool isCode39Char(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return true;
    return c == ' ' || c == '-' || c == '.' || c == '$' || c == '/' || c == '+' || c == '%';
}

// zint uppercases Code 39 without a word; a symbol that reads back differently is worse than none.
void checkCode39(const std::string& data) {
    for (char32_t c : text::toCodePoints(data)) {
        if (isCode39Char(c)) continue;
        const std::string shown = text::fromCodePoint(c);
        throw FormatError("Code 39 cannot carry \"" + shown +
                              "\": only digits, capital letters A–Z, space and - . $ / + % are allowed",
                          shown);
    }
}

// EAN and UPC take exactly their digit count, check digit included. Checked here because zint reads
// other lengths as a different symbol (8 digits as an EAN-13, up to 5 as an add-on alone).
void checkDigits(Symbology symbology, const std::string& data, std::size_t digits) {
    if (data.size() != digits || !text::isAsciiDigits(data))
        throw FormatError(std::string(label(symbology)) + " needs exactly " + std::to_string(digits) +
                              " digits, check digit included",
                          data);
}

int zintType(Symbology symbology) {
    switch (symbology) {
        case Symbology::qrCode:
            return BARCODE_QRCODE;
        case Symbology::dataMatrix:
            return BARCODE_DATAMATRIX;
        case Symbology::gs1_128:
            return BARCODE_GS1_128;
        case Symbology::code128:
            return BARCODE_CODE128;
        case Symbology::code39:
            return BARCODE_CODE39;
        case Symbology::ean13:
            return BARCODE_EANX_CHK;
        case Symbology::ean8:
            return BARCODE_EANX_CHK;
        case Symbology::upcA:
            return BARCODE_UPCA_CHK;
    }
    return BARCODE_CODE128;
}

constexpr int kGs1Input = GS1_MODE | GS1PARENS_MODE;

int inputMode(const EncoderSpec& spec) {
    switch (spec.symbology) {
        case Symbology::gs1_128:
            return kGs1Input;
        case Symbology::qrCode:
        case Symbology::dataMatrix:
            return spec.gs1 ? kGs1Input : DATA_MODE;
        // Code 128 carries ISO 8859-1: UTF-8 is converted to it, and anything beyond is refused.
        case Symbology::code128:
            return UNICODE_MODE;
        default:
            return DATA_MODE;
    }
}

// zint's size index for a square Data Matrix side: 1 = 10×10 … 24 = 144×144.
int dataMatrixIndex(int side) {
    const DmSize* sizes = DataMatrixCapacity::sizes();
    for (int i = 0; i < DataMatrixCapacity::kSizeCount; ++i)
        if (sizes[i].side == side) return i + 1;
    throw ArgumentError("Not a square Data Matrix size", "dataMatrixSide", std::to_string(side));
}

struct Attempt {
    ZintPtr symbol{nullptr, &ZBarcode_Delete};
    int status = 0;
};

Attempt run(const EncoderSpec& spec, const std::string& data, int dataMatrixSizeIndex) {
    Attempt a;
    a.symbol.reset(ZBarcode_Create());
    if (!a.symbol) throw std::bad_alloc();
    zint_symbol* s = a.symbol.get();
    s->symbology = zintType(spec.symbology);
    s->input_mode = inputMode(spec);
    s->warn_level = WARN_FAIL_ALL;
    s->eci = 0;
    s->output_options = 0;
    switch (spec.symbology) {
        case Symbology::qrCode:
            s->option_1 = static_cast<int>(spec.ecLevel) + 1;
            s->option_2 = spec.qrVersion.value_or(0);
            break;
        case Symbology::dataMatrix:
            s->option_2 = dataMatrixSizeIndex;
            s->option_3 = DM_SQUARE;
            break;
        default:
            break;  // no check characters, add-ons or other extras: only the symbol itself
    }
    a.status = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    return a;
}

}  // namespace

EncoderSpec BarcodeFactory::build(Symbology symbology, QrEcLevel ecLevel) {
    EncoderSpec spec;
    spec.symbology = symbology;
    spec.ecLevel = ecLevel;
    return spec;
}

EncoderSpec BarcodeFactory::forConfig(const EncodeConfig& config) {
    EncoderSpec spec = build(config.symbology, config.ecLevel);
    if (is2D(config.symbology) || config.symbology == Symbology::gs1_128) spec.gs1 = config.gs1ElementString;
    if (config.symbology == Symbology::qrCode) spec.qrVersion = matrixSize(config).size;
    if (config.symbology == Symbology::dataMatrix) spec.dataMatrixSide = matrixSize(config).size;
    return spec;
}

MatrixSize BarcodeFactory::matrixSize(const EncodeConfig& config) {
    if (!is2D(config.symbology)) return {};
    EncoderSpec spec = build(config.symbology, config.ecLevel);
    spec.gs1 = config.gs1ElementString;
    const std::string key = std::to_string(static_cast<int>(spec.symbology)) + ':' +
                            std::to_string(static_cast<int>(spec.ecLevel)) + (spec.gs1 ? ":g:" : ":t:") + config.data;

    // Enough for a screenful of runs and single symbols; cleared as a whole when full.
    constexpr std::size_t kCacheLimit = 1024;
    static std::mutex mutex;
    static std::unordered_map<std::string, MatrixSize> cache;
    {
        const std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }

    MatrixSize result;
    const bool qr = config.symbology == Symbology::qrCode;
    const Attempt a = config.data.empty() ? Attempt{} : run(spec, config.data, 0);
    if (!config.data.empty() && a.status == 0) {
        result.size = qr ? (a.symbol->width - 17) / 4 : a.symbol->width;
    } else if (a.status == ZINT_ERROR_TOO_LONG) {
        result.tooLong = true;
    } else {
        // Not a matter of length (data a GS1 parser refuses, say): the byte-mode tables size it, and the
        // writers say why the encoder refuses it.
        if (qr) {
            result.size = QrCapacity::minVersionForBytes(config.byteCount(), config.ecLevel);
        } else if (auto size = DataMatrixCapacity::minSizeForBytes(config.byteCount())) {
            result.size = size->side;
        }
        result.tooLong = !result.size;
    }
    const std::lock_guard lock(mutex);
    if (cache.size() >= kCacheLimit) cache.clear();
    cache.emplace(key, result);
    return result;
}

Symbol BarcodeFactory::encode(const EncoderSpec& spec, const std::string& data) {
    if (spec.qrVersion && (*spec.qrVersion < 1 || *spec.qrVersion > 40))
        throw ArgumentError("Version must be between 1 and 40", "version", std::to_string(*spec.qrVersion));
    switch (spec.symbology) {
        case Symbology::code39:
            checkCode39(data);
            break;
        case Symbology::ean13:
            checkDigits(spec.symbology, data, 13);
            break;
        case Symbology::ean8:
            checkDigits(spec.symbology, data, 8);
            break;
        case Symbology::upcA:
            checkDigits(spec.symbology, data, 12);
            break;
        default:
            break;
    }
    if (data.empty()) throw FormatError(prefixed(spec.symbology, "There is no data to encode"));

    const int sizeIndex =
        spec.symbology == Symbology::dataMatrix && spec.dataMatrixSide ? dataMatrixIndex(*spec.dataMatrixSide) : 0;
    Attempt a = run(spec, data, sizeIndex);
    // The capacity table is a guarantee for any bytes; should the encoder still need more room,
    // a larger symbol is better than none.
    if (a.status == ZINT_ERROR_TOO_LONG && sizeIndex != 0) a = run(spec, data, 0);
    if (a.status != 0) throw FormatError(prefixed(spec.symbology, cleanMessage(a.symbol->errtxt)), data);

    const zint_symbol* s = a.symbol.get();
    Symbol out;
    out.symbology = spec.symbology;
    out.columns = s->width;
    out.rows = s->rows;
    out.modules.resize(static_cast<std::size_t>(out.columns) * static_cast<std::size_t>(out.rows));
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.columns; ++x)
            out.modules[static_cast<std::size_t>(y) * out.columns + x] = (s->encoded_data[y][x / 8] >> (x % 8)) & 1;
    out.humanReadable = reinterpret_cast<const char*>(s->text);
    // The encoder's own text drops the difference between an AI's brackets and brackets in the data;
    // the AI boundaries come from how the element string was built.
    if (spec.symbology == Symbology::gs1_128)
        out.humanReadable = humanReadableInterpretation(
            splitElementString(data, spec.gs1 ? ElementStringLayout::product : ElementStringLayout::typed));
    return out;
}

}  // namespace kavelo
