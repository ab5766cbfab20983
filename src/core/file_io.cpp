#include "core/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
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

// Every temporary of a target is named ".<name>.tmp-<pid>-<n>": the pid tells whether the process
// that made it may still finish its save. The names are built in steps rather than with operator+ on
// temporaries, which GCC 12 misreads as overlapping copies (-Wrestrict) at -O3.
std::string tempPrefix(const std::string& name) {
    std::string prefix;
    prefix.reserve(name.size() + 6);
    prefix += '.';
    prefix += name;
    prefix += ".tmp-";
    return prefix;
}

std::string nextTempPath(const std::filesystem::path& dir, const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    std::string leaf = prefix;
    leaf += std::to_string(::getpid());
    leaf += '-';
    leaf += std::to_string(counter++);
    return (dir / leaf).string();
}

// A run of decimal digits as our own names write them (no sign, no leading zero), or -1.
long plainNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits.front() == '0')) return -1;
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The pid in a temporary's name "<prefix><pid>-<n>", or 0 when the name is not exactly that.
pid_t tempOwner(std::string_view leaf, std::string_view prefix) {
    if (leaf.substr(0, prefix.size()) != prefix) return 0;
    leaf.remove_prefix(prefix.size());
    const std::size_t dash = leaf.find('-');
    if (dash == std::string_view::npos || plainNumber(leaf.substr(dash + 1)) < 0) return 0;
    const long pid = plainNumber(leaf.substr(0, dash));
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

// A save killed after naming its temporary leaves it behind; the next save of the same target removes
// those whose process is gone. A live process may still rename its own, and other names are not ours.
void removeStaleTemps(const std::filesystem::path& dir, const std::string& prefix) {
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) return;
    while (const dirent* entry = ::readdir(folder)) {
        const pid_t owner = tempOwner(entry->d_name, prefix);
        if (owner == 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

// An unnamed file in `dir`, or -1 where the file system or kernel has no O_TMPFILE.
int openUnnamed(const std::filesystem::path& dir) {
#ifdef O_TMPFILE
    return ::open(dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
#else
    (void)dir;
    return -1;
#endif
}

// Gives the unnamed file `fd` a fresh temporary name in `dir` (stored in `tmp`). False when it cannot
// be linked here (no /proc, and no right to AT_EMPTY_PATH): the caller then writes a named file.
bool nameUnnamed(int fd, const std::filesystem::path& dir, const std::string& prefix, std::string& tmp) {
    std::string self = "/proc/self/fd/";
    self += std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = nextTempPath(dir, prefix);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno == EEXIST) continue;
        if (::linkat(fd, "", AT_FDCWD, tmp.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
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
    writeFileAtomically(path, [bytes](const ByteSink& sink) { sink(bytes); });
}

void writeFileAtomically(const std::string& path, const std::function<void(const ByteSink&)>& produce) {
    namespace fs = std::filesystem;
    auto failure = [&path](const std::string& why) {
        std::string message = "Could not write ";
        message += path;
        message += ": ";
        message += why;
        return FileError(message, path);
    };

    fs::path target(path);
    std::error_code ec;
    // Writing through a link replaces the file it points to, not the link.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (target.filename().empty()) throw failure("not a file name");
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");

    // The rename would put a regular file in place of a device or FIFO (root exporting to /dev/null
    // would lose the device), so only a regular file or a new name can be replaced.
    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode)) throw failure("not a regular file");

    // The temporary file lives next to the target so that the final rename stays on one file system.
    const std::string prefix = tempPrefix(target.filename().string());
    removeStaleTemps(dir, prefix);

    // The whole content, with the permissions of the file replaced, flushed to disk; 0 or an errno.
    struct WriteFailed {
        int err;
    };
    auto fill = [&](int fd) -> int {
        try {
            produce([fd](std::string_view chunk) {
                if (!writeAll(fd, chunk)) throw WriteFailed{errno};
            });
        } catch (const WriteFailed& failed) {
            return failed.err;
        }
        if (replacing) ::fchmod(fd, existing.st_mode & 07777);
        return ::fsync(fd) == 0 ? 0 : errno;
    };
    auto unlinkAndFail = [&](const std::string& tmp, int err) {
        ::unlink(tmp.c_str());
        return failure(errnoText(err));
    };

    // Preferably the content is written to an unnamed file, which disappears with a killed process;
    // it gets its temporary name only for the moment before the rename.
    std::string tmp;
    bool named = false;
    if (Fd unnamed(openUnnamed(dir)); unnamed.get() >= 0) {
        if (const int err = fill(unnamed.get())) throw failure(errnoText(err));
        named = nameUnnamed(unnamed.get(), dir, prefix, tmp);
        if (named && unnamed.close() != 0) throw unlinkAndFail(tmp, errno);
    }
    if (!named) {
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            tmp = nextTempPath(dir, prefix);
            fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) throw failure(errnoText(errno));
        Fd file(fd);
        int err = 0;
        try {
            err = fill(file.get());
        } catch (...) {
            file.close();
            ::unlink(tmp.c_str());
            throw;
        }
        if (err) {
            file.close();
            throw unlinkAndFail(tmp, err);
        }
        if (file.close() != 0) throw unlinkAndFail(tmp, errno);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) throw unlinkAndFail(tmp, errno);
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace kavelo
