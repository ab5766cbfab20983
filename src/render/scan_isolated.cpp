#include "render/scan_isolated.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QRect>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

namespace kavelo {

namespace {

// The child writes one of these for each step it finishes, then `kResult` and the scan.
constexpr char kStep = '.';
constexpr char kResult = '=';

QByteArray bytesOf(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string stringOf(const QByteArray& b) {
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

void writeString(QDataStream& out, const std::string& s) {
    out << bytesOf(s);
}

std::string readString(QDataStream& in) {
    QByteArray b;
    in >> b;
    return stringOf(b);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

[[noreturn]] void runChild(const std::string& path, ScanLimits limits, int fd) {
    int code = 0;
    try {
        // A reader that cannot report a step has lost its parent: stopping is all that is left.
        limits.onProgress = [fd] {
            if (!writeAll(fd, &kStep, 1)) ::_exit(3);
        };
        // Every page allocates rasters of the same few sizes: kept by the allocator rather than handed
        // back and faulted in again, page after page (a third of the time of a run's pages).
        ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        ::mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
        int argc = 1;
        char name[] = "kavelo-cli";
        char* argv[] = {name, nullptr};
        std::optional<QGuiApplication> app;
        if (!QGuiApplication::instance()) app.emplace(argc, argv);
        const FileScan scan = scanFile(path, limits);
        const std::string encoded = encodeFileScan(scan);
        if (!writeAll(fd, &kResult, 1) || !writeAll(fd, encoded.data(), encoded.size())) code = 3;
    } catch (...) {
        code = 4;
    }
    ::close(fd);
    // Nothing of the parent's (buffered output, exit handlers, the application object's teardown) is
    // this process's to run.
    ::_exit(code);
}

std::string secondsText(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", seconds);
    return buf;
}

}  // namespace

std::string encodeFileScan(const FileScan& scan) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << static_cast<qint32>(scan.pagesRead) << static_cast<qint32>(scan.unreadRegions)
        << static_cast<qint32>(scan.pagesReread) << scan.problem.has_value();
    writeString(out, scan.problem.value_or(""));
    out << static_cast<quint32>(scan.symbols.size());
    for (const FoundSymbol& s : scan.symbols) {
        writeString(out, s.file);
        out << static_cast<qint32>(s.page) << s.x << s.y << s.mmPerPixel;
        writeString(out, s.unit);
        writeString(out, s.read.text);
        writeString(out, s.read.symbologyId);
        writeString(out, s.read.formatName);
        out << s.read.gs1 << s.read.twoD << s.read.box;
        out << static_cast<quint32>(s.ai.size());
        for (const AiField& f : s.ai) {
            writeString(out, f.ai);
            writeString(out, f.value);
        }
    }
    return stringOf(bytes);
}

FileScan decodeFileScan(const std::string& text) {
    const QByteArray bytes = bytesOf(text);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    FileScan scan;
    qint32 pages = 0, unread = 0, reread = 0;
    bool hasProblem = false;
    in >> pages >> unread >> reread >> hasProblem;
    scan.pagesRead = pages;
    scan.unreadRegions = unread;
    scan.pagesReread = reread;
    std::string problem = readString(in);
    if (hasProblem) scan.problem = std::move(problem);
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        FoundSymbol s;
        s.file = readString(in);
        qint32 page = 0;
        in >> page >> s.x >> s.y >> s.mmPerPixel;
        s.page = page;
        s.unit = readString(in);
        s.read.text = readString(in);
        s.read.symbologyId = readString(in);
        s.read.formatName = readString(in);
        in >> s.read.gs1 >> s.read.twoD >> s.read.box;
        quint32 fields = 0;
        in >> fields;
        for (quint32 k = 0; k < fields && in.status() == QDataStream::Ok; ++k) {
            AiField f;
            f.ai = readString(in);
            f.value = readString(in);
            s.ai.push_back(std::move(f));
        }
        if (in.status() == QDataStream::Ok) scan.symbols.push_back(std::move(s));
    }
    if (in.status() != QDataStream::Ok) {
        scan.symbols.clear();
        scan.problem = "the reader's report was cut short";
    }
    return scan;
}

namespace {

using Clock = std::chrono::steady_clock;

// One child reading its share of a file, and what it has sent so far.
struct Reader {
    pid_t pid = -1;
    int fd = -1;
    std::string result;
    bool inResult = false;
    bool finished = false;  // its pipe has closed
    Clock::time_point deadline;
};

// How many children read a file: a PDF's pages are shared between two when the machine has the cores
// for them (each holds the file and one page at a time); an image or a drawing is one step.
int readersFor(const std::string& path) {
    if (std::thread::hardware_concurrency() < 2) return 1;
    // Opened without waiting and only looked at when regular: a FIFO is refused by the reader itself.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat st {};
    char head[5] = {};
    const bool pdf = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, head, sizeof head) == 5 &&
                     std::memcmp(head, "%PDF-", 5) == 0;
    ::close(fd);
    return pdf ? 2 : 1;
}

// The children's scans as one: symbols in page order, and when one of them stopped on a page, nothing
// from that page on (as one reader going page by page would have read).
FileScan merged(std::vector<FileScan> scans) {
    if (scans.size() == 1) return std::move(scans.front());
    FileScan out;
    out.pagesRead = scans.front().pagesRead;
    for (const FileScan& scan : scans) {
        out.unreadRegions += scan.unreadRegions;
        out.pagesReread += scan.pagesReread;
        if (scan.problem && (!out.problem || scan.pagesRead < out.pagesRead)) out.problem = scan.problem;
        out.pagesRead = std::min(out.pagesRead, scan.pagesRead);
    }
    for (FileScan& scan : scans)
        for (FoundSymbol& s : scan.symbols)
            if (s.page <= out.pagesRead || out.pagesRead == 0) out.symbols.push_back(std::move(s));
    std::stable_sort(out.symbols.begin(), out.symbols.end(),
                     [](const FoundSymbol& a, const FoundSymbol& b) { return a.page < b.page; });
    if (!out.problem && out.symbols.empty()) out.problem = kNoSymbolFound;
    return out;
}

// Reads the file in `count` children, each taking every count-th page; none when a child cannot be
// started (those already started are stopped).
std::optional<FileScan> readInChildren(const std::string& path, const ScanLimits& limits, double stepSeconds,
                                       int count) {
    // What this process has written but not yet flushed would otherwise be written twice.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::vector<Reader> readers(static_cast<std::size_t>(count));
    const auto stopAll = [&readers] {
        for (Reader& r : readers) {
            if (r.fd >= 0) ::close(r.fd);
            r.fd = -1;
            if (r.pid > 0) {
                ::kill(r.pid, SIGKILL);
                int status = 0;
                while (::waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
                }
                r.pid = -1;
            }
        }
    };
    const auto step = std::chrono::milliseconds(static_cast<long long>(std::ceil(stepSeconds * 1000)));
    for (int k = 0; k < count; ++k) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            stopAll();
            return std::nullopt;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            stopAll();
            return std::nullopt;
        }
        if (pid == 0) {
            ::close(fds[0]);
            ScanLimits share = limits;
            share.pageStride = count;
            share.pageOffset = k;
            runChild(path, share, fds[1]);
        }
        ::close(fds[1]);
        readers[static_cast<std::size_t>(k)].pid = pid;
        readers[static_cast<std::size_t>(k)].fd = fds[0];
        readers[static_cast<std::size_t>(k)].deadline = Clock::now() + step;
    }

    bool timedOut = false;
    char buf[65536];
    for (;;) {
        std::vector<pollfd> polled;
        std::vector<Reader*> whose;
        auto soonest = Clock::time_point::max();
        for (Reader& r : readers)
            if (!r.finished) {
                polled.push_back(pollfd{r.fd, POLLIN, 0});
                whose.push_back(&r);
                soonest = std::min(soonest, r.deadline);
            }
        if (polled.empty()) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        const int ready = ::poll(polled.data(), polled.size(), static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;  // the deadlines are looked at again above
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (polled[i].revents == 0) continue;
            Reader& r = *whose[i];
            const ssize_t n = ::read(r.fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {  // the child has finished, or stopped
                r.finished = true;
                continue;
            }
            std::size_t from = 0;
            if (!r.inResult) {
                while (from < static_cast<std::size_t>(n) && buf[from] == kStep) {
                    ++from;
                    r.deadline = Clock::now() + step;
                }
                if (from < static_cast<std::size_t>(n)) {
                    r.inResult = true;
                    ++from;  // kResult
                    // The report of a large file may take a while to pass through the pipe.
                    r.deadline = Clock::now() + step;
                }
            }
            if (r.inResult) {
                r.result.append(buf + from, static_cast<std::size_t>(n) - from);
                r.deadline = Clock::now() + step;
            }
        }
    }
    std::vector<int> statuses;
    for (Reader& r : readers) {
        ::close(r.fd);
        r.fd = -1;
        if (timedOut) ::kill(r.pid, SIGKILL);
        int status = 0;
        while (::waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
        }
        r.pid = -1;
        statuses.push_back(status);
    }

    if (timedOut) {
        FileScan out;
        out.problem = "could not be read: opening it or reading one of its pages took longer than " +
                      secondsText(stepSeconds) + " s (--time-limit); it may be damaged";
        return out;
    }
    std::vector<FileScan> scans;
    for (std::size_t k = 0; k < readers.size(); ++k) {
        const int status = statuses[k];
        if (!readers[k].inResult || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            FileScan out;
            out.problem = WIFSIGNALED(status) ? "could not be read: the reader stopped on it (signal " +
                                                    std::to_string(WTERMSIG(status)) + "); it may be damaged"
                                              : "could not be read: the reader stopped on it; it may be damaged";
            return out;
        }
        scans.push_back(decodeFileScan(readers[k].result));
    }
    return merged(std::move(scans));
}

}  // namespace

FileScan scanFileIsolated(const std::string& path, const ScanLimits& limits, double stepSeconds) {
    const int count = readersFor(path);
    if (auto scan = readInChildren(path, limits, stepSeconds, count)) return std::move(*scan);
    if (count > 1)
        if (auto scan = readInChildren(path, limits, stepSeconds, 1)) return std::move(*scan);
    return scanFile(path, limits);
}

}  // namespace kavelo
