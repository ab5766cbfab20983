#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "core/errors.h"

namespace kavelo {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the error that close itself may carry (a delayed write failure).
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string errnoText(int err) {
    return std::generic_category().message(err);
}

}  // namespace

Result<std::string> readFileLimited(const std::string& path, std::size_t maxBytes) {
    auto fail = [&](const std::string& why) -> Result<std::string> {
        return Failure{ErrorKind::file, "Could not read " + path + ": " + why};
    };
    const std::string tooLarge = "the file is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB";
    Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return fail(errnoText(errno));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return fail(errnoText(errno));
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return fail(tooLarge);

    // Read at most one byte past the limit: a file that grows meanwhile is still refused.
    std::string text;
    text.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > maxBytes) return fail(tooLarge);
            text.resize(std::min(text.size() * 2 + 4096, maxBytes + 1));
        }
        const ssize_t n = ::read(file.get(), text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errnoText(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    if (text.size() > maxBytes) return fail(tooLarge);
    return text;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    namespace fs = std::filesystem;
    auto failure = [&path](int err) { return FileError("Could not write " + path + ": " + errnoText(err), path); };

    fs::path target(path);
    std::error_code ec;
    // Writing through a link replaces the file it points to, not the link.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (target.filename().empty()) throw FileError("Could not write " + path + ": not a file name", path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");

    // The temporary file lives next to the target so that the final rename stays on one file system.
    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = (dir / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                      std::to_string(counter++)))
                  .string();
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw failure(errno);

    Fd file(fd);
    auto abandon = [&](int err) {
        file.close();
        ::unlink(tmp.c_str());
        return failure(err);
    };
    if (!writeAll(file.get(), bytes)) throw abandon(errno);
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(file.get(), existing.st_mode & 07777);  // keep the permissions of the file replaced
    }
    if (::fsync(file.get()) != 0) throw abandon(errno);
    if (file.close() != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw failure(err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw failure(err);
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace kavelo
