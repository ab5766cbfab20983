#pragma once
#include "core/model/size_result.h"

namespace kavelo {

struct LogoEc {
    static LogoBudget evaluate(double logoSideMm, double recoveryFraction, double ecBudget, double symbolSideMm);
};

}  // namespace kavelo
