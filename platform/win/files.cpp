/*
 * File operations that accept either slash and any letter case in a path, and report failures as
 * numbered errors with a text. Each operation on the disk first passes its path through
 * resolvePath, then works with the system calls or Qt. The errno values are mapped by
 * fileErrorFromErrno and must be saved before a later call can change them. Both writing functions
 * fill a QSaveFile, so the target is replaced only by a successful commit.
 */
#include "platform/win/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// Names that differ only in case fall back to the plain order ("A.txt" before "a.txt"), so the
// sorted result does not depend on the order in which the folder was read.
bool lessIgnoringCase(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    return a < b;
}

// The entry of folder dir named name, ignoring case; empty when none.
QString matchInFolder(const QString &dir, const QString &name)
{
    // An empty dir is the start of a relative path, which means the current folder.
    QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
    const QStringList entries = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    QStringList hits;
    for (const QString &e : entries)
        if (QString::compare(e, name, Qt::CaseInsensitive) == 0)
            hits << e;
    if (hits.isEmpty())
        return QString();
    std::sort(hits.begin(), hits.end()); // several case variants: the first in plain order
    return hits.first();
}

// Uses lstat, so a link counts as an entry even when its target is gone, and resolvePath keeps its
// name.
bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

QString fileErrorText(int number)
{
    switch (number) {
    case ErrNone: return QString();
    case ErrFileNotFound: return QStringLiteral("文件未找到");
    case ErrFileAlreadyExists: return QStringLiteral("文件已存在");
    case ErrDiskFull: return QStringLiteral("磁盘已满");
    case ErrDeviceUnavailable: return QStringLiteral("设备未准备好");
    case ErrPermissionDenied: return QStringLiteral("没有权限");
    case ErrDiskNotReady: return QStringLiteral("驱动器没有准备好");
    case ErrPathFileAccess: return QStringLiteral("路径或文件读写错误");
    case ErrPathNotFound: return QStringLiteral("路径不存在");
    }
    // Numbers without a text of their own read like ErrPathFileAccess.
    return QStringLiteral("路径或文件读写错误");
}

FileError fileError(int number)
{
    return FileError{number, fileErrorText(number)};
}

// ENOENT alone cannot tell a missing file from a missing folder. Callers that open or delete a
// file pass fileMissing as true when the containing folder exists, which gives ErrFileNotFound;
// otherwise the result is ErrPathNotFound.
FileError fileErrorFromErrno(int err, bool fileMissing)
{
    switch (err) {
    case 0: return FileError{};
    case ENOENT: return fileError(fileMissing ? ErrFileNotFound : ErrPathNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return fileError(ErrPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS: return fileError(ErrPermissionDenied);
    case ENOSPC:
    case EDQUOT: return fileError(ErrDiskFull);
    case EEXIST: return fileError(ErrFileAlreadyExists);
    case ENXIO:
    case ENODEV: return fileError(ErrDeviceUnavailable);
#ifdef ENOMEDIUM
    case ENOMEDIUM: return fileError(ErrDiskNotReady);
#endif
    default: return fileError(ErrPathFileAccess);
    }
}

QString toNativeSeparators(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString displayPath(const QString &path)
{
    return QDir::toNativeSeparators(toNativeSeparators(path));
}

// Works from left to right and replaces each part that does not exist as written by an entry that
// differs only in case. With "/data/Report.txt" on the disk, "\Data\REPORT.txt" first becomes
// "/Data/REPORT.txt", then "Data" matches "data" and "REPORT.txt" matches "Report.txt" inside it.
QString resolvePath(const QString &path)
{
    const QString p = toNativeSeparators(path);
    // An exact match wins over case variants and needs no folder listing.
    if (p.isEmpty() || entryExists(p))
        return p;
    const bool absolute = p.startsWith(QLatin1Char('/'));
    const QStringList parts = p.split(QLatin1Char('/'));
    QString done = absolute ? QStringLiteral("/") : QString();
    bool resolving = true;
    // An absolute path splits into an empty first part, which is skipped because done already
    // holds the leading "/".
    for (qsizetype i = absolute ? 1 : 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        QString next = part;
        // Empty parts from doubled slashes, "." and ".." are copied unchanged; they are not names
        // to look up.
        if (resolving && !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString exact = done + part;
            if (!entryExists(exact)) {
                const QString hit = matchInFolder(done, part);
                // Without a match the remaining parts stay as written, so a file about to be
                // created keeps the requested name under the folder resolved so far.
                if (hit.isEmpty())
                    resolving = false; // nothing below a missing part can resolve
                else
                    next = hit;
            }
        }
        done += next;
        // A trailing slash survives: "a/" splits into "a" and an empty part, so the separator is
        // added after "a".
        if (i + 1 < parts.size())
            done += QLatin1Char('/');
    }
    return done;
}

bool fileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(resolvePath(path));
    // The file must open for reading, so one without read permission counts as absent. O_NONBLOCK
    // keeps the call from waiting on a named pipe that has no writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return ok;
}

bool folderExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(resolvePath(path)).isDir();
}

QStringList listFiles(const QString &folder, const QString &pattern, FileError *error)
{
    if (error)
        *error = FileError{};
    const QString dir = resolvePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QByteArray dirName = QFile::encodeName(dir);
    struct stat st;
    // The folder is checked by hand because QDir gives an empty list for a folder it cannot read.
    // An empty result with no error therefore means that no name matched.
    if (::stat(dirName.constData(), &st) != 0) {
        if (error)
            *error = fileErrorFromErrno(errno);
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        if (error)
            *error = fileError(ErrPathNotFound);
        return {};
    }
    if (::access(dirName.constData(), R_OK | X_OK) != 0) {
        if (error)
            *error = fileErrorFromErrno(errno);
        return {};
    }
    QString pat = pattern.trimmed();
    // Taken literally, "*.*" would demand a dot and leave out names such as "README".
    if (pat.isEmpty() || pat == QLatin1String("*.*"))
        pat = QStringLiteral("*");
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                                    pat, QRegularExpression::UnanchoredWildcardConversion),
                                QRegularExpression::CaseInsensitiveOption);
    // The whole name must match, so "*.txt" does not take "a.txt.bak".
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(re.pattern()),
                                      QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &fi : entries) {
        // The System filter also lets in sockets, devices and dangling links, which are dropped
        // here.
        if (!fi.isFile())
            continue;
        if (anchored.match(fi.fileName()).hasMatch())
            names << fi.fileName();
    }
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

// The source is opened before the target is looked at, so a missing source is reported first when
// both are wrong. From then on each way out has to close the descriptor.
FileError copyFile(const QString &source, const QString &target)
{
    const QString src = resolvePath(source);
    const QString dst = resolvePath(target);
    const QByteArray srcName = QFile::encodeName(src);
    const int in = ::open(srcName.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        // Saved first, because the folder lookup in the next line may change errno.
        const int err = errno;
        return fileErrorFromErrno(err, err == ENOENT && QFileInfo(src).dir().exists());
    }
    struct stat st;
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        return fileError(ErrPathFileAccess);
    }
    const QFileInfo dstInfo(dst);
    // The target must name a file; a folder is refused and the source's name is not appended to
    // it.
    if (dstInfo.isDir()) {
        ::close(in);
        return fileError(ErrPathFileAccess);
    }
    const QString dstDir = dstInfo.absolutePath();
    struct stat dst_st;
    if (::stat(QFile::encodeName(dstDir).constData(), &dst_st) != 0 || !S_ISDIR(dst_st.st_mode)) {
        ::close(in);
        return fileError(ErrPathNotFound);
    }
    // Write access to the folder is what counts, because the temporary file is created there and
    // then renamed over the target.
    if (::access(QFile::encodeName(dstDir).constData(), W_OK | X_OK) != 0) {
        const int err = errno;
        ::close(in);
        return fileErrorFromErrno(err);
    }
    QSaveFile out(dst);
    // With the fallback, QSaveFile could write straight into the target, and a failed copy would
    // leave it half written.
    out.setDirectWriteFallback(false);
    // Unbuffered: a write the disk refuses fails here, never only in a
    // flush whose failure the commit would not see.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        ::close(in);
        return fileError(ErrPathFileAccess);
    }
    char buf[65536];
    for (;;) {
        // A read may return fewer bytes than the buffer holds, so only 0 ends the copy. A read
        // interrupted by a signal is repeated.
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(in);
            out.cancelWriting();
            return fileErrorFromErrno(err);
        }
        if (n == 0)
            break;
        if (out.write(buf, n) != n) {
            ::close(in);
            out.cancelWriting();
            return fileError(ErrDiskFull);
        }
    }
    ::close(in);
    if (!out.commit())
        return fileError(ErrPathFileAccess);
    return FileError{};
}

// A failure part-way returns no bytes at all, not the part already read. An empty file also
// returns an empty array, so only the error tells the two apart.
QByteArray readWholeFile(const QString &path, FileError *error)
{
    FileError failed;
    QByteArray bytes;
    const QString p = resolvePath(path);
    const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        failed = fileErrorFromErrno(err, err == ENOENT && QFileInfo(p).dir().exists());
    } else {
        struct stat st;
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
            failed = fileError(ErrPathFileAccess);
        else if (S_ISREG(st.st_mode) && st.st_size > 0)
            bytes.reserve(qsizetype(st.st_size));
        char buf[65536];
        // The size above only reserves memory; reading goes on until the end, so a file that grows
        // or reports size 0 is still read whole. After a failed check the loop is skipped, but the
        // descriptor is still closed below.
        while (!failed) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                failed = fileErrorFromErrno(errno);
                break;
            }
            if (n == 0)
                break;
            bytes.append(buf, n);
        }
        ::close(fd);
    }
    if (error)
        *error = failed;
    return failed ? QByteArray() : bytes;
}

// The error text is set only on failure; on success the caller's string keeps its old content,
// while the FileError form resets its error.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    FileError failed;
    const bool ok = writeFileAtomically(path, bytes, &failed);
    if (!ok && error)
        *error = failed.description;
    return ok;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, FileError *error)
{
    const QString target = resolvePath(path);
    const auto fail = [error](FileError e) {
        if (error)
            *error = e;
        return false;
    };
    // The folder is checked first, so that what the user is told names the
    // cause: no such folder, no permission, a folder in the file's place.
    const QFileInfo info(target);
    if (info.isDir())
        return fail(fileError(ErrPathFileAccess));
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct stat st;
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(fileError(ErrPathNotFound));
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return fail(fileErrorFromErrno(errno));

    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    // Cleared before each QSaveFile step, because Qt can fail without setting errno and an older
    // value would then name the wrong cause. A value still 0 afterwards gives the general error,
    // or a full disk for the write.
    errno = 0;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(errno ? fileErrorFromErrno(errno) : fileError(ErrPathFileAccess));
    errno = 0;
    if (out.write(bytes) != bytes.size()) {
        // A write the disk takes only in part: a full disk or a size limit.
        const int err = errno;
        out.cancelWriting();
        return fail(err == 0 || err == EFBIG ? fileError(ErrDiskFull) : fileErrorFromErrno(err));
    }
    errno = 0;
    // Until this succeeds the old file is untouched, so a failure at any step leaves its content
    // as it was.
    if (!out.commit()) {
        const int err = errno;
        return fail(err ? fileErrorFromErrno(err) : fileError(ErrPathFileAccess));
    }
    if (error)
        *error = FileError{};
    return true;
}

FileError deleteFile(const QString &path)
{
    const QString p = resolvePath(path);
    const QByteArray name = QFile::encodeName(p);
    struct stat st;
    // lstat looks at the entry itself, so a link to a folder is not refused and unlink removes
    // just the link. If lstat fails, unlink is still tried and its errno gives the cause.
    if (::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return fileError(ErrPathFileAccess);
    if (::unlink(name.constData()) != 0) {
        const int err = errno;
        return fileErrorFromErrno(err, err == ENOENT && QFileInfo(p).dir().exists());
    }
    return FileError{};
}

} // namespace win
