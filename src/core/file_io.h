#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace kavelo {

// Replaces the file at `path` with `bytes` so that a reader (or a crash) sees either the old file or
// the whole new one, never a part: the bytes go to a temporary file in the same folder, are flushed
// to disk, and the temporary file is renamed over the target. A link is written through; a target
// that exists and is not a regular file (a device, a FIFO, a folder) is refused before anything is
// created. The temporary file has no name until just before the rename where the system allows it,
// so a killed save leaves nothing; temporaries of this target left by processes that are gone are
// removed. Throws FileError with a plain reason ("Could not write PATH: …"); no temporary file is
// left behind then.
void writeFileAtomically(const std::string& path, std::string_view bytes);

// Where a writer puts its bytes, piece by piece.
using ByteSink = std::function<void(std::string_view)>;

// The same for content too large to hold at once: `produce` hands its bytes to the sink as it makes
// them. Whatever `produce` throws (a cancelled export, data it cannot write) leaves the target as it was
// and no temporary file behind, and is thrown on unchanged. `produce` must give the same bytes when
// called again: it is, once, where the system cannot name an unnamed temporary file.
void writeFileAtomically(const std::string& path, const std::function<void(const ByteSink&)>& produce);

// Reads a regular file whole, refusing anything larger than maxBytes (even a file that grows while
// it is read) and anything that is not a regular file (a FIFO given by mistake cannot stall it).
// On any failure a file-kind Failure with a one-line reason ("Could not read PATH: …").
Result<std::string> readFileLimited(const std::string& path, std::size_t maxBytes);

}  // namespace kavelo
