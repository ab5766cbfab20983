#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/symbols/barcode_factory.h"
#include "core/symbols/capacity.h"

using namespace kavelo;

namespace {
constexpr QrEcLevel kLevels[] = {QrEcLevel::low, QrEcLevel::medium, QrEcLevel::quartile, QrEcLevel::high};
}

TEST(QrCapacity, MinVersionAtTheBoundaries) {
    struct Case {
        int bytes;
        QrEcLevel level;
        std::optional<int> version;
    };
    const std::vector<Case> cases{
        {0, QrEcLevel::medium, 1},
        {14, QrEcLevel::medium, 1},
        {15, QrEcLevel::medium, 2},
        {2331, QrEcLevel::medium, 40},
        {2332, QrEcLevel::medium, std::nullopt},
        {2953, QrEcLevel::low, 40},
        {2954, QrEcLevel::low, std::nullopt},
        {1273, QrEcLevel::high, 40},
        {1274, QrEcLevel::high, std::nullopt},
        {271, QrEcLevel::low, 10},
        {272, QrEcLevel::low, 11},
        {7, QrEcLevel::high, 1},
        {8, QrEcLevel::high, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QrCapacity::minVersionForBytes(c.bytes, c.level), c.version)
            << c.bytes << " bytes at " << label(c.level);
}

TEST(QrCapacity, PublishedRows) {
    const int rows[][5] = {
        {1, 17, 14, 11, 7}, {2, 32, 26, 20, 14}, {10, 271, 213, 151, 119}, {40, 2953, 2331, 1663, 1273}};
    for (const auto& row : rows)
        for (int l = 0; l < 4; ++l) EXPECT_EQ(QrCapacity::byteCapacity(row[0], kLevels[l]), row[l + 1]) << row[0];
}

TEST(QrCapacity, ImpossibleVersionsRaiseARangeError) {
    for (int v : {0, 41, -3}) {
        try {
            QrCapacity::byteCapacity(v, QrEcLevel::medium);
            ADD_FAILURE() << v;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.name(), "version");
            EXPECT_EQ(e.value(), std::to_string(v));
        }
    }
}

// Every table entry is exactly what a fixed-version symbol holds in byte mode: the capacity fits
// and one byte more does not. Lower-case letters keep the encoder in byte mode.
TEST(QrCapacity, EveryEntryMatchesTheEncoder) {
    for (int v = 1; v <= 40; ++v) {
        for (QrEcLevel level : kLevels) {
            EncoderSpec spec = BarcodeFactory::build(Symbology::qrCode, level);
            spec.qrVersion = v;
            const int cap = QrCapacity::byteCapacity(v, level);
            const Symbol s = BarcodeFactory::encode(spec, std::string(static_cast<std::size_t>(cap), 'k'));
            EXPECT_EQ(s.columns, v * 4 + 17);
            EXPECT_THROW(BarcodeFactory::encode(spec, std::string(static_cast<std::size_t>(cap) + 1, 'k')), FormatError)
                << "version " << v << " level " << label(level);
        }
    }
}

TEST(DataMatrixCapacity, SizeTable) {
    const DmSize* sizes = DataMatrixCapacity::sizes();
    const int expected[][4] = {
        {10, 3, 5, 1},        {12, 5, 7, 3},          {14, 8, 10, 6},         {16, 12, 12, 10},
        {18, 18, 14, 16},     {20, 22, 18, 20},       {22, 30, 20, 28},       {24, 36, 24, 34},
        {26, 44, 28, 42},     {32, 62, 36, 60},       {36, 86, 42, 84},       {40, 114, 48, 112},
        {44, 144, 56, 142},   {48, 174, 68, 172},     {52, 204, 84, 202},     {64, 280, 112, 278},
        {72, 368, 144, 366},  {80, 456, 192, 454},    {88, 576, 224, 574},    {96, 696, 272, 694},
        {104, 816, 336, 814}, {120, 1050, 408, 1048}, {132, 1304, 496, 1302}, {144, 1558, 620, 1556},
    };
    for (int i = 0; i < DataMatrixCapacity::kSizeCount; ++i) {
        EXPECT_EQ(sizes[i].side, expected[i][0]);
        EXPECT_EQ(sizes[i].dataCodewords, expected[i][1]);
        EXPECT_EQ(sizes[i].eccCodewords, expected[i][2]);
        EXPECT_EQ(sizes[i].byteCapacity(), expected[i][3]);
    }
}

TEST(DataMatrixCapacity, MinSizeAtTheBoundaries) {
    const std::vector<std::pair<int, std::optional<int>>> cases{
        {0, 10}, {1, 10}, {2, 12}, {34, 24}, {35, 26}, {1556, 144}, {1557, std::nullopt},
    };
    for (const auto& [bytes, side] : cases) {
        const auto size = DataMatrixCapacity::minSizeForBytes(bytes);
        EXPECT_EQ(size ? std::optional<int>(size->side) : std::nullopt, side) << bytes;
    }
}

TEST(DataMatrixCapacity, ByteCapacityIsClampedToTheDataCodewords) {
    EXPECT_EQ((DmSize{10, 2, 5}.byteCapacity()), 1);  // would be 0
    EXPECT_EQ((DmSize{10, 1, 5}.byteCapacity()), 1);
}

// The capacity holds for any bytes, even those that cost the encoder most: each size's capacity
// fits that very size, so the sizer never promises a smaller symbol than is drawn.
TEST(DataMatrixCapacity, EverySizeHoldsItsCapacityOfAnyBytes) {
    const DmSize* sizes = DataMatrixCapacity::sizes();
    for (int i = 0; i < DataMatrixCapacity::kSizeCount; ++i) {
        for (char fill : {'\xff', 'k', '7', '\x80'}) {
            EncoderSpec spec = BarcodeFactory::build(Symbology::dataMatrix);
            spec.dataMatrixSide = sizes[i].side;
            const Symbol s =
                BarcodeFactory::encode(spec, std::string(static_cast<std::size_t>(sizes[i].byteCapacity()), fill));
            EXPECT_EQ(s.columns, sizes[i].side) << "fill " << int(static_cast<unsigned char>(fill));
            EXPECT_EQ(s.rows, sizes[i].side);
        }
    }
}
