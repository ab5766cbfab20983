// Feeds arbitrary bytes to the project reader. Anything must either be refused cleanly or yield a
// workspace that writes out and reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/project/project_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kavelo::ProjectIo;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto opened = ProjectIo::decode(text, "fuzz.kavelo");
    if (!opened) {
        const std::string& reason = opened.error().message;
        if (reason.empty() || reason.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const auto* label = opened->label ? &*opened->label : nullptr;
    const std::string written = ProjectIo::encode(opened->settings, label);
    const auto reread = ProjectIo::decode(written, "fuzz.kavelo");
    if (!reread) std::abort();
    const auto* relabel = reread->label ? &*reread->label : nullptr;
    if (ProjectIo::encode(reread->settings, relabel) != written) std::abort();
    return 0;
}
