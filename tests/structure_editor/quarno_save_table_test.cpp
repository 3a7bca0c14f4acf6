// The save of a table run without any window, on a plain sheet: what it
// changes in the data table and the catalogue, the cells it refuses, and
// that a failed save leaves the database as it was.
#include "quarno_fixture.h"

#include "structure_editor/basDataAccess.h"
#include "structure_editor/basSaveTable.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace quarno::test {
namespace {

// The table's column definitions as the grid shows them once opened, with
// the caption cells editable above the first trial-calculation row, and an
// inserted row at each of the rows given, filled in as a user would.
SheetCopy openedSheet(const QString &path, const QString &code, const std::vector<int> &inserted = {})
{
    const QString savedCode = CurrentTableCode;
    CurrentTableCode = code;
    TableValues rows;
    EXPECT_TRUE(LoadTableRows(path, QStringLiteral("TableColInf"), TableColInfFields, rows, true));
    CurrentTableCode = savedCode;
    for (ValueRow &row : rows) {
        int shown = 0;
        if (DisplayWidthShown(ValueText(row[6]), &shown))
            row[6] = QString::number(shown);
    }
    for (int r : inserted)
        rows.insert(rows.begin() + (r - 1), ValueRow(size_t(kGridCols)));

    SheetCopy sheet;
    FillColumnSheet(sheet, rows);
    const int trial = FirstTrialRow(sheet);
    for (int r = 1; r < trial; ++r) {
        sheet.lock(colCaption, r, false);
        sheet.lock(colPrintCaption, r, false);
    }
    for (int r : inserted) {
        for (int c = 1; c <= kGridCols; ++c)
            sheet.lock(c, r, c == colFieldName || c == colRole);
        // An integer column takes no decimals.
        sheet.lock(colDecimals, r, true);
        const std::pair<int, const char *> cells[] = {
            {colCaption, "备注"},   {colType, "整数"},         {colInputWidth, "12"},   {colDisplayWidth, "254"},
            {colTotal, "合计"},     {colPrintWidth, "150"},    {colPrintPosition, "居右"}, {colPrintCaption, "备注"},
            {colFieldType, "整数"}, {colFieldWidth, "12"},     {colDefaultWidth, "150"},
        };
        for (const auto &[c, text] : cells)
            sheet.setText(c, r, QString::fromUtf8(text));
    }
    return sheet;
}

// The sheet without the row, as the Delete key leaves the grid.
SheetCopy withoutRow(const SheetCopy &sheet, int row)
{
    SheetCopy out = sheet;
    for (int r = row; r <= sheet.maxRows(); ++r)
        for (int c = 1; c <= kGridCols; ++c) {
            out.setText(c, r, sheet.text(c, r + 1));
            out.lock(c, r, sheet.isLocked(c, r + 1));
        }
    return out;
}

class SaveTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFieldDefinitions();
        path = makeProject(testenv::freshDir(QStringLiteral("save table")));
        // The program-wide values name another table: the save goes by what
        // it is handed, and leaves them as they were.
        DatabasePath = QStringLiteral("/elsewhere/other.mdb");
        CurrentTableCode = QStringLiteral("Table05");
    }
    void TearDown() override
    {
        EXPECT_EQ(DatabasePath, QStringLiteral("/elsewhere/other.mdb"));
        EXPECT_EQ(CurrentTableCode, QStringLiteral("Table05"));
        EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 0);
        DatabasePath.clear();
        CurrentTableCode.clear();
    }
    QString path;
};

const QString kCode = QStringLiteral("Table03-02");

TEST_F(SaveTableTest, DeletedAndInsertedColumnsChangeTheDataTableAndTheCatalogue)
{
    const auto table05Before = columnRows(path, QStringLiteral("Table05"));
    // A column inserted at row 2, and the row below it (MC) deleted.
    const SheetCopy sheet = withoutRow(openedSheet(path, kCode, {2}), 3);
    const SaveResult result = SaveTable({sheet, kCode, path, {2}, {QStringLiteral("MC")}});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(fieldNames(path, kCode), (QStringList{"BH", "SL", "DJ", "ZMJZ", "PGJZ", "NewField2"}));

    const auto rows = columnRows(path, kCode);
    ASSERT_EQ(rows.size(), 6);
    // Stored fields by number: Field2 column number, Field3 caption, Field4
    // type, Field10 field name, Field18 role.
    auto field = [&](int row, int n) { return rows[row - 1][n - 1]; };
    EXPECT_EQ(field(2, 3), QStringLiteral("备注"));
    EXPECT_EQ(field(2, 4), QStringLiteral("2"));
    EXPECT_EQ(field(2, 10), QStringLiteral("NewField2"));
    EXPECT_EQ(field(2, 18), QStringLiteral("-1"));
    EXPECT_EQ(field(2, 1), kCode);
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(field(r, 2), QString::number(r)) << r;
    EXPECT_EQ(field(3, 10), QStringLiteral("SL"));
    EXPECT_EQ(columnRows(path, QStringLiteral("Table05")), table05Before);

    // The grid is to show the completed row.
    EXPECT_EQ(result.sheet.text(colFieldName, 2), QStringLiteral("NewField2"));
    EXPECT_EQ(result.sheet.text(colRole, 2), QStringLiteral("-1"));
    EXPECT_EQ(result.sheet.text(colTableCode, 2), kCode);
    EXPECT_TRUE(result.sheet.isLocked(colType, 2));
}

// Inserting above two user-added columns moves them down a row each: the
// lower one is renamed first, so that neither name is taken, and every
// value stays with its column.
TEST_F(SaveTableTest, UserAddedColumnsFollowTheirRowsWithTheirData)
{
    const QString t6 = QStringLiteral("Table06");
    const QStringList before = readRows(path, t6)[0];
    const QStringList namesBefore = fieldNames(path, t6);
    const SaveResult result = SaveTable({openedSheet(path, t6, {3}), t6, path, {3}, {}});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QStringList names = fieldNames(path, t6);
    EXPECT_EQ(names, (QStringList{"DW", "RQ", "NewField4", "NewField5", "ZMJZ", "PGJZ", "NewField3"}));
    const QStringList after = readRows(path, t6)[0];
    for (int i = 0; i < namesBefore.size(); ++i) {
        QString name = namesBefore[i];
        if (name == QLatin1String("NewField3"))
            name = QStringLiteral("NewField4");
        else if (name == QLatin1String("NewField4"))
            name = QStringLiteral("NewField5");
        EXPECT_EQ(after[names.indexOf(name)], before[i]) << namesBefore[i].toStdString();
    }
    const auto rows = columnRows(path, t6);
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[3][9], QStringLiteral("NewField4"));
    EXPECT_EQ(rows[4][9], QStringLiteral("NewField5"));
    EXPECT_EQ(rows[2][9], QStringLiteral("NewField3"));
}

// The new column's field cannot be made (the data table holds one whose name
// differs only in letter case): the dropped field comes back and the
// catalogue stays as it was.
TEST_F(SaveTableTest, FailedStepLeavesTheDatabaseAsItWas)
{
    addLongField(path, kCode, QStringLiteral("newfield2"));
    const QStringList fieldsBefore = fieldNames(path, kCode);
    const auto colsBefore = columnRows(path, kCode);
    const SaveResult result = SaveTable({openedSheet(path, kCode, {2}), kCode, path, {2}, {QStringLiteral("MC")}});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.busy);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(result.refusedRow, 0);
    EXPECT_EQ(fieldNames(path, kCode), fieldsBefore);
    EXPECT_EQ(columnRows(path, kCode), colsBefore);

    const SaveResult missing =
        SaveTable({openedSheet(path, kCode), kCode, path + QStringLiteral(".none"), {}, {}});
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.isEmpty());
}

// A cell that must be filled in stops the save before anything is written.
TEST_F(SaveTableTest, EmptyEntriesAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char *what;
        int col, row;
        bool insertedRow;
        const char *text;
    } cases[] = {
        {"caption", colCaption, 3, false, "该单元格数据不能为空！"},
        {"print caption", colPrintCaption, 4, false, "该单元格数据不能为空！"},
        {"input width of an inserted row", colInputWidth, 2, true, "该行数据不能为空！"},
        {"total of an inserted row", colTotal, 2, true, "该行数据不能为空！"},
    };
    const QStringList fieldsBefore = fieldNames(path, kCode);
    const auto colsBefore = columnRows(path, kCode);
    for (const Case &c : cases) {
        SheetCopy sheet = openedSheet(path, kCode, {2});
        sheet.setText(c.col, c.row, QStringLiteral("  "));
        const SaveResult result = SaveTable({sheet, kCode, path, {2}, {QStringLiteral("MC")}});
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.refusedCol, c.col) << c.what;
        EXPECT_EQ(result.refusedRow, c.row) << c.what;
        EXPECT_EQ(result.error, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(fieldNames(path, kCode), fieldsBefore) << c.what;
        EXPECT_EQ(columnRows(path, kCode), colsBefore) << c.what;
    }
    // A locked cell may stay empty: the trial-calculation rows' captions.
    SheetCopy sheet = openedSheet(path, kCode);
    sheet.setText(colCaption, 6, QString());
    EXPECT_TRUE(SaveTable({sheet, kCode, path, {}, {}}).ok);
}

// A project file that carries a trigger is never written: the trigger
// would run on the save's own inserts. The user is told which file, and it
// keeps every byte.
TEST_F(SaveTableTest, AFileWithATriggerIsNotWritten)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER planted AFTER INSERT ON TableColInf BEGIN "
                           "UPDATE TableColInf SET Field3 = 'changed' WHERE Field1 = 'Table05'; END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const QByteArray before = testenv::readFile(path);
    struct Case {
        const char *what;
        std::vector<int> inserted;
        QStringList deleted;
    } cases[] = {
        {"captions changed", {}, {}},
        {"a column inserted, one deleted", {2}, {QStringLiteral("MC")}},
    };
    for (const Case &c : cases) {
        SheetCopy sheet = openedSheet(path, kCode, c.inserted);
        sheet.setText(colCaption, 1, QStringLiteral("新名称"));
        const SaveResult result = SaveTable({sheet, kCode, path, c.inserted, c.deleted});
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.busy) << c.what;
        EXPECT_TRUE(result.error.contains(QStringLiteral("含有触发器"))) << c.what << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(QDir::toNativeSeparators(path))) << c.what << result.error.toStdString();
        EXPECT_EQ(testenv::readFile(path), before) << c.what;
    }
}

} // namespace
} // namespace quarno::test