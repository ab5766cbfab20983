#pragma once
#include "core/model/encode_config.h"
#include "core/model/size_result.h"

namespace kavelo {

struct Sizer {
    // Physical size, description, capacity, logo budget and warnings of one symbol. Never raises for data.
    static SizeResult compute(const EncodeConfig& config);
};

}  // namespace kavelo
