/*
 * Builds project databases on disk, reads them back as texts, and drives a shown main window with
 * simulated mouse and keyboard input. The database helpers open a file by its path and close it
 * before they return, so they can be called between two steps of a window test. SetUp makes a
 * project and a window; openDatabase then has to load a file before the node and cell helpers find
 * anything to click. Those helpers work through focus and the event loop: a click chooses the
 * widget, and key sends to whatever has the focus at that moment. TearDown also resets the
 * program-wide values that a test leaves behind.
 */
#include "quarno_fixture.h"

#include "structure_editor/basDataAccess.h"
#include "tests/structure_editor/sample_project.h"
#include "platform/spread/grid.h"
#include "tests/support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace quarno::test {

// The params fill the ? marks of a SELECT in order. The end is tested before the first read, so a
// source without rows gives an empty list.
QList<QStringList> readRows(const QString &path, const QString &source, const QVariantList &params)
{
    QList<QStringList> out;
    dao::Database db = dao::defaultWorkspace().openDatabase(path);
    dao::Recordset rs = db.openRecordset(source, dao::dbOpenSnapshot, 0, params);
    while (!rs.eof()) {
        QStringList row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row << dao::valueText(rs.value(i));
        out << row;
        rs.moveNext();
    }
    rs.close();
    db.close();
    return out;
}

// This is the data table's own order, which can differ from the catalogue's: a field that a save
// creates for a column at row 3 still stands last here.
QStringList fieldNames(const QString &path, const QString &table)
{
    dao::Database db = dao::defaultWorkspace().openDatabase(path);
    QStringList out;
    for (const dao::FieldDef &f : db.fields(table))
        out << f.name;
    db.close();
    return out;
}

// The code is bound as a value, so quotes in it cannot break the SELECT. The texts count from 0
// while the fields count from 1: Field10, the field name, is element 9.
QList<QStringList> columnRows(const QString &path, const QString &code)
{
    return readRows(path, QStringLiteral("SELECT * FROM [TableColInf] WHERE [Field1] = ?"), {code});
}

// TableColInf is left alone, so the data table then holds a field the catalogue does not know. A
// test uses this to make a save collide with an existing name.
void addLongField(const QString &path, const QString &table, const QString &name)
{
    dao::Database db = dao::defaultWorkspace().openDatabase(path);
    dao::FieldDef f;
    f.name = name;
    f.type = dao::FieldType::Long;
    db.appendField(table, f);
    db.close();
}

QString makeProject(const QString &dir, int catalogueTextSize)
{
    using namespace quarno::sample;
    const QString path = dir + QStringLiteral("/project.mdb");
    dao::Database db = dao::defaultWorkspace().createDatabase(path);
    CreateCatalogue(db, catalogueTextSize);
    // Fills the ten TableInf fields in order; the parent's code goes to Field8, and a Null there
    // makes the table the root.
    auto table = [&](const QString &code, const QString &number, const QString &t3, const QString &type,
                     const QString &method, const QVariant &parent) {
        AddTable(db, {code, number, t3, QVariant(), QStringLiteral("明细表"), type, method, parent, QStringLiteral("0"),
                      QStringLiteral("0")});
    };
    // Each parent's code sorts before those of its children (Table01, Table03, Table03-02). The
    // tree fill refuses a project in which a parent comes later.
    table(QStringLiteral("Table01"), QStringLiteral("1"), QStringLiteral("汇总"), QStringLiteral("3"),
          QStringLiteral("0"), QVariant());
    table(QStringLiteral("Table03"), QStringLiteral("3"), QStringLiteral("流动资产"), QStringLiteral("3"),
          QStringLiteral("0"), QStringLiteral("Table01"));
    table(QStringLiteral("Table03-02"), QStringLiteral("3-2"), QStringLiteral("银行存款"), QStringLiteral("1"),
          QStringLiteral("26"), QStringLiteral("Table03"));
    table(QStringLiteral("Table05"), QStringLiteral("5"), QStringLiteral("特殊"), QStringLiteral("1"),
          QStringLiteral("27"), QStringLiteral("Table01"));
    table(QStringLiteral("Table06"), QStringLiteral("6"), QStringLiteral("投资"), QStringLiteral("2"),
          QStringLiteral("26"), QStringLiteral("Table01"));

    // Both tables get the same columns and data, so a test can change one and compare the other to
    // see that it was left alone.
    for (const QString &code : {QStringLiteral("Table03-02"), QStringLiteral("Table05")}) {
        AddColumnRow(db, ColumnRow(code, 1, QStringLiteral("编号"), QStringLiteral("8"), QStringLiteral("BH"), 10, 0,
                                   QStringLiteral("0"), QStringLiteral("6")));
        AddColumnRow(db, ColumnRow(code, 2, QStringLiteral("名称"), QStringLiteral("8"), QStringLiteral("MC"), 40, 0));
        AddColumnRow(db, ColumnRow(code, 3, QStringLiteral("数量"), QStringLiteral("5"), QStringLiteral("SL"), 12, 2));
        AddColumnRow(db, ColumnRow(code, 4, QStringLiteral("单价"), QStringLiteral("5"), QStringLiteral("DJ"), 12, 2));
        // The two trial columns stand last, at rows 5 and 6, with 1 and 2 as their eighth
        // argument; Table06 keeps to the same layout.
        AddColumnRow(db, ColumnRow(code, 5, QStringLiteral("账面价值"), QStringLiteral("5"), QStringLiteral("ZMJZ"), 14,
                                   2, QStringLiteral("1")));
        AddColumnRow(db, ColumnRow(code, 6, QStringLiteral("评估价值"), QStringLiteral("5"), QStringLiteral("PGJZ"), 14,
                                   2, QStringLiteral("2")));
        // One value per column row, in the same order. The values within a row differ, so one that
        // lands in the wrong field shows up.
        CreateDataTable(db, code,
                        {{QStringLiteral("1"), QStringLiteral("甲"), 1.0, 10.0, 100.0, 110.0},
                         {QStringLiteral("2"), QStringLiteral("乙"), 2.0, 20.0, 200.0, 220.0},
                         {QStringLiteral("3"), QStringLiteral("丙"), 3.0, 30.0, 300.0, 330.0}});
    }
    const QString t6 = QStringLiteral("Table06");
    AddColumnRow(db, ColumnRow(t6, 1, QStringLiteral("单位"), QStringLiteral("8"), QStringLiteral("DW"), 40, 0));
    AddColumnRow(db, ColumnRow(t6, 2, QStringLiteral("日期"), QStringLiteral("7"), QStringLiteral("RQ"), 8, 0));
    // Role -1 marks a user-added column, and the number in its name is its row. A save keeps the
    // two in step: inserting at row 3 turns NewField3 into NewField4 and NewField4 into NewField5.
    AddColumnRow(db, ColumnRow(t6, 3, QStringLiteral("比例"), QStringLiteral("5"), QStringLiteral("NewField3"), 12, 4,
                               QStringLiteral("0"), QStringLiteral("-1")));
    AddColumnRow(db, ColumnRow(t6, 4, QStringLiteral("股数"), QStringLiteral("2"), QStringLiteral("NewField4"), 12, 0,
                               QStringLiteral("0"), QStringLiteral("-1")));
    AddColumnRow(db, ColumnRow(t6, 5, QStringLiteral("账面价值"), QStringLiteral("5"), QStringLiteral("ZMJZ"), 14, 2,
                               QStringLiteral("1")));
    AddColumnRow(db, ColumnRow(t6, 6, QStringLiteral("评估价值"), QStringLiteral("5"), QStringLiteral("PGJZ"), 14, 2,
                               QStringLiteral("2")));
    CreateDataTable(db, t6,
                    {{QStringLiteral("甲公司"), QStringLiteral("2020-01-02"), 0.25, 100, 1000.0, 1200.0},
                     {QStringLiteral("乙公司"), QStringLiteral("2021-03-04"), 0.5, 200, 2000.0, 2400.0}});
    db.close();
    return path;
}

void WindowTest::SetUp()
{
    dao::defaultWorkspace().setBusyTimeout(100);
    // Google Test knows the current test only while one runs, which includes SetUp; the folder
    // takes that test's name.
    dir = testenv::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    dbPath = makeProject(dir);
    // Made before the window and released after it, so a question asked at any time in the
    // window's life meets the script.
    prompter = std::make_unique<win::ScriptedPrompter>();
    window = new frmMain;
    // Set before the window is shown, so that from then on its settings files are those in the
    // test's folder.
    window->ProgramFolder = dir;
    window->IniFilePath = dir + QStringLiteral("/quarno.INI");
    window->UserIniFilePath = dir + QStringLiteral("/user-config/quarno.INI");
    window->show();
    window->activateWindow();
    // Without an active window no widget has the focus and key would have no target. If this
    // fails, the test body is skipped but TearDown still runs.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

void WindowTest::TearDown()
{
    // Pending changes are dropped first, so that taking the window down gives no cause to ask
    // about saving them.
    window->ChangeFlag = false;
    delete window;
    window = nullptr;
    prompter.reset();
    // These values and the clipboard outlive the window; left filled, they would reach the next
    // test.
    DatabasePath.clear();
    CurrentTableCode.clear();
    QGuiApplication::clipboard()->clear();
}

void WindowTest::openDatabase(const QString &path)
{
    // The handler is set before the trigger because the dialog runs inside it. The path is
    // captured by value, so the handler does not depend on the caller's string.
    prompter->onDialog([path](QDialog *d) {
        auto *fd = qobject_cast<QFileDialog *>(d);
        if (!fd)
            return int(QDialog::Rejected);
        fd->selectFile(path);
        // QFileDialog declares done() protected; through the public QDialog one the virtual call
        // still reaches it.
        static_cast<QDialog *>(fd)->done(QDialog::Accepted);
        return int(QDialog::Accepted);
    });
    window->mnuFileSub[0]->trigger();
}

// A failed ASSERT ends only this helper, not the calling test. Passing false for waitTimer lets
// the next click arrive while Timer1 is still running.
void WindowTest::clickNode(const QString &key, bool waitTimer)
{
    QTreeWidgetItem *node = FindNode(window->TreeView1, key);
    ASSERT_NE(node, nullptr) << key.toStdString();
    // Scrolling comes before the rectangle is read, since the rectangle is relative to what the
    // viewport shows.
    window->TreeView1->scrollToItem(node);
    const QRect r = window->TreeView1->visualItemRect(node);
    QTest::mouseClick(window->TreeView1->viewport(), Qt::LeftButton, {}, r.center());
    if (waitTimer)
        QTRY_VERIFY_WITH_TIMEOUT(!window->Timer1->isActive(), 2000);
}

void WindowTest::clickCell(int col, int row)
{
    spread::Grid *g = window->vaSpread1;
    // Grid cells count from 1 and take the column first; the model counts from 0 and takes the row
    // first. Cell (2, 3) is index(2, 1).
    g->viewOf(col)->scrollTo(g->model()->index(row - 1, col - 1));
    QTest::mouseClick(g->viewOf(col)->viewport(), Qt::LeftButton, {}, g->cellRect(col, row).center());
}

void WindowTest::doubleClickCell(int col, int row)
{
    spread::Grid *g = window->vaSpread1;
    // The single click scrolls the cell into view, so the rectangle read next lies inside the
    // viewport.
    clickCell(col, row);
    QTest::mouseDClick(g->viewOf(col)->viewport(), Qt::LeftButton, {}, g->cellRect(col, row).center());
}

// Nothing is scrolled here, so the row's header has to be in view already.
void WindowTest::clickRowHeader(int row, Qt::KeyboardModifiers mods)
{
    spread::Grid *g = window->vaSpread1;
    QTest::mouseClick(g->rowHeader()->viewport(), Qt::LeftButton, mods, g->rowHeaderRect(row).center());
}

void WindowTest::key(Qt::Key k, Qt::KeyboardModifiers mods)
{
    // The focus is looked up at each call because it moves: after F2 the cell's editor has it, and
    // the next key must go there.
    QTest::keyClick(QApplication::focusWidget(), k, mods);
    QApplication::processEvents();
}

void WindowTest::typeInto(int col, int row, const QString &text)
{
    clickCell(col, row);
    key(Qt::Key_F2);
    key(Qt::Key_A, Qt::ControlModifier);
    // Clears the old entry even when the text is empty and the loop below sends nothing.
    key(Qt::Key_Backspace);
    for (QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        else // as an input method delivers it: text without a key code
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), {});
    }
    key(Qt::Key_Return);
}

void WindowTest::choose(int col, int row, const QString &text)
{
    // Each pass sends one arrow key, so a text two entries away takes two passes, and one more
    // than six away fails at the last check.
    for (int i = 0; i < 6 && cell(col, row) != text; ++i) {
        doubleClickCell(col, row);
        auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
        ASSERT_NE(combo, nullptr);
        // Gives -1 for a text not in the list, which stops the helper instead of stepping through
        // the entries in vain.
        const int at = combo->findText(text);
        ASSERT_GE(at, 0);
        QTest::keyClick(combo, combo->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
        QApplication::processEvents();
    }
    ASSERT_EQ(cell(col, row), text);
}

QString WindowTest::cell(int col, int row) const { return window->vaSpread1->text(col, row); }

QStringList WindowTest::gridRow(int row, int lastCol) const
{
    QStringList out;
    // Columns count from 1, so element 0 of the result is column 1.
    for (int c = 1; c <= lastCol; ++c)
        out << cell(c, row);
    return out;
}

} // namespace quarno::test
