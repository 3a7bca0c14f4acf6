// The file layer under the programs. Paths are written the Windows way and
// may use "\" as separator; every call here turns each "\" into "/" before it
// touches the file system. File and folder names compare ignoring case: a
// name resolves to the entry of exactly that name when there is one, else to
// the one entry that matches ignoring case (with several such entries and no
// exact one, the first in sorted order of their names).
#pragma once

#include <QString>
#include <QStringList>

namespace win {

// The program's file and device error numbers, with their texts.
enum FileErrorNumber : int {
    ErrNone = 0,
    ErrFileNotFound = 53,
    ErrFileAlreadyExists = 58,
    ErrDiskFull = 61,
    ErrDeviceUnavailable = 68,
    ErrPermissionDenied = 70,
    ErrDiskNotReady = 71,
    ErrPathFileAccess = 75,
    ErrPathNotFound = 76,
};

struct FileError {
    int number = ErrNone;
    QString description;
    explicit operator bool() const { return number != ErrNone; }
};

// The text of an error number ("路径不存在", ...); empty for 0.
QString fileErrorText(int number);
FileError fileError(int number);
// An errno value as one of the error numbers above. fileMissing tells ENOENT
// apart: true when the folder exists and only the file is missing (53), else 76.
FileError fileErrorFromErrno(int err, bool fileMissing = false);

// "\" becomes "/"; nothing else changes.
QString toNativeSeparators(const QString &path);

// A path as the user reads it in a message, a title or a list: every
// separator this layer reads ("\" and "/") shown as the platform's own.
QString displayPath(const QString &path);

// The path as it exists on disk, each part resolved ignoring case; parts
// that do not exist are kept as given. Separators are "/".
QString resolvePath(const QString &path);

// True when the path names a file that can be opened for reading (not a folder).
bool fileExists(const QString &path);
// True when the path names a folder.
bool folderExists(const QString &path);

// The names of the regular files in folder whose name matches pattern (with
// "*" and "?", ignoring case; "*.*" and "*" match every name), sorted
// ignoring case. Sets *error when the folder cannot be listed.
QStringList listFiles(const QString &folder, const QString &pattern, FileError *error = nullptr);

// Copies source to target. An existing target (matched ignoring case) is
// replaced atomically: the copy goes to a temporary file in the target's
// folder that is then renamed over it.
FileError copyFile(const QString &source, const QString &target);

// The whole content of a file. Sets *error, and returns nothing, when the
// file cannot be read (missing, a folder, no permission, a read error).
QByteArray readWholeFile(const QString &path, FileError *error);

// Writes bytes as the whole new content of a file: into a temporary file in
// the same folder, renamed over the file only when every byte reached the
// disk. A short write (a full disk, a size limit) fails and leaves the file
// as it was; *error then holds the reason (the description of the FileError).
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
bool writeFileAtomically(const QString &path, const QByteArray &bytes, FileError *error);

// Deletes a file.
FileError deleteFile(const QString &path);

} // namespace win
