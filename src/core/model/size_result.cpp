#include "core/model/size_result.h"

#include "core/text.h"

namespace kavelo {

namespace {
constexpr const char* kTimes = " \u00D7 ";
}

std::string PhysicalSize::mm() const {
    return text::fixed(widthMm, 2) + kTimes + text::fixed(heightMm, 2) + " mm";
}

std::string PhysicalSize::inch() const {
    return text::fixed(widthInch(), 3) + kTimes + text::fixed(heightInch(), 3) + " in";
}

std::string PhysicalSize::px() const {
    return std::to_string(widthPx) + kTimes + std::to_string(heightPx) + " px";
}

PhysicalSize PhysicalSize::fromModules(long long widthModules, long long heightModules, long long moduleDots,
                                       double dpi) {
    PhysicalSize size;
    size.dpi = dpi;
    size.widthPx = moduleDots * widthModules;
    size.heightPx = moduleDots * heightModules;
    size.widthMm = static_cast<double>(size.widthPx) / dpi * 25.4;
    size.heightMm = static_cast<double>(size.heightPx) / dpi * 25.4;
    return size;
}

}  // namespace kavelo
