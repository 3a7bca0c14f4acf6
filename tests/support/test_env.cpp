/*
 * Remembers the configuration folders of a test program and supplies its helpers for files, Python
 * scripts and a simulated full disk. setConfigRoots has to run before freshDir, which puts its
 * folders beside the user configuration folder. The two roots and the folder counter are shared by
 * the whole process, without a lock.
 */
#include "tests/support/test_env.h"

#include <csignal>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace testenv {

namespace {
QString g_user;
QString g_system;
int g_counter = 0;
} // namespace

void setConfigRoots(const QString &user, const QString &system)
{
    g_user = user;
    g_system = system;
}

QString userConfigRoot() { return g_user; }
QString systemConfigRoot() { return g_system; }

QString sourceDir() { return QString::fromLocal8Bit(qgetenv("NUSK_SOURCE_DIR")); }
QString binaryDir() { return QString::fromLocal8Bit(qgetenv("NUSK_BINARY_DIR")); }

QString freshDir(const QString &name)
{
    QDir base(QFileInfo(g_user).absolutePath());
    // The counter keeps repeated names apart: two first calls with "db" give t1-db and t2-db.
    const QString path = base.filePath(QStringLiteral("t%1-%2").arg(++g_counter).arg(name));
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Gives -1 when Python does not start, runs past two minutes or crashes; in the first two cases
// out and err stay untouched.
int runPython(const QString &script, const QStringList &args, QByteArray *out, QByteArray *err)
{
    QProcess p;
    QStringList a;
    a << "-c" << script << args;
    p.start("/usr/bin/python3", a);
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

FileSizeLimit::FileSizeLimit(long long bytes)
{
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l{};
    getrlimit(RLIMIT_FSIZE, &l);
    oldCur_ = static_cast<long long>(l.rlim_cur);
    // Only the soft limit changes, since an ordinary process could not raise a lowered hard limit
    // again.
    l.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &l);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit l{};
    getrlimit(RLIMIT_FSIZE, &l);
    l.rlim_cur = static_cast<rlim_t>(oldCur_);
    setrlimit(RLIMIT_FSIZE, &l);
    std::signal(SIGXFSZ, oldHandler_);
}

} // namespace testenv
