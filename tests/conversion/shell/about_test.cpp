/*
 * Drives the About dialog and its system-information button against a registry kept under a test
 * folder and real executable scripts. The plain tests build the dialog and check its texts, fixed
 * size, position and ways of closing. The fixture tests go in a fixed order: registry values and a
 * program file are written first, then a prompter is put in place to record message boxes, then
 * the start is triggered. A start is proved by a marker file that the launched script writes, and
 * a refusal by the recorded message and the marker's absence.
 */
#include "conversion/shell/frmAbout.h"

#include "platform/win/prompter.h"
#include "platform/win/registry.h"
#include "platform/win/sysinfo.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace lirvane;

namespace {

// The PATH value under this key names the program itself, while the MSINFO value under the next
// key names a folder to which the tool's file name is joined.
const QString kMsinfo = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kLocation = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");

class AboutLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops registry values stored by an earlier test, which would otherwise give the "no
        // registry entry" case something to start.
        QDir(testenv::systemConfigRoot() + "/Nusk").removeRecursively();
        // The blank in the folder name puts a blank into each path built from it, so a start that
        // split its path at blanks would fail.
        dir = testenv::freshDir("sys info");
        marker = dir + "/started";
    }

    // A small program that leaves a marker file when it runs.
    QString makeTool(const QString &path)
    {
        // The script writes its argument count, so "0" in the marker means it was started without
        // arguments. The quotes around the marker path are needed for the blank in the folder
        // name.
        const QByteArray script = "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n";
        EXPECT_TRUE(testenv::writeFile(path, script));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // ASSERT_TRUE needs a void function, and a failure here leaves this helper but not the calling
    // test.
    void setMachine(const QString &key, const QString &name, const win::RegValue &v)
    {
        ASSERT_TRUE(win::machineStoreWrite(testenv::systemConfigRoot(), key, name, v));
    }

    bool markerAppears()
    {
        // Waits up to 250 times 20 ms, about 5 seconds, because the program runs on its own. An
        // empty marker does not count: the shell creates the file before echo fills it.
        for (int i = 0; i < 250; ++i) {
            if (QFile::exists(marker) && !testenv::readFile(marker).isEmpty())
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    QString dir;
    QString marker;
};

} // namespace

TEST(About, WindowTexts)
{
    frmAbout w;
    EXPECT_EQ(w.windowTitle(), QString("关于Lirvane"));
    EXPECT_EQ(w.lblTitle->text(), QString("Lirvane  Ver:1.20"));
    EXPECT_EQ(w.lblDescription->text(),
              QString("该Lirvane用于对于《Welb》中的表可生成相应的Excel页，以及对于数据录入后的Excel页进行读取。"));
    EXPECT_FALSE(w.lblVersion->text().isEmpty());
    EXPECT_FALSE(w.lblDisclaimer->text().isEmpty());
    EXPECT_EQ(w.cmdOK->text(), QString("确定"));
    EXPECT_TRUE(w.cmdOK->isDefault());
    EXPECT_EQ(w.cmdSysInfo->text(), QString("系统信息(&S)..."));
    EXPECT_EQ(w.size(), QSize(382, 256));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    // The third number follows the second without a dot, so 2, 10 and 3 give 2.103.
    EXPECT_EQ(AboutTitle(2, 10, 3), QString("Lirvane  Ver:2.103"));
}

TEST(About, OpensCentredAndOkAndEscapeClose)
{
    frmAbout w;
    w.show();
    const QRect screen = w.screen()->geometry();
    // One pixel of tolerance covers the rounding of QRect::center for even sizes.
    EXPECT_NEAR(w.frameGeometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(w.frameGeometry().center().y(), screen.center().y(), 1);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(AboutLauncher, PathValueStartsTheProgramAsItIsNamed)
{
    // A path with blanks is one program, not a command line.
    setMachine(kMsinfo, "PATH", win::RegValue::string(makeTool(dir + "/sys info tool") + QChar(0)));
    win::ScriptedPrompter prompter;
    frmAbout w;
    QTest::mouseClick(w.cmdSysInfo, Qt::LeftButton);
    ASSERT_TRUE(markerAppears());
    EXPECT_EQ(testenv::readFile(marker), QByteArray("0\n")); // started without arguments
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(AboutLauncher, LocationFolderWithTheToolStartsIt)
{
    makeTool(dir + "/msinfo32.exe"); // the name the registry's folder is joined with, in another case
    setMachine(kLocation, "MSINFO", win::RegValue::string(dir.replace('/', '\\')));
    win::ScriptedPrompter prompter;
    frmAbout w;
    w.StartSysInfo();
    ASSERT_TRUE(markerAppears());
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(AboutLauncher, NothingToStartShowsTheMessage)
{
    struct Setup { const char *what; bool location; bool badPath; } cases[] = {
        {"no registry entry", false, false},
        {"folder without the tool", true, false},
        {"path that cannot start", false, true},
    };
    for (const auto &c : cases) {
        // Each case starts from an empty registry; otherwise the folder entry of the second case
        // would still be there in the third.
        QDir(testenv::systemConfigRoot() + "/Nusk").removeRecursively();
        if (c.location) {
            testenv::writeFile(dir + "/other.exe", "x");
            setMachine(kLocation, "MSINFO", win::RegValue::string(dir));
        }
        if (c.badPath)
            setMachine(kMsinfo, "PATH", win::RegValue::string(dir + "/missing tool"));
        win::ScriptedPrompter prompter;
        frmAbout w;
        w.StartSysInfo();
        ASSERT_EQ(prompter.messages().size(), 1u) << c.what;
        EXPECT_EQ(prompter.messages()[0].text, QString("此时系统信息无效")) << c.what;
        EXPECT_EQ(prompter.messages()[0].title, QString("Lirvane")) << c.what;
        EXPECT_EQ(prompter.messages()[0].buttons, win::Buttons::Ok) << c.what;
    }
    // Another program's title passes through.
    win::ScriptedPrompter prompter;
    EXPECT_FALSE(win::StartSysInfo(nullptr, "Quarno"));
    EXPECT_EQ(prompter.messages().at(0).title, QString("Quarno"));
    // Gives a program that was started by mistake time to write its marker before its absence is
    // checked.
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(AboutLauncher, GetKeyValueReadsStringsAndNumbers)
{
    // 258 is 0x102, so a read that took just the low byte would give 2.
    setMachine("SOFTWARE\\Test", "Number", win::RegValue::dword(258));
    // The text ends at the first NUL, so "junk" must not come back.
    setMachine("SOFTWARE\\Test", "Text", win::RegValue::string(QString("C:\\Tools") + QChar(0) + "junk"));
    setMachine("SOFTWARE\\Test", "Huge", win::RegValue::string(QString(1100, QLatin1Char('x'))));
    QString v = "caller's";
    EXPECT_TRUE(win::GetKeyValue(win::HKEY_LOCAL_MACHINE, "software\\test", "number", v));
    EXPECT_EQ(v, QString("258"));
    EXPECT_TRUE(win::GetKeyValue(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", "Text", v));
    EXPECT_EQ(v, QString("C:\\Tools"));
    // The preset value shows that a failing call empties the caller's string instead of leaving it
    // alone.
    v = "x";
    EXPECT_FALSE(win::GetKeyValue(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", "Huge", v));
    EXPECT_EQ(v, QString());
    v = "x";
    EXPECT_FALSE(win::GetKeyValue(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", "Missing", v));
    EXPECT_EQ(v, QString());
    v = "x";
    EXPECT_FALSE(win::GetKeyValue(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\None", "Text", v));
    EXPECT_EQ(v, QString());
}
