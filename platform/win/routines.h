// The small routines both programs share over the system services: registry
// texts, INI-file values, the Windows folder, paths and folder tests. Each
// program names them as its own modules did; what differs between them is a
// parameter here.
#pragma once

#include "platform/win/registry.h"

#include <QString>

namespace win {

// The stored string, or defaultValue when the key or the value is missing.
// A value that ends in its NUL comes back without it and trimmed of blanks;
// other values come back as stored. A number value reads as its decimal text.
QString GetRegString(RegRoot root, const QString &subKey, const QString &valueName, const QString &defaultValue);

// Creates the key (and every missing key on the way) and stores the value
// followed by one NUL; true when written.
bool SetRegString(RegRoot root, const QString &subKey, const QString &valueName, const QString &value);

// The text before its first NUL; the whole text when it holds none.
QString CutAtNul(const QString &text);

// Appends "\" unless the path, blanks removed, already ends in "/" or "\";
// trailing blanks go with it. An empty or blank path becomes "\". A path
// that already ends in a separator is left exactly as it was.
void EnsureTrailingSlash(QString &path);

// The Windows folder, ending in "\"; empty when it cannot be determined.
QString GetWindowsDir();

// The value of key in section of an INI file (at most 254 bytes, trailing
// blanks removed); empty for a missing file, section or key.
QString ReadIniString(const QString &file, const QString &section, const QString &key);

// folder, one separator, fileName. A folder of exactly "." stands for
// programFolder. No separator is added when the folder already ends in one
// ("\" or "/"); an empty folder gives "\" followed by the file name.
QString MakePath(const QString &folder, const QString &fileName, const QString &programFolder);

// True when the path (a trailing "\" ensured) names an existing folder; false
// for files and for what is not there.
bool DirExists(const QString &path);

} // namespace win
