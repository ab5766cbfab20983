#pragma once
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavelo::gs1 {

// Writes fields most significant bit first into the 96 bits of an EPC (SGTIN-96, SSCC-96).
class Bits96 {
public:
    void put(std::uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i, ++at_)
            if ((value >> i) & 1U)
                bytes_[static_cast<std::size_t>(at_ / 8)] |= static_cast<unsigned char>(0x80U >> (at_ % 8));
    }
    // The 96 bits as 24 upper-case hex digits; bits never written are zero.
    std::string hex() const {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string out;
        for (unsigned char b : bytes_) {
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0x0F]);
        }
        return out;
    }

private:
    std::array<unsigned char, 12> bytes_{};
    int at_ = 0;
};

// A run of at most 19 decimal digits as a number; the callers have checked the digits.
inline std::uint64_t decimalValue(std::string_view digits) {
    std::uint64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// The EPC partition table shared by SGTIN-96 and SSCC-96 (EPC Tag Data Standard): the partition value
// is the row whose GS1 Company Prefix has the given digits, and the prefix takes these bits. The rest
// of the identifier fills the bits left over (44 in SGTIN-96, 58 in SSCC-96).
struct EpcPartition {
    int prefixDigits;
    int prefixBits;
};
inline constexpr std::array<EpcPartition, 7> kEpcPartitions{
    {{12, 40}, {11, 37}, {10, 34}, {9, 30}, {8, 27}, {7, 24}, {6, 20}}};

// The partition value for a company prefix of that many digits; -1 outside 6 to 12.
constexpr int epcPartition(int prefixDigits) {
    for (std::size_t i = 0; i < kEpcPartitions.size(); ++i)
        if (kEpcPartitions[i].prefixDigits == prefixDigits) return static_cast<int>(i);
    return -1;
}

}  // namespace kavelo::gs1
