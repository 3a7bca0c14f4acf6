// Quick clicks in the tree and other cases of the main window.
#include "quarno_fixture.h"

#include "structure_editor/basDataAccess.h"
#include "platform/spread/grid.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTreeWidget>

namespace quarno::test {
namespace {

// A click back on the open table's node after a click on another one, both
// within the timer's delay: the table clicked last, the open one, stays.
TEST_F(WindowTest, ClickBackOnOpenNodeWithinDelayKeepsIt)
{
    openDatabase(dbPath);
    clickNode(QStringLiteral("Table06"));
    clickNode(QStringLiteral("Table05"), false);
    clickNode(QStringLiteral("Table06"), false);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Timer1->isActive(), 2000);
    QTest::qWait(400);
    EXPECT_EQ(CurrentTableCode, QStringLiteral("Table06"));
    EXPECT_EQ(window->CurrentNode, FindNode(window->TreeView1, QStringLiteral("Table06")));
}


// An entry still being typed into a cell is a change: closing the window and
// opening another database ask before it is lost.
TEST_F(WindowTest, EntryBeingTypedCountsForTheQuestions)
{
    openDatabase(dbPath);
    clickNode(QStringLiteral("Table06"));
    auto typeWithoutEnter = [this](int col, int row, const QString &text) {
        clickCell(col, row);
        key(Qt::Key_F2);
        key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        ASSERT_TRUE(window->vaSpread1->isEditing());
    };

    typeWithoutEnter(1, 2, QStringLiteral("Date"));
    prompter->queue(win::Answer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("6 数据已改变，是否保存？")});
    EXPECT_EQ(cell(1, 2), QStringLiteral("Date"));
    EXPECT_TRUE(window->ChangeFlag);

    // Given up with No; then typed again and File > Open asks as well.
    window->ChangeFlag = false;
    typeWithoutEnter(1, 2, QStringLiteral("Day"));
    prompter->clear();
    prompter->queue(win::Answer::Cancel);
    window->mnuFileSub[0]->trigger();
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("6中数据已改变，是否保存？")});
    EXPECT_EQ(prompter->dialogsRun(), 0);
    EXPECT_EQ(cell(1, 2), QStringLiteral("Day"));
}

} // namespace
} // namespace quarno::test
