// The studio's label printer commands: Export ZPL… writes what kavelo-cli export --zpl writes, and
// Print to label printer… sends it to a listener of the test's own on 127.0.0.1, or to a print queue
// through a fake lp first on PATH, and says in the status line what went.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QMenuBar>
#include <QWidget>
#include <thread>

#include "core/state/workspace.h"
#include "render/zpl_writer.h"
#include "support/fake_lp.h"
#include "support/test_support.h"
#include "ui/dialogs.h"
#include "ui/home_page.h"
#include "ui/store_bridge.h"
#include "ui/studio_commands.h"

namespace kavelo::ui {
namespace {

// Stands in for the user: each answer is set beforehand in a field, and an empty optional plays
// the part of cancelling. Nothing is shown on screen, so a command runs straight through.
class ScriptedDialogs : public Dialogs {
public:
    std::optional<QString> savePath;
    std::optional<LabelPrinterChoice> printer;
    QStringList offeredQueues;
    QString saveTitle;

    std::optional<QString> openFile(QWidget*, const QString&, const FileTypes&) override { return std::nullopt; }
    std::optional<QString> saveFile(QWidget*, const QString& title, const QString&, const FileTypes& types) override {
        saveTitle = title;
        // Checked inside the override, so an export that offers other file types fails the test
        // that made the call.
        EXPECT_EQ(types.extensions, QStringList{"zpl"});
        return savePath;
    }
    UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return UnsavedAnswer::cancel; }
    std::optional<LabelPrinterChoice> askLabelPrinter(QWidget*, const QStringList& queues) override {
        offeredQueues = queues;
        return printer;
    }
};

// Members are built in the order they are declared, so the workspace, bridge, dialogs and window
// all exist before the commands object takes hold of them. Keep that order when adding members.
struct Studio {
    explicit Studio(AppSettings initial) : ws(std::move(initial)), bridge(ws), commands(bridge, dialogs, &window) {
        // Connected in the constructor body, when messages is already built. The lambda holds
        // this, so the struct has to stay where it was made.
        QObject::connect(&commands, &StudioCommands::message, [this](const QString& m) { messages << m; });
    }
    Workspace ws;
    StoreBridge bridge;
    ScriptedDialogs dialogs;
    QWidget window;
    StudioCommands commands;
    QStringList messages;
};

AppSettings run(int count) {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.dpi = 203;
    s.batchCount = count;
    return s;
}

// One connection accepted on 127.0.0.1, every byte kept until the sender closes it.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing leaves the port at 0, which makes bind pick a free one, so runs in parallel
        // don't collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        // getsockname has put the chosen port into the address in network byte order. It is read
        // here, before a test can need it.
        port = ntohs(a.sin_port);
        ::listen(fd_, 1);
        // Started after listen, so a sender can connect even if the thread has not reached accept
        // yet. The backlog holds the connection.
        reader_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[65536];
            // One read may return only part of what was sent, so pieces are appended until read
            // gives 0 at the sender's close, or an error.
            ssize_t n;
            while ((n = ::read(c, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
            ::close(c);
        });
    }
    ~Listener() {
        // Still joinable when received() was not called, as after a failed ASSERT. Destroying a
        // joinable thread ends the program, so shutdown first wakes a waiting accept and then the
        // thread is joined.
        if (reader_.joinable()) {
            ::shutdown(fd_, SHUT_RDWR);
            reader_.join();
        }
        ::close(fd_);
    }
    // Waits until the sender has closed its connection. The join also makes it sound to read bytes
    // without a lock. Call it once, since a second join throws.
    std::string received() {
        reader_.join();
        return bytes;
    }
    int port = 0;

private:
    int fd_ = -1;
    std::thread reader_;
    std::string bytes;
};

TEST(ZplCommands, ExportWritesTheWorkspacesLabels) {
    Studio s(run(3));
    const std::string path = test::tempDir() + "/run.zpl";
    s.dialogs.savePath = QString::fromStdString(path);
    ASSERT_TRUE(s.commands.exportZpl());
    EXPECT_EQ(s.dialogs.saveTitle, "Export ZPL");
    const std::string written = test::readFile(path);
    // The expected bytes come from the writer itself, run on the same settings and label spec, so
    // this checks the command and not the ZPL.
    EXPECT_EQ(written, ZplWriter::exportZpl(s.ws.settings(), s.ws.labelSpec.snapshot().get()).file->bytes);
    EXPECT_EQ(ZplWriter::labelCount(written), 3);
    ASSERT_FALSE(s.messages.isEmpty());
    EXPECT_TRUE(s.messages.last().startsWith("Saved run.zpl")) << s.messages.last().toStdString();
}

TEST(ZplCommands, ExportNamesTheResolutionsALabelPrinterHas) {
    AppSettings settings;
    // A path is set below, so the false result comes from the resolution and not from a cancelled
    // dialog.
    settings.dpi = 254;
    Studio s(settings);
    s.dialogs.savePath = QString::fromStdString(test::tempDir() + "/x.zpl");
    EXPECT_FALSE(s.commands.exportZpl());
    ASSERT_FALSE(s.messages.isEmpty());
    for (const char* dpi : {"203", "300", "600"}) EXPECT_TRUE(s.messages.last().contains(dpi));
}

TEST(ZplCommands, PrintSendsTheLabelsToANetworkPrinterAndSaysWhatWent) {
    Studio s(run(4));
    Listener printer;
    // The queue name is left empty and the host and port are filled in. The queue test does the
    // reverse.
    s.dialogs.printer = LabelPrinterChoice{{}, "127.0.0.1", printer.port};
    // ASSERT stops here on failure, because received() would otherwise wait for a connection that
    // may never come.
    ASSERT_TRUE(s.commands.printToLabelPrinter()) << s.messages.join("\n").toStdString();
    const std::string zpl = ZplWriter::exportZpl(s.ws.settings(), s.ws.labelSpec.snapshot().get()).file->bytes;
    EXPECT_EQ(printer.received(), zpl);
    EXPECT_EQ(s.messages.last(), QString("Sent 4 labels (%1 bytes) to 127.0.0.1:%2").arg(zpl.size()).arg(printer.port));
}

TEST(ZplCommands, PrintSaysWhyNothingWent) {
    Studio s(run(2));
    // A port bound but not listening: the connection is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // The socket stays open until after the print, so no other program can take the port and start
    // listening on it.
    const int port = ntohs(a.sin_port);
    s.dialogs.printer = LabelPrinterChoice{{}, "127.0.0.1", port};
    EXPECT_FALSE(s.commands.printToLabelPrinter());
    ::close(fd);
    EXPECT_EQ(s.messages.last(), QString("Could not send to 127.0.0.1:%1: connection refused").arg(port));

    // Cancelled at the printer choice: nothing is said.
    const auto said = s.messages.size();
    // An empty choice is what the dialog returns on cancel. The message count must stay as it was,
    // so even a repeat of the last error would fail.
    s.dialogs.printer.reset();
    EXPECT_FALSE(s.commands.printToLabelPrinter());
    EXPECT_EQ(s.messages.size(), said);
}

TEST(ZplCommands, PrintToAQueueHandsTheLabelsToLp) {
    Studio s(run(4));
    test::FakeLp lp;
    s.dialogs.printer = LabelPrinterChoice{"Shipping Zebra", {}, 9100};
    ASSERT_TRUE(s.commands.printToLabelPrinter()) << s.messages.join("\n").toStdString();
    const std::string zpl = ZplWriter::exportZpl(s.ws.settings(), s.ws.labelSpec.snapshot().get()).file->bytes;
    // The queue name holds a space and must still arrive as one argument. The raw option asks lp
    // to pass the bytes on unfiltered.
    EXPECT_EQ(lp.args(), (std::vector<std::string>{"-d", "Shipping Zebra", "-o", "raw"}));
    EXPECT_EQ(lp.received(), zpl);
    EXPECT_EQ(s.messages.last(), QString("Sent 4 labels (%1 bytes) to Shipping Zebra").arg(zpl.size()));

    // The printer choice from above still stands. What lp reports has to end up in the message,
    // after the queue name.
    lp.fail("lp: The printer or class does not exist.");
    EXPECT_FALSE(s.commands.printToLabelPrinter());
    EXPECT_EQ(s.messages.last(), "Could not send to Shipping Zebra: lp: The printer or class does not exist.");

    // Declared after the fake lp, so it is destroyed first and the two undo their changes in
    // reverse order.
    test::NoLp none;
    EXPECT_FALSE(s.commands.printToLabelPrinter());
    EXPECT_EQ(s.messages.last(), "Could not send to Shipping Zebra: the lp command is not available");
}

TEST(ZplCommands, TheFileMenuOffersBoth) {
    Workspace ws;
    StoreBridge bridge(ws);
    ScriptedDialogs dialogs;
    HomePage window(bridge, dialogs, false);
    // Entries of every top-level menu go into one list, and actions without a menu are skipped.
    QStringList texts;
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions()) texts << a->text();
    // The text must match exactly, with the ampersand that marks the shortcut letter and the
    // single ellipsis character, so moving the shortcut means changing this line too.
    EXPECT_TRUE(texts.contains("Export &ZPL\u2026"));
    EXPECT_TRUE(texts.contains("Print to &Label Printer\u2026"));
}

}  // namespace
}  // namespace kavelo::ui
