#include "render/image_file.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cerrno>

#include "core/file_io.h"
#include "render/svg_exporter.h"

namespace kavelo {

namespace {

Failure unusable(const std::string& what, const std::string& path, const std::string& why) {
    return Failure{ErrorKind::file, "The " + what + " file " + path + " cannot be used: " + why + "."};
}

Result<QImage> decodeBytes(const std::string& bytes, const std::string& prefix) {
    auto fail = [&](const std::string& why) -> Result<QImage> {
        return Failure{ErrorKind::format, prefix + why + "."};
    };
    if (bytes.empty()) return fail("it is empty");
    if (!SvgExporter::imageMediaType(bytes)) return fail("it is not a PNG or JPEG image");
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The header can claim any size; the decoder refuses to allocate past this before it starts.
    reader.setAllocationLimit(ImageFile::kMaxDecodeMegabytes);
    const QSize size = reader.size();
    if (size.isValid() && static_cast<double>(size.width()) * size.height() * 4 >
                              static_cast<double>(ImageFile::kMaxDecodeMegabytes) * 1024 * 1024)
        return fail("its " + std::to_string(size.width()) + " \u00d7 " + std::to_string(size.height()) +
                    " px image is too large to decode");
    QImage image = reader.read();
    if (image.isNull()) return fail("it is not a PNG or JPEG image that can be decoded");
    return image;
}

}  // namespace

Result<std::optional<ImageFile>> ImageFile::read(const std::string& path, const std::string& what) {
    if (path.empty()) return std::optional<ImageFile>();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<ImageFile>();
    } else if (S_ISDIR(st.st_mode)) {
        return unusable(what, path, "it is a folder");
    } else if (!S_ISREG(st.st_mode)) {
        return unusable(what, path, "it is not a regular file");
    }
    Result<std::string> bytes = readFileLimited(path, kMaxFileBytes);
    if (!bytes) {
        // The reader says "Could not read PATH: why"; keep the why under this file's own wording.
        const std::string& message = bytes.error().message;
        const std::string lead = "Could not read " + path + ": ";
        return unusable(what, path, message.rfind(lead, 0) == 0 ? message.substr(lead.size()) : message);
    }
    Result<QImage> image = decodeBytes(*bytes, "The " + what + " file " + path + " cannot be used: ");
    if (!image) return image.error();
    return std::optional<ImageFile>(ImageFile{std::move(*bytes), std::move(*image)});
}

Result<QImage> ImageFile::decode(const std::string& bytes, const std::string& what) {
    return decodeBytes(bytes, "The " + what + " cannot be used: ");
}

}  // namespace kavelo
