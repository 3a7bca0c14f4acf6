// The Windows folder, INI-file values and the appraisal firm's name.
#pragma once

#include <QString>

namespace lirvane {

// The text before its first NUL; the whole text when it holds none.
QString CutAtNul(const QString &text);

// The Windows folder, ending in "\"; empty when it cannot be determined.
QString GetWindowsDir();

// The value of key in section of an INI file (at most 254 bytes, trailing
// blanks removed); empty for a missing file, section or key.
QString ReadIniString(const QString &file, const QString &section, const QString &key);

// The appraisal firm's name: "评估机构" in section "Welb" of "NUSK.DAT" in the
// Windows folder; empty when missing.
QString ReadFirmName();

} // namespace lirvane
