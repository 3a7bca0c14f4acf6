/*
 * Checks how a first and a later start fill the user's settings in the registry store, and how the
 * small readers interpret stored text. Each test begins with an empty user store and no product
 * settings file. The start tests call WriteSettingDefaults with a fresh program folder, then read
 * back through ReadSetting or, where the exact stored form matters, straight from the registry.
 * The default data and report folders come from the APPPATH entry when it names a real folder,
 * otherwise from the program folder.
 */
#include "Report/editor/basRegister.h"

#include "platform/win/profile.h"
#include "platform/win/registry.h"
#include "platform/win/windir.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace raxo;

namespace {

// Ends in a backslash so that a group name can be appended directly.
const QString kRoot = QStringLiteral("Software\\Nusk\\Welb\\Raxo\\");

// What a first start must leave in the store, value by value.
struct Expected {
    const char *group;
    const char *value;
    QString text;
};

// Reads past ReadSetting so that the NUL at the end of a stored text stays visible. An absent
// value gives "<missing>", which equals no expected text and is readable in a failure.
QString stored(const QString &group, const QString &value)
{
    const std::optional<win::RegValue> v = win::regQueryValue(win::HKEY_CURRENT_USER, kRoot + group, value);
    return v ? v->text : QStringLiteral("<missing>");
}

// The user store and the settings file live outside the fixture and would carry over between
// tests, so both are removed before each one.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(win::userStoreFile());
        QFile::remove(win::windowsDirectory() + "/Nusk.dat");
        // Where file names are case-sensitive the two spellings are separate files, and either
        // could supply an APPPATH.
        QFile::remove(win::windowsDirectory() + "/NUSK.DAT");
        program = testenv::freshDir("raxo program");
    }
    void TearDown() override { QFile::remove(win::windowsDirectory() + "/Nusk.dat"); }

    void setAppPath(const QString &appPath)
    {
        ASSERT_TRUE(win::writeProfileString(win::windowsDirectory() + "/Nusk.dat", "Welb", "APPPATH", appPath));
    }

    QString program;
};

} // namespace

TEST_F(SettingsStore, FirstStartWritesEveryDefault)
{
    // The return value is the template folder now in force, whether it was just written or already
    // stored.
    const QString rtf = WriteSettingDefaults(program);
    EXPECT_EQ(rtf, program + QStringLiteral("\\模板"));

    // Built from a QChar because a string literal would end at the NUL and give an empty string.
    const QString nul(QChar(0));
    const std::vector<Expected> expected{
        {"File Path", "Rtf Path", program + QStringLiteral("\\模板")},
        {"File Path", "Data Path", program},
        {"File Path", "Report Path", program},
        {"File List", "0", ""}, {"File List", "1", ""}, {"File List", "2", ""}, {"File List", "3", ""},
        {"Bar State", "1", "True"}, {"Bar State", "2", "True"}, {"Bar State", "3", "True"}, {"Bar State", "4", "True"},
        {"Default Font", "Font Name", QStringLiteral("宋体")},
        {"Default Font", "Is Bld", "False"}, {"Default Font", "Is Itl", "False"}, {"Default Font", "Is Undrln", "False"},
        {"Default Font", "Font Size", "9"},
        {"Page Size", "Size Value", "9639"},
        {"Page Size", "Page Info", "A4 210 * 297 mm"},
        {"Page Size", "Page Orient", "0"},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(std::string(e.group) + " / " + e.value);
        EXPECT_EQ(stored(e.group, e.value), e.text + nul); // text values ending in one NUL
        EXPECT_EQ(ReadSetting(e.group, e.value), e.text);
    }
    // Nothing else: no find or replace lists, and no extra values.
    EXPECT_FALSE(win::regKeyExists(win::HKEY_CURRENT_USER, kRoot + "Find List"));
    EXPECT_FALSE(win::regKeyExists(win::HKEY_CURRENT_USER, kRoot + "Replace List"));
    qsizetype values = 0;
    // The 19 expected values were all found above, so an equal total over the groups leaves no
    // room for another.
    for (const QString &group : win::regSubKeys(win::HKEY_CURRENT_USER, kRoot))
        values += win::regValueNames(win::HKEY_CURRENT_USER, kRoot + group).size();
    EXPECT_EQ(values, qsizetype(expected.size()));
}

TEST_F(SettingsStore, LaterStartsKeepWhatIsStoredAndReplaceOnlyMissingValues)
{
    // The first start fills the whole store, so the changes below are made to a complete set of
    // values.
    WriteSettingDefaults(program);
    const QString other = testenv::freshDir("raxo templates");
    WriteSetting("File Path", "Rtf Path", other);
    WriteSetting("Default Font", "Font Name", QStringLiteral("黑体"));
    WriteSetting("Bar State", "2", "False");
    WriteSetting("File List", "0", QStringLiteral("D:\\报告\\模板\\a.rtf"));
    WriteSetting("Page Size", "Size Value", "12304");
    // A value stored as the marker itself counts as missing.
    WriteSetting("Default Font", "Font Size", kMissingValue);
    // Deleting a value is the second way for it to be missing; both this one and the marked font
    // size must be refilled, with "0" and "9".
    ASSERT_TRUE(win::regDeleteValue(win::HKEY_CURRENT_USER, kRoot + "Page Size", "Page Orient"));

    EXPECT_EQ(WriteSettingDefaults(program), other);
    EXPECT_EQ(ReadSetting("File Path", "Rtf Path"), other);
    EXPECT_EQ(ReadSetting("Default Font", "Font Name"), QStringLiteral("黑体"));
    EXPECT_EQ(ReadSetting("Bar State", "2"), "False");
    EXPECT_EQ(ReadSetting("File List", "0"), QStringLiteral("D:\\报告\\模板\\a.rtf"));
    EXPECT_EQ(ReadSetting("Page Size", "Size Value"), "12304");
    EXPECT_EQ(ReadSetting("Default Font", "Font Size"), "9");
    EXPECT_EQ(ReadSetting("Page Size", "Page Orient"), "0");
}

TEST_F(SettingsStore, DataAndReportFoldersFollowTheProductFolder)
{
    const QString welb = testenv::freshDir("welb");
    const QString welbWithData = testenv::freshDir("welb with data");
    ASSERT_TRUE(QDir(welbWithData).mkdir("Data"));
    // A file named "Data" is no folder.
    const QString welbFileData = testenv::freshDir("welb file data");
    ASSERT_TRUE(testenv::writeFile(welbFileData + "/Data", "x"));

    struct Case {
        const char *name;
        std::optional<QString> appPath; // nothing: no settings file
        QString data;
    } cases[] = {
        {"no settings file", std::nullopt, program},
        {"empty APPPATH", QString(), program},
        {"APPPATH names no folder", welb + "/missing", program},
        {"APPPATH without Data", welb, welb},
        {"APPPATH with Data", welbWithData, welbWithData + "\\Data"},
        {"APPPATH ending in a separator", welbWithData + "\\", welbWithData + "\\Data"},
        {"APPPATH with a file named Data", welbFileData, welbFileData},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both places are cleared for each case, because a data folder left by the previous case
        // would count as the user's choice and hide the new default.
        QFile::remove(win::userStoreFile());
        QFile::remove(win::windowsDirectory() + "/Nusk.dat");
        // std::nullopt leaves the file absent, whereas an empty QString still writes an APPPATH
        // entry without text; both end in the program folder.
        if (c.appPath)
            setAppPath(*c.appPath);
        WriteSettingDefaults(program);
        EXPECT_EQ(ReadSetting("File Path", "Data Path"), c.data);
        EXPECT_EQ(ReadSetting("File Path", "Report Path"), c.data);
    }

    // With the data folder stored, a missing report folder gets the program folder.
    QFile::remove(win::userStoreFile());
    // APPPATH names a real folder here, so getting the program folder below shows that it is not
    // consulted for the report folder once a data folder is stored.
    setAppPath(welb);
    WriteSetting("File Path", "Data Path", welbWithData);
    WriteSettingDefaults(program);
    EXPECT_EQ(ReadSetting("File Path", "Data Path"), welbWithData);
    EXPECT_EQ(ReadSetting("File Path", "Report Path"), program);
}

TEST_F(SettingsStore, ReadersOfFlagsOrientationAndMissingValues)
{
    // Only the exact spelling "True" sets a flag; another letter case or a leading blank reads as
    // not set.
    struct Flag { QString text; bool set; } flags[] = {
        {"True", true}, {"true", false}, {"TRUE", false}, {"False", false}, {"", false}, {" True", false},
    };
    for (const Flag &f : flags)
        EXPECT_EQ(FlagSet(f.text), f.set) << f.text.toStdString();
    EXPECT_EQ(FlagText(true), "True");
    EXPECT_EQ(FlagText(false), "False");

    // Portrait needs exactly "0". An empty text counts as landscape, so a lost value would turn
    // the page.
    struct Orient { QString text; bool landscape; } orients[] = {{"0", false}, {"1", true}, {"2", true}, {"", true}};
    for (const Orient &o : orients)
        EXPECT_EQ(IsLandscape(o.text), o.landscape) << o.text.toStdString();

    // No defaults are written in this test, so the empty store makes ReadSetting return the
    // missing marker.
    EXPECT_TRUE(IsMissing(ReadSetting("Default Font", "Font Name")));
    EXPECT_EQ(kMissingValue.size(), 30);
    WriteSetting("Default Font", "Font Name", QStringLiteral("宋体"));
    EXPECT_EQ(ReadSetting("Default Font", "Font Name"), QStringLiteral("宋体"));
    // Storing one value of a group does not make its neighbours count as present.
    EXPECT_TRUE(IsMissing(ReadSetting("Default Font", "Is Bld")));
}
