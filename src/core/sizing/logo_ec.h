#pragma once
#include "core/model/size_result.h"
#include "core/sizing/logo_geometry.h"

namespace kavelo {

struct LogoEc {
    // The logo as every writer draws it: the share of the symbol's area its white square clears,
    // against the budget (recovery fraction × the share of it the logo may use), and the largest logo
    // whose square stays within that budget.
    static LogoBudget evaluate(const LogoGeometry& logo, double recoveryFraction, double ecBudget);
};

}  // namespace kavelo
