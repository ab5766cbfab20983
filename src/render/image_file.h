#pragma once
#include <QImage>
#include <optional>
#include <string>

#include "core/result.h"

namespace kavelo {

// A logo or label background as every path reads it: the studio's views, the scan check and the
// exports. The file is read only if it is a regular file, through the size-limited reader (a FIFO or
// /dev/zero can neither stall nor exhaust it), and decoded with a cap on the memory the decoder may
// take. One rule for what cannot be used, with the reason: a directory or other non-regular file, an
// empty file, a file too large, or bytes that are not a PNG or JPEG image that decodes. A path to
// nothing at all is no image (the file may have moved; the label still prints without it).
struct ImageFile {
    static constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;
    static constexpr int kMaxDecodeMegabytes = 256;

    std::string bytes;
    QImage image;

    // `what` names the file in the reason ("logo", "background image").
    static Result<std::optional<ImageFile>> read(const std::string& path, const std::string& what);

    // Decodes PNG or JPEG bytes under the same memory cap; the reason when they cannot be used.
    static Result<QImage> decode(const std::string& bytes, const std::string& what);
};

}  // namespace kavelo
