#include "render/zpl_send.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace kavelo {

namespace {

// Closes the socket however the send ends.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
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
    s.fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol);
    if (s.fd < 0) return reasonOf(errno);
    if (::connect(s.fd, ai.ai_addr, ai.ai_addrlen) == 0) return std::nullopt;
    if (errno != EINPROGRESS) return reasonOf(errno);
    pollfd p{s.fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, timeoutSeconds * 1000);
    if (ready == 0) return timedOut(timeoutSeconds);
    if (ready < 0) return reasonOf(errno);
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return reasonOf(errno);
    if (error != 0) return reasonOf(error);
    return std::nullopt;
}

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
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return reasonOf(errno);
        }
        at += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

}  // namespace

std::optional<PrinterAddress> PrinterAddress::parse(const std::string& text, std::string* error) {
    const auto fail = [&](std::string reason) -> std::optional<PrinterAddress> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    PrinterAddress a;
    std::string port;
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
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
            a.host = text;  // an IPv6 address without a port
        } else {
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
        if (ec != std::errc() || end != port.data() + port.size() || p < 1 || p > 65535)
            return fail("the port must be a number from 1 to 65535, not '" + port + "'");
        a.port = p;
    }
    return a;
}

std::vector<std::string> splitZplLabels(const std::string& zpl) {
    std::vector<std::string> labels;
    std::size_t start = 0;
    for (std::size_t end = zpl.find("^XZ"); end != std::string::npos; end = zpl.find("^XZ", start)) {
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
    if (const int rc = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        r.error = "cannot find " + address.host + ": " + ::gai_strerror(rc);
        return r;
    }
    Socket s;
    std::optional<std::string> failure = "no address for " + address.host;
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        Socket attempt;
        failure = connectTo(attempt, *ai, timeoutSeconds);
        if (!failure) {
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
        if (cancelled && cancelled()) {
            r.error = "cancelled after " + std::to_string(r.labelsSent) + " of " + std::to_string(total) + " labels";
            return r;
        }
        if (auto e = writeAll(s.fd, label, timeoutSeconds)) {
            r.error = *e;
            return r;
        }
        r.bytesSent += static_cast<long long>(label.size());
        ++r.labelsSent;
        if (progress) progress(r.labelsSent, total);
    }
    // The printer reads until the connection ends; a clean shutdown tells it nothing more follows.
    ::shutdown(s.fd, SHUT_WR);
    r.ok = true;
    return r;
}

}  // namespace kavelo
