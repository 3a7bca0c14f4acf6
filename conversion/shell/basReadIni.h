// The Windows folder, INI-file values and the appraisal firm's name.
#pragma once

#include "platform/win/routines.h"

#include <QString>

namespace lirvane {

// CutAtNul, the Windows folder (ending in "\") and INI-file values (at most
// 254 bytes, trailing blanks removed), shared with the other programs.
using win::CutAtNul;
using win::GetWindowsDir;
using win::ReadIniString;

// The appraisal firm's name: "评估机构" in section "Welb" of "NUSK.DAT" in the
// Windows folder; empty when missing.
QString ReadFirmName();

} // namespace lirvane
