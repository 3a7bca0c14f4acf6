/*
 * Holds a program to one running copy through a QLockFile whose path is fixed at construction.
 * acquire() makes the folder and tries the lock once without waiting, and release() or destruction
 * gives it up, so the object must live as long as the copy is to count as running.
 */
#include "platform/win/instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace win {

namespace {

QString lockFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QLatin1String("/Nusk");
}

// Keeps the name a single path part: "my/app" becomes "my_app".
QString safeName(const QString &name)
{
    QString s;
    for (QChar c : name)
        s += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) ? c : QChar(QLatin1Char('_'));
    return s.isEmpty() ? QStringLiteral("program") : s;
}

} // namespace

SingleInstance::SingleInstance(const QString &programName)
    : path_(lockFolder() + QLatin1Char('/') + safeName(programName) + QLatin1String(".instance.lock"))
{
}

// Defined here because unique_ptr needs the complete QLockFile, which the header only declares.
SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (held())
        return true;
    alreadyRunning_ = false;
    QDir().mkpath(lockFolder());
    lock_ = std::make_unique<QLockFile>(path_);
    // Never stale by age: a copy may run for days. A lock whose process is
    // gone is still taken over.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return true;
    // Read before reset() destroys the lock object. Other errors, such as a missing permission,
    // leave the flag false.
    alreadyRunning_ = lock_->error() == QLockFile::LockFailedError;
    lock_.reset();
    return false;
}

bool SingleInstance::held() const
{
    return lock_ && lock_->isLocked();
}

void SingleInstance::release()
{
    if (lock_)
        lock_->unlock();
    lock_.reset();
}

} // namespace win
