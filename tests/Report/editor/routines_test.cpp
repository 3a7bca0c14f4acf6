/*
 * Checks the free helper routines one at a time, mostly by running a table of inputs against exact
 * results: joining paths, testing folders, converting values, reading ini text, choosing combo
 * entries, listing fonts and reporting missing system information. The tests share no fixture, so
 * state that outlives a call, such as the program folder, is set and reset inside the test that
 * uses it. File checks work in fresh folders, and the last test reads its message from a scripted
 * prompter.
 */
#include "Report/editor/basProduce.h"

#include "platform/win/prompter.h"
#include "platform/win/registry.h"
#include "tests/support/test_env.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace raxo;

TEST(RaxoRoutines, MakePathPutsOneSeparatorBetweenFolderAndFile)
{
    // The folder "." is resolved against this value, so it has to be set before the table runs.
    SetProgramFolder("/opt/raxo");
    struct Case { QString folder, file, path; } cases[] = {
        {".", "raxo.mst", "/opt/raxo\\raxo.mst"},
        {"D:\\", "raxo.mst", "D:\\raxo.mst"},
        {"/", "raxo.mst", "/raxo.mst"},
        {"D:\\报告", "模板", QStringLiteral("D:\\报告\\模板")},
        {"D:\\报告\\", "模板", QStringLiteral("D:\\报告\\模板")},
        {"", "a.rtf", "\\a.rtf"},
        {"./", "a.rtf", "./a.rtf"}, // only "." itself stands for the program folder
    };
    for (const Case &c : cases)
        EXPECT_EQ(MakePath(c.folder, c.file), c.path) << c.folder.toStdString();
    // The program folder outlives the test, so it is emptied again to keep later tests from
    // resolving "." under /opt/raxo.
    SetProgramFolder(QString());
}

TEST(RaxoRoutines, EnsureTrailingSlash)
{
    struct Case { QString in, out; } cases[] = {
        {"D:\\a", "D:\\a\\"}, {"D:\\a\\", "D:\\a\\"}, {"/tmp/a/", "/tmp/a/"}, {"D:\\a  ", "D:\\a\\"},
        {"D:\\a\\  ", "D:\\a\\  "}, {"", "\\"}, {"   ", "\\"}, {"  D:\\a", "  D:\\a\\"},
    };
    for (const Case &c : cases) {
        // The routine edits its argument in place, so each case works on a copy and c.in stays
        // intact for the failure text.
        QString p = c.in;
        EnsureTrailingSlash(p);
        EXPECT_EQ(p, c.out) << c.in.toStdString();
    }
}

TEST(RaxoRoutines, DirExistsOnlyForFolders)
{
    const QString dir = testenv::freshDir("dir exists");
    ASSERT_TRUE(testenv::writeFile(dir + "/file.txt", "x"));
    ASSERT_TRUE(QDir(dir).mkdir("Empty"));
    struct Case { QString path; bool exists; } cases[] = {
        {dir, true},
        {dir + "\\", true},
        {dir + "\\Empty", true},
        {dir + "/empty", true}, // names resolve ignoring case
        {dir + "\\Missing", false},
        {dir + "/file.txt", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DirExists(c.path), c.exists) << c.path.toStdString();
}

TEST(RaxoRoutines, ConversionsNeverFail)
{
    EXPECT_EQ(SafeCInt(QVariant("abc")), 0);
    // 40000 is above 32767, the top of a 16-bit integer, and gives 0 rather than a wrapped number.
    EXPECT_EQ(SafeCInt(QVariant("40000")), 0);
    EXPECT_EQ(SafeCInt(QVariant("9639")), 9639);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(SafeCLng(QVariant("2.5")), 2);
    EXPECT_EQ(SafeCLng(QVariant("3.5")), 4);
    EXPECT_EQ(SafeCSng(QVariant("10.5")), 10.5f);
    EXPECT_EQ(SafeCSng(QVariant("宋体")), 0.0f);
    EXPECT_EQ(SafeCStr(QVariant()), QString());
    EXPECT_EQ(SafeCStr(QVariant(QMetaType::fromType<QString>())), QString());
    // Sizes are written back as the text they were read from.
    struct Size { float v; const char *text; } sizes[] = {{9.0f, "9"}, {10.5f, "10.5"}, {13.0f, "13"}, {10.3f, "10.3"}};
    // 10.3f widened to double is about 10.3000002, so the text must be made at float precision to
    // come back as "10.3".
    for (const Size &s : sizes)
        EXPECT_EQ(SafeCStr(QVariant(s.v)), QString(s.text));
}

TEST(RaxoRoutines, ReadIniStringKeepsAtMost254Bytes)
{
    const QString dir = testenv::freshDir("ini");
    const QString file = dir + "/Nusk.dat";
    const QString longValue = QString(300, QLatin1Char('x'));
    ASSERT_TRUE(testenv::writeFile(file, "[Welb]\nAPPPATH=" + longValue.toLatin1() + "\nBlank=  \n"));
    EXPECT_EQ(ReadIniString(file, "Welb", "APPPATH"), longValue.left(254));
    EXPECT_EQ(ReadIniString(file, "Welb", "Blank"), QString());
    EXPECT_EQ(ReadIniString(file, "Welb", "Missing"), QString());
    EXPECT_EQ(ReadIniString(dir + "/none.dat", "Welb", "APPPATH"), QString());
}

TEST(RaxoRoutines, SetComboTextChoosesTheEntryOrNone)
{
    QComboBox list;
    list.addItems({"A4 210 * 297 mm", "B5 182 * 257 mm"});
    SetComboText(&list, "B5 182 * 257 mm");
    EXPECT_EQ(list.currentIndex(), 1);
    SetComboText(&list, "b5 182 * 257 mm"); // letters must match as they are
    // A text without a match clears the selection instead of leaving entry 1 chosen.
    EXPECT_EQ(list.currentIndex(), -1);
    SetComboText(&list, "A4 210 * 297 mm");
    SetComboText(&list, "Letter");
    EXPECT_EQ(list.currentIndex(), -1);

    QComboBox editable;
    editable.setEditable(true);
    editable.addItems({"9", "10"});
    // An editable box takes a text outside its list, so 13 is shown although only 9 and 10 are
    // offered.
    SetComboText(&editable, "13");
    EXPECT_EQ(editable.currentText(), "13");
}

TEST(RaxoRoutines, FontNameListEndsInOneEmptyEntry)
{
    EnumFonts();
    ASSERT_FALSE(FontNameList.isEmpty());
    EXPECT_TRUE(FontNameList.back().isEmpty());
    for (qsizetype i = 0; i + 1 < FontNameList.size(); ++i)
        EXPECT_FALSE(FontNameList[i].isEmpty()) << i;
    // A second enumeration starts afresh.
    const qsizetype n = FontNameList.size();
    EnumFonts();
    EXPECT_EQ(FontNameList.size(), n);
}

TEST(RaxoRoutines, SystemInformationUnavailableIsToldOnce)
{
    QDir(testenv::systemConfigRoot() + "/Nusk").removeRecursively();
    // Starts non-empty to prove that a failed read also clears the output.
    QString value = "stale";
    EXPECT_FALSE(ReadMachineValue(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", value));
    EXPECT_EQ(value, QString());

    win::ScriptedPrompter prompter;
    RunSystemInfo(nullptr);
    ASSERT_EQ(prompter.messages().size(), 1u);
    const win::Message &m = prompter.messages()[0];
    EXPECT_EQ(m.text, QStringLiteral("此时系统信息不可用"));
    EXPECT_EQ(m.title, "Raxo");
    EXPECT_EQ(m.buttons, win::Buttons::Ok);
    EXPECT_EQ(m.icon, win::Icon::None);
}
