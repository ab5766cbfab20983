#pragma once
#include <functional>

namespace kavelo {

// How long work (an export, a check of a long list) tells its caller how far it is, and hears that it
// should stop. Both are optional; the work calls `step` between its units (a page, a row), never inside
// one, so a stop never leaves half a unit behind.
struct Progress {
    std::function<void(long long done, long long total)> report;
    std::function<bool()> cancelled;

    // Reports the position, then throws Cancelled when the caller has asked to stop.
    // (Cancelled is in core/errors.h, which this header leaves out: ZXing's headers define a macro that
    // clashes with a name there.)
    void step(long long done, long long total) const;
};

}  // namespace kavelo
