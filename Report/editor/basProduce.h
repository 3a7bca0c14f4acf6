// Raxo's shared routines: paths and folders, conversions that never fail,
// combo box selection, the list of font names and the system-information
// launcher.
#pragma once

#include "platform/win/conversions.h"
#include "platform/win/registry.h"
#include "platform/win/routines.h"

#include <QString>
#include <QStringList>

class QAbstractButton;
class QComboBox;
class QKeyEvent;
class QWidget;

namespace raxo {

using win::CutAtNul;
using win::DirExists;
using win::EnsureTrailingSlash;
using win::GetWindowsDir;
using win::ReadIniString;
using win::SafeCInt;
using win::SafeCLng;
using win::SafeCSng;
using win::SafeCStr;

// The program's own folder (the folder of the running program unless a
// test or the start-up set another).
QString ProgramFolder();
void SetProgramFolder(const QString &folder);

// folder, one "\" and fileName; "." stands for the program's folder.
QString MakePath(const QString &folder, const QString &fileName);

// Places a window in the middle of its screen's free area.
void CentreOnScreen(QWidget *w);

// Esc (without modifiers) presses button, as the dialogs' cancel key: true
// when the key was taken.
bool EscapePresses(QKeyEvent *event, QAbstractButton *button);

// Sets the text of an editable combo box; on a list-only one, chooses the
// entry of exactly that text, or no entry when there is none.
void SetComboText(QComboBox *combo, const QString &text);

// The face names of the scalable fonts, in the order the system reports
// them; the last entry is always empty, so consumers take entries 0 to
// size() - 2. Filled by EnumFonts.
extern QStringList FontNameList;
void EnumFonts();

// Reads a text value of the machine's registry into result (up to its first
// NUL); false, with an empty result, when the key or value cannot be read.
bool ReadMachineValue(win::RegRoot root, const QString &subKey, const QString &valueName, QString &result);

// Starts the system-information tool; when none is found or it cannot be
// started, says "此时系统信息不可用" in a box titled "Raxo".
void RunSystemInfo(QWidget *owner);

} // namespace raxo
