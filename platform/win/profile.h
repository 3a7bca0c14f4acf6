// INI files ("profile" files) as the Windows profile calls read and write
// them: sections and keys compare ignoring case and the first match wins;
// blanks around keys and values are removed, and one matching pair of
// surrounding quotes (" or ') around a value; lines beginning with ";" are
// comments. Files are read and written in GBK; their names resolve ignoring
// case (see files.h).
#pragma once

#include <QString>

namespace win {

// Reads key from section into a caller's buffer of bufferSize bytes: the
// value (or defaultValue, trailing blanks removed, when the file, section or
// key is missing) cut to at most bufferSize - 1 GBK bytes at a character
// boundary. Returns the number of bytes placed in *out (0 for an empty or
// missing value, or when bufferSize is below 1).
qsizetype getProfileString(const QString &file, const QString &section, const QString &key,
                           const QString &defaultValue, qsizetype bufferSize, QString *out);

// Sets key in section to value, keeping the rest of the file; creates the
// file, the section and the key when missing. The file is replaced
// atomically. False when it cannot be written, or when the section, key or
// value holds a line break (which would change other entries of the file),
// a key is empty, begins with "[" or ";" or holds "=", a section holds "]",
// or a text has a character that GBK cannot hold.
bool writeProfileString(const QString &file, const QString &section, const QString &key, const QString &value);

} // namespace win
