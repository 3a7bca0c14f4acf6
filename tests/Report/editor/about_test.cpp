/*
 * Checks the fixed texts of the about window and what its system information button does when the
 * tool is absent. The second test removes a folder under the test configuration root, clicks the
 * button and reads the message from a scripted prompter. The window must stay open through that
 * and go away with its OK button.
 */
#include "Report/editor/frmAbout.h"

#include "platform/win/prompter.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace raxo;

TEST(RaxoAbout, Texts)
{
    frmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于Raxo"));
    EXPECT_EQ(about.lblTitle->text(), "Raxo");
    EXPECT_EQ(about.lblVersion->text(), "1.00");
    EXPECT_EQ(about.lblDescription->text(), QStringLiteral("该系统用于对《Welb》中的评估结果生成\n资产评估报告。"));
    EXPECT_EQ(about.lblDisclaimer->text().count('\n'), 2); // three lines
    EXPECT_EQ(about.cmdOK->text(), QStringLiteral("确定"));
    EXPECT_EQ(about.cmdSysInfo->text(), QStringLiteral("系统信息(&S)..."));
}

TEST(RaxoAbout, SystemInformationWithoutTheToolKeepsTheWindowOpen)
{
    QDir(testenv::systemConfigRoot() + "/Nusk").removeRecursively();
    win::ScriptedPrompter prompter;
    frmAbout about;
    about.show();
    about.cmdSysInfo->click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, QStringLiteral("此时系统信息不可用"));
    EXPECT_EQ(prompter.messages()[0].title, "Raxo");
    EXPECT_TRUE(about.isVisible());
    about.cmdOK->click();
    EXPECT_FALSE(about.isVisible());
}
