#include "core/progress.h"

#include "core/errors.h"

namespace kavelo {

void Progress::step(long long done, long long total) const {
    if (report) report(done, total);
    if (cancelled && cancelled()) throw Cancelled();
}

}  // namespace kavelo
