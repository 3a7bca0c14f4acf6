/*
 * Reads and writes settings as text under the current user's key, and fills in the missing ones at
 * start-up. A missing value is recognised by the marker that ReadSetting passes as default, so an
 * empty stored text counts as present. WriteSettingDefaults handles the three folders first, then
 * walks the fixed table, and leaves values already stored untouched.
 */
#include "Report/editor/basRegister.h"

namespace raxo {

QString SettingKey(const QString &group) { return kSettingsRoot + group; }

QString ReadSetting(const QString &group, const QString &value)
{
    return GetRegString(HKEY_CURRENT_USER, SettingKey(group), value, kMissingValue);
}

bool IsMissing(const QString &stored) { return stored == kMissingValue; }

void WriteSetting(const QString &group, const QString &value, const QString &text)
{
    SetRegString(HKEY_CURRENT_USER, SettingKey(group), value, text);
}

// The comparison is case-sensitive, so "true", "1" and the missing-value marker all read as off.
bool FlagSet(const QString &stored) { return stored == QLatin1String("True"); }

QString FlagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// The missing-value marker is not "0" either, so a caller that must tell a missing value apart has
// to test it with IsMissing first.
bool IsLandscape(const QString &stored) { return stored != QLatin1String("0"); }

const std::vector<SettingDefault> &FixedSettingDefaults()
{
    using namespace settings;
    static const std::vector<SettingDefault> defaults{
        {FileList, QStringLiteral("0"), QString()},
        {FileList, QStringLiteral("1"), QString()},
        {FileList, QStringLiteral("2"), QString()},
        {FileList, QStringLiteral("3"), QString()},
        {BarState, QStringLiteral("1"), QStringLiteral("True")},
        {BarState, QStringLiteral("2"), QStringLiteral("True")},
        {BarState, QStringLiteral("3"), QStringLiteral("True")},
        {BarState, QStringLiteral("4"), QStringLiteral("True")},
        {DefaultFont, FontName, QStringLiteral("宋体")},
        {DefaultFont, IsBld, QStringLiteral("False")},
        {DefaultFont, IsItl, QStringLiteral("False")},
        {DefaultFont, IsUndrln, QStringLiteral("False")},
        {DefaultFont, FontSize, QStringLiteral("9")},
        {PageSize, SizeValue, QStringLiteral("9639")},
        {PageSize, PageInfo, QStringLiteral("A4 210 * 297 mm")},
        {PageSize, PageOrient, QStringLiteral("0")},
    };
    return defaults;
}

QString WriteSettingDefaults(const QString &programFolder)
{
    using namespace settings;
    QString rtfPath = ReadSetting(FilePath, RtfPath);
    if (IsMissing(rtfPath)) {
        rtfPath = win::MakePath(programFolder, QStringLiteral("模板"), programFolder);
        WriteSetting(FilePath, RtfPath, rtfPath);
    }

    // This is the fallback for both folders below. It changes only while the data folder's default
    // is worked out; when that value is already stored, a missing report folder gets the program
    // folder.
    QString folder = programFolder;
    if (IsMissing(ReadSetting(FilePath, DataPath))) {
        const QString welb = win::ReadIniString(win::GetWindowsDir() + QStringLiteral("Nusk.dat"),
                                                QStringLiteral("Welb"), QStringLiteral("APPPATH"));
        // With APPPATH "C:\Welb" the choice is "C:\Welb\Data" if that folder exists, else
        // "C:\Welb" if that exists, else the program folder. An empty APPPATH goes straight to the
        // program folder.
        const QString data = win::MakePath(welb, QStringLiteral("Data"), programFolder);
        if (!welb.isEmpty() && win::DirExists(data))
            folder = data;
        else if (!welb.isEmpty() && win::DirExists(welb))
            folder = welb;
        WriteSetting(FilePath, DataPath, folder);
    }
    if (IsMissing(ReadSetting(FilePath, ReportPath)))
        WriteSetting(FilePath, ReportPath, folder);

    // The empty defaults of the file list are written too, after which those values no longer read
    // as missing.
    for (const SettingDefault &d : FixedSettingDefaults())
        if (IsMissing(ReadSetting(d.group, d.value)))
            WriteSetting(d.group, d.value, d.text);
    return rtfPath;
}

} // namespace raxo
