// Raxo's settings: text values in the current user's registry below
// "Software\Nusk\Welb\Raxo\", one key per group. Readers pass the
// missing-value marker as default and take it back to mean "missing".
#pragma once

#include "platform/win/routines.h"

#include <QString>

#include <vector>

namespace raxo {

using win::GetRegString;
using win::SetRegString;
using win::HKEY_CURRENT_USER;
using win::HKEY_LOCAL_MACHINE;
using win::RegRoot;

// The root key of the settings; a group's key is the root followed by its name.
inline const QString kSettingsRoot = QStringLiteral("Software\\Nusk\\Welb\\Raxo\\");
// What a reader gets for a value, or a key, that is not there.
inline const QString kMissingValue = QStringLiteral("123456789012345678901234567890");

// The groups and values.
namespace settings {
inline const QString FilePath = QStringLiteral("File Path");
inline const QString RtfPath = QStringLiteral("Rtf Path");
inline const QString DataPath = QStringLiteral("Data Path");
inline const QString ReportPath = QStringLiteral("Report Path");
inline const QString FileList = QStringLiteral("File List");
inline const QString BarState = QStringLiteral("Bar State");
inline const QString DefaultFont = QStringLiteral("Default Font");
inline const QString FontName = QStringLiteral("Font Name");
inline const QString IsBld = QStringLiteral("Is Bld");
inline const QString IsItl = QStringLiteral("Is Itl");
inline const QString IsUndrln = QStringLiteral("Is Undrln");
inline const QString FontSize = QStringLiteral("Font Size");
inline const QString PageSize = QStringLiteral("Page Size");
inline const QString SizeValue = QStringLiteral("Size Value");
inline const QString PageInfo = QStringLiteral("Page Info");
inline const QString PageOrient = QStringLiteral("Page Orient");
inline const QString FindList = QStringLiteral("Find List");
inline const QString ReplaceList = QStringLiteral("Replace List");
} // namespace settings

// The full key of a group.
QString SettingKey(const QString &group);

// The stored text of a value, or kMissingValue when it (or its group) is
// missing; a stored text equal to the marker counts as missing too.
QString ReadSetting(const QString &group, const QString &value);
bool IsMissing(const QString &stored);
// Writes a value; failures are not reported.
void WriteSetting(const QString &group, const QString &value, const QString &text);

// Flags are stored as "True" or "False"; only exactly "True" is set.
bool FlagSet(const QString &stored);
QString FlagText(bool on);
// "Page Orient": any text but "0" is landscape.
bool IsLandscape(const QString &stored);

// A value with a fixed default, written at start-up when it is missing.
struct SettingDefault {
    QString group;
    QString value;
    QString text;
};
// Every fixed default, in the order start-up writes them (the folders, which
// are computed, are not among them).
const std::vector<SettingDefault> &FixedSettingDefaults();

// Start-up: reads every value that has a default and writes the default of
// each one missing; the folders' defaults are computed from programFolder
// and the Welb product's folder ("APPPATH" in section "Welb" of "Nusk.dat"
// in the Windows folder). Returns the template folder ("Rtf Path") in force.
QString WriteSettingDefaults(const QString &programFolder);

} // namespace raxo
