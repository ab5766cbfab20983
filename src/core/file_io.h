#pragma once
#include <string>
#include <string_view>

namespace kavelo {

// Replaces the file at `path` with `bytes` so that a reader (or a crash) sees either the old file or
// the whole new one, never a part: the bytes go to a temporary file in the same folder, are flushed
// to disk, and the temporary file is renamed over the target. Throws std::runtime_error with a plain
// reason ("Could not write PATH: …"); no temporary file is left behind then.
void writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace kavelo
