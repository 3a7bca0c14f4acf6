// The system-information launcher of the about windows. The tool is named by
// the machine's registry (HKEY_LOCAL_MACHINE): the value "PATH" of
// "SOFTWARE\Microsoft\Shared Tools\MSINFO" (the program itself), else the
// value "MSINFO" of "SOFTWARE\Microsoft\Shared Tools Location" (a folder that
// must hold "MSINFO32.EXE").
#pragma once

#include "platform/win/registry.h"

#include <QString>

class QWidget;

namespace win {

// Reads the value subKeyRef of the key keyName below keyRoot into keyVal: a
// string up to its first NUL, a 32-bit number as decimal text. False, with an
// empty keyVal, when the key or the value cannot be read (a string of more
// than 1024 bytes included).
bool GetKeyValue(RegRoot keyRoot, const QString &keyName, const QString &subKeyRef, QString &keyVal);

// The program the registry names, or empty when none is found.
QString findSysInfoProgram();

// Starts the system-information tool detached (the path is the program, no
// arguments, no shell). When none is found or it cannot be started, shows
// unavailableText with an OK button and the program's name as title.
// Returns true when the tool was started.
bool StartSysInfo(QWidget *owner, const QString &title,
                  const QString &unavailableText = QStringLiteral("此时系统信息无效"));

} // namespace win
