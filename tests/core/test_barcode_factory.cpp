/*
 * Checks BarcodeFactory from both sides: what it draws must decode to the exact payload, and what
 * it cannot carry unaltered must be refused with an exception. Specs come either from build, which
 * takes the symbology and error correction level, or from forConfig, which also looks at the data
 * and fixes a symbol size. Either kind then goes to encode with the data, and the resulting Symbol
 * is measured, decoded or read for its printed text. Several expected numbers sit right at a
 * capacity limit, so changing the length of a test string can move it to another symbol size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/symbols/barcode_factory.h"
#include "support/test_support.h"

using namespace kavelo;

namespace {

// A GTIN under AI 01 and a serial under AI 21. AI 01 has a fixed length of 14 digits, so no
// separator is needed before the 21, and the final 8 is the GTIN's valid check digit.
constexpr const char* kElementString = "(01)80614141123458(21)6789";

struct RoundTrip {
    // Becomes the test name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    EncoderSpec spec;
    std::string data;
    std::string decoded;  // what a scanner reports, symbology identifier first for GS1
};

// Sets the GS1 flag after build, which does not take it. The GS1-128 rows leave it false and still
// decode as GS1, because their symbology already settles that.
EncoderSpec spec(Symbology s, bool gs1 = false, QrEcLevel level = QrEcLevel::medium) {
    EncoderSpec e = BarcodeFactory::build(s, level);
    e.gs1 = gs1;
    return e;
}

class EncodeRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

}  // namespace

TEST_P(EncodeRoundTrip, ScannerReadsTheExactPayload) {
    const RoundTrip& c = GetParam();
    const Symbol symbol = BarcodeFactory::encode(c.spec, c.data);
    EXPECT_EQ(symbol.symbology, c.spec.symbology);
    // Fatal, because decoding a grid whose module count disagrees with its dimensions would be
    // meaningless. The cast makes the product a std::size_t like size().
    ASSERT_EQ(symbol.modules.size(), static_cast<std::size_t>(symbol.columns) * symbol.rows);
    EXPECT_EQ(test::decodeSymbol(symbol), c.decoded);
}

// GS1 and EAN/UPC rows expect a symbology identifier such as ]C1 or ]E0 before the data; plain
// rows expect the payload alone. Brackets around an AI are notation and vanish from the decoded
// GS1 text, while plain Code 128 keeps them. The separator row splits its literal after \x1D
// because a hex escape takes in every hex digit that follows, so the 1 and 0 of AI 10 would
// otherwise join it.
INSTANTIATE_TEST_SUITE_P(
    AllSymbologies, EncodeRoundTrip,
    ::testing::Values(
        RoundTrip{"QrText", spec(Symbology::qrCode), "https://kavelo.example/hello", "https://kavelo.example/hello"},
        RoundTrip{"QrUtf8", spec(Symbology::qrCode, false, QrEcLevel::high), "Grüße — 5 €", "Grüße — 5 €"},
        RoundTrip{"QrLow", spec(Symbology::qrCode, false, QrEcLevel::low), "abc", "abc"},
        RoundTrip{"QrGs1", spec(Symbology::qrCode, true), kElementString, "]Q30180614141123458216789"},
        RoundTrip{"DataMatrixText", spec(Symbology::dataMatrix), "https://id.gs1.org/01/80614141123458/21/6789",
                  "https://id.gs1.org/01/80614141123458/21/6789"},
        RoundTrip{"DataMatrixGs1", spec(Symbology::dataMatrix, true), kElementString, "]d20180614141123458216789"},
        RoundTrip{"Gs1_128", spec(Symbology::gs1_128), kElementString, "]C10180614141123458216789"},
        // A variable-length field followed by another AI needs the group separator.
        RoundTrip{"Gs1_128Separator", spec(Symbology::gs1_128), "(01)80614141123458(21)AB-7(10)LOT1",
                  "]C10180614141123458"
                  "21AB-7\x1D"
                  "10LOT1"},
        RoundTrip{"Code128Digits", spec(Symbology::code128), "0123456789", "0123456789"},
        RoundTrip{"Code128Mixed", spec(Symbology::code128), "Kavelo (01) x=42", "Kavelo (01) x=42"},
        RoundTrip{"Code128Latin1", spec(Symbology::code128), "café", "café"},
        RoundTrip{"Code39", spec(Symbology::code39), "KAVELO-39 2024.5", "KAVELO-39 2024.5"},
        RoundTrip{"Ean13", spec(Symbology::ean13), "4006381333931", "]E04006381333931"},
        RoundTrip{"Ean8", spec(Symbology::ean8), "96385074", "]E496385074"},
        RoundTrip{"UpcA", spec(Symbology::upcA), "036000291452", "]E0036000291452"}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// The widths follow from the symbologies. Code 128 uses 11 modules per character and 13 for the
// stop: 0123456789 is a start, five digit pairs and a check, so 7 × 11 + 13 = 90. AB12 has no such
// pairing and takes 6 × 11 + 13 = 79. Code 39 adds an asterisk at each end, so ABCDE is 7
// characters of 12 modules plus 6 gaps, again 90.
TEST(BarcodeFactory, LinearWidthsAreTheSymbolsOwnModules) {
    struct Case {
        Symbology symbology;
        std::string data;
        int columns;
    };
    const std::vector<Case> cases{
        {Symbology::ean13, "4006381333931", 95}, {Symbology::ean8, "96385074", 67},
        {Symbology::upcA, "036000291452", 95},   {Symbology::gs1_128, kElementString, 167},
        {Symbology::code128, "0123456789", 90},  {Symbology::code128, "AB12", 79},
        {Symbology::code39, "ABCDE", 90},
    };
    for (const Case& c : cases) {
        const Symbol s = BarcodeFactory::encode(BarcodeFactory::build(c.symbology), c.data);
        EXPECT_EQ(s.columns, c.columns) << c.data;
        EXPECT_EQ(s.rows, 1) << c.data;
        // A linear symbol starts and ends with a bar: no quiet zone is part of the pattern.
        EXPECT_TRUE(s.dark(0, 0)) << c.data;
        EXPECT_TRUE(s.dark(s.columns - 1, 0)) << c.data;
    }
}

TEST(BarcodeFactory, HumanReadableText) {
    struct Case {
        Symbology symbology;
        bool elementString;
        std::string data;
        std::string text;
    };
    const std::vector<Case> cases{
        {Symbology::code39, false, "AB1", "*AB1*"},
        {Symbology::ean13, false, "4006381333931", "4006381333931"},
        // GS1-128 shows each AI in parentheses, whether the element string was built or typed.
        {Symbology::gs1_128, true, kElementString, "(01) 80614141123458 (21) 6789"},
        {Symbology::gs1_128, true, "(01)80614141123458", "(01) 80614141123458"},
        {Symbology::gs1_128, false, "(01)80614141123458(21)AB-7(10)LOT1", "(01) 80614141123458 (21) AB-7 (10) LOT1"},
        // Plain Code 128 carries brackets as data and shows them as they are.
        {Symbology::code128, false, "Kavelo (01) x=42", "Kavelo (01) x=42"},
    };
    for (const Case& c : cases) {
        // Goes through forConfig rather than build because the element string flag lives in
        // EncodeConfig. The data is given twice: in the config for sizing and to encode for
        // drawing.
        EncodeConfig config;
        config.symbology = c.symbology;
        config.data = c.data;
        config.gs1ElementString = c.elementString;
        EXPECT_EQ(BarcodeFactory::encode(BarcodeFactory::forConfig(config), c.data).humanReadable, c.text) << c.data;
    }
}

TEST(BarcodeFactory, ForConfigFixesTheSizeTheSizerChose) {
    EncodeConfig qr;
    qr.symbology = Symbology::qrCode;
    qr.ecLevel = QrEcLevel::medium;
    qr.data = std::string(20, 'x');  // 20 bytes at M: version 2
    EncoderSpec s = BarcodeFactory::forConfig(qr);
    ASSERT_TRUE(s.qrVersion.has_value());
    EXPECT_EQ(*s.qrVersion, 2);
    EXPECT_FALSE(s.gs1);
    // A QR side is 17 + 4 × version modules, so version 2 gives 25 and version 1, expected further
    // down, gives 21.
    Symbol symbol = BarcodeFactory::encode(s, qr.data);
    EXPECT_EQ(symbol.columns, 25);
    EXPECT_EQ(symbol.rows, 25);
    // Digits are packed tighter than bytes: 20 of them fit version 1, and so the sizer says.
    qr.data = std::string(20, '7');
    // The spec is built anew because the data changed; the one made for 20 bytes would still ask
    // for version 2.
    symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(qr), qr.data);
    EXPECT_EQ(symbol.columns, 21);
    EXPECT_EQ(test::decodeSymbol(symbol), qr.data);

    EncodeConfig dm;
    dm.symbology = Symbology::dataMatrix;
    // As plain ASCII the 34 letters would need 34 codewords, over the 30 that 22×22 holds. In C40
    // the first 33 take 22, which leaves room for the mode switch and the last letter.
    dm.data = std::string(34, 'A');  // C40 packs three capitals in two codewords: 22×22, not 24×24
    s = BarcodeFactory::forConfig(dm);
    ASSERT_TRUE(s.dataMatrixSide.has_value());
    EXPECT_EQ(*s.dataMatrixSide, 22);
    symbol = BarcodeFactory::encode(s, dm.data);
    EXPECT_EQ(symbol.columns, 22);
    EXPECT_EQ(symbol.rows, 22);
    EXPECT_EQ(test::decodeSymbol(symbol), dm.data);

    dm.data = kElementString;
    dm.gs1ElementString = true;
    // The element string flag in the config must reach the spec, or the decoded text would lack
    // its ]d2 identifier.
    s = BarcodeFactory::forConfig(dm);
    EXPECT_TRUE(s.gs1);
    EXPECT_EQ(test::decodeSymbol(BarcodeFactory::encode(s, dm.data)), "]d20180614141123458216789");

    // Too much data for any version: no version is fixed and the encoder refuses.
    qr.data = std::string(2332, 'x');
    // Version 40 at level M holds 2331 bytes, so 2332 is one too many. forConfig itself must not
    // throw here: it leaves the version empty and the failure surfaces in encode.
    s = BarcodeFactory::forConfig(qr);
    EXPECT_FALSE(s.qrVersion.has_value());
    EXPECT_THROW(BarcodeFactory::encode(s, qr.data), FormatError);

    // The GS1 flag is a 2D encoder setting; a linear spec is fully determined by its symbology.
    EncodeConfig linear;
    linear.symbology = Symbology::code128;
    linear.gs1ElementString = true;
    EXPECT_FALSE(BarcodeFactory::forConfig(linear).gs1);
}

// For Data Matrix the fixed side acts as a minimum. A 10×10 symbol has 3 data codewords, far too
// few for eleven characters, so the encoder moves to a larger square. A fixed QR version, tested
// next, is strict instead.
TEST(BarcodeFactory, DataMatrixTooSmallForTheFixedSizeGrowsInstead) {
    EncoderSpec s = BarcodeFactory::build(Symbology::dataMatrix);
    s.dataMatrixSide = 10;
    const Symbol symbol = BarcodeFactory::encode(s, "hello world");
    EXPECT_GT(symbol.columns, 10);
    EXPECT_EQ(symbol.columns, symbol.rows);
    EXPECT_EQ(test::decodeSymbol(symbol), "hello world");
}

TEST(BarcodeFactory, QrFixedVersionTooSmallFails) {
    EncoderSpec s = BarcodeFactory::build(Symbology::qrCode, QrEcLevel::high);
    s.qrVersion = 1;
    // Version 1 at level H holds 7 bytes, so 8 is the first length that fails.
    EXPECT_THROW(BarcodeFactory::encode(s, std::string(8, 'x')), FormatError);
    // Versions end at 40. Asking for 41 is a wrong argument rather than bad data, so the exception
    // type differs even though "x" would fit.
    s.qrVersion = 41;
    EXPECT_THROW(BarcodeFactory::encode(s, "x"), ArgumentError);
}

TEST(BarcodeFactory, RefusesDataItCannotCarryUnaltered) {
    struct Case {
        Symbology symbology;
        std::string data;
        // A fragment the error text must contain. It tells apart the reasons for refusal: for EAN
        // and UPC a wrong length or a non-digit names the digit count, while a wrong check digit
        // names the symbology.
        std::string messageContains;
    };
    // Nothing is repaired on the caller's behalf: a missing check digit is not added, lowercase is
    // not raised for Code 39, and a 13-digit number is not shortened for UPC-A. The É row also
    // requires the message to quote the whole character, not one of its UTF-8 bytes.
    const std::vector<Case> cases{
        {Symbology::gs1_128, "(01)80614141123459(21)6789", "GS1-128"},                // wrong GTIN check digit
        {Symbology::gs1_128, "(01)80614141123458(21)123456789012345678901", "(21)"},  // serial over 20
        {Symbology::gs1_128, "(01)80614141123458(21)67 89", "(21)"},                  // space not in the AI 21 set
        {Symbology::gs1_128, "0180614141123458", "GS1-128"},                          // not an element string
        {Symbology::code128, "5 €", "Code 128"},
        {Symbology::code128, "", "Code 128"},
        {Symbology::code128, std::string(200, 'a'), "Code 128"},
        {Symbology::code39, "abc", "\"a\""},  // the encoder would uppercase it
        {Symbology::code39, "A*B", "\"*\""},
        {Symbology::code39, "CAFÉ", "\"É\""},
        {Symbology::ean13, "400638133393", "13 digits"},
        {Symbology::ean13, "40063813339310", "13 digits"},
        {Symbology::ean13, "4006381333931+12", "13 digits"},  // no add-on
        {Symbology::ean13, "4006381333932", "EAN-13"},        // wrong check digit
        {Symbology::ean8, "4006381333931", "8 digits"},
        {Symbology::ean8, "9638507", "8 digits"},
        {Symbology::ean8, "12345", "8 digits"},  // zint would draw an add-on alone
        {Symbology::ean8, "96385075", "EAN-8"},
        {Symbology::upcA, "0036000291452", "12 digits"},
        {Symbology::upcA, "03600029145A", "12 digits"},
        {Symbology::upcA, "036000291453", "UPC-A"},
        {Symbology::qrCode, "", "QR Code"},
        {Symbology::dataMatrix, std::string(1600, '\xff'), "Data Matrix"},
    };
    for (const Case& c : cases) {
        // A try block instead of EXPECT_THROW, because the message has to be inspected too. An
        // exception of another type is not caught here and fails the test.
        try {
            BarcodeFactory::encode(BarcodeFactory::build(c.symbology), c.data);
            // Does not end the test, so the remaining rows still run. The data is cut to 40 bytes
            // because some rows are hundreds of bytes long.
            ADD_FAILURE() << label(c.symbology) << " accepted " << c.data.substr(0, 40);
        } catch (const FormatError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.messageContains), std::string::npos) << message;
            EXPECT_EQ(message.find("Error "), std::string::npos) << message;  // no encoder error numbers
        }
    }
}
