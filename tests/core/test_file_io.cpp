#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file_io.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> dirEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t lstatMode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The pid of a process that has exited and been reaped: no process runs under it (until reused).
pid_t deadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(FileIo, RefusesTargetsThatAreNotRegularFilesAndCreatesNothing) {
    const std::string dir = test::tempDir();
    const std::string fifo = dir + "/pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir + "/link.png";
    ASSERT_EQ(::symlink("pipe.png", link.c_str()), 0);
    const std::string folder = dir + "/folder.png";
    fs::create_directory(folder);
    const std::vector<std::string> before = dirEntries(dir);

    for (const std::string& target : {fifo, link, folder}) {
        SCOPED_TRACE(target);
        try {
            writeFileAtomically(target, "bytes");
            ADD_FAILURE() << "the save went through";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Could not write " + target + ": not a regular file");
            EXPECT_EQ(e.path(), target);
        }
        EXPECT_EQ(dirEntries(dir), before);
        EXPECT_TRUE(S_ISFIFO(lstatMode(fifo)));
        EXPECT_TRUE(S_ISLNK(lstatMode(link)));
        EXPECT_TRUE(S_ISDIR(lstatMode(folder)));
        EXPECT_TRUE(dirEntries(folder).empty());
    }
}

TEST(FileIo, SavesAndOverwritesLeavingOnlyTheTarget) {
    const std::string dir = test::tempDir();
    const std::string path = dir + "/design.png";

    writeFileAtomically(path, "first");
    EXPECT_EQ(test::readFile(path), "first");
    EXPECT_EQ(dirEntries(dir), std::vector<std::string>{"design.png"});

    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    writeFileAtomically(path, "second, longer");
    EXPECT_EQ(test::readFile(path), "second, longer");
    EXPECT_EQ(lstatMode(path) & 07777, 0640u) << "the permissions of the replaced file are kept";
    EXPECT_EQ(dirEntries(dir), std::vector<std::string>{"design.png"});

    // Through a link the file it points to is replaced and the link stays.
    ASSERT_EQ(::symlink("design.png", (dir + "/link.png").c_str()), 0);
    writeFileAtomically(dir + "/link.png", "third");
    EXPECT_EQ(test::readFile(path), "third");
    EXPECT_TRUE(S_ISLNK(lstatMode(dir + "/link.png")));
    EXPECT_EQ(dirEntries(dir), (std::vector<std::string>{"design.png", "link.png"}));
}

// Content written piece by piece lands whole; a writer that stops half way (cancelled, or data it cannot
// write) leaves the old file as it was and nothing else in the folder.
TEST(FileIo, StreamedSaveLandsWholeOrNotAtAll) {
    const std::string dir = test::tempDir();
    const std::string path = dir + "/run.pdf";
    writeFileAtomically(path, [](const ByteSink& sink) {
        for (int i = 0; i < 1000; ++i) sink("page " + std::to_string(i) + "\n");
    });
    const std::string whole = test::readFile(path);
    EXPECT_EQ(whole.substr(0, 7), "page 0\n");
    EXPECT_EQ(whole.substr(whole.size() - 9), "page 999\n");

    writeFileAtomically(path, "old");
    EXPECT_THROW(writeFileAtomically(path,
                                     [](const ByteSink& sink) {
                                         sink(std::string(1 << 20, 'x'));
                                         throw Cancelled();
                                     }),
                 Cancelled);
    EXPECT_EQ(test::readFile(path), "old");
    EXPECT_EQ(dirEntries(dir), std::vector<std::string>{"run.pdf"});

    // A new name stays absent.
    EXPECT_THROW(writeFileAtomically(dir + "/new.pdf", [](const ByteSink&) { throw FormatError("bad item"); }),
                 FormatError);
    EXPECT_EQ(dirEntries(dir), std::vector<std::string>{"run.pdf"});
}

TEST(FileIo, SaveKilledWhileWritingLeavesNothingBehind) {
    const std::string dir = test::tempDir();
    const std::string path = dir + "/design.png";
#ifdef O_TMPFILE
    const int probe = ::open(dir.c_str(), O_WRONLY | O_TMPFILE, 0600);
#else
    const int probe = -1;
#endif
    if (probe < 0) GTEST_SKIP() << "this file system has no unnamed files";
    ::close(probe);

    // The child is killed by the kernel (SIGXFSZ) once its temporary file passes 4 KiB.
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0}, small{4096, 4096};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::signal(SIGXFSZ, SIG_DFL);
        try {
            writeFileAtomically(path, std::string(1 << 20, 'x'));
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_TRUE(dirEntries(dir).empty());
}

TEST(FileIo, SaveRemovesStaleTemporariesOfThisTargetOnly) {
    const std::string dir = test::tempDir();
    const std::string dead = std::to_string(deadPid());
    const std::string self = std::to_string(::getpid());

    const std::vector<std::string> stale = {".design.png.tmp-" + dead + "-0", ".design.png.tmp-" + dead + "-17"};
    std::vector<std::string> kept = {
        ".design.png.tmp-" + self + "-3",      // a save in progress in a live process
        ".design.png.tmp-1-0",                 // a live process that may not be signalled
        ".other.png.tmp-" + dead + "-0",       // another target's
        ".design.png.tmp-" + dead + "-0.bak",  // not exactly a temporary's name
        ".design.png.tmp-" + dead,
        ".design.png.tmp-" + dead + "-",
        ".design.png.tmp-0" + dead + "-0",
        "design.png.tmp-" + dead + "-0",
    };
    for (const auto& name : stale) std::ofstream(dir + "/" + name) << "partial";
    for (const auto& name : kept) std::ofstream(dir + "/" + name) << "partial";

    writeFileAtomically(dir + "/design.png", "new");
    EXPECT_EQ(test::readFile(dir + "/design.png"), "new");
    kept.push_back("design.png");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(dirEntries(dir), kept);
}

}  // namespace
}  // namespace kavelo
