#pragma once
#include <string>

#include "render/verify.h"

namespace kavelo {

// How long verify waits for one step of one file by default: opening it, or reading one of its pages.
// A 300 dpi page of the largest size the reader takes is decoded in a few seconds.
inline constexpr double kDefaultStepSeconds = 60.0;

// Reads a file as scanFile does, in a child process of its own. A damaged file can make the PDF
// library spin for ever or crash; that costs the child, which is stopped when opening the file or
// reading one page takes longer than `stepSeconds`, and the file is reported unreadable with the
// reason. The file goes on being read as long as pages keep coming. Falls back to reading in this
// process when no child can be started. Needs a QGuiApplication.
FileScan scanFileIsolated(const std::string& path, const ScanLimits& limits, double stepSeconds = kDefaultStepSeconds);

// What travels from the child: the whole scan, as JSON text. Exposed for the tests.
std::string encodeFileScan(const FileScan& scan);
FileScan decodeFileScan(const std::string& text);

}  // namespace kavelo
