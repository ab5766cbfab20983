/*
 * Delivers ZPL text to a printer, either over a TCP connection or by running `lp` as a child and
 * feeding it the data. In both cases `ok` stays false until the last step, so an early return
 * carries its reason in `error`. The network path tries the host's addresses in turn, then writes
 * label by label, so that cancelling and progress fall between labels. The queue path writes the
 * data and gathers lp's errors in one poll loop, then collects the exit status, all under a single
 * deadline.
 */
#include "render/zpl_send.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

extern char** environ;

namespace kavelo {

namespace {

// Closes the socket however the send ends.
struct Socket {
    // -1 means nothing is owned. A copied Socket would close the same descriptor twice, so
    // ownership is handed over by swapping `fd`.
    int fd = -1;
    ~Socket() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

std::string timedOut(int seconds) {
    return "timed out after " + std::to_string(seconds) + " s";
}

std::string reasonOf(int error) {
    if (error == ECONNREFUSED) return "connection refused";
    if (error == ETIMEDOUT) return "timed out";
    return std::strerror(error);
}

// Connects to one resolved address without blocking longer than the timeout.
std::optional<std::string> connectTo(Socket& s, const addrinfo& ai, int timeoutSeconds) {
    // Non-blocking, so connect() returns at once with EINPROGRESS and the poll below sets the
    // limit. The socket stays non-blocking afterwards, which writeAll relies on.
    s.fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol);
    if (s.fd < 0) return reasonOf(errno);
    if (::connect(s.fd, ai.ai_addr, ai.ai_addrlen) == 0) return std::nullopt;
    if (errno != EINPROGRESS) return reasonOf(errno);
    pollfd p{s.fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, timeoutSeconds * 1000);
    if (ready == 0) return timedOut(timeoutSeconds);
    if (ready < 0) return reasonOf(errno);
    // Writable means the attempt is over, not that it succeeded: a refused connection wakes the
    // poll too, and SO_ERROR holds the outcome.
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return reasonOf(errno);
    if (error != 0) return reasonOf(error);
    return std::nullopt;
}

// The timeout covers each wait for room, not the whole text: a printer that keeps taking data
// slowly may need far longer in total without failing.
std::optional<std::string> writeAll(int fd, const std::string& bytes, int timeoutSeconds) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, timeoutSeconds * 1000);
        if (ready == 0) return timedOut(timeoutSeconds);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return reasonOf(errno);
        }
        // send() may take just part of the rest, so `at` advances by what was accepted.
        // MSG_NOSIGNAL turns a closed connection into an EPIPE error instead of a signal that
        // could end the process.
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0) {
            // EAGAIN means the buffer filled up after the poll; going round again waits for room.
            if (errno == EINTR || errno == EAGAIN) continue;
            return reasonOf(errno);
        }
        at += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already past gives 0 rather than a negative number, which poll() would take as
    // "wait forever". The cast drops fractions, so less than 1 ms left also counts as 0.
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of nothing but whitespace comes back empty, which lets the caller put its own message
    // in place of a blank one.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Ends a child that has outlived its time and collects it, so no zombie stays behind.
void stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Starts `lp -d QUEUE -o raw` with its standard input on `input`, its errors on `errors` and its
// output discarded (the request id it prints is of no use here). The child starts with default
// signal handling and nothing blocked, whatever this process has set for itself.
int spawnLp(pid_t& pid, const std::string& queue, int input, int errors) {
    // dup2 leaves the new descriptors 0 and 2 open across exec, while the originals are
    // close-on-exec. lp therefore holds no stray copy of either channel.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, and so does a blocked one, so SIGPIPE is put
    // back to its default and the mask emptied explicitly.
    sigset_t none, defaults;
    ::sigemptyset(&none);
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // argv wants writable char pointers, so each argument gets a string of its own, which must
    // live until the spawn call returns.
    std::string program = "lp", d = "-d", name = queue, o = "-o", raw = "raw";
    char* argv[] = {program.data(), d.data(), name.data(), o.data(), raw.data(), nullptr};
    // Searches PATH for lp and returns the error number itself instead of setting errno, so
    // callers must test the result.
    const int rc = ::posix_spawnp(&pid, "lp", &actions, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace

std::optional<PrinterAddress> PrinterAddress::parse(const std::string& text, std::string* error) {
    const auto fail = [&](std::string reason) -> std::optional<PrinterAddress> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    PrinterAddress a;
    std::string port;
    // For "[::1]:9100" the bracket closes at index 4, so the host is the 3 characters "::1" and
    // the rest ":9100" gives the port.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) return fail("no ']' after the IPv6 address in '" + text + "'");
        a.host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return fail("a port follows ']' after a ':' in '" + text + "'");
            port = rest.substr(1);
            if (port.empty()) return fail("no port after ':' in '" + text + "'");
        }
    } else {
        const auto colon = text.find(':');
        // Two colons or more without brackets cannot be told apart from a port, so "::1" is taken
        // whole as the host and keeps the default port.
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
            a.host = text;  // an IPv6 address without a port
        } else {
            // Without a colon the position is npos, and substr then takes the whole text.
            a.host = text.substr(0, colon);
            if (colon != std::string::npos) {
                port = text.substr(colon + 1);
                if (port.empty()) return fail("no port after ':' in '" + text + "'");
            }
        }
    }
    if (a.host.empty()) return fail("no printer host given");
    if (!port.empty()) {
        int p = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
        // The end check refuses trailing characters, as in "91x", where from_chars stops after 91.
        // A number too large for int is caught by `ec`, and "-1" by the range.
        if (ec != std::errc() || end != port.data() + port.size() || p < 1 || p > 65535)
            return fail("the port must be a number from 1 to 65535, not '" + port + "'");
        a.port = p;
    }
    return a;
}

std::optional<std::string> queueNameProblem(const std::string& queue) {
    if (queue.empty()) return "no print queue given";
    if (queue.front() == '-') return "'" + queue + "' is not a print queue name: it starts with '-'";
    return std::nullopt;
}

SendResult sendZplToQueue(const std::string& queue, const std::string& zpl, int timeoutSeconds) {
    SendResult r;
    if (auto problem = queueNameProblem(queue)) {
        r.error = *problem;
        return r;
    }
    // lp's standard input is a socket rather than a pipe: when lp quits without reading everything,
    // the write fails with EPIPE (MSG_NOSIGNAL) instead of raising SIGPIPE in this process.
    int in[2], err[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        r.error = reasonOf(errno);
        return r;
    }
    Socket toLp{in[0]}, lpInput{in[1]};
    if (::pipe2(err, O_CLOEXEC) != 0) {
        r.error = reasonOf(errno);
        return r;
    }
    Socket fromLp{err[0]}, lpErrors{err[1]};
    pid_t pid = -1;
    const int rc = spawnLp(pid, queue, lpInput.fd, lpErrors.fd);
    // This process must drop its copies of lp's ends. While it held them, the error pipe would
    // never report end of file, and writing after lp has quit would not fail.
    lpInput.reset();
    lpErrors.reset();
    if (rc == ENOENT || rc == EACCES || rc == ENOTDIR) {
        r.error = "the lp command is not available";
        return r;
    }
    if (rc != 0) {
        r.error = "cannot run lp: " + reasonOf(rc);
        return r;
    }

    // One deadline for sending, reading and waiting for the exit together, unlike sendZpl, where
    // each wait starts afresh.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    std::size_t written = 0;
    std::string said;  // lp's standard error, the first few kilobytes of it
    constexpr std::size_t kMaxSaid = 4096;
    // With nothing to write, closing now gives lp its end of input straight away.
    if (zpl.empty()) toLp.reset();
    // Writing and reading at once: an lp that reports a lot before it reads on cannot block the send.
    while (toLp.fd >= 0 || fromLp.fd >= 0) {
        pollfd p[2];
        nfds_t n = 0;
        // Slots are handed out to open descriptors only: with both open, writing is 0 and reading
        // is 1; once writing is done, reading moves to 0. -1 marks a side that is closed.
        const int writeAt = toLp.fd >= 0 ? static_cast<int>(n++) : -1;
        if (writeAt >= 0) p[writeAt] = {toLp.fd, POLLOUT, 0};
        const int readAt = fromLp.fd >= 0 ? static_cast<int>(n++) : -1;
        if (readAt >= 0) p[readAt] = {fromLp.fd, POLLIN, 0};
        const int left = millisecondsLeft(deadline);
        const int ready = left > 0 ? ::poll(p, n, left) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            stop(pid);
            r.error = ready == 0 ? timedOut(timeoutSeconds) : reasonOf(errno);
            return r;
        }
        // Testing for any event, not just POLLOUT, lets a hang-up or error reach send(), whose
        // result then closes this side.
        if (writeAt >= 0 && p[writeAt].revents != 0) {
            const std::size_t chunk = std::min<std::size_t>(zpl.size() - written, 1 << 16);
            // The socket itself is blocking, so MSG_DONTWAIT keeps a full buffer from stalling the
            // loop and its deadline.
            const ssize_t sent = ::send(toLp.fd, zpl.data() + written, chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent >= 0) written += static_cast<std::size_t>(sent);
            // lp stopped reading (EPIPE and the like): what it says and its exit status tell why.
            if ((sent < 0 && errno != EINTR && errno != EAGAIN) || written == zpl.size()) toLp.reset();
        }
        if (readAt >= 0 && p[readAt].revents != 0) {
            char buf[4096];
            const ssize_t got = ::read(fromLp.fd, buf, sizeof buf);
            // Past the limit the data is still read but dropped, so lp never blocks on a full
            // pipe. With 4000 bytes kept and 200 read, 96 are added.
            if (got > 0 && said.size() < kMaxSaid)
                said.append(buf, std::min(static_cast<std::size_t>(got), kMaxSaid - said.size()));
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) fromLp.reset();
        }
    }
    int status = 0;
    // Closed standard error does not prove that lp has ended, so its exit is polled without
    // blocking and the deadline still applies.
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            r.error = reasonOf(errno);
            return r;
        }
        if (millisecondsLeft(deadline) == 0) {
            stop(pid);
            r.error = timedOut(timeoutSeconds);
            return r;
        }
        ::poll(nullptr, 0, 10);  // lp has closed its standard error and is about to end
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // What lp said comes first; the signal or exit status is named only when it said nothing.
        r.error = trimmed(said);
        if (r.error.empty())
            r.error = WIFSIGNALED(status) ? "lp was ended by signal " + std::to_string(WTERMSIG(status))
                                          : "lp failed with exit status " + std::to_string(WEXITSTATUS(status));
        return r;
    }
    // An lp that quits early but says it succeeded has not queued what it never read.
    if (written < zpl.size()) {
        r.error =
            "lp stopped reading after " + std::to_string(written) + " of " + std::to_string(zpl.size()) + " bytes";
        return r;
    }
    r.ok = true;
    r.bytesSent = static_cast<long long>(zpl.size());
    // Counted from the text once lp has succeeded, since lp reports nothing label by label.
    r.labelsSent = static_cast<int>(splitZplLabels(zpl).size());
    return r;
}

// Joined together, the pieces give back the input byte for byte. Empty text gives no labels, and
// text without "^XZ" gives one.
std::vector<std::string> splitZplLabels(const std::string& zpl) {
    std::vector<std::string> labels;
    std::size_t start = 0;
    for (std::size_t end = zpl.find("^XZ"); end != std::string::npos; end = zpl.find("^XZ", start)) {
        // In "^XA^XZ\n^XA^XZ" the first match is at 3, so `end` becomes 6, then 7 past the line
        // feed, and the next label starts at 7.
        end += 3;
        while (end < zpl.size() && (zpl[end] == '\n' || zpl[end] == '\r')) ++end;
        labels.push_back(zpl.substr(start, end - start));
        start = end;
    }
    if (start < zpl.size()) {
        // Whatever follows the last label goes with it, so every byte is sent.
        if (labels.empty())
            labels.push_back(zpl.substr(start));
        else
            labels.back() += zpl.substr(start);
    }
    return labels;
}

SendResult sendZpl(const PrinterAddress& address, const std::string& zpl, int timeoutSeconds,
                   const std::function<bool()>& cancelled, const std::function<void(int, int)>& progress) {
    SendResult r;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    // getaddrinfo returns codes of its own, so the text comes from gai_strerror rather than
    // reasonOf.
    if (const int rc = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        r.error = "cannot find " + address.host + ": " + ::gai_strerror(rc);
        return r;
    }
    Socket s;
    std::optional<std::string> failure = "no address for " + address.host;
    // Each address gets the full timeout, so three silent ones at 5 s take 15 s. When all fail,
    // the reason reported is the last one's.
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        Socket attempt;
        failure = connectTo(attempt, *ai, timeoutSeconds);
        if (!failure) {
            // The swap leaves -1 in `attempt`, so its destructor closes nothing; a failed attempt
            // closes its own socket there.
            std::swap(s.fd, attempt.fd);
            break;
        }
    }
    ::freeaddrinfo(found);
    if (failure) {
        r.error = *failure;
        return r;
    }
    const std::vector<std::string> labels = splitZplLabels(zpl);
    const int total = static_cast<int>(labels.size());
    for (const std::string& label : labels) {
        // Asked before the first label too, so a run can end with 0 labels sent.
        if (cancelled && cancelled()) {
            r.error = "cancelled after " + std::to_string(r.labelsSent) + " of " + std::to_string(total) + " labels";
            return r;
        }
        if (auto e = writeAll(s.fd, label, timeoutSeconds)) {
            r.error = *e;
            return r;
        }
        // Counts whole labels only: after a failed write, part of the next label may have gone out
        // without being counted.
        r.bytesSent += static_cast<long long>(label.size());
        ++r.labelsSent;
        if (progress) progress(r.labelsSent, total);
    }
    // The printer reads until the connection ends; a clean shutdown tells it nothing more follows.
    ::shutdown(s.fd, SHUT_WR);
    // Success means the connection took all the bytes; nothing is read back from the printer.
    // Empty ZPL also ends here, with both counts at 0.
    r.ok = true;
    return r;
}

}  // namespace kavelo
