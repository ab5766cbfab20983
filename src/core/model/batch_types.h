#pragma once
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "core/enum_names.h"

namespace kavelo {

enum class PageFormat { a4, letter, a3, legal, flexo12in, flexo24in, flexo36in, flexo12cm, flexo24cm, flexo36cm };

struct PageFormatInfo {
    PageFormat value;
    std::string_view name;
    std::string_view label;
    double widthMm;
    double heightMm;  // +infinity for a continuous roll
};

inline constexpr double kEndless = std::numeric_limits<double>::infinity();
inline constexpr std::array<PageFormatInfo, 10> kPageFormats{{
    {PageFormat::a4, "a4", "A4", 210, 297},
    {PageFormat::letter, "letter", "US Letter", 215.9, 279.4},
    {PageFormat::a3, "a3", "A3", 297, 420},
    {PageFormat::legal, "legal", "US Legal", 215.9, 355.6},
    {PageFormat::flexo12in, "flexo12in", "Flexo 12 in \u00d7 continuous", 304.8, kEndless},
    {PageFormat::flexo24in, "flexo24in", "Flexo 24 in \u00d7 continuous", 609.6, kEndless},
    {PageFormat::flexo36in, "flexo36in", "Flexo 36 in \u00d7 continuous", 914.4, kEndless},
    {PageFormat::flexo12cm, "flexo12cm", "Flexo 12 cm \u00d7 continuous", 120, kEndless},
    {PageFormat::flexo24cm, "flexo24cm", "Flexo 24 cm \u00d7 continuous", 240, kEndless},
    {PageFormat::flexo36cm, "flexo36cm", "Flexo 36 cm \u00d7 continuous", 360, kEndless},
}};

constexpr const PageFormatInfo& info(PageFormat f) {
    return rowOf(kPageFormats, f);
}
constexpr std::string_view name(PageFormat f) {
    return info(f).name;
}
constexpr std::string_view label(PageFormat f) {
    return info(f).label;
}
inline bool isContinuous(PageFormat f) {
    return !std::isfinite(info(f).heightMm);
}

enum class PageOrientation { portrait, landscape };

struct PageOrientationInfo {
    PageOrientation value;
    std::string_view name;
    std::string_view label;
};
inline constexpr std::array<PageOrientationInfo, 2> kPageOrientations{{
    {PageOrientation::portrait, "portrait", "Portrait"},
    {PageOrientation::landscape, "landscape", "Landscape"},
}};
constexpr std::string_view name(PageOrientation o) {
    return rowOf(kPageOrientations, o).name;
}
constexpr std::string_view label(PageOrientation o) {
    return rowOf(kPageOrientations, o).label;
}

}  // namespace kavelo
