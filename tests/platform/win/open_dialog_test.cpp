// The open dialog finds a typed name the way the programs find files.
#include "platform/win/open_dialog.h"
#include "platform/win/prompter.h"
#include "tests/support/test_env.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(OpenFileDialog, TypedNamesResolveIgnoringCaseAndMissingOnesAreRefused)
{
    const QString dir = testenv::freshDir(QStringLiteral("open_dialog"));
    ASSERT_TRUE(testenv::writeFile(dir + QStringLiteral("/general.mdb"), "x"));
    ASSERT_TRUE(testenv::writeFile(dir + QStringLiteral("/Sub/Inner.mdb"), "y"));
    // Collects the messages that the dialog would otherwise show. It is not handed to the dialog,
    // yet it must exist before the dialog reports anything.
    win::ScriptedPrompter prompter;

    struct Case { const char *typed; QString expected; } cases[] = {
        {"GENERAL.MDB", dir + QStringLiteral("/general.mdb")},
        {"general.mdb", dir + QStringLiteral("/general.mdb")},
        {"sub\\INNER.mdb", dir + QStringLiteral("/Sub/Inner.mdb")},
        {"missing.mdb", QString()},
    };
    for (const Case &c : cases) {
        // Drops the messages of the round before, so the counts below belong to this case alone.
        prompter.clear();
        win::OpenFileDialog dialog;
        dialog.setDirectory(dir);
        dialog.show();
        // Finds the field by its object name; renaming it in the dialog breaks this test.
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        edit->setText(QString::fromUtf8(c.typed));
        // The key is handled before this call returns, so the result can be read at once.
        QTest::keyClick(edit, Qt::Key_Return);
        if (c.expected.isEmpty()) {
            // Rejected is also the result of a dialog still open, so this shows just that the name
            // was not accepted.
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.typed;
            ASSERT_EQ(prompter.messages().size(), 1u) << c.typed;
            EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("missing.mdb")));
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
            EXPECT_EQ(dialog.chosenFile(), c.expected) << c.typed;
            EXPECT_TRUE(prompter.messages().empty()) << c.typed;
        }
    }
}
