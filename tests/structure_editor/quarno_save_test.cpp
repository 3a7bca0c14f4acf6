// What a save writes, and what it leaves alone: the open table's catalogue
// rows only, and nothing at all when one of its steps fails.
#include "quarno_fixture.h"

#include "platform/spread/grid.h"

#include <QAction>
#include <QFile>

#include <sqlite3.h>

namespace quarno::test {
namespace {

const QString kCode = QStringLiteral("Table03-02");
const QStringList kOthers = {QStringLiteral("Table05"), QStringLiteral("Table06")};

QMap<QString, QList<QStringList>> otherColumnRows(const QString &path)
{
    QMap<QString, QList<QStringList>> out;
    for (const QString &code : kOthers)
        out[code] = columnRows(path, code);
    return out;
}

// True when a second connection can take the file's write lock, so no
// transaction of the save is left open.
bool fileIsFree(const QString &path)
{
    sqlite3 *other = nullptr;
    const bool opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    const bool ok = opened && sqlite3_exec(other, "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(other);
    return ok;
}

} // namespace

TEST_F(WindowTest, SaveRewritesOnlyTheOpenTablesColumnRows)
{
    const auto before = otherColumnRows(dbPath);
    ASSERT_EQ(before[QStringLiteral("Table05")].size(), 6);
    openDatabase(dbPath);
    clickNode(kCode);
    clickRowHeader(2);
    key(Qt::Key_Delete);
    prompter->clear();
    window->mnuFileSub[1]->trigger();
    ASSERT_FALSE(window->ChangeFlag) << prompter->texts().join(u'|').toStdString();
    EXPECT_EQ(columnRows(dbPath, kCode).size(), 5);
    EXPECT_EQ(otherColumnRows(dbPath), before);
}

// The data table already holds a field whose name differs from the new
// column's only in letter case, so the new column's field cannot be made:
// the field dropped earlier in the same save comes back, the catalogue is
// as it was, and no transaction is left holding the file.
TEST_F(WindowTest, SaveWhoseNewFieldCannotBeMadeCommitsNothing)
{
    addLongField(dbPath, kCode, QStringLiteral("newfield2"));
    const QStringList fieldsBefore = fieldNames(dbPath, kCode);
    const auto colsBefore = columnRows(dbPath, kCode);
    const auto othersBefore = otherColumnRows(dbPath);

    openDatabase(dbPath);
    clickNode(kCode);
    clickRowHeader(2);
    key(Qt::Key_Delete);
    ASSERT_EQ(window->DeletedFieldNames, QStringList{QStringLiteral("MC")});
    clickCell(1, 2);
    window->mnuEditSub[0]->trigger();
    ASSERT_EQ(window->InsertedRows, std::vector<int>{2});
    typeInto(1, 2, QStringLiteral("备注"));
    choose(2, 2, QStringLiteral("整数"));

    prompter->clear();
    window->mnuFileSub[1]->trigger();
    EXPECT_EQ(prompter->messages().size(), 1u);
    EXPECT_TRUE(window->ChangeFlag);
    EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 0);
    EXPECT_TRUE(fileIsFree(dbPath));
    EXPECT_EQ(fieldNames(dbPath, kCode), fieldsBefore);
    EXPECT_EQ(columnRows(dbPath, kCode), colsBefore);
    EXPECT_EQ(otherColumnRows(dbPath), othersBefore);
}

} // namespace quarno::test
