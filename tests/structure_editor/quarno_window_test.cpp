// The main window driven as a user drives it: the open dialog, clicks in the
// tree, keys in the grid, menu and toolbar commands, the questions; the
// project database checked afterwards.
#include "quarno_fixture.h"

#include "structure_editor/basDataAccess.h"
#include "structure_editor/basMain.h"
#include "platform/spread/grid.h"
#include "platform/spread/keys.h"
#include "platform/win/profile.h"
#include "platform/win/windir.h"
#include "tests/support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QPushButton>
#include "structure_editor/frmAbout.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

#ifdef QUARNO_WITH_PROJECT_MAKER
#include "tools/projects/project_maker.h"
#endif

namespace quarno::test {
namespace {

// Drives the main window with mouse clicks, keys and menu actions, then compares the grid, the
// bookkeeping fields and the database read back from disk. A typical test opens the project,
// clicks a tree node, waits for the timer that loads the table, edits cells or rows, triggers the
// save and reads the catalogue and data table again. The tests share the fixture's window, its
// prompter and the project at dbPath. The prompter collects messages and hands out queued answers,
// so it is cleared before a step whose messages are counted. Grid calls take column before row,
// both from 1, while rows read from the database are indexed from 0.
const QString kCode = QStringLiteral("Table03-02");

using Rows = QList<QStringList>;

// Column i (0-based) of every row.
QStringList column(const Rows &rows, int i)
{
    // QList::value returns an empty string when a row is shorter than i, so a missing catalogue
    // column shows up as a failed comparison instead of an out-of-range access.
    QStringList out;
    for (const QStringList &r : rows)
        out << r.value(i);
    return out;
}

// Follows one click through its two stages. The click only starts Timer1 and the grid stays empty;
// the table is loaded when the timer runs out. Checks on the grid therefore have to come after the
// wait.
TEST_F(WindowTest, OpensDatabaseFillsTreeAndShowsTableOnClick)
{
    openDatabase(dbPath);
    EXPECT_EQ(DatabasePath, dbPath);
    EXPECT_TRUE(window->StatusPanel[0]->text() == QStringLiteral("文件: project.mdb"));
    QString stored;
    win::getProfileString(window->IniFilePath, QStringLiteral("PreviousPath"), QStringLiteral("Path"), QString(), 256,
                          &stored);
    EXPECT_EQ(stored, dbPath);

    // The node's key and its label differ: key Table03-02 is shown as 3-2. Its two ancestors are
    // checked as well, because FindNode would find the node even if it hung at the wrong level.
    QTreeWidgetItem *deep = FindNode(window->TreeView1, kCode);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->text(0), QStringLiteral("3-2"));
    EXPECT_EQ(NodeKey(deep->parent()), QStringLiteral("Table03"));
    EXPECT_EQ(NodeKey(deep->parent()->parent()), QStringLiteral("Table01"));

    clickNode(kCode, false);
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_EQ(cell(1, 1), QString()); // not before the timer
    QTRY_VERIFY_WITH_TIMEOUT(!window->Timer1->isActive(), 2000);

    EXPECT_EQ(CurrentTableCode, kCode);
    EXPECT_EQ(NodeImage(deep), QStringLiteral("TableOpen"));
    EXPECT_EQ(window->labSpread->text(), QStringLiteral("3-2: 银行存款明细表"));
    EXPECT_EQ(gridRow(3, 9), (QStringList{QStringLiteral("数量"), QStringLiteral("小数"), QStringLiteral("12"),
                                         QStringLiteral("2"), QStringLiteral("150"), QStringLiteral("合计"),
                                         QStringLiteral("150"), QStringLiteral("居右"), QStringLiteral("数量")}));
    // Column 13 lies beyond the nine columns compared above and holds the physical field name,
    // here SL for the caption 数量. The later tests use it to tell which field a row stands for
    // after rows have moved.
    EXPECT_EQ(cell(13, 3), QStringLiteral("SL"));
    // Ordinary table, first trial row 5: captions of rows 1..4 editable.
    for (int r = 1; r <= 6; ++r) {
        // With the first trial row at 5, r = 4 expects an open caption and r = 5 a locked one. The
        // type in column 2 is locked on all six rows, since these columns came with the table.
        EXPECT_EQ(window->vaSpread1->isLocked(1, r), r >= 5) << r;
        EXPECT_TRUE(window->vaSpread1->isLocked(2, r)) << r;
    }
    EXPECT_FALSE(window->ChangeFlag);
}

// The first two clicks do not wait for the timer, so both are still pending when the third
// arrives. Table06 must keep its unopened picture, which shows that it was skipped and not loaded
// and then replaced.
TEST_F(WindowTest, QuickClicksOpenOnlyTheLastNode)
{
    openDatabase(dbPath);
    clickNode(QStringLiteral("Table05"), false);
    clickNode(QStringLiteral("Table06"), false);
    clickNode(kCode, true);
    EXPECT_EQ(CurrentTableCode, kCode);
    EXPECT_EQ(NodeImage(FindNode(window->TreeView1, QStringLiteral("Table06"))), QStringLiteral("TableUnOpen"));
}

// Follows an inserted column from the grid to both places a save writes: the catalogue rows, which
// give the column order, and the data table, which holds the field itself.
TEST_F(WindowTest, InsertTypeAndSaveCreatesFieldAndRewritesCatalogue)
{
    openDatabase(dbPath);
    clickNode(kCode);
    clickCell(1, 3);
    EXPECT_TRUE(window->ToolButton(QStringLiteral("Insert"))->isEnabled());
    window->ToolButton(QStringLiteral("Insert"))->trigger();
    // InsertedRows holds grid row numbers. Row 3 is the new one and 数量, which stood there, has
    // moved to row 4.
    ASSERT_EQ(window->InsertedRows, std::vector<int>{3});
    EXPECT_TRUE(window->ChangeFlag);
    EXPECT_EQ(cell(1, 4), QStringLiteral("数量"));

    typeInto(1, 3, QStringLiteral("备注"));
    EXPECT_EQ(cell(9, 3), QStringLiteral("备注")); // the print caption follows
    choose(2, 3, QStringLiteral("文本"));
    // Choosing a type fills in the dependent cells. Text gives width 40, no total and left
    // alignment, and locks the decimals cell in column 4. The save below relies on these defaults,
    // as the test types only the caption.
    EXPECT_EQ(cell(3, 3), QStringLiteral("40"));
    EXPECT_TRUE(window->vaSpread1->isLocked(4, 3));
    EXPECT_EQ(cell(6, 3), QStringLiteral("不合计"));
    EXPECT_EQ(cell(8, 3), QStringLiteral("居左"));

    prompter->clear();
    window->mnuFileSub[1]->trigger();
    EXPECT_TRUE(prompter->texts().isEmpty()) << prompter->texts().join(u'|').toStdString();
    EXPECT_FALSE(window->ChangeFlag);
    EXPECT_TRUE(window->InsertedRows.empty());

    const Rows cols = columnRows(dbPath, kCode);
    ASSERT_EQ(cols.size(), 7);
    // Position numbers are written afresh without a gap: the old columns 3 to 6 become 4 to 7 to
    // make room for the new third one.
    EXPECT_EQ(column(cols, 1), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(column(cols, 2), (QStringList{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("备注"),
                                            QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("账面价值"),
                                            QStringLiteral("评估价值")}));
    // The new field is named after its row, so row 3 gives NewField3. Columns that came with the
    // table keep their names although four of them moved down.
    EXPECT_EQ(column(cols, 9), (QStringList{"BH", "MC", "NewField3", "SL", "DJ", "ZMJZ", "PGJZ"}));
    const QStringList added = cols[2];
    EXPECT_EQ(added[0], kCode);
    EXPECT_EQ(added[3], QStringLiteral("8"));     // type
    EXPECT_EQ(added[4], QStringLiteral("40"));    // input width
    EXPECT_EQ(added[6], QStringLiteral("1.0000"));// display width 254
    EXPECT_EQ(added[8], QStringLiteral("1"));     // not totalled
    EXPECT_EQ(added[10], QStringLiteral("8"));    // physical type
    EXPECT_EQ(added[13], QStringLiteral("150"));
    EXPECT_EQ(added[14], QStringLiteral("0"));
    EXPECT_EQ(added[15], QStringLiteral("1"));
    EXPECT_EQ(added[16], QStringLiteral("0"));
    EXPECT_EQ(added[17], QStringLiteral("-1"));
    EXPECT_EQ(added[18], QStringLiteral("0"));
    EXPECT_EQ(added[19], QStringLiteral("备注"));
    // The catalogue holds the display width divided by 254 and rounded to four decimals: the
    // grid's 150 gives 150 / 254 = 0.5906, and 254 gives 1.0000 for the new column. Reading and
    // saving again must not make the value drift.
    EXPECT_EQ(cols[3][6], QStringLiteral("0.5906")); // untouched widths come back the same

    // The physical order differs from the catalogue order. The new field is added at the end of
    // the data table, while its catalogue row stands third, so code that pairs the two must go by
    // name and not by position.
    EXPECT_EQ(fieldNames(dbPath, kCode), (QStringList{"BH", "MC", "SL", "DJ", "ZMJZ", "PGJZ", "NewField3"}));
    const Rows data = readRows(dbPath, kCode);
    ASSERT_EQ(data.size(), 3);
    EXPECT_EQ(column(data, 1), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    // Index 5 is PGJZ, the last of the original fields. Its values prove that adding a field left
    // the existing records and their other fields intact.
    EXPECT_EQ(column(data, 5), (QStringList{"110", "220", "330"}));
    // The grid now shows the row as a user-added column, its type fixed.
    EXPECT_EQ(cell(13, 3), QStringLiteral("NewField3"));
    // Column 19 carries the row's role, and -1 marks a column added by the user. The type could be
    // chosen before the save; once the field exists it is locked.
    EXPECT_EQ(cell(19, 3), QStringLiteral("-1"));
    EXPECT_TRUE(window->vaSpread1->isLocked(2, 3));
}

// Table06 has two user columns, NewField3 and NewField4, below the deleted row 2. Each moves up
// one row, so the save drops RQ and then renames both fields to match their new rows, taking their
// values along.
TEST_F(WindowTest, DeletedRowDropsFieldAndRenamesUserColumnsKeepingValues)
{
    openDatabase(dbPath);
    clickNode(QStringLiteral("Table06"));
    clickRowHeader(2);
    key(Qt::Key_Delete);
    EXPECT_EQ(window->DeletedFieldNames, QStringList{QStringLiteral("RQ")});
    EXPECT_TRUE(window->ChangeFlag);
    // Deleting a row renumbers the position in column 11 at once but leaves the field name in
    // column 13 alone. The row is number 2 while its field is still NewField3, and that difference
    // tells which field has to be renamed.
    EXPECT_EQ(cell(13, 2), QStringLiteral("NewField3"));
    EXPECT_EQ(cell(11, 2), QStringLiteral("2"));

    window->ToolButton(QStringLiteral("Save"))->trigger();
    EXPECT_TRUE(prompter->texts().isEmpty()) << prompter->texts().join(u'|').toStdString();
    EXPECT_FALSE(window->ChangeFlag);
    // The names move up in ascending order: NewField3 becomes NewField2 first, which frees the
    // name that NewField4 then takes. The other way round, NewField4 would meet a NewField3 that
    // still exists.
    EXPECT_EQ(fieldNames(dbPath, QStringLiteral("Table06")),
              (QStringList{"DW", "NewField2", "NewField3", "ZMJZ", "PGJZ"}));
    const Rows data = readRows(dbPath, QStringLiteral("Table06"));
    ASSERT_EQ(data.size(), 2);
    // The values 0.25 and 100 sat in NewField3 and NewField4 before the save. Finding them under
    // NewField2 and NewField3 shows a real rename and not a drop followed by an empty new field.
    EXPECT_EQ(data[0], (QStringList{QStringLiteral("甲公司"), "0.25", "100", "1000", "1200"}));
    EXPECT_EQ(data[1], (QStringList{QStringLiteral("乙公司"), "0.5", "200", "2000", "2400"}));
    const Rows cols = columnRows(dbPath, QStringLiteral("Table06"));
    EXPECT_EQ(column(cols, 9), (QStringList{"DW", "NewField2", "NewField3", "ZMJZ", "PGJZ"}));
    EXPECT_EQ(column(cols, 1), (QStringList{"1", "2", "3", "4", "5"}));
    // The save also brings the grid's hidden names up to date. Row 3 held NewField4 before it, and
    // a stale name here would make the next save look for a field that is gone.
    EXPECT_EQ(cell(13, 3), QStringLiteral("NewField3"));
}

// The mirror of the deletion case: the user columns move down, so the renames must start from the
// bottom. NewField4 becomes NewField5, then NewField3 becomes NewField4, and only then is the name
// NewField3 free for the inserted column.
TEST_F(WindowTest, InsertAboveUserColumnsRenamesDownwardsFirst)
{
    openDatabase(dbPath);
    clickNode(QStringLiteral("Table06"));
    clickCell(1, 3);
    window->mnuEditSub[0]->trigger();
    typeInto(1, 3, QStringLiteral("新"));
    choose(2, 3, QStringLiteral("整数"));
    window->mnuFileSub[1]->trigger();
    EXPECT_TRUE(prompter->texts().isEmpty()) << prompter->texts().join(u'|').toStdString();
    EXPECT_EQ(fieldNames(dbPath, QStringLiteral("Table06")),
              (QStringList{"DW", "RQ", "NewField4", "NewField5", "ZMJZ", "PGJZ", "NewField3"}));
    const Rows data = readRows(dbPath, QStringLiteral("Table06"));
    // The old values 0.5 and 200 moved with their renamed fields. The trailing empty string is the
    // new field, which holds nothing yet in records that existed before.
    EXPECT_EQ(data[1], (QStringList{QStringLiteral("乙公司"), "2021-03-04", "0.5", "200", "2000", "2400", ""}));
    EXPECT_EQ(column(columnRows(dbPath, QStringLiteral("Table06")), 9),
              (QStringList{"DW", "RQ", "NewField3", "NewField4", "NewField5", "ZMJZ", "PGJZ"}));
}

// After the original first row is deleted, an inserted row can stand first:
// the save still works on the open table.
TEST_F(WindowTest, SaveUsesOpenTableCodeWhenFirstRowIsNew)
{
    openDatabase(dbPath);
    clickNode(kCode);
    // Row 1 carries role 6 and cannot go: make row 2 the first deletable
    // one, insert above it, then delete row 1's neighbour above the new row.
    clickCell(1, 2);
    window->mnuEditSub[0]->trigger();
    typeInto(1, 2, QStringLiteral("新列"));
    choose(2, 2, QStringLiteral("小数"));
    // Row 1 loses its protection (as a product's own column may have none).
    window->vaSpread1->setText(19, 1, QString());
    clickRowHeader(1);
    key(Qt::Key_Delete);
    // The row was inserted at 2 and moved to 1 when the row above it was deleted. The bookkeeping
    // has to follow, or the save would treat the wrong row as new.
    ASSERT_EQ(window->InsertedRows, std::vector<int>{1});
    // Column 10 is empty on an inserted row, so the first row offers no table code to the save.
    // The check on catalogue column 0 further down shows that all six rows still carry the open
    // table's code.
    EXPECT_EQ(cell(10, 1), QString());
    window->mnuFileSub[1]->trigger();
    EXPECT_TRUE(prompter->texts().isEmpty()) << prompter->texts().join(u'|').toStdString();
    EXPECT_FALSE(window->ChangeFlag);
    // BH went with the deleted first row and NewField1 stands at the end. The name comes from the
    // row's place at the time of the save, 1, and not from row 2 where it was inserted.
    EXPECT_EQ(fieldNames(dbPath, kCode), (QStringList{"MC", "SL", "DJ", "ZMJZ", "PGJZ", "NewField1"}));
    const Rows cols = columnRows(dbPath, kCode);
    ASSERT_EQ(cols.size(), 6);
    EXPECT_EQ(column(cols, 0), QStringList(6, kCode));
    EXPECT_EQ(cols[0][9], QStringLiteral("NewField1"));
    // Type code 5 stands for 小数, as 8 does for 文本 in the earlier save test.
    EXPECT_EQ(cols[0][3], QStringLiteral("5"));
}

// A save that cannot write changes nothing: not the data table, not the
// catalogue, not the grid, not the change state.
TEST_F(WindowTest, FailedSaveLeavesDatabaseAndGridUnchanged)
{
    // The edit combines a deletion and an insertion at the same row, so a complete save would have
    // to drop RQ and create a field. That leaves both kinds of pending work to be preserved when
    // the write is refused.
    openDatabase(dbPath);
    clickNode(QStringLiteral("Table06"));
    clickRowHeader(2);
    key(Qt::Key_Delete);
    clickCell(1, 2);
    window->mnuEditSub[0]->trigger();
    typeInto(1, 2, QStringLiteral("新"));
    choose(2, 2, QStringLiteral("日期"));

    const QStringList fieldsBefore = fieldNames(dbPath, QStringLiteral("Table06"));
    const Rows colsBefore = columnRows(dbPath, QStringLiteral("Table06"));
    QList<QStringList> gridBefore;
    for (int r = 1; r <= 8; ++r)
        gridBefore << gridRow(r);
    // These are copies, taken because the save clears the window's own lists when it succeeds.
    // After a failure they must be unchanged, since the second save further down has nothing else
    // to tell it what to drop and create.
    const auto inserted = window->InsertedRows;
    const auto deleted = window->DeletedFieldNames;

    // Another program holds a write lock on the file.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock but still lets others read. The save can therefore get
    // through its reading and fails when it wants to write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    prompter->clear();
    window->mnuFileSub[1]->trigger();
    ASSERT_EQ(prompter->messages().size(), 1u);
    EXPECT_EQ(prompter->messages()[0].title, QStringLiteral("Quarno"));
    EXPECT_TRUE(window->ChangeFlag);
    EXPECT_EQ(window->InsertedRows, inserted);
    EXPECT_EQ(window->DeletedFieldNames, deleted);
    for (int r = 1; r <= 8; ++r)
        EXPECT_EQ(gridRow(r), gridBefore[r - 1]) << r;
    // The new row's type cell is still open. It is locked only after its field has been created,
    // so a locked cell here would mean the grid was updated as if the save had worked.
    EXPECT_FALSE(window->vaSpread1->isLocked(2, 2));

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(fieldNames(dbPath, QStringLiteral("Table06")), fieldsBefore);
    EXPECT_EQ(columnRows(dbPath, QStringLiteral("Table06")), colsBefore);

    // Once the file is free the same save goes through.
    prompter->clear();
    window->mnuFileSub[1]->trigger();
    EXPECT_TRUE(prompter->texts().isEmpty()) << prompter->texts().join(u'|').toStdString();
    EXPECT_FALSE(window->ChangeFlag);
    // No rename is needed here: one row was deleted and one inserted above the user columns, so
    // these stand on rows 3 and 4 again and keep their names. RQ is gone and NewField2 is added at
    // the end.
    EXPECT_EQ(fieldNames(dbPath, QStringLiteral("Table06")),
              (QStringList{"DW", "NewField3", "NewField4", "ZMJZ", "PGJZ", "NewField2"}));
}

// The rewrite of the column definitions fails after the data table was
// changed: both are rolled back together.
TEST_F(WindowTest, FailedCatalogueRewriteRollsBackDataTableChange)
{
    const QString small = testenv::freshDir(QStringLiteral("small"));
    // The second argument limits the catalogue's text field to 12 characters. A valid grid entry
    // can then make the catalogue write fail after the data table has been altered, without a lock
    // from outside.
    const QString path = makeProject(small, 12);
    openDatabase(path);
    clickNode(kCode);
    clickRowHeader(2);
    key(Qt::Key_Delete);
    ASSERT_EQ(window->DeletedFieldNames, QStringList{QStringLiteral("MC")});
    // A caption longer than the catalogue field holds.
    typeInto(1, 2, QStringLiteral("一个相当长的列名称超过十二个字"));
    const QString typed = cell(1, 2);
    // The caption has 15 characters. This check makes sure that the grid kept more than 12 of
    // them; with a shortened entry the save would succeed and the rollback would not be exercised.
    ASSERT_GT(typed.size(), 12);

    prompter->clear();
    window->mnuFileSub[1]->trigger();
    ASSERT_EQ(prompter->messages().size(), 1u);
    EXPECT_TRUE(window->ChangeFlag);
    EXPECT_EQ(window->DeletedFieldNames, QStringList{QStringLiteral("MC")});
    // MC was already dropped when the catalogue write failed, so its return shows that both
    // changes belong to one transaction. Six catalogue rows likewise show that the old rows were
    // not left deleted.
    EXPECT_EQ(fieldNames(path, kCode), (QStringList{"BH", "MC", "SL", "DJ", "ZMJZ", "PGJZ"}));
    EXPECT_EQ(columnRows(path, kCode).size(), 6);
    EXPECT_EQ(cell(1, 2), typed);
}

TEST_F(WindowTest, TableThatFailsToLoadLeavesEmptyGridAndSavesNothing)
{
    {
        dao::Database db = dao::defaultWorkspace().openDatabase(dbPath);
        // The row is replaced and not added, which keeps Table05 at six catalogue rows. The new
        // one has abc where the display width belongs, a value that cannot be read as a number, so
        // loading fails partway through the table.
        db.execute(QStringLiteral("DELETE FROM [TableColInf] WHERE [Field1] = ? AND [Field2] = ?"),
                   {QStringLiteral("Table05"), QStringLiteral("3")});
        sample::AddColumnRow(db, {QStringLiteral("Table05"), QStringLiteral("3"), QStringLiteral("坏"),
                                  QStringLiteral("5"), QStringLiteral("12"), QStringLiteral("2"), QStringLiteral("abc")});
        db.close();
    }
    openDatabase(dbPath);
    clickNode(kCode);
    // A properly loaded table must be on show first. Otherwise the empty grid checked below could
    // be one that was never filled, and would not prove that the failed load cleared the old rows.
    ASSERT_EQ(cell(1, 2), QStringLiteral("名称"));
    clickNode(QStringLiteral("Table05"));
    EXPECT_FALSE(window->tableLoaded());
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(gridRow(r), QStringList(21, QString())) << r;
    EXPECT_EQ(window->labSpread->text(), QString());
    // Deleting an empty row and saving writes nothing under the new code.
    clickRowHeader(1);
    key(Qt::Key_Delete);
    window->mnuFileSub[1]->trigger();
    // With no table loaded, a save that went ahead would replace the stored rows by an empty grid.
    // Both tables are counted: the one that failed to load and the one shown before it.
    EXPECT_EQ(columnRows(dbPath, QStringLiteral("Table05")).size(), 6);
    EXPECT_EQ(columnRows(dbPath, kCode).size(), 6);
}

TEST_F(WindowTest, TableWithMoreThanFiftyColumnsKeepsEveryColumn)
{
    {
        dao::Database db = dao::defaultWorkspace().openDatabase(dbPath);
        // The table has six columns already; 7 to 55 adds 49 and the uncaptioned one makes 56. The
        // empty caption stands last on purpose, because a row count based on captions would stop
        // at 55 and the save would lose C56.
        for (int i = 7; i <= 55; ++i)
            sample::AddColumnRow(db, sample::ColumnRow(kCode, i, QStringLiteral("列%1").arg(i), QStringLiteral("8"),
                                                       QStringLiteral("C%1").arg(i), 10, 0, QStringLiteral("2")));
        // The last column has no caption.
        sample::AddColumnRow(db, sample::ColumnRow(kCode, 56, QString(), QStringLiteral("8"), QStringLiteral("C56"),
                                                   10, 0, QStringLiteral("2")));
        db.close();
    }
    openDatabase(dbPath);
    clickNode(kCode);
    EXPECT_GE(window->vaSpread1->maxRows(), 56);
    EXPECT_EQ(cell(13, 56), QStringLiteral("C56"));
    typeInto(1, 2, QStringLiteral("名称二"));
    window->mnuFileSub[1]->trigger();
    // The empty caption of row 56 does not stop this save, although an emptied caption in an
    // editable row is refused in other tests.
    EXPECT_FALSE(window->ChangeFlag);
    const Rows cols = columnRows(dbPath, kCode);
    ASSERT_EQ(cols.size(), 56);
    EXPECT_EQ(cols[1][2], QStringLiteral("名称二"));
    EXPECT_EQ(cols[55][9], QStringLiteral("C56"));
    EXPECT_EQ(cols[55][2], QString());

    // Inserting into a full grid makes room instead of pushing a column out.
    clickCell(1, 3);
    window->mnuEditSub[0]->trigger();
    // The grid grows by one row, from 56 to 57, before the rows are shifted. With a fixed size,
    // C56 would fall off the end and the next save would remove it from the catalogue.
    EXPECT_EQ(window->vaSpread1->maxRows(), 57);
    EXPECT_EQ(cell(13, 57), QStringLiteral("C56"));
}

// Paste and cut go through the same cell locks as typing. A whole-row operation therefore changes
// the open cells and passes over the rest, so the type and field name keep describing the column
// that is really stored.
TEST_F(WindowTest, PasteMarksChangeAndSkipsLockedCells)
{
    openDatabase(dbPath);
    clickNode(kCode);
    // Copy the whole of row 3 (all locked but for nothing: a fixed column).
    clickRowHeader(3);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(window->ToolButton(QStringLiteral("Paste"))->isEnabled());
    EXPECT_TRUE(window->mnuEditSub[5]->isEnabled());
    EXPECT_FALSE(window->ChangeFlag);
    // Paste over row 2, whose caption and print caption only are editable.
    clickRowHeader(2);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(window->ChangeFlag);
    EXPECT_EQ(cell(1, 2), QStringLiteral("数量"));
    EXPECT_EQ(cell(9, 2), QStringLiteral("数量"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("文本")); // locked: kept
    // The hidden field name matters most here. Had SL been pasted over MC, two rows would claim
    // the same field and a save would write a wrong catalogue.
    EXPECT_EQ(cell(13, 2), QStringLiteral("MC"));  // hidden: kept

    // Cut of a whole row clears only its editable cells and marks the change.
    window->ChangeFlag = false;
    clickRowHeader(4);
    window->mnuEditSub[3]->trigger();
    EXPECT_TRUE(window->ChangeFlag);
    EXPECT_EQ(cell(1, 4), QString());
    EXPECT_EQ(cell(9, 4), QString());
    EXPECT_EQ(cell(2, 4), QStringLiteral("小数"));
    EXPECT_EQ(cell(13, 4), QStringLiteral("DJ"));
    // The clipboard receives the full row, including the locked type that stays in the grid. What
    // is copied and what is cleared are thus two different sets of cells.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("单价\t小数")));
}

// The rows open to insertion depend on the kind of table. An ordinary table refuses row 1 and rows
// past the first trial row, a summary table refuses insertion altogether, and a special table
// stops two rows before the first trial row.
TEST_F(WindowTest, InsertionGuardAndDeleteProtection)
{
    openDatabase(dbPath);
    clickNode(kCode);
    clickCell(1, 1);
    window->mnuEditSub[0]->trigger();
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("该行不能插入数据！")});
    clickCell(1, 6);
    window->mnuEditSub[0]->trigger();
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("该行不能插入数据！"));
    EXPECT_FALSE(window->ChangeFlag);

    // Summary table.
    clickNode(QStringLiteral("Table03"));
    clickCell(1, 1);
    prompter->clear();
    window->mnuEditSub[0]->trigger();
    // The leading blank belongs to the message text and has to be matched.
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral(" 汇总表不能插入数据！")});

    // Special table: first trial row 5, so rows 2..3 only.
    clickNode(QStringLiteral("Table05"));
    clickCell(1, 4);
    prompter->clear();
    window->mnuEditSub[0]->trigger();
    EXPECT_EQ(prompter->texts().size(), 1);
    EXPECT_EQ(window->InsertedRows.size(), 0u);
    clickCell(1, 3);
    window->mnuEditSub[0]->trigger();
    EXPECT_EQ(window->InsertedRows, std::vector<int>{3});

    // Rows 1..3 selected; row 1 (role 6) stays with a message.
    prompter->clear();
    clickRowHeader(1);
    clickRowHeader(3, Qt::ShiftModifier);
    window->mnuEditSub[1]->trigger();
    // The three selected rows are treated one by one. Row 1 is refused with a message, row 2 is an
    // existing column whose field MC is noted for dropping, and row 3 was inserted a moment ago,
    // so it just leaves InsertedRows and has no field to drop.
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("第1行数据不能被删除！")});
    EXPECT_TRUE(window->InsertedRows.empty());
    EXPECT_EQ(window->DeletedFieldNames, QStringList{QStringLiteral("MC")});
    // Row 4 has moved up by two, past the deleted rows 2 and 3.
    EXPECT_EQ(cell(1, 2), QStringLiteral("数量"));
}

// Covers the three answers to the question. Cancel leaves the table and its changes in place, Yes
// runs the save and goes on only if that works, and No moves on without writing.
TEST_F(WindowTest, QuestionsBeforeChangesAreLost)
{
    openDatabase(dbPath);
    clickNode(kCode);
    typeInto(1, 2, QStringLiteral("改"));
    ASSERT_TRUE(window->ChangeFlag);

    // Cancel keeps everything; No gives the changes up.
    prompter->queue(win::Answer::Cancel);
    clickNode(QStringLiteral("Table06"));
    EXPECT_EQ(CurrentTableCode, kCode);
    EXPECT_TRUE(window->ChangeFlag);
    ASSERT_EQ(prompter->messages().size(), 1u);
    EXPECT_EQ(prompter->messages()[0].text, QStringLiteral("3-2中数据已改变，是否保存？"));
    EXPECT_EQ(prompter->messages()[0].title, QStringLiteral("数据修改"));

    // Close: Yes with a failed check keeps the window open.
    window->vaSpread1->setText(1, 2, QString());
    prompter->clear();
    prompter->queue(win::Answer::Yes);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(prompter->texts(), (QStringList{QStringLiteral("3-2 数据已改变，是否保存？"),
                                              QStringLiteral("该单元格数据不能为空！")}));
    // The refused save puts the cursor on the cell at fault, column 1 of row 2, so the user sees
    // what to fill in.
    EXPECT_EQ(window->vaSpread1->activeCol(), 1);
    EXPECT_EQ(window->vaSpread1->activeRow(), 2);

    prompter->clear();
    prompter->queue(win::Answer::No);
    clickNode(QStringLiteral("Table06"));
    EXPECT_EQ(CurrentTableCode, QStringLiteral("Table06"));
    EXPECT_FALSE(window->ChangeFlag);
    EXPECT_EQ(columnRows(dbPath, kCode)[1][2], QStringLiteral("名称"));
}

TEST_F(WindowTest, TotalOnTextRowIsRefusedAndHelpFollowsColumn)
{
    openDatabase(dbPath);
    clickNode(QStringLiteral("Table06"));
    clickCell(1, 3);
    window->mnuEditSub[0]->trigger();
    choose(2, 3, QStringLiteral("文本"));
    ASSERT_EQ(cell(6, 3), QStringLiteral("不合计"));
    prompter->clear();
    doubleClickCell(6, 3);
    auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    // The combo box has to move to a different entry for the rule to run. From the first entry
    // only Down does that; from a later one Up does, so the key is chosen by the current index.
    QTest::keyClick(combo, combo->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(cell(6, 3), QStringLiteral("不合计"));
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("不能为文本型的数据设置合计属性")});
    // Going through column 2 first makes the step to column 3 a change of column. The step from
    // row 3 to row 4 then shows that the help depends on the column alone.
    clickCell(2, 3);
    clickCell(3, 3);
    EXPECT_EQ(window->StatusPanel[1]->text(), ColumnHelpText(3));
    clickCell(3, 4);
    EXPECT_EQ(window->StatusPanel[1]->text(), ColumnHelpText(3));
}

// The edit commands need both a loaded table and the focus in the grid. The first check gives the
// grid the focus without a table, the last keeps the table but moves the focus to the tree, and
// both leave Insert disabled.
TEST_F(WindowTest, FocusDrivesEditCommands)
{
    openDatabase(dbPath);
    window->vaSpread1->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(window->mnuEditSub[0]->isEnabled());
    clickNode(kCode);
    clickCell(1, 2);
    EXPECT_TRUE(window->mnuEditSub[0]->isEnabled());
    EXPECT_EQ(window->ToolButtonImage(QStringLiteral("Cut")), QStringLiteral("Cut"));
    EXPECT_FALSE(window->ToolButton(QStringLiteral("Paste"))->isEnabled());
    window->TreeView1->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(window->mnuEditSub[0]->isEnabled());
    EXPECT_EQ(window->ToolButtonImage(QStringLiteral("Cut")), QStringLiteral("DisableCut"));
}

TEST_F(WindowTest, OpenDialogStartsInProgramFolderThenAtLastChoice)
{
    QString start;
    prompter->onDialog([&start](QDialog *d) {
        start = qobject_cast<QFileDialog *>(d)->directory().absolutePath();
        return int(QDialog::Rejected);
    });
    window->mnuFileSub[0]->trigger();
    EXPECT_EQ(start, QDir(dir).absolutePath());
    // Cancelling the dialog must have no effect: no settings file is created and no database path
    // is set.
    EXPECT_FALSE(QFile::exists(window->IniFilePath));
    EXPECT_TRUE(DatabasePath.isEmpty());

    openDatabase(dbPath);
    QStringList selected;
    prompter->onDialog([&selected](QDialog *d) {
        selected = qobject_cast<QFileDialog *>(d)->selectedFiles();
        return int(QDialog::Rejected);
    });
    window->mnuFileSub[0]->trigger();
    EXPECT_EQ(selected, QStringList{dbPath});

    // A file that is no project database: the tree stays empty.
    const QString bad = dir + QStringLiteral("/bad.mdb");
    testenv::writeFile(bad, "not a database");
    prompter->clear();
    openDatabase(bad);
    // The project opened above has filled the tree, so the zero count shows that a failed open
    // also removes the old nodes. Left in place, they would lead to tables of a file that is no
    // longer the chosen one.
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("选择数据库类型错误，请重新选择")});
    EXPECT_EQ(window->TreeView1->topLevelItemCount(), 0);
}

TEST_F(WindowTest, AboutWindowAndLayout)
{
    QString title, heading, description;
    prompter->onDialog([&](QDialog *d) {
        auto *about = qobject_cast<frmAbout *>(d);
        // If another dialog appears, the strings stay empty and the comparisons after the handler
        // fail, so a wrong window cannot pass unnoticed.
        if (!about)
            return int(QDialog::Rejected);
        title = about->windowTitle();
        heading = about->lblTitle->text();
        description = about->lblDescription->text();
        // Laid out as designed, in twips of 15 to the pixel.
        const QRect twips[] = {{1050, 195, 3885, 255}, {1050, 555, 3885, 225}, {1050, 1620, 3885, 495},
                               {135, 2490, 3450, 825}};
        const QLabel *labels[] = {about->lblTitle, about->lblVersion, about->lblDescription, about->lblDisclaimer};
        for (int i = 0; i < 4; ++i) {
            // Dividing by 15 turns twips into pixels: the first label's 1050, 195, 3885, 255
            // become x 70, y 13, width 259 and height 17. Position and width must match exactly,
            // while the height may be up to 10 pixels larger.
            const QRect want(twips[i].x() / 15, twips[i].y() / 15, twips[i].width() / 15, twips[i].height() / 15);
            EXPECT_EQ(labels[i]->pos(), want.topLeft()) << labels[i]->objectName().toStdString();
            EXPECT_EQ(labels[i]->width(), want.width()) << labels[i]->objectName().toStdString();
            EXPECT_GE(labels[i]->height(), want.height()) << labels[i]->objectName().toStdString();
            EXPECT_LE(labels[i]->height(), want.height() + 10) << labels[i]->objectName().toStdString();
        }
        about->cmdOK->click();
        return about->result();
    });
    window->mnuHelpSub->trigger();
    EXPECT_EQ(title, QStringLiteral("关于Quarno"));
    EXPECT_EQ(heading, AboutTitle(1, 2, 0));
    // The literal fixes the format that the call above only repeats: 1, 2 and 0 are shown as 1.20,
    // with no dot between the last two numbers.
    EXPECT_EQ(heading, QStringLiteral("Quarno   Ver:1.20"));
    EXPECT_EQ(description, QStringLiteral("该Quarno用于对《Welb》中明细表结构的编辑，可修改名称及插入和删除列。"));

    float x = 300;
    // SizeControls takes the splitter position in twips by reference and writes back the value it
    // really used. 300 is raised to the minimum of 2000, and a huge value is cut to a third of the
    // window, so a window 900 pixels wide gives 900 * 15 / 3 = 4500.
    window->SizeControls(x);
    EXPECT_EQ(x, 2000.0f);
    x = 1e6f;
    window->SizeControls(x);
    EXPECT_FLOAT_EQ(x, window->width() * 15 / 3.0f);
    EXPECT_LT(window->TreeView1->geometry().right(), window->vaSpread1->geometry().left());
    EXPECT_EQ(window->TreeView1->height(), window->vaSpread1->height());
}

TEST_F(WindowTest, SaveTakesTheEntryStillBeingTyped)
{
    openDatabase(dbPath);
    clickNode(kCode);
    clickCell(1, 2);
    key(Qt::Key_F2);
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Name2"));
    ASSERT_TRUE(window->vaSpread1->isEditing());
    // Triggering the action does not take the focus from the cell editor, so nothing else ends the
    // edit. The save itself must take over the typed text first, or it would find no change and
    // write the old caption.
    window->ToolButton(QStringLiteral("Save"))->trigger();
    EXPECT_FALSE(window->vaSpread1->isEditing());
    EXPECT_FALSE(window->ChangeFlag);
    EXPECT_EQ(columnRows(dbPath, kCode)[1][2], QStringLiteral("Name2"));
    EXPECT_EQ(columnRows(dbPath, kCode)[1][19], QStringLiteral("Name2"));
}

// Checks how pending row numbers follow later edits, how a type choice fills its row, and in which
// order the save reports what is missing. The steps build on one another, so their order matters.
TEST_F(WindowTest, TypeRulesAndInsertedRowBookkeeping)
{
    openDatabase(dbPath);
    clickNode(kCode);
    clickCell(1, 5);
    window->mnuEditSub[0]->trigger();
    clickCell(1, 3);
    window->mnuEditSub[0]->trigger();
    // The list keeps the order of insertion and is not sorted. Row 5 was inserted first and became
    // 6 when row 3 was inserted above it.
    EXPECT_EQ(window->InsertedRows, (std::vector<int>{6, 3}));
    EXPECT_EQ(cell(1, 4), QStringLiteral("数量"));
    clickRowHeader(4);
    key(Qt::Key_Delete);
    // Deleting row 4 moves 6 up to 5 and leaves 3 alone. Row 4 was 数量, an existing column, so its
    // field SL is added to the fields to drop.
    EXPECT_EQ(window->InsertedRows, (std::vector<int>{5, 3}));
    EXPECT_EQ(window->DeletedFieldNames, QStringList{QStringLiteral("SL")});

    // One row of the type rules: the defaults a type writes and whether the decimals cell is then
    // locked. The cases run on the same grid row, and the decimal type must come first because it
    // leaves the 2 in hidden column 16 that the other three are expected to keep.
    struct Case {
        const char *type;
        const char *width, *decimals, *total, *position;
        bool decimalsLocked;
    };
    // Columns 3, 4, 6, 8 and the hidden copies 14, 15, 16.
    for (const Case &c : {Case{"小数", "12", "2", "合计", "居右", false}, Case{"文本", "40", "", "不合计", "居左", true},
                          Case{"整数", "12", "", "合计", "居右", true}, Case{"日期", "8", "", "不合计", "居中", true}}) {
        const QString type = QString::fromUtf8(c.type);
        choose(2, 3, type);
        EXPECT_EQ(cell(3, 3), QString::fromUtf8(c.width)) << c.type;
        EXPECT_EQ(cell(4, 3), QString::fromUtf8(c.decimals)) << c.type;
        EXPECT_EQ(window->vaSpread1->isLocked(4, 3), c.decimalsLocked) << c.type;
        EXPECT_EQ(cell(6, 3), QString::fromUtf8(c.total)) << c.type;
        EXPECT_EQ(cell(8, 3), QString::fromUtf8(c.position)) << c.type;
        EXPECT_EQ(cell(14, 3), type) << c.type;
        EXPECT_EQ(cell(15, 3), QString::fromUtf8(c.width)) << c.type;
        EXPECT_EQ(cell(16, 3), QStringLiteral("2")) << c.type; // only the decimal rule writes it
    }
    // A typed width is copied to hidden column 15 just like a default one, and column 7 has its
    // copy in column 21.
    typeInto(3, 3, QStringLiteral("20"));
    EXPECT_EQ(cell(15, 3), QStringLiteral("20"));
    typeInto(7, 3, QStringLiteral("300"));
    EXPECT_EQ(cell(21, 3), QStringLiteral("300"));
    // Clearing a caption leaves the print caption as it was.
    typeInto(1, 3, QStringLiteral("甲"));
    clickCell(1, 3);
    // Delete with a single cell selected clears that cell, whereas after a click on the row header
    // it removes the row.
    key(Qt::Key_Delete);
    EXPECT_EQ(cell(1, 3), QString());
    EXPECT_EQ(cell(9, 3), QStringLiteral("甲"));
    // The save refuses the empty caption of the new row, then its empty type.
    prompter->clear();
    window->mnuFileSub[1]->trigger();
    // Rows 3 and 5 both lack a caption at this point, yet one message appears: the check stops at
    // the first fault from the top.
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("该单元格数据不能为空！")});
    EXPECT_EQ(window->vaSpread1->activeRow(), 3);
    typeInto(1, 3, QStringLiteral("甲"));
    typeInto(1, 5, QStringLiteral("乙"));
    prompter->clear();
    window->mnuFileSub[1]->trigger();
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("该行数据不能为空！")});
    EXPECT_EQ(window->vaSpread1->activeCol(), 2);
    EXPECT_EQ(window->vaSpread1->activeRow(), 5);
    EXPECT_TRUE(window->ChangeFlag);
    // SL is still among the six fields although its row was deleted in the grid. The refused save
    // stopped before touching the data table.
    EXPECT_EQ(fieldNames(dbPath, kCode).size(), 6);
}

// The locks follow from the kind of table, the first trial row, the role and the number of
// decimals. The same grid object shows three tables in turn, so locks left over from the previous
// table would also be noticed.
TEST_F(WindowTest, LocksFollowTableKindAndUserColumns)
{
    {
        dao::Database db = dao::defaultWorkspace().openDatabase(dbPath);
        // Special table: user-added rows 7 (no decimals) and 8 (decimals 2).
        sample::AddColumnRow(db, sample::ColumnRow(QStringLiteral("Table05"), 7, QStringLiteral("甲"),
                                                   QStringLiteral("8"), QStringLiteral("NewField7"), 10, 0,
                                                   QStringLiteral("0"), QStringLiteral("-1")));
        sample::AddColumnRow(db, sample::ColumnRow(QStringLiteral("Table05"), 8, QStringLiteral("乙"),
                                                   QStringLiteral("5"), QStringLiteral("NewField8"), 12, 2,
                                                   QStringLiteral("0"), QStringLiteral("-1")));
        // A summary table's rows stay locked whatever they hold.
        sample::AddColumnRow(db, sample::ColumnRow(QStringLiteral("Table03"), 1, QStringLiteral("项目"),
                                                   QStringLiteral("8"), QStringLiteral("XM"), 10, 0,
                                                   QStringLiteral("0"), QStringLiteral("-1")));
        sample::AddColumnRow(db, sample::ColumnRow(QStringLiteral("Table03"), 2, QStringLiteral("金额"),
                                                   QStringLiteral("5"), QStringLiteral("JE"), 10, 2,
                                                   QStringLiteral("1")));
        db.close();
    }
    openDatabase(dbPath);
    clickNode(QStringLiteral("Table05"));
    spread::Grid *g = window->vaSpread1;
    // First trial row 5: captions of rows 1..2 only.
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(g->isLocked(1, r), r >= 3) << r;
    // In the special table a stored user column keeps its type and width open but its caption
    // locked. Its decimals depend on the stored value: row 7 has none and is locked, row 8 has 2
    // and is open.
    EXPECT_FALSE(g->isLocked(2, 7));
    EXPECT_FALSE(g->isLocked(3, 7));
    EXPECT_TRUE(g->isLocked(4, 7));
    EXPECT_FALSE(g->isLocked(4, 8));
    EXPECT_FALSE(g->isLocked(5, 7));
    EXPECT_TRUE(g->isLocked(1, 7));

    clickNode(QStringLiteral("Table06"));
    // An ordinary table treats its user column the other way: type, width and decimals are fixed
    // once stored, and columns 5 to 8 stay open.
    for (int c : {2, 3, 4})
        EXPECT_TRUE(g->isLocked(c, 3)) << c;
    for (int c : {5, 6, 7, 8})
        EXPECT_FALSE(g->isLocked(c, 3)) << c;

    clickNode(QStringLiteral("Table03"));
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 21; ++c)
            EXPECT_TRUE(g->isLocked(c, r)) << c << "," << r;
    EXPECT_EQ(cell(1, 1), QStringLiteral("项目"));
}

TEST_F(WindowTest, NormalSizeIsAtLeastTheMinimumAndSplitterDrags)
{
    window->showNormal();
    QApplication::processEvents();
    // The requested size is below the minimum in both directions, so width and height are each
    // raised to their own limit, 480 and 360.
    window->resize(400, 267);
    QApplication::processEvents();
    EXPECT_GE(window->width(), 480);
    EXPECT_GE(window->height(), 360);

    window->resize(900, 600);
    QApplication::processEvents();
    SplitterHandle *h = window->imgSplitter;
    const QPoint mid(h->width() / 2, h->height() / 2);
    QTest::mousePress(h, Qt::LeftButton, {}, mid);
    EXPECT_TRUE(window->SplitterMoving);
    EXPECT_TRUE(window->picSplitter->isVisible());
    // Positions are relative to the handle, so -h->x() + 5 means 5 pixels from the left edge of
    // the handle's parent. That is 75 twips, well below the drag limit. The event is built by hand
    // to report the left button as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(-h->x() + 5, mid.y()), h->mapToGlobal(QPointF(-h->x() + 5, mid.y())),
                     Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(h, &move);
    // Integer division gives 500 / 15 = 33 pixels. This limit applies to the marker shown during
    // the drag; the layout after the release has its own, larger one, 2000 / 15 = 133.
    EXPECT_EQ(window->picSplitter->x(), 500 / 15); // not beyond 500 twips
    QTest::mouseRelease(h, Qt::LeftButton, {}, mid);
    EXPECT_FALSE(window->SplitterMoving);
    EXPECT_FALSE(window->picSplitter->isVisible());
    EXPECT_EQ(h->x(), 2000 / 15); // laid out at no less than 2000 twips
}

// The settings file of the program as delivered.
TEST(QuarnoProgram, SettingsFileIsNamedAfterTheProgramFile)
{
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(QUARNO_PROGRAM_FILE)));
    EXPECT_EQ(QFileInfo(QStringLiteral(QUARNO_PROGRAM_FILE)).fileName(), QStringLiteral("Quarno"));
    EXPECT_EQ(SettingsFileName(QStringLiteral(QUARNO_PROGRAM_FILE)), QStringLiteral("Quarno.INI"));
    // The name is formed from the file name without folder and extension, so a program called
    // Quarno and one called Quarno.exe share the same settings file name.
    EXPECT_EQ(SettingsFileName(QStringLiteral("/opt/welb/Quarno.exe")), QStringLiteral("Quarno.INI"));
}

// A program folder the user cannot write to (an installed program): the last
// path is kept in the user's configuration folder and read from there.
TEST_F(WindowTest, LastPathIsKeptInUserFolderWhenProgramFolderCannotBeWritten)
{
    {
        // A separate window shows the paths a new one sets up by itself, before this test points
        // the fixture's window at folders of its own. The block ends its life before the real
        // steps begin.
        frmMain fresh;
        EXPECT_EQ(fresh.UserIniFilePath,
                  win::windowsDirectory() + u'/' + SettingsFileName(QCoreApplication::applicationFilePath()));
        EXPECT_EQ(QFileInfo(fresh.IniFilePath).fileName(), SettingsFileName(QCoreApplication::applicationFilePath()));
    }
    // No file can be made below a plain file, whoever runs the test.
    const QString blocked = dir + QStringLiteral("/program");
    ASSERT_TRUE(testenv::writeFile(blocked, "not a folder"));
    window->ProgramFolder = dir;
    window->IniFilePath = blocked + QStringLiteral("/Quarno.INI");
    QDir().mkpath(dir + QStringLiteral("/user-config"));

    auto stored = [](const QString &file) {
        QString path;
        win::getProfileString(file, QStringLiteral("PreviousPath"), QStringLiteral("Path"), QString(), 256, &path);
        return path;
    };
    // Returns what the open dialog has preselected, which is how the remembered path reaches the
    // user. Rejecting the dialog leaves the open database and the stored path as they were.
    auto dialogStart = [this] {
        QStringList selected;
        prompter->onDialog([&selected](QDialog *d) {
            selected = qobject_cast<QFileDialog *>(d)->selectedFiles();
            return int(QDialog::Rejected);
        });
        window->mnuFileSub[0]->trigger();
        return selected;
    };

    openDatabase(dbPath);
    // The file beside the program cannot be created, so the path has to land in the user's file,
    // and the dialog must find it there.
    EXPECT_EQ(stored(window->UserIniFilePath), dbPath);
    EXPECT_EQ(dialogStart(), QStringList{dbPath});

    // Once the user's copy exists it is the one read and written, whatever
    // the file beside the program says.
    window->IniFilePath = dir + QStringLiteral("/Quarno.INI");
    const QString elsewhere = dir + QStringLiteral("/elsewhere.mdb");
    ASSERT_TRUE(win::writeProfileString(window->IniFilePath, QStringLiteral("PreviousPath"), QStringLiteral("Path"),
                                        elsewhere));
    // Both files now exist and disagree. The dialog offers dbPath from the user's copy, not the
    // other path stored beside the program.
    EXPECT_EQ(dialogStart(), QStringList{dbPath});
    const QString second = dir + QStringLiteral("/second.mdb");
    ASSERT_TRUE(QFile::copy(dbPath, second));
    openDatabase(second);
    EXPECT_EQ(stored(window->UserIniFilePath), second);
    // The program folder is writable by now, yet its file keeps the old entry. Writing there as
    // well would leave two places to hold the last path.
    EXPECT_EQ(stored(window->IniFilePath), elsewhere);
    EXPECT_EQ(dialogStart(), QStringList{second});
}

// The Edit menu opened with Alt+E while the grid has the focus keeps its
// commands, and the insert and delete commands run from it.
TEST_F(WindowTest, KeyboardReachesEditMenuCommands)
{
    openDatabase(dbPath);
    clickNode(kCode);
    clickCell(1, 3);
    ASSERT_TRUE(window->mnuEditSub[0]->isEnabled());

    // An open menu takes the focus away from the grid, which would normally disable the edit
    // commands. The wait is needed because the popup may not be active as soon as the key event
    // returns.
    auto openEditMenu = [this] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activePopupWidget() == window->mnuEdit; }, 2000));
    };
    // A desktop gives the window back its activation, and the grid its
    // focus, when a menu closes; the offscreen platform leaves the closed
    // menu active.
    auto menuClosed = [this] {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([this] { return window->vaSpread1->isAncestorOf(QApplication::focusWidget()); },
                                    2000));
    };
    openEditMenu();
    // Index 5, the paste command, is left out because nothing has been copied in this test.
    for (int i : {0, 1, 3, 4})
        EXPECT_TRUE(window->mnuEditSub[i]->isEnabled()) << i;
    EXPECT_TRUE(window->ToolButton(QStringLiteral("Insert"))->isEnabled());
    QTest::keyClick(window->mnuEdit, Qt::Key_I);
    QApplication::processEvents();
    EXPECT_EQ(window->InsertedRows, std::vector<int>{3});
    EXPECT_TRUE(window->ChangeFlag);
    menuClosed();
    EXPECT_TRUE(window->mnuEditSub[0]->isEnabled());
    clickRowHeader(3);
    openEditMenu();
    QTest::keyClick(window->mnuEdit, Qt::Key_D);
    QApplication::processEvents();
    menuClosed();
    EXPECT_TRUE(window->InsertedRows.empty());
    // Inserting and then deleting the same row brings 数量 back to row 3 and leaves nothing pending,
    // which shows that both menu keys acted on the row meant.
    EXPECT_EQ(cell(1, 3), QStringLiteral("数量"));

    // Another control of the window taking the focus still disables them.
    window->TreeView1->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(window->mnuEditSub[0]->isEnabled());
}

// The tree's keys open tables like clicks do, and the highlighted node is
// always the open table's once a question has been answered.
TEST_F(WindowTest, TreeKeysOpenTablesAndHighlightFollowsOpenTable)
{
    openDatabase(dbPath);
    clickNode(kCode);
    QTreeWidget *tree = window->TreeView1;
    auto waitTimer = [this] { EXPECT_TRUE(QTest::qWaitFor([this] { return !window->Timer1->isActive(); }, 2000)); };
    // A tree keeps its current item and its selection separately, and both can be seen as the
    // highlight. Returning them together catches the case where one goes back to the open table
    // and the other stays on the refused node.
    auto highlighted = [tree] {
        QStringList keys;
        for (QTreeWidgetItem *n : tree->selectedItems())
            keys << NodeKey(n);
        return std::make_pair(NodeKey(tree->currentItem()), keys);
    };

    tree->setFocus();
    key(Qt::Key_Up);
    waitTimer();
    EXPECT_EQ(CurrentTableCode, QStringLiteral("Table03"));
    key(Qt::Key_Down);
    waitTimer();
    EXPECT_EQ(CurrentTableCode, kCode);
    EXPECT_EQ(cell(1, 2), QStringLiteral("名称"));

    // Space and Enter open the highlighted node.
    struct Case {
        const char *node;
        Qt::Key key;
    };
    for (const Case &c : {Case{"Table05", Qt::Key_Space}, Case{"Table06", Qt::Key_Return}}) {
        // The highlight is moved by code so that the key alone is the user's action under test.
        tree->setCurrentItem(FindNode(tree, QString::fromLatin1(c.node)));
        key(c.key);
        waitTimer();
        EXPECT_EQ(CurrentTableCode, QString::fromLatin1(c.node));
    }
    EXPECT_EQ(cell(1, 1), QStringLiteral("单位"));

    // A cancelled question leaves the open table highlighted, whether the
    // other node was clicked or reached with the keys.
    typeInto(1, 1, QStringLiteral("单位二"));
    ASSERT_TRUE(window->ChangeFlag);
    const auto open = std::make_pair(QStringLiteral("Table06"), QStringList{QStringLiteral("Table06")});
    prompter->queue(win::Answer::Cancel);
    clickNode(kCode);
    EXPECT_EQ(prompter->messages().size(), 1u);
    EXPECT_EQ(CurrentTableCode, QStringLiteral("Table06"));
    EXPECT_EQ(highlighted(), open);
    tree->setFocus();
    prompter->queue(win::Answer::Cancel);
    // The arrow key moves the highlight before the question is asked, so Cancel has to move it
    // back to Table06. The message count goes on from the click above, hence 2.
    key(Qt::Key_Up);
    waitTimer();
    EXPECT_EQ(prompter->messages().size(), 2u);
    EXPECT_EQ(CurrentTableCode, QStringLiteral("Table06"));
    EXPECT_EQ(highlighted(), open);
    EXPECT_TRUE(window->ChangeFlag);
    EXPECT_EQ(cell(1, 1), QStringLiteral("单位二"));
}

// A project database another program holds: every command says so, naming
// the file, and a table that could not be read opens with a click once the
// file is free.
TEST_F(WindowTest, BusyDatabaseIsReportedByNameAndTableReopensOnceFree)
{
    const QString busy = QStringLiteral("数据库文件“") + QDir::toNativeSeparators(dbPath)
                         + QStringLiteral("”正被其他程序使用，请稍后再试！");
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath).constData(), &other), SQLITE_OK);
    // ASSERT_EQ can stand in this lambda because it returns nothing. A failure ends the lambda
    // alone, and the test then goes on without the lock.
    auto hold = [other](const char *how) { ASSERT_EQ(sqlite3_exec(other, how, nullptr, nullptr, nullptr), SQLITE_OK); };
    auto release = [other] { sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr); };

    // BEGIN EXCLUSIVE keeps other connections from reading as well in the rollback journal mode,
    // so the open fails at its first read and the tree stays empty.
    hold("BEGIN EXCLUSIVE");
    openDatabase(dbPath);
    EXPECT_EQ(prompter->texts(), QStringList{busy});
    EXPECT_EQ(window->TreeView1->topLevelItemCount(), 0);
    release();
    prompter->clear();
    openDatabase(dbPath);
    EXPECT_TRUE(prompter->texts().isEmpty());
    clickNode(kCode);

    hold("BEGIN EXCLUSIVE");
    clickNode(QStringLiteral("Table06"));
    EXPECT_EQ(prompter->texts(), QStringList{busy});
    EXPECT_FALSE(window->tableLoaded());
    EXPECT_EQ(cell(1, 1), QString());
    release();
    prompter->clear();
    // The node clicked is the one that has just failed to load. It must load now, so a click may
    // not be ignored merely because its code was chosen before.
    clickNode(QStringLiteral("Table06"));
    EXPECT_TRUE(prompter->texts().isEmpty());
    EXPECT_TRUE(window->tableLoaded());
    EXPECT_EQ(cell(1, 1), QStringLiteral("单位"));
    EXPECT_EQ(window->labSpread->text(), QStringLiteral("6: 投资明细表"));

    // Saving and inserting, whether the other program reads or writes.
    typeInto(1, 1, QStringLiteral("单位二"));
    // The exclusive lock stops the save already when it reads, the immediate one when it writes.
    // Both have to end in the same message with the change still pending.
    for (const char *how : {"BEGIN EXCLUSIVE", "BEGIN IMMEDIATE"}) {
        hold(how);
        prompter->clear();
        window->mnuFileSub[1]->trigger();
        EXPECT_EQ(prompter->texts(), QStringList{busy}) << how;
        EXPECT_TRUE(window->ChangeFlag) << how;
        release();
    }
    hold("BEGIN EXCLUSIVE");
    clickCell(1, 3);
    prompter->clear();
    window->mnuEditSub[0]->trigger();
    EXPECT_EQ(prompter->texts(), QStringList{busy});
    // Inserting also needs the database, so a held file is reported and the grid stays as it was.
    // A row inserted regardless would be pending work for the next save.
    EXPECT_TRUE(window->InsertedRows.empty());
    release();
    sqlite3_close(other);

    prompter->clear();
    window->mnuFileSub[1]->trigger();
    EXPECT_TRUE(prompter->texts().isEmpty());
    EXPECT_FALSE(window->ChangeFlag);
    // The caption typed before the failed attempts is stored now, so none of them lost it.
    EXPECT_EQ(columnRows(dbPath, QStringLiteral("Table06"))[0][2], QStringLiteral("单位二"));
}

// A command's hint shows in the help panel while the mouse is over its
// button; the open file's panel stays in view.
TEST_F(WindowTest, ToolbarHintsShowInHelpPanelBesideFilePanel)
{
    openDatabase(dbPath);
    clickNode(kCode);
    clickCell(2, 1);
    clickCell(3, 1);
    ASSERT_EQ(window->StatusPanel[1]->text(), ColumnHelpText(3));

    // The hint appears when the mouse enters the button's widget, not the action, so the widget
    // that the toolbar made for the action is looked up first.
    QWidget *open = window->Toolbar1->widgetForAction(window->ToolButton(QStringLiteral("Open")));
    ASSERT_NE(open, nullptr);
    QTest::mouseMove(open, open->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->StatusPanel[1]->text() == QStringLiteral("打开数据库文件"); }, 2000))
        << window->StatusPanel[1]->text().toStdString();
    EXPECT_TRUE(window->StatusPanel[0]->isVisible());
    EXPECT_EQ(window->StatusPanel[0]->text(), QStringLiteral("文件: project.mdb"));
    // A temporary message in a QStatusBar hides its normal widgets, and the file panel with them.
    // The empty message shows that the hint went into the help panel instead.
    EXPECT_EQ(window->statusBar()->currentMessage(), QString());

    QTest::mouseMove(window->vaSpread1, window->vaSpread1->rect().center());
    // Leaving the button brings back the help for the active cell's column, which was column 3
    // before the hint replaced it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->StatusPanel[1]->text() == ColumnHelpText(3); }, 2000))
        << window->StatusPanel[1]->text().toStdString();
    EXPECT_TRUE(window->StatusPanel[0]->isVisible());
}

#ifdef QUARNO_WITH_PROJECT_MAKER
// The suite's own sample project: a detail table with an integer catalogue
// column number takes an inserted column like any other.
TEST_F(WindowTest, SuiteSampleProjectTakesAnInsertedColumn)
{
    const QString path = dir + QStringLiteral("/general.mdb");
    // makeProject returns an error text, and an empty string means that the project was made.
    ASSERT_EQ(tools::makeProject(testenv::sourceDir() + QStringLiteral("/tools/projects/general.txt"), path, false),
              QString());
    const Rows before = readRows(path, kCode);
    openDatabase(path);
    clickNode(kCode);
    clickCell(1, 3);
    window->mnuEditSub[0]->trigger();
    ASSERT_EQ(window->InsertedRows, std::vector<int>{3});
    typeInto(1, 3, QStringLiteral("张数"));
    choose(2, 3, QStringLiteral("整数"));
    window->mnuFileSub[1]->trigger();
    EXPECT_TRUE(prompter->texts().isEmpty()) << prompter->texts().join(u'|').toStdString();
    EXPECT_FALSE(window->ChangeFlag);

    const Rows cols = columnRows(path, kCode);
    ASSERT_EQ(cols.size(), 10);
    QStringList numbers;
    for (int i = 1; i <= 10; ++i)
        numbers << QString::number(i);
    // With ten rows a sort by text would show, as it gives 1, 10, 2. The numbers must come back as
    // 1 to 10 in step with the columns.
    EXPECT_EQ(column(cols, 1), numbers);
    EXPECT_EQ(cols[2][9], QStringLiteral("NewField3"));
    EXPECT_EQ(cols[3][9], QStringLiteral("BZ"));
    const QStringList fields = fieldNames(path, kCode);
    EXPECT_EQ(fields.last(), QStringLiteral("NewField3"));
    const Rows after = readRows(path, kCode);
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        // The new field is last in the data table, so each old record must equal the first part of
        // the new one, and the one extra value is empty.
        EXPECT_EQ(after[i].mid(0, before[i].size()), before[i]) << i;
        EXPECT_EQ(after[i].last(), QString()) << i;
    }
}
#endif

// Choosing another file ends the shown table: the grid's heading no longer
// names it, and the file panel names only a file whose tree is shown.
TEST_F(WindowTest, AnotherFileClearsHeadingOfTableNoLongerShown)
{
    const QString second = dir + QStringLiteral("/second.mdb");
    ASSERT_TRUE(QFile::copy(dbPath, second));
    const QString bad = dir + QStringLiteral("/bad.mdb");
    testenv::writeFile(bad, "not a database");
    struct Case {
        QString file;
        QString panel;
    };
    // The first case opens another valid project, the second a file that is no database. Both must
    // clear the heading and the grid, but the file panel names just the one that opened.
    for (const Case &c : {Case{second, QStringLiteral("文件: second.mdb")}, Case{bad, QString()}}) {
        SCOPED_TRACE(c.file.toStdString());
        // Each round starts again from an open table, because the previous round has left the
        // window without one and the heading would be empty anyway.
        openDatabase(dbPath);
        clickNode(kCode);
        ASSERT_EQ(window->labSpread->text(), QStringLiteral("3-2: 银行存款明细表"));
        prompter->clear();
        openDatabase(c.file);
        EXPECT_EQ(window->labSpread->text(), QString());
        EXPECT_EQ(window->StatusPanel[0]->text(), c.panel);
        EXPECT_EQ(cell(1, 1), QString());
    }
}

} // namespace
} // namespace quarno::test
