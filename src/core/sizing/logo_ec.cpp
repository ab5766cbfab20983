#include "core/sizing/logo_ec.h"

#include <cmath>

namespace kavelo {

LogoBudget LogoEc::evaluate(double logoSideMm, double recoveryFraction, double ecBudget, double symbolSideMm) {
    const double ratio = symbolSideMm > 0 ? logoSideMm / symbolSideMm : 0.0;
    LogoBudget result;
    result.coverage = ratio * ratio;
    result.budget = recoveryFraction * ecBudget;
    result.maxSafeSideMm = symbolSideMm * std::sqrt(recoveryFraction * ecBudget);
    return result;
}

}  // namespace kavelo
