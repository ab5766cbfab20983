#pragma once
// A stand-in for the platform's lp command, for the tests that send to a print queue: an executable
// script named lp in a directory of its own, put first on PATH while it lives (a child process, such
// as kavelo-cli run by runCli, inherits it). It keeps its arguments, one a line, and every byte of its
// standard input. Told to fail, it writes the message to standard error and exits 1 without reading
// anything, the way lp refuses an unknown queue.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <string>
#include <vector>

namespace kavelo::test {

// Sets PATH for as long as it lives, then puts the old one back.
class PathOverride {
public:
    explicit PathOverride(const QByteArray& path) : old_(qgetenv("PATH")) { qputenv("PATH", path); }
    ~PathOverride() { qputenv("PATH", old_); }
    PathOverride(const PathOverride&) = delete;
    PathOverride& operator=(const PathOverride&) = delete;

private:
    QByteArray old_;
};

class FakeLp {
public:
    FakeLp() : path_(QFile::encodeName(dir_.path()) + ":" + qgetenv("PATH")) {
        const QString d = dir_.path();
        write("lp",
              "#!/bin/sh\n"
              "d='" +
                  QFile::encodeName(d) +
                  "'\n"
                  "if [ -f \"$d/fail\" ]; then cat \"$d/fail\" >&2; exit 1; fi\n"
                  "if [ -f \"$d/hang\" ]; then exec sleep 60; fi\n"
                  ": > \"$d/args\"\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$d/args\"; done\n"
                  "if [ -f \"$d/skip\" ]; then exit 0; fi\n"
                  "exec cat > \"$d/stdin\"\n");
        QFile::setPermissions(d + "/lp", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // From now on lp says `message` on standard error and exits 1.
    void fail(const std::string& message) { write("fail", QByteArray::fromStdString(message + "\n")); }
    // From now on lp exits 0 without reading its standard input.
    void quitWithoutReading() { write("skip", {}); }
    // From now on lp never ends.
    void hang() { write("hang", {}); }

    bool ran() const { return QFile::exists(dir_.path() + "/args"); }
    std::vector<std::string> args() const {
        std::vector<std::string> out;
        for (const QByteArray& line : read("args").split('\n'))
            if (!line.isEmpty()) out.push_back(line.toStdString());
        return out;
    }
    std::string received() const { return read("stdin").toStdString(); }

private:
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(dir_.path() + "/" + name);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile f(dir_.path() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    PathOverride path_;
};

// A PATH on which no lp is found: one empty directory.
class NoLp {
public:
    NoLp() : path_(QFile::encodeName(dir_.path())) {}

private:
    QTemporaryDir dir_;
    PathOverride path_;
};

}  // namespace kavelo::test
