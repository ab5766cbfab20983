#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo {

// Replaces the file at `path` with `bytes` so that a reader (or a crash) sees either the old file or
// the whole new one, never a part: the bytes go to a temporary file in the same folder, are flushed
// to disk, and the temporary file is renamed over the target. Throws std::runtime_error with a plain
// reason ("Could not write PATH: …"); no temporary file is left behind then.
void writeFileAtomically(const std::string& path, std::string_view bytes);

// Reads a regular file whole, refusing anything larger than maxBytes (even a file that grows while
// it is read) and anything that is not a regular file (a FIFO given by mistake cannot stall it).
// None, with a one-line reason ("Could not read PATH: …") when that is asked for, on any failure.
std::optional<std::string> readFileLimited(const std::string& path, std::size_t maxBytes,
                                           std::string* reason = nullptr);

}  // namespace kavelo
