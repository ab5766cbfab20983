#include "render/scan_isolated.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
    out << static_cast<qint32>(scan.pagesRead) << static_cast<qint32>(scan.unreadRegions) << scan.problem.has_value();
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
    qint32 pages = 0, unread = 0;
    bool hasProblem = false;
    in >> pages >> unread >> hasProblem;
    scan.pagesRead = pages;
    scan.unreadRegions = unread;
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

FileScan scanFileIsolated(const std::string& path, const ScanLimits& limits, double stepSeconds) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return scanFile(path, limits);
    // What this process has written but not yet flushed would otherwise be written twice.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return scanFile(path, limits);
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(path, limits, fds[1]);
    }
    ::close(fds[1]);

    using Clock = std::chrono::steady_clock;
    const auto step = std::chrono::milliseconds(static_cast<long long>(std::ceil(stepSeconds * 1000)));
    auto deadline = Clock::now() + step;
    std::string result;
    bool inResult = false, timedOut = false;
    char buf[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;  // the deadline is looked at again above
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the child has finished, or stopped
        std::size_t from = 0;
        if (!inResult) {
            while (from < static_cast<std::size_t>(n) && buf[from] == kStep) {
                ++from;
                deadline = Clock::now() + step;
            }
            if (from < static_cast<std::size_t>(n)) {
                inResult = true;
                ++from;  // kResult
                // The report of a large file may take a while to pass through the pipe.
                deadline = Clock::now() + step;
            }
        }
        if (inResult) result.append(buf + from, static_cast<std::size_t>(n) - from);
    }
    ::close(fds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    if (timedOut) {
        FileScan out;
        out.problem = "could not be read: opening it or reading one of its pages took longer than " +
                      secondsText(stepSeconds) + " s (--time-limit); it may be damaged";
        return out;
    }
    if (!inResult || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        FileScan out;
        out.problem = WIFSIGNALED(status) ? "could not be read: the reader stopped on it (signal " +
                                                std::to_string(WTERMSIG(status)) + "); it may be damaged"
                                          : "could not be read: the reader stopped on it; it may be damaged";
        return out;
    }
    return decodeFileScan(result);
}

}  // namespace kavelo
