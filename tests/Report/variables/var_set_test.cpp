/*
 * Drives the variable catalogue window through its buttons, context menu, double click, Esc and
 * close box against a master database on disk, with scripted answers standing in for the user. A
 * test opens the window, calls Load to start a transaction and fill the list, and then queues each
 * answer before the click that will ask for it. Edits stay in that transaction until the window is
 * left, so the tests compare the stored rows, the visible rows and the names handed to the refill
 * callback. The closing tests alter the file through SQLite directly, before the window opens, to
 * give it rows or pages it cannot read.
 */
#include "tests/Report/variables/master_fixture.h"

#include "Report/variables/frmAddVar.h"
#include "Report/variables/frmVarSet.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

using namespace raxo;
using masterfixture::MasterTest;

namespace {

const QString kSaveQuestion = QStringLiteral("文件已改变，保存吗？");

// Shared state for the window tests: the catalogue as stored before a test touches it, and a
// record of what the refill callback received. The callback and the dialog handlers write here, so
// a test can tell a save that reached the main window from one that did not.
class VarSet : public MasterTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the snapshot on the next line reads the
        // catalogue through it.
        MasterTest::SetUp();
        original = storedVars();
    }

    // The main window's variable list as the refill callback leaves it.
    frmVarSet::RefillNames refill()
    {
        // The callback captures this fixture, so a window that holds it must not outlive the test.
        // Counting calls as well as keeping the names shows up a second refill that delivers the
        // same list.
        return [this](const QStringList &names) {
            ++refills;
            comboVar = names;
            // The list is refilled only once the save went through.
            EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 0);
        };
    }

    // Answers the next edit dialog: the values given, then OK.
    void answerDialog(const QString &name, int table, int field, const QString &row,
                      std::function<void(frmAddVar &)> after = {})
    {
        // The handler runs later, when a click opens the dialog, so it captures by copy: the
        // arguments of answerDialog are gone by then.
        prompter.onDialog([=](QDialog *dialog) {
            auto *d = qobject_cast<frmAddVar *>(dialog);
            EXPECT_NE(d, nullptr);
            // EXPECT_NE does not stop the handler, and ASSERT cannot be used in a lambda that
            // returns a value, so the null case leaves here by hand.
            if (!d)
                return 0;
            d->txtVarName[0]->setText(name);
            // A negative index leaves the choice the dialog opened with, which is how a rename
            // keeps its table and field. Setting the index from code does not emit activated, so
            // the signal is sent by hand as if the user had picked the entry. The table goes
            // before the field because the field index counts within the chosen table's fields.
            if (table >= 0) {
                d->cboTable->setCurrentIndex(table);
                Q_EMIT d->cboTable->activated(table);
            }
            if (field >= 0) {
                d->cboField->setCurrentIndex(field);
                Q_EMIT d->cboField->activated(field);
            }
            d->txtVarName[2]->setText(row);
            d->cmdOk[0]->click();
            // The hook runs after OK has been pressed. One test uses it to leave a dialog that
            // refused its input, another to alter a value once the input has been taken.
            if (after)
                after(*d);
            return d->result();
        });
    }

    static QStringList column(const frmVarSet &w, int c)
    {
        QStringList out;
        for (int i = 0; i < w.lvwVar->topLevelItemCount(); ++i)
            out << w.lvwVar->topLevelItem(i)->text(c);
        return out;
    }
    // Gives an empty string when no row is current, so an emptied list can be compared with ""
    // like any other outcome.
    static QString current(const frmVarSet &w)
    {
        return w.lvwVar->currentItem() ? w.lvwVar->currentItem()->text(0) : QString();
    }
    static QStringList names(const std::vector<VarRow> &rows)
    {
        QStringList out;
        for (const VarRow &v : rows)
            out << v.name;
        return out;
    }

    // Rows in stored order, not in the order of the refilled list. Tests index into it, for
    // example original[1] for 现金.
    std::vector<VarRow> original;
    // The starting value is a name no refill delivers, so "never refilled" differs from "refilled
    // with an empty list".
    QStringList comboVar{"untouched"};
    int refills = 0;
};

// Positions in the edit dialog's table list, passed to answerDialog as its table argument.
enum { kTable03 = 1, kTableEnvironAt = 6 };

} // namespace

TEST_F(VarSet, TheListShowsTheCatalogueInStoredOrder)
{
    frmVarSet w(nullptr, refill());
    EXPECT_EQ(w.windowTitle(), "参照变量设置窗口");
    EXPECT_EQ(w.lvwVar->toolTip(), "显示参照变量信息");
    const QStringList captions = {"添加(&A)", "编辑(&E)", "删除(&D)", "返回(&C)"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.cmdAdd[size_t(i)]->text(), captions[i]);
    EXPECT_EQ(w.mnuRecEdit->title(), "记录编辑");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.mnuRecEdit_Sub[size_t(i)]->text(), QStringList({"添加", "编辑", "删除"})[i]);
    w.Load();
    EXPECT_TRUE(w.InTransaction());
    const QStringList headings = {"变量名", "参照字段", "行数", "参照表", "描述"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.lvwVar->headerItem()->text(i), headings[i]);
    EXPECT_EQ(column(w, 0), QStringList({"项目名称", "现金", "Orphan", "丢失字段", "It's"}));
    // References are shown by caption, and one that cannot be resolved leaves a blank instead of
    // dropping the row. Orphan has neither field nor table caption, while 丢失字段 still shows its
    // table and lacks only the field.
    EXPECT_EQ(column(w, 1), QStringList({"项目名称", "账面价值", "", "", "项目"}));
    EXPECT_EQ(column(w, 2), QStringList({"1", "2", "3", "1", "4"}));
    EXPECT_EQ(column(w, 3), QStringList({"0(项目基本情况)", "3-2(货币资金-银行存款清查评估明细表)", "",
                                         "3(流动资产清查评估汇总表)", "3(流动资产清查评估汇总表)"}));
    EXPECT_EQ(column(w, 4), QStringList({"项目的名称", "", "表已删除", "", "撇号"}));
    EXPECT_TRUE(w.cmdAdd[1]->isEnabled());
    EXPECT_TRUE(w.cmdAdd[2]->isEnabled());
    EXPECT_FALSE(w.Changed());

    // Leaving unchanged asks nothing and touches nothing.
    w.cmdAdd[3]->click();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.InTransaction());
    EXPECT_EQ(refills, 0);
    EXPECT_EQ(storedVars(), original);
}

TEST_F(VarSet, LeavingSavesOnYesAndUndoesOnNoOrTheCloseBox)
{
    // All three cases make the same edits and differ only in how the window is left, so
    // differences in the stored rows come from the leaving alone.
    enum How { Yes, No, CloseBox };
    struct Case { const char *name; How how; } cases[] = {{"Yes", Yes}, {"No", No}, {"close box", CloseBox}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        refills = 0;
        comboVar = QStringList{"untouched"};
        {
            // The inner block destroys the window before the stored rows are read.
            frmVarSet w(nullptr, refill());
            w.Load();
            // An add, a rename of the added variable, and a delete.
            answerDialog("新增", kTable03, 0, "5");
            w.cmdAdd[0]->click();
            EXPECT_EQ(current(w), "新增");
            answerDialog("新增改名", -1, -1, "6");
            w.cmdAdd[1]->click();
            EXPECT_EQ(current(w), "新增改名");
            // value(0) gives a null item when nothing matches, where indexing an empty list would
            // be out of range.
            w.lvwVar->setCurrentItem(w.lvwVar->findItems("现金", Qt::MatchExactly).value(0));
            prompter.queue(win::Answer::Yes);
            w.cmdAdd[2]->click();
            EXPECT_TRUE(w.Changed());
            if (c.how == CloseBox) {
                // No answer is queued here: the close box discards the changes without asking, so
                // the delete question is the only one recorded.
                w.close();
            } else {
                prompter.queue(c.how == Yes ? win::Answer::Yes : win::Answer::No);
                w.cmdAdd[3]->click();
            }
            EXPECT_FALSE(w.InTransaction());
        }
        const QStringList asked = prompter.texts();
        if (c.how == CloseBox)
            EXPECT_EQ(asked, QStringList{"确实要删除参照变量：现金 吗？"});
        else
            EXPECT_EQ(asked, QStringList({"确实要删除参照变量：现金 吗？", kSaveQuestion}));
        if (c.how == Yes) {
            std::vector<VarRow> expected = original;
            ASSERT_EQ(expected[1].name, "现金");
            expected.erase(expected.begin() + 1);
            // The rename passed -1 for table and field, so the row keeps Table03 and XM from the
            // add and takes only the new name and row number 6.
            expected.push_back({"新增改名", "", "Table03", "XM", 6});
            EXPECT_EQ(storedVars(), expected);
            EXPECT_EQ(refills, 1);
            // The callback receives the names sorted, whereas the stored order puts 项目名称 first and
            // the new row last.
            EXPECT_EQ(comboVar, QStringList({"It's", "Orphan", "丢失字段", "新增改名", "项目名称"}));
            // Put the catalogue back for the next case.
            dao::Database db = OpenMaster();
            ASSERT_TRUE(DeleteVar(db, "新增改名"));
            db.close();
            dao::Database again = OpenMaster();
            // AppendVar puts 现金 at the end, not back in second place. The snapshot is therefore
            // read again, so that the No and close box cases compare with the order now in the
            // file.
            AppendVar(again, original[1]);
            original = storedVars();
        } else {
            EXPECT_EQ(storedVars(), original);
            EXPECT_EQ(refills, 0);
            EXPECT_EQ(comboVar, QStringList{"untouched"});
        }
    }
}

// The change mark records that a write took place, not that the contents differ: the rows end up
// equal to the snapshot, yet the question is asked and the save refills the list.
TEST_F(VarSet, AnAddUndoneByADeleteStillCountsAsAChange)
{
    frmVarSet w(nullptr, refill());
    w.Load();
    answerDialog("临时", kTableEnvironAt, 1, "1");
    w.cmdAdd[0]->click();
    ASSERT_EQ(current(w), "临时");
    prompter.queue(win::Answer::Yes);
    w.cmdAdd[2]->click();
    prompter.queue(win::Answer::Yes);
    w.cmdAdd[3]->click();
    EXPECT_EQ(prompter.texts().last(), kSaveQuestion);
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(comboVar, QStringList({"It's", "Orphan", "丢失字段", "现金", "项目名称"}));
    EXPECT_EQ(storedVars(), original);
}

TEST_F(VarSet, ConfirmingTheEditDialogUnchangedCountsAsAChange)
{
    frmVarSet w(nullptr, refill());
    w.Load();
    w.lvwVar->setCurrentItem(w.lvwVar->topLevelItem(1));
    prompter.onDialog([](QDialog *dialog) {
        static_cast<frmAddVar *>(dialog)->cmdOk[0]->click();
        return dialog->result();
    });
    w.cmdAdd[1]->click();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_TRUE(w.Changed());
    EXPECT_EQ(current(w), "现金");
    prompter.queue(win::Answer::No);
    w.cmdAdd[3]->click();
    EXPECT_EQ(prompter.texts(), QStringList{kSaveQuestion});
}

// The first 新甲 exists only in the open transaction, so the duplicate check has to look at
// uncommitted rows too.
TEST_F(VarSet, ANameAddedAMomentAgoAlreadyExists)
{
    frmVarSet w(nullptr, refill());
    w.Load();
    answerDialog("新甲", kTable03, 0, "1");
    w.cmdAdd[0]->click();
    ASSERT_TRUE(prompter.messages().empty());
    // The refused OK leaves the dialog open, so the hook presses the second button to end it.
    answerDialog("新甲", kTable03, 0, "1", [](frmAddVar &d) { d.cmdOk[1]->click(); });
    w.cmdAdd[0]->click();
    EXPECT_EQ(prompter.texts(), QStringList{"变量名已经存在！"});
    EXPECT_EQ(column(w, 0).count("新甲"), 1);
    w.close();
    EXPECT_EQ(storedVars(), original);
}

TEST_F(VarSet, DeletingSelectsTheRowThatTookItsPlace)
{
    frmVarSet w(nullptr, refill());
    w.Load();
    // No keeps the row.
    w.lvwVar->setCurrentItem(w.lvwVar->topLevelItem(1));
    prompter.queue(win::Answer::No);
    w.cmdAdd[2]->click();
    EXPECT_EQ(prompter.texts(), QStringList{"确实要删除参照变量：现金 吗？"});
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "提示信息");
    EXPECT_EQ(prompter.messages()[0].buttons, win::Buttons::YesNo);
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Information);
    EXPECT_EQ(w.lvwVar->topLevelItemCount(), 5);
    EXPECT_FALSE(w.Changed());

    // Each step works on what the last one left. Deleting 现金 at row 1 brings Orphan there;
    // deleting It's at row 3 falls back to 丢失字段; deleting 项目名称 at row 0 brings Orphan up; deleting
    // 丢失字段 at row 1 falls back to Orphan; deleting that leaves no current row.
    struct Step { int row; QString then; } steps[] = {
        {1, "Orphan"},     // a middle row: the next one moves up into its place
        {3, "丢失字段"},    // the last row: the one before it
        {0, "Orphan"},     // the first row
        {1, "Orphan"},
        {0, ""},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.row);
        w.lvwVar->setCurrentItem(w.lvwVar->topLevelItem(s.row));
        prompter.queue(win::Answer::Yes);
        // Through the list's context menu, which runs the same command.
        w.mnuRecEdit_Sub[2]->trigger();
        EXPECT_EQ(current(w), s.then);
    }
    EXPECT_EQ(w.lvwVar->topLevelItemCount(), 0);
    EXPECT_FALSE(w.cmdAdd[1]->isEnabled());
    EXPECT_FALSE(w.cmdAdd[2]->isEnabled());
    // On an empty list, change and delete do nothing.
    const size_t asked = prompter.messages().size();
    // The command is called directly because click() on a disabled button does nothing and would
    // not reach the handler's own check for an empty list.
    w.cmdAddClick(1);
    w.cmdAddClick(2);
    EXPECT_EQ(prompter.messages().size(), asked);
    EXPECT_EQ(prompter.dialogsRun(), 0);

    answerDialog("重新添加", kTable03, 2, "3");
    w.cmdAdd[0]->click();
    EXPECT_TRUE(w.cmdAdd[1]->isEnabled());
    EXPECT_TRUE(w.cmdAdd[2]->isEnabled());
    prompter.queue(win::Answer::Yes);
    w.cmdAdd[3]->click();
    // Five deletes and one add are saved together in one transaction. Field index 2 of Table03 is
    // stored as PGJZ.
    EXPECT_EQ(storedVars(), (std::vector<VarRow>{{"重新添加", "", "Table03", "PGJZ", 3}}));
    EXPECT_EQ(comboVar, QStringList{"重新添加"});
}

TEST_F(VarSet, ANameWithAnApostropheIsChangedAndDeletedLikeAnyOther)
{
    frmVarSet w(nullptr, refill());
    w.Load();
    w.lvwVar->setCurrentItem(w.lvwVar->topLevelItem(4));
    answerDialog("It's mine", -1, -1, "8");
    Q_EMIT w.lvwVar->itemDoubleClicked(w.lvwVar->topLevelItem(4), 0);   // a double click changes
    EXPECT_EQ(current(w), "It's mine");
    prompter.queue(win::Answer::Yes);
    w.cmdAdd[2]->click();
    EXPECT_EQ(w.lvwVar->topLevelItemCount(), 4);
    prompter.queue(win::Answer::Yes);
    w.cmdAdd[3]->click();
    EXPECT_EQ(prompter.texts(), QStringList({"确实要删除参照变量：It's mine 吗？", kSaveQuestion}));
    // It's was the fifth and last row, so the first four are what should remain after the rename
    // and delete.
    std::vector<VarRow> expected(original.begin(), original.begin() + 4);
    EXPECT_EQ(storedVars(), expected);
}

TEST_F(VarSet, AWriteTheDatabaseRefusesLeavesTheCatalogueAsItWas)
{
    frmVarSet w(nullptr, refill());
    w.Load();
    // A description longer than its column takes.
    answerDialog("过长", kTable03, 0, "1", [](frmAddVar &d) { d.VarDescribe = QString(256, u'x'); });
    w.cmdAdd[0]->click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "错误信息");
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    EXPECT_EQ(column(w, 0), names(original));
    // A refused write does not count as a change, yet the transaction stays open, so the window
    // can go on being used and leaves without a question.
    EXPECT_FALSE(w.Changed());
    EXPECT_TRUE(w.InTransaction());
    w.cmdAdd[3]->click();
    EXPECT_EQ(prompter.messages().size(), 1u);   // nothing to save: no question
    EXPECT_EQ(storedVars(), original);
}

TEST_F(VarSet, ASaveThatCannotCommitKeepsTheWindowAndItsChanges)
{
    // A locked file is waited for only briefly here.
    dao::Workspace &ws = dao::defaultWorkspace();
    // The workspace is shared by the whole process, so the old timeout is kept and put back once
    // the lock is released.
    const int wait = ws.busyTimeout();
    ws.setBusyTimeout(50);
    frmVarSet w(nullptr, refill());
    w.Load();
    answerDialog("等待保存", kTable03, 0, "1");
    w.cmdAdd[0]->click();
    ASSERT_TRUE(w.Changed());

    // Another program reads the file and holds its read lock.
    sqlite3 *reader = nullptr;
    ASSERT_EQ(sqlite3_open((program + "/raxo.mst").toUtf8().constData(), &reader), SQLITE_OK);
    // In SQLite a plain BEGIN takes no lock. The SELECT takes the read lock, and the open
    // transaction holds it until COMMIT, which is what blocks the window's commit.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM VarList;", nullptr, nullptr, nullptr), SQLITE_OK);

    prompter.queue(win::Answer::Yes);
    w.cmdAdd[3]->click();
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.messages()[0].text, kSaveQuestion);
    EXPECT_EQ(prompter.messages()[1].title, "错误信息");
    EXPECT_EQ(prompter.messages()[1].icon, win::Icon::Critical);
    EXPECT_NE(w.result(), QDialog::Accepted);   // the window stays
    // A failed commit must not end the transaction or clear the change mark, or the second attempt
    // below would have nothing to save and would not ask again.
    EXPECT_TRUE(w.InTransaction());
    EXPECT_TRUE(w.Changed());
    EXPECT_EQ(refills, 0);
    EXPECT_EQ(comboVar, QStringList{"untouched"});

    // Once the other program lets go, the save goes through.
    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    ws.setBusyTimeout(wait);
    prompter.queue(win::Answer::Yes);
    w.cmdAdd[3]->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.InTransaction());
    EXPECT_EQ(refills, 1);
    EXPECT_TRUE(comboVar.contains("等待保存"));
    EXPECT_EQ(storedVars().size(), original.size() + 1);
}

TEST_F(VarSet, AMissingMasterDatabaseGivesAnEmptyWindow)
{
    // The file goes before the window is built, so Load is the first to miss it.
    ASSERT_TRUE(QFile::remove(program + "/raxo.mst"));
    frmVarSet w(nullptr, refill());
    w.Load();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, dao::Error(dao::ErrFileNotFound, win::displayPath(MasterPath())).description());
    EXPECT_EQ(prompter.messages()[0].title, "错误信息");
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    EXPECT_EQ(w.lvwVar->topLevelItemCount(), 0);
    EXPECT_EQ(w.lvwVar->headerItem()->text(0), "变量名");
    EXPECT_FALSE(w.cmdAdd[1]->isEnabled());
    EXPECT_FALSE(w.InTransaction());
    // Adding reports its own failure.
    w.cmdAdd[0]->click();
    EXPECT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.messages()[1].title, "错误信息");
    // Leaving asks nothing.
    w.cmdAdd[3]->click();
    EXPECT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Neither the failed Load nor the failed add may leave a new, empty database behind.
    EXPECT_FALSE(QFile::exists(program + "/raxo.mst"));
}

TEST_F(VarSet, TheMainWindowsCommandShowsItModal)
{
    // The handler stands in for the user while the modal window is up. The list is already filled
    // at this point, so the command has loaded the window before showing it.
    prompter.onDialog([&](QDialog *d) {
        auto *w = qobject_cast<frmVarSet *>(d);
        EXPECT_NE(w, nullptr);
        if (!w)
            return 0;
        EXPECT_EQ(w->lvwVar->topLevelItemCount(), int(original.size()));
        // This registers a second handler from inside the running one; it serves the edit dialog
        // that the next click opens.
        answerDialog("菜单添加", kTable03, 0, "1");
        w->cmdAdd[0]->click();
        prompter.queue(win::Answer::Yes);
        QTest::keyClick(w, Qt::Key_Escape);   // Esc leaves as "返回(&C)" does: it asks
        return w->result();
    });
    ShowVariableCatalogue(nullptr, refill());
    EXPECT_EQ(prompter.texts(), QStringList{kSaveQuestion});
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(storedVars().size(), original.size() + 1);
}

namespace {

// Runs SQL on the master database as another program would.
void runSql(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    char *error = nullptr;
    // On success the error pointer stays null, and streaming a null char pointer is not allowed,
    // hence the fallback to an empty string. sqlite3_free accepts null.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

qint64 pragmaValue(const QString &file, const char *pragma)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, pragma, -1, &s, nullptr);
    // The value is read before the statement is finalized, since finalizing it frees the row.
    const qint64 v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return v;
}

} // namespace

// Rows another program stored that the catalogue cannot hold as variables
// (a RecordNo of 1e12, of 0, a blank name) are left out of the list and
// named in one message when the window opens, not again at each refill;
// the rest of the catalogue is listed and edited as usual.
TEST_F(VarSet, RowsThatCannotBeVariablesAreLeftOutAndNamedOnce)
{
    const QString file = program + "/raxo.mst";
    runSql(file, "UPDATE VarList SET RecordNo = 1e12 WHERE VarName = 'Orphan';"
                 "INSERT INTO VarList (VarName, TableName, FieldName, RecordNo) VALUES ('   ', 'Table03', 'XM', 1);"
                 "INSERT INTO VarList (VarName, TableName, FieldName, RecordNo) VALUES ('零行', 'Table03', 'XM', 0);");
    frmVarSet w(nullptr, refill());
    w.Load();
    EXPECT_EQ(column(w, 0), QStringList({"项目名称", "现金", "丢失字段", "It's"}));
    ASSERT_EQ(prompter.messages().size(), 1u);
    // The row with the blank name has no name to show, so it is given by position: five stored
    // rows come before it, which makes it the sixth record.
    EXPECT_EQ(prompter.messages()[0].text, LeftOutRowsText({"Orphan", QStringLiteral("第6条记录"), "零行"}));
    EXPECT_EQ(prompter.messages()[0].title, "错误信息");

    answerDialog("新变量", kTable03, 0, "1");
    w.cmdAdd[0]->click();
    // Adding refills the list and meets the same three bad rows again, but the count stays at the
    // one message from Load.
    EXPECT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(column(w, 0), QStringList({"项目名称", "现金", "丢失字段", "It's", "新变量"}));
    prompter.queue(win::Answer::Yes);
    w.cmdAdd[3]->click();
    EXPECT_EQ(refills, 1);
    EXPECT_TRUE(comboVar.contains("新变量"));
    // the rows left out of the list stay in the file
    EXPECT_EQ(pragmaValue(file, "SELECT count(*) FROM VarList"), qint64(original.size()) + 3);
}

// A failure while the catalogue is read leaves the rows read before it in
// the list, and is told.
TEST_F(VarSet, AReadErrorKeepsTheRowsReadBeforeIt)
{
    const QString file = program + "/raxo.mst";
    // Taken before the long row goes in, so that the count marks where the file's new pages begin.
    const qint64 pages = pragmaValue(file, "PRAGMA page_count");
    const qint64 pageSize = pragmaValue(file, "PRAGMA page_size");
    // a last row whose description runs over pages of its own, the first
    // of which is then spoilt
    runSql(file, "INSERT INTO VarList (VarName, VarDescribe, TableName, FieldName, RecordNo) "
                 "VALUES ('长描述', printf('%.*c', 20000, 'x'), 'Table03', 'XM', 1);");
    // The printf in the SQL repeats x 20000 times, too much for one ordinary page. Growth by more
    // than one page shows that the description continues over a chain of pages.
    ASSERT_GT(pragmaValue(file, "PRAGMA page_count"), pages + 1);
    {
        // The block closes the file, and so flushes the write, before the window opens the
        // database.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1, so this offset is the start of the first page after the old
        // end: with 3 pages of 4096 bytes, byte 12288 begins page 4. The first four bytes of such
        // a page hold the number of the next one, and the value written points far beyond the
        // file, so the description cannot be read to its end.
        ASSERT_TRUE(f.seek(pages * pageSize));
        f.write(QByteArray(4, '\x7f'));
    }
    frmVarSet w(nullptr, refill());
    w.Load();
    EXPECT_EQ(column(w, 0), QStringList({"项目名称", "现金", "Orphan", "丢失字段", "It's"}));
    // The table captions are still filled in after the read error, so the rows that were kept are
    // complete, not bare names.
    EXPECT_EQ(column(w, 3).value(1), "3-2(货币资金-银行存款清查评估明细表)");
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "错误信息");
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    w.cmdAdd[3]->click();
}
