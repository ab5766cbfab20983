// Sending ZPL to a network label printer: a listener of the test's own on 127.0.0.1 stands in for the
// printer and checks the exact bytes it receives. Nothing else on the network is contacted. Sending to
// a print queue goes through a fake lp of the test's own (support/fake_lp.h), first on PATH.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "render/export_support.h"
#include "render/zpl_send.h"
#include "support/fake_lp.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

// A socket bound to a free port on 127.0.0.1: listening (a printer), or only bound (a port where
// nothing answers, so a connection is refused).
class LocalPort {
public:
    explicit LocalPort(bool listening, int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (listening) {
            EXPECT_EQ(::listen(fd_, 1), 0);
        }
    }
    ~LocalPort() {
        if (reader_.joinable()) reader_.join();
        ::close(fd_);
    }

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Accepts one connection on a thread of its own and keeps every byte until the sender closes it.
    void receive() {
        reader_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[65536];
            ssize_t n;
            while ((n = ::read(c, buf, sizeof buf)) > 0) received_.append(buf, static_cast<std::size_t>(n));
            ::close(c);
        });
    }
    // Accepts one connection and never reads from it: a printer that has stopped taking data.
    void acceptAndStall() {
        reader_ = std::thread([this] {
            stalled_ = ::accept(fd_, nullptr, nullptr);
            while (!released_) std::this_thread::yield();
            if (stalled_ >= 0) ::close(stalled_);
        });
    }
    void release() { released_ = true; }
    // What arrived, once the sender has closed the connection.
    std::string received() {
        if (reader_.joinable()) reader_.join();
        return received_;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    int stalled_ = -1;
    std::atomic<bool> released_{false};
    std::thread reader_;
    std::string received_;
};

const std::string kTwoLabels = "^XA\n^FO10,10^GB20,20,20^FS\n^XZ\n^XA\n^FO5,5^GB10,10,10^FS\n^XZ\n";

TEST(ZplSend, ParsesHostAndPort) {
    struct Row {
        std::string text;
        std::optional<std::string> host;
        int port = 9100;
    };
    for (const Row& row : std::vector<Row>{{"printer.local", "printer.local", 9100},
                                           {"10.1.2.3:6101", "10.1.2.3", 6101},
                                           {"[::1]:9101", "::1", 9101},
                                           {"fe80::1", "fe80::1", 9100},
                                           {"host:", std::nullopt},
                                           {"host:0", std::nullopt},
                                           {"host:70000", std::nullopt},
                                           {"host:91x", std::nullopt},
                                           {":9100", std::nullopt}}) {
        std::string error;
        const auto a = PrinterAddress::parse(row.text, &error);
        ASSERT_EQ(a.has_value(), row.host.has_value()) << row.text;
        if (!a) {
            EXPECT_FALSE(error.empty()) << row.text;
            continue;
        }
        EXPECT_EQ(a->host, *row.host) << row.text;
        EXPECT_EQ(a->port, row.port) << row.text;
    }
}

TEST(ZplSend, SendsEveryByteAndCountsLabels) {
    LocalPort printer(true);
    printer.receive();
    std::vector<std::pair<int, int>> steps;
    const SendResult r = sendZpl({"127.0.0.1", printer.port()}, kTwoLabels, 5, {},
                                 [&](int sent, int total) { steps.emplace_back(sent, total); });
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.labelsSent, 2);
    EXPECT_EQ(r.bytesSent, static_cast<long long>(kTwoLabels.size()));
    EXPECT_EQ(printer.received(), kTwoLabels);
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

TEST(ZplSend, CancelledBetweenLabelsSendsNoHalfLabel) {
    LocalPort printer(true);
    printer.receive();
    int asked = 0;
    const SendResult r = sendZpl({"127.0.0.1", printer.port()}, kTwoLabels, 5, [&] { return ++asked > 1; });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.labelsSent, 1);
    EXPECT_EQ(r.error, "cancelled after 1 of 2 labels");
    EXPECT_EQ(printer.received(), splitZplLabels(kTwoLabels).front());
}

TEST(ZplSend, NamesARefusedConnection) {
    LocalPort nobody(false);
    const SendResult r = sendZpl({"127.0.0.1", nobody.port()}, kTwoLabels);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "connection refused");
    EXPECT_EQ(r.bytesSent, 0);
}

// A printer that stops reading: the send gives up after the timeout instead of hanging.
TEST(ZplSend, GivesUpOnAPrinterThatStopsReading) {
    LocalPort printer(true, 4096);
    printer.acceptAndStall();
    const std::string huge = "^XA\n^FO0,0^GFA,1,1,1,\n" + std::string(64 << 20, '0') + "\n^FS\n^XZ\n";
    const SendResult r = sendZpl({"127.0.0.1", printer.port()}, huge, 1);
    printer.release();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "timed out after 1 s");
}

// Several megabytes, so the send takes many writes and lp many reads.
std::string bigRun() {
    return kTwoLabels + "^XA\n^FO0,0^GFA,1,1,1,\n" + std::string(3 << 20, 'F') + "\n^FS\n^XZ\n";
}

TEST(ZplSendQueue, HandsEveryByteToLpAsOneRawJob) {
    test::FakeLp lp;
    // Spaces, quotes and a command substitution stay one argument: no shell reads the name.
    const std::string queue = "Shop zebra; $(touch x) 'q'";
    const std::string zpl = bigRun();
    const SendResult r = sendZplToQueue(queue, zpl);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(lp.args(), (std::vector<std::string>{"-d", queue, "-o", "raw"}));
    EXPECT_TRUE(lp.received() == zpl) << lp.received().size() << " of " << zpl.size() << " bytes";
    EXPECT_EQ(r.labelsSent, 3);
    EXPECT_EQ(r.bytesSent, static_cast<long long>(zpl.size()));
}

TEST(ZplSendQueue, SaysWhyNothingWent) {
    {
        // lp refuses without reading: its message is the reason, and the unread data raises no SIGPIPE.
        test::FakeLp lp;
        lp.fail("lp: The printer or class does not exist.");
        const SendResult r = sendZplToQueue("nosuch", bigRun());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "lp: The printer or class does not exist.");
        EXPECT_EQ(r.bytesSent, 0);
        EXPECT_EQ(r.labelsSent, 0);
    }
    {
        // An lp that ends "successfully" without reading everything has not queued the labels.
        test::FakeLp lp;
        lp.quitWithoutReading();
        const SendResult r = sendZplToQueue("zebra", bigRun());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.rfind("lp stopped reading after ", 0), 0u) << r.error;
    }
    {
        test::NoLp none;
        const SendResult r = sendZplToQueue("zebra", kTwoLabels);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "the lp command is not available");
    }
}

TEST(ZplSendQueue, RefusesANameLpWouldReadAsAnOption) {
    test::FakeLp lp;
    for (const std::string queue : {"-", "-o", "--help", "-dzebra", ""}) {
        const SendResult r = sendZplToQueue(queue, kTwoLabels);
        EXPECT_FALSE(r.ok) << queue;
        EXPECT_FALSE(r.error.empty()) << queue;
    }
    EXPECT_FALSE(lp.ran());
    EXPECT_TRUE(sendZplToQueue("zebra-2", kTwoLabels).ok);  // a '-' inside a name is fine
}

// An lp that never ends is stopped when the time is up.
TEST(ZplSendQueue, GivesUpOnAnLpThatHangs) {
    test::FakeLp lp;
    lp.hang();
    const SendResult r = sendZplToQueue("zebra", kTwoLabels, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "timed out after 1 s");
}

// kavelo-cli print-zpl sends exactly what export --zpl writes, and says how much it sent.
TEST(ZplSend, CliSendsTheExportedLabels) {
    const std::string dir = test::tempDir();
    const std::string project = test::fixture("cli/serial_run.kavelo");
    const auto exported = test::runCli({"export", project, "--zpl", dir + "/run.zpl"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const std::string zpl = test::readFile(dir + "/run.zpl");
    ASSERT_FALSE(zpl.empty());

    LocalPort printer(true);
    printer.receive();
    const auto sent = test::runCli({"print-zpl", project, "--host", printer.address()});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(printer.received(), zpl);
    EXPECT_EQ(sent.out, "Sent 3 labels (" + std::to_string(zpl.size()) + " bytes) to " + printer.address() + "\n");

    LocalPort nobody(false);
    const auto refused = test::runCli({"print-zpl", project, "--host", nobody.address()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("connection refused"), std::string::npos) << refused.err;
}

TEST(ZplSend, CliRefusesAResolutionNoLabelPrinterHas) {
    const std::string dir = test::tempDir();
    const std::string project = dir + "/p.kavelo";
    test::writeFile(project, R"({"format":"Kavelo Project","version":1,"print":{"dpi":254.0}})");
    const auto r = test::runCli({"export", project, "--zpl", dir + "/p.zpl"});
    EXPECT_EQ(r.exitCode, 1);
    for (const char* dpi : {"203", "300", "600"}) EXPECT_NE(r.err.find(dpi), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/p.zpl"));
}

}  // namespace
}  // namespace kavelo
