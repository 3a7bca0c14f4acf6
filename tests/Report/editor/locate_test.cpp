/*
 * Checks the folder picker frmLocate against real temporary folders. SelPath is both input and
 * output: Load opens the folder it names or falls back to the program folder, and OK writes back
 * the folder open in the list. DoFlag goes from 0 to 3 on Load and to 4 on cancel, and Run returns
 * it. Tests either call Load and click buttons directly or let a prompter handler act while Run is
 * in progress.
 */
#include "Report/editor/basProduce.h"
#include "Report/editor/frmLocate.h"

#include "platform/win/prompter.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace raxo;

namespace {

class Locate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two separate folders make it possible to tell the fallback from the requested start.
        program = testenv::freshDir("locate program");
        SetProgramFolder(program);
        start = testenv::freshDir("locate start");
        ASSERT_TRUE(testenv::writeFile(start + "/a.rtf", "x"));
    }
    // The program folder is set outside the fixture, so it must be cleared for the tests that
    // follow.
    void TearDown() override { SetProgramFolder(QString()); }

    QString program, start;
    win::ScriptedPrompter prompter;
};

} // namespace

TEST_F(Locate, TextsAndKeys)
{
    frmLocate picker;
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("目录选择"));
    EXPECT_EQ(picker.cmdOk[0]->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(picker.cmdOk[1]->text(), QStringLiteral("取消(&C)"));
    // Qt makes push buttons in a dialog auto-default unless told otherwise, so both properties are
    // checked for Return to trigger neither button.
    EXPECT_FALSE(picker.cmdOk[0]->isDefault() || picker.cmdOk[0]->autoDefault());
    EXPECT_FALSE(picker.cmdOk[1]->isDefault() || picker.cmdOk[1]->autoDefault());
    EXPECT_EQ(picker.DoFlag(), 0);
}

TEST_F(Locate, OpensOnTheStartFolderOnlyWhenItIsAnExistingFolder)
{
    // A trailing backslash is accepted and dropped. Blank text, a missing folder and the path of a
    // file each lead to the program folder instead.
    struct Case { const char *name; QString selPath; QString opened; } cases[] = {
        {"existing folder", start, start},
        {"with a trailing separator", start + "\\", start},
        {"blank", "   ", program},
        {"missing folder", start + "/missing\\", program},
        {"a file", start + "/a.rtf", program},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frmLocate picker;
        picker.SelPath = c.selPath;
        picker.Load();
        EXPECT_EQ(picker.dirSelect->Path(), c.opened);
        EXPECT_EQ(picker.DoFlag(), 3);
        EXPECT_EQ(picker.SelPath, c.selPath); // unchanged until OK
        picker.cmdOk[0]->click();
        EXPECT_EQ(picker.SelPath, c.opened); // no trailing separator
    }
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(Locate, OkCancelAndTheTitleBar)
{
    frmLocate picker;
    picker.SelPath = start + "\\";

    // Cancel: 4, SelPath as the caller set it.
    prompter.onDialog([&](QDialog *d) {
        picker.cmdOk[1]->click();
        return d->result();
    });
    EXPECT_EQ(picker.Run(), 4);
    EXPECT_EQ(picker.SelPath, start + "\\");

    // Esc is cancel too.
    prompter.onDialog([&](QDialog *d) {
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    });
    EXPECT_EQ(picker.Run(), 4);

    // The title bar's close box: 3, and the caller's own text.
    prompter.onDialog([&](QDialog *d) {
        // Closing returns 3 just as OK does. The difference lies in SelPath, which keeps the
        // caller's trailing backslash here and is replaced after OK.
        d->close();
        return d->result();
    });
    EXPECT_EQ(picker.Run(), 3);
    EXPECT_EQ(picker.SelPath, start + "\\");

    // OK: the folder the list has open.
    ASSERT_TRUE(QDir(start).mkdir("Sub"));
    prompter.onDialog([&](QDialog *d) {
        EXPECT_TRUE(picker.dirSelect->SetPath(start + "/Sub"));
        picker.cmdOk[0]->click();
        return d->result();
    });
    EXPECT_EQ(picker.Run(), 3);
    EXPECT_EQ(picker.SelPath, start + "/Sub");
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(Locate, OkRefusesAFolderThatHasGone)
{
    const QString gone = start + "/Gone";
    ASSERT_TRUE(QDir(start).mkdir("Gone"));
    frmLocate picker;
    picker.SelPath = gone;
    picker.Load();
    ASSERT_EQ(picker.dirSelect->Path(), gone);
    // The folder is removed only after the list has opened it, so the failure can come to light
    // only when OK checks again.
    ASSERT_TRUE(QDir(start).rmdir("Gone"));
    picker.show();
    picker.cmdOk[0]->click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    EXPECT_EQ(picker.SelPath, gone); // as the caller gave it
    EXPECT_TRUE(picker.isVisible());
    // Zero is QDialog's initial result. With the window still visible, it shows that OK reported
    // the error without finishing the dialog.
    EXPECT_EQ(picker.result(), 0);
}

TEST_F(Locate, AVolumeThatIsNotReadyCanBeRetriedOrLeft)
{
    frmLocate picker;
    picker.SelPath = start;
    picker.Load();
    // A volume whose folder cannot be reached.
    picker.drvSelect->SetDrives({"/", start + "/no volume"});
    // Both answers are queued first because changing the drive asks at once. Retry leads to a
    // second failed attempt and a second message, and Cancel ends it, hence two messages.
    prompter.queue(win::Answer::Retry);
    prompter.queue(win::Answer::Cancel);
    picker.drvSelect->setCurrentIndex(picker.drvSelect->findText(start + "/no volume"));
    ASSERT_EQ(prompter.messages().size(), 2u);
    for (const win::Message &m : prompter.messages()) {
        EXPECT_EQ(m.text, QStringLiteral("设备还没有准备好?"));
        EXPECT_EQ(m.title, QStringLiteral("错误信息"));
        EXPECT_EQ(m.buttons, win::Buttons::RetryCancel);
        EXPECT_EQ(m.icon, win::Icon::Critical);
    }
    // After Cancel the folder list stays where it was, while the drive box keeps showing the
    // volume that could not be opened.
    EXPECT_EQ(picker.dirSelect->Path(), start);
    EXPECT_EQ(picker.drvSelect->Drive(), start + "/no volume");
}
