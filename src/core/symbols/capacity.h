#pragma once
#include <optional>

#include "core/model/symbology.h"

namespace kavelo {

// Byte-mode capacities of QR Code versions 1 to 40.
struct QrCapacity {
    static std::optional<int> minVersionForBytes(int bytes, QrEcLevel level);
    static int byteCapacity(int version, QrEcLevel level);  // ArgumentError outside 1..40
};

// One square Data Matrix ECC 200 size.
struct DmSize {
    int side = 10;
    int dataCodewords = 3;
    int eccCodewords = 5;
    int byteCapacity() const;
};

struct DataMatrixCapacity {
    static std::optional<DmSize> minSizeForBytes(int bytes);
    static const DmSize* sizes();  // the 24 square sizes in ascending order
    static constexpr int kSizeCount = 24;
};

}  // namespace kavelo
