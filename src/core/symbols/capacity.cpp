/*
 * Answers how many bytes each QR version and each square Data Matrix size holds, and which is the
 * smallest that takes a given count. Both searches walk a constant table sorted from small to
 * large, so the first fit is also the smallest. No state is kept between calls.
 */
#include "core/symbols/capacity.h"

#include <array>
#include <string>

#include "core/errors.h"

namespace kavelo {

namespace {

// Byte-mode data capacity of every QR Code version, columns L, M, Q, H.
constexpr std::array<std::array<int, 4>, 40> kQrByteCapacity{{
    {17, 14, 11, 7},          {32, 26, 20, 14},         {53, 42, 32, 24},         {78, 62, 46, 34},
    {106, 84, 60, 44},        {134, 106, 74, 58},       {154, 122, 86, 64},       {192, 152, 108, 84},
    {230, 180, 130, 98},      {271, 213, 151, 119},     {321, 251, 177, 137},     {367, 287, 203, 155},
    {425, 331, 241, 177},     {458, 362, 258, 194},     {520, 412, 292, 220},     {586, 450, 322, 250},
    {644, 504, 364, 280},     {718, 560, 394, 310},     {792, 624, 442, 338},     {858, 666, 482, 382},
    {929, 711, 509, 403},     {1003, 779, 565, 439},    {1091, 857, 611, 461},    {1171, 911, 661, 511},
    {1273, 997, 715, 535},    {1367, 1059, 751, 593},   {1465, 1125, 805, 625},   {1528, 1190, 868, 658},
    {1628, 1264, 908, 698},   {1732, 1370, 982, 742},   {1840, 1452, 1030, 790},  {1952, 1538, 1112, 842},
    {2068, 1628, 1168, 898},  {2188, 1722, 1228, 958},  {2303, 1809, 1283, 983},  {2431, 1911, 1351, 1051},
    {2563, 1989, 1423, 1093}, {2699, 2099, 1499, 1139}, {2809, 2213, 1579, 1219}, {2953, 2331, 1663, 1273},
}};

// The level's numeric value is the table column, so the enumerators must run L, M, Q, H from 0.
constexpr std::size_t column(QrEcLevel level) {
    return static_cast<std::size_t>(level);
}

// The square ECC 200 sizes; rectangular symbols are never produced.
constexpr std::array<DmSize, DataMatrixCapacity::kSizeCount> kDmSizes{{
    {10, 3, 5},     {12, 5, 7},     {14, 8, 10},     {16, 12, 12},     {18, 18, 14},     {20, 22, 18},
    {22, 30, 20},   {24, 36, 24},   {26, 44, 28},    {32, 62, 36},     {36, 86, 42},     {40, 114, 48},
    {44, 144, 56},  {48, 174, 68},  {52, 204, 84},   {64, 280, 112},   {72, 368, 144},   {80, 456, 192},
    {88, 576, 224}, {96, 696, 272}, {104, 816, 336}, {120, 1050, 408}, {132, 1304, 496}, {144, 1558, 620},
}};

}  // namespace

// For 100 bytes at level M the loop passes version 5 (84) and returns 6 (106). Zero bytes give
// version 1; 2332 bytes at M give none.
std::optional<int> QrCapacity::minVersionForBytes(int bytes, QrEcLevel level) {
    for (int v = 1; v <= 40; ++v)
        if (kQrByteCapacity[static_cast<std::size_t>(v - 1)][column(level)] >= bytes) return v;
    return std::nullopt;
}

int QrCapacity::byteCapacity(int version, QrEcLevel level) {
    // The table is indexed without a bounds check below, so the range is enforced first.
    if (version < 1 || version > 40)
        throw ArgumentError("Version must be between 1 and 40", "version", std::to_string(version));
    return kQrByteCapacity[static_cast<std::size_t>(version - 1)][column(level)];
}

int DmSize::byteCapacity() const {
    // Base 256 spends two codewords on its latch and length; whatever the data, this many bytes fit.
    const int bytes = dataCodewords - 2;
    // The smallest table entry has 3 codewords and yields exactly 1, so this floor matters only
    // for a size with fewer.
    if (bytes < 1) return 1;
    if (bytes > dataCodewords) return dataCodewords;
    return bytes;
}

// 20 bytes fit side 20 (22 - 2), while 21 need side 22 (30 - 2). Above 1556 bytes there is none.
std::optional<DmSize> DataMatrixCapacity::minSizeForBytes(int bytes) {
    for (const DmSize& size : kDmSizes)
        if (size.byteCapacity() >= bytes) return size;
    return std::nullopt;
}

// The pointer carries no length: readers stop at kSizeCount. BarcodeFactory turns a position in
// this table into zint's size index, so the order must not change.
const DmSize* DataMatrixCapacity::sizes() {
    return kDmSizes.data();
}

}  // namespace kavelo
