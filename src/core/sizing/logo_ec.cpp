#include "core/sizing/logo_ec.h"

namespace kavelo {

LogoBudget LogoEc::evaluate(const LogoGeometry& logo, double recoveryFraction, double ecBudget) {
    LogoBudget result;
    result.coverage = logo.coverage();
    result.budget = recoveryFraction * ecBudget;
    result.maxSafeSideMm = logo.largestSideWithin(result.budget);
    return result;
}

}  // namespace kavelo
