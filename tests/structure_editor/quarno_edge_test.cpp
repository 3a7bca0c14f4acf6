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


// Deletion, a rename upwards that frees a name and an insertion taking that
// name, in one save: every row keeps its values, in order.
TEST_F(WindowTest, DropRenameAndCreateInOneSaveKeepRowValues)
{
    openDatabase(dbPath);
    clickNode(QStringLiteral("Table06"));
    clickRowHeader(1);
    key(Qt::Key_Delete);
    ASSERT_EQ(window->DeletedFieldNames, QStringList{QStringLiteral("DW")});
    clickCell(1, 3);
    window->mnuEditSub[0]->trigger();
    ASSERT_EQ(window->InsertedRows, std::vector<int>{3});
    typeInto(1, 3, QStringLiteral("新"));
    choose(2, 3, QStringLiteral("整数"));

    window->mnuFileSub[1]->trigger();
    EXPECT_TRUE(prompter->texts().isEmpty()) << prompter->texts().join(u'|').toStdString();
    EXPECT_FALSE(window->ChangeFlag);
    const QString t = QStringLiteral("Table06");
    EXPECT_EQ(fieldNames(dbPath, t), (QStringList{"RQ", "NewField2", "NewField4", "ZMJZ", "PGJZ", "NewField3"}));
    const QList<QStringList> data = readRows(dbPath, t);
    ASSERT_EQ(data.size(), 2);
    EXPECT_EQ(data[0], (QStringList{"2020-01-02", "0.25", "100", "1000", "1200", ""}));
    EXPECT_EQ(data[1], (QStringList{"2021-03-04", "0.5", "200", "2000", "2400", ""}));
    QStringList names;
    for (const QStringList &r : columnRows(dbPath, t))
        names << r.value(9);
    EXPECT_EQ(names, (QStringList{"RQ", "NewField2", "NewField3", "NewField4", "ZMJZ", "PGJZ"}));
}

} // namespace
} // namespace quarno::test
