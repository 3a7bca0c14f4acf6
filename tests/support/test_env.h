// Shared helpers of the test programs.
#pragma once

#include <QByteArray>
#include <QString>

namespace testenv {

void setConfigRoots(const QString &user, const QString &system);
// The per-test-program user and system configuration folders (XDG).
QString userConfigRoot();
QString systemConfigRoot();

// The source and build trees (from the environment ctest sets).
QString sourceDir();
QString binaryDir();

// A fresh empty folder below the test program's temporary root.
QString freshDir(const QString &name);

// Writes bytes to a file, creating its folder.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Runs /usr/bin/python3 with a script and arguments; returns its exit code
// and collects standard output. Used to read our workbooks with xlrd.
int runPython(const QString &script, const QStringList &args, QByteArray *out, QByteArray *err = nullptr);

// Limits the size of the files this process may write while it lives, as a
// full disk would; writes past it fail instead of raising a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    long long oldCur_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

} // namespace testenv
