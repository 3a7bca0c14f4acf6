// Project data of Lirvane: clsDbFunc, whole-table requests, the table model
// and the table array.
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/basMisc.h"
#include "conversion/shell/basReadWrite.h"
#include "conversion/shell/clsDbFunc.h"
#include "conversion/shell/clsTable.h"
#include "platform/dao/catalogue.h"
#include "platform/dao/dao.h"
#include "platform/win/prompter.h"
#include "tests/support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace lirvane;

namespace {

// The size matters for text fields, which pass their limit in characters; the other types here
// leave it at 0.
dao::FieldDef fd(const QString &name, dao::FieldType t, int size = 0)
{
    dao::FieldDef f;
    f.name = name;
    f.type = t;
    f.size = size;
    return f;
}

// Lists the first n catalogue field names in index order, so a value's position in a row of test
// data equals its index in the catalogue's enumerations.
QStringList fieldNames(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << catalogue::fieldName(i);
    return out;
}

// Values are matched to fields by position. A row shorter than the field list leaves the remaining
// fields unset, and a row must not be longer, since fields[j] would then be out of range. Each
// record goes through addNew, setValue and update in that order.
void addRows(dao::Database &db, const QString &table, const QStringList &fields, const QList<QVariantList> &rows)
{
    auto rs = db.openRecordset(table);
    for (const QVariantList &row : rows) {
        rs.addNew();
        for (int j = 0; j < row.size(); ++j)
            rs.setValue(fields[j], row[j]);
        rs.update();
    }
}

// A small project database: header, catalogue, one data table.
void makeProject(const QString &path, const QList<QVariantList> &tables, const QVariant &chart = 0)
{
    using catalogue::Env;
    dao::Database db = dao::defaultWorkspace().createDatabase(path);
    dao::TableDef env = catalogue::tableEnvironDef();
    // A chart code that is no number is kept by a header whose chart code
    // field is a text.
    if (chart.metaType().id() == QMetaType::QString && !dao::parseNumber(chart.toString()))
        env.fields[Env::ChartCode] = fd(catalogue::fieldName(Env::ChartCode), dao::FieldType::Text, 100);
    db.createTable(env);
    // The values stand in field order, so the chart code comes twelfth and is read back as Field12
    // in ProjectFilesOpenInTheProgramsPathForm. A chart text such as "1" goes into the usual
    // field, and a text such as "甲" goes into the text field set above.
    addRows(db, catalogue::TableEnviron, fieldNames(Env::Count),
            {{QStringLiteral("某公司资产评估"), QStringLiteral("委托单位甲"), QStringLiteral("2003"), QStringLiteral("6"),
              QStringLiteral("30"), QVariant(), QVariant(), QStringLiteral("占有单位乙"), QVariant(), QVariant(), QVariant(), chart}});

    db.createTable(catalogue::tableInfDef());
    addRows(db, catalogue::TableInf, fieldNames(catalogue::Inf::Count), tables);
    db.createTable(catalogue::tableExcelDef());

    dao::TableDef data;
    data.name = QStringLiteral("Table03-02");
    data.fields = {fd(QStringLiteral("F1"), dao::FieldType::Text, 10), fd(QStringLiteral("F2"), dao::FieldType::Double),
                   fd(QStringLiteral("F3"), dao::FieldType::Date), fd(QStringLiteral("F4"), dao::FieldType::Long)};
    // This index makes F1 refuse duplicates, which the duplicate-key case of
    // FailedWriteLeavesTheOldRowsWhole relies on to make a write fail at its second record.
    data.indexes = {dao::IndexDef{QStringLiteral("F1"), {QStringLiteral("F1")}, true}};
    db.createTable(data);
    // The two rows cover the conversions between them: a fraction, a date with a time of day that
    // reads drop, and Null in numeric and date fields.
    addRows(db, QStringLiteral("Table03-02"), {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4")},
            {{QStringLiteral("甲"), 1.5, QStringLiteral("1999-12-31 12:30"), QVariant()},
             {QStringLiteral("乙"), QVariant(), QVariant(), 7}});
}

// Six catalogue rows: the root Table01, which LoadTables leaves out, and five others. The types "
// 2 " and "2.9" are there to test number conversion, and the second title part appears as text, as
// empty text and as Null.
QList<QVariantList> standardCatalogue()
{
    // t2 is a QVariant so that a row can hold Null there, which a character pointer turned into a
    // QString could not express. The seventh value is "0" in each row.
    auto row = [](const char *code, const char *no, const char *t1, const QVariant &t2, const char *t3, const char *type,
                  const char *parent, const char *prow, const char *calc) {
        return QVariantList{QString::fromUtf8(code), QString::fromUtf8(no), QString::fromUtf8(t1), t2,
                            QString::fromUtf8(t3), QString::fromUtf8(type), QStringLiteral("0"),
                            QString::fromUtf8(parent), QString::fromUtf8(prow), QString::fromUtf8(calc)};
    };
    // Stored out of code order on purpose.
    return {row("Table04", "4", "固定资产", QString(), "汇总表", "3", "Table01", "3", "0"),
            row("Table01", "1", "资产评估结果汇总表", QString(), "", "9", "", "", "0"),
            row("Table03-10", "3-10", "存货", QStringLiteral("产成品"), "清查评估明细表", " 2 ", "Table03", "10", "0"),
            row("Table03-02", "3-2", "货币资金", QVariant(), "明细表", "2.9", "Table03", "2", "3"),
            row("Table03", "3", "流动资产", QString(), "汇总表", "3", "Table01", "1", "0"),
            row("Table02", "2", "资产评估结果分类汇总表", QString(), "", "4", "Table01", "1", "0")};
}

// Gives each test its own folder with a fresh P.mdb and a prompter that records messages. The
// workspace, G_Tables, G_ChartCode, the caption fillers and the data folder source are shared by
// the whole process, so SetUp and TearDown bring them back to a known state between tests.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prompter = std::make_unique<win::ScriptedPrompter>();
        // The folder carries the name of the running test, so tests do not meet each other's
        // files.
        dir = testenv::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())) + u'/';
        makeProject(dir + QStringLiteral("P.mdb"), standardCatalogue());
        // The lambda captures a copy of the path and not the fixture, so the source does not
        // depend on this object's lifetime. LoadTables and LoadTablesAll get bare file names and
        // find them through this source.
        const QString folder = dir;
        SetDataFolderSource([folder] { return folder; });
        G_ChartCode = 0;
    }
    void TearDown() override
    {
        // The handle goes first, because releasing it rolls back a session of its own. The loop
        // then removes whatever levels a failed test left on the shared workspace; one left open
        // would upset the level checks of later tests.
        db.reset();
        while (dao::defaultWorkspace().transactionLevel() > 0)
            dao::defaultWorkspace().rollback();
        G_Tables.clear();
        SetCaptionFillers(nullptr, nullptr);
        SetDataFolderSource(nullptr);
    }
    void open()
    {
        // OpenDbFile refuses a handle that is already open, so the old one is released first. A
        // failed ASSERT_TRUE here leaves this helper but not the test that called it.
        db.reset();
        ASSERT_TRUE(OpenDbFile(db, dir, QStringLiteral("P.mdb")));
    }
    // Reads through a handle of its own, independent of the one under test. The values come back
    // as one flat list, row after row: two rows of four fields give eight entries. The table
    // reference stays empty because reading does not need it.
    QStringList read(const QString &source, const QStringList &fields)
    {
        DbHandle h;
        EXPECT_TRUE(OpenDbFile(h, dir, QStringLiteral("P.mdb")));
        QStringList values;
        ReadTableRows(TableRequest{h, source, QString(), fields}, values);
        CloseDbFile(h);
        return values;
    }
    std::unique_ptr<win::ScriptedPrompter> prompter;
    QString dir;
    DbHandle db;
};

} // namespace

// ---------------------------------------------------------------- clsDbFunc

TEST_F(DataTest, OpenReportsMissingAndLockedFiles)
{
    clsDbFunc f;
    EXPECT_TRUE(f.IsEOF());   // no recordset yet
    const QString missing = dir + QStringLiteral("none.mdb");
    // The missing file gives false and exactly one message, which contains the full path.
    EXPECT_FALSE(f.dbOpen(QString(), QStringLiteral("admin"), missing));
    ASSERT_EQ(prompter->messages().size(), 1u);
    EXPECT_EQ(prompter->messages()[0].text, QStringLiteral("文件 ") + missing + QStringLiteral(" 不能被打开."));
    EXPECT_EQ(prompter->messages()[0].title, QStringLiteral("Lirvane"));

    sqlite3 *other = nullptr;
    sqlite3_open(QFile::encodeName(dir + QStringLiteral("P.mdb")).constData(), &other);
    // A second connection holds an exclusive lock on the file, so the engine finds it busy. The
    // failure must be told apart from a missing file, and the message then says that a user has it
    // open.
    sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    const int before = dao::defaultWorkspace().busyTimeout();
    // A short timeout makes the refusal come quickly instead of after the usual wait. The old
    // value is put back below because the workspace is shared with the other tests.
    dao::defaultWorkspace().setBusyTimeout(30);
    clsDbFunc g;
    EXPECT_FALSE(g.dbOpen(QString(), QString(), dir + QStringLiteral("P.mdb")));
    EXPECT_EQ(prompter->messages().back().text,
              QStringLiteral("文件 ") + dir + QStringLiteral("P.mdb 不能被打开, 有用户正在使用."));
    dao::defaultWorkspace().setBusyTimeout(before);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST_F(DataTest, TableOpenCountsAndReadsFields)
{
    clsDbFunc f;
    ASSERT_TRUE(f.dbOpen(QString(), QString(), dir + QStringLiteral("P.mdb")));
    // A successful open overwrites the count and a failed one leaves it, so -5 tells the two
    // apart: it becomes 0 for the empty TableExcel and stays -5 for NoTable.
    int n = -5;
    EXPECT_EQ(f.dbTableOpen(n, QStringLiteral("TableExcel"), 2), 0);
    EXPECT_EQ(n, 0);
    // dbTableOpen begins a transaction and dbTableClose ends it, so the two have to be paired. A
    // second close finds no transaction and returns false.
    EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 1);
    EXPECT_TRUE(f.dbTableClose(false));
    EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 0);
    EXPECT_FALSE(f.dbTableClose(false));   // nothing pending

    n = -5;
    EXPECT_EQ(f.dbTableOpen(n, QStringLiteral("NoTable"), 2), -1);
    EXPECT_EQ(n, -5);

    // With 1 as the option the result is 1, where the opens without options return 0; callers must
    // therefore take any result from 0 up as success. The blanks around the name are dropped
    // because no table has them in its name.
    EXPECT_EQ(f.dbTableOpen(n, QStringLiteral("  Table03-02 "), 3, 1), 1);   // mode 3 counts as dynaset
    EXPECT_EQ(n, 2);
    EXPECT_EQ(f.RecSet().type(), dao::dbOpenDynaset);
    // The stored value is 1999-12-31 12:30, and the time of day is dropped. A Null and a field
    // that does not exist both read as empty text below, so LastError is needed to tell them
    // apart.
    EXPECT_EQ(f.dbGetData(QStringLiteral("F3")).toString(), QStringLiteral("1999-12-31"));
    EXPECT_EQ(f.dbGetData(QStringLiteral("F4")).toString(), QString());
    EXPECT_EQ(f.dbGetData(QStringLiteral("Nope")).toString(), QString());
    // 7 is no known direction: the call succeeds and stays on the first record. 2 moves to the
    // next one, so with two records the second such move reaches the end and a third fails.
    EXPECT_TRUE(f.dbRecordMove(7));
    EXPECT_EQ(f.dbGetData(QStringLiteral("F1")).toString(), QStringLiteral("甲"));
    EXPECT_TRUE(f.dbRecordMove(2));
    EXPECT_TRUE(f.dbRecordMove(2));
    EXPECT_TRUE(f.IsEOF());
    EXPECT_FALSE(f.dbRecordMove(2));   // past the end
    EXPECT_TRUE(f.dbTableClose(false));

    EXPECT_EQ(f.dbTableOpen(n, QStringLiteral("Table03-02"), 4), 0);
    // A snapshot refuses to begin an edit as well as to write one, yet it still holds a
    // transaction that the close has to end.
    EXPECT_TRUE(f.dbEditRecord(false) == false);
    EXPECT_FALSE(f.dbUpdateRecord());   // a snapshot is not updatable
    EXPECT_TRUE(f.dbTableClose(true));
    EXPECT_TRUE(f.dbClose());
}

// A table whose name begins or ends with blanks opens by its exact name; the
// blanks around any other name are dropped.
TEST_F(DataTest, TableNamesWithBlanksOpenByTheirExactName)
{
    {
        // The block releases this direct connection before clsDbFunc opens the same file.
        dao::Database d = dao::defaultWorkspace().openDatabase(dir + QStringLiteral("P.mdb"));
        dao::TableDef t;
        t.name = QStringLiteral(" Padded ");
        t.fields = {fd(QStringLiteral("A"), dao::FieldType::Text, 10)};
        d.createTable(t);
        addRows(d, t.name, {QStringLiteral("A")}, {{QStringLiteral("one")}, {QStringLiteral("two")}});
    }
    clsDbFunc f;
    ASSERT_TRUE(f.dbOpen(QString(), QString(), dir + QStringLiteral("P.mdb")));
    int n = -1;
    EXPECT_GE(f.dbTableOpen(n, QStringLiteral(" Padded "), clsDbFunc::OpenDynaset), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(f.dbGetData(QStringLiteral("A")).toString(), QStringLiteral("one"));
    EXPECT_TRUE(f.dbTableClose(false));
    n = -1;
    // No table is called " TableExcel  ", so the name is used without its blanks. The preset -1
    // shows that the count of 0 was really written.
    EXPECT_GE(f.dbTableOpen(n, QStringLiteral(" TableExcel  "), clsDbFunc::OpenDynaset), 0);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(f.dbTableClose(false));
}

// Every member that traps engine errors reports the engine's number of its
// own failure through LastError, and clears it when it succeeds; the steps run
// in order on one object, so a member that fails to clear or to record shows.
TEST_F(DataTest, EachMemberRecordsItsOwnLastError)
{
    struct Step {
        const char *what;
        // The members return bool, int or QVariant; wrapping each result in a QVariant lets one
        // table hold and compare them all.
        std::function<QVariant(clsDbFunc &)> call;
        QVariant result;
        int error;
    };
    int n = 0;
    const QString path = dir + QStringLiteral("P.mdb");
    // The order matters, since each step starts from the state left by the one before. Failures
    // are mixed with successes so that an error number left over from an earlier step shows up.
    // "Close with none pending" also proves that the failed open of NoTable left no transaction
    // behind, and "roll back" takes away the record that "add" to "write" put in.
    const std::vector<Step> steps = {
        {"close before open", [](clsDbFunc &f) { return QVariant(f.dbClose()); }, false, dao::ErrInvalidOperation},
        {"table open before open", [&](clsDbFunc &f) { return QVariant(f.dbTableOpen(n, QStringLiteral("TableExcel"), 2)); }, -1,
         dao::ErrInvalidOperation},
        {"open", [&](clsDbFunc &f) { return QVariant(f.dbOpen(QString(), QString(), path)); }, true, 0},
        {"missing table", [&](clsDbFunc &f) { return QVariant(f.dbTableOpen(n, QStringLiteral("NoTable"), 2)); }, -1,
         dao::ErrNoSuchTable},
        {"close with none pending", [](clsDbFunc &f) { return QVariant(f.dbTableClose(false)); }, false, dao::ErrNoTransaction},
        {"table open", [&](clsDbFunc &f) { return QVariant(f.dbTableOpen(n, QStringLiteral("Table03-02"), 2)); }, 0, 0},
        {"missing field", [](clsDbFunc &f) { return f.dbGetData(QStringLiteral("Nope")); }, QString(), dao::ErrItemNotFound},
        {"field", [](clsDbFunc &f) { return f.dbGetData(QStringLiteral("F1")); }, QStringLiteral("甲"), 0},
        {"move last", [](clsDbFunc &f) { return QVariant(f.dbRecordMove(1)); }, true, 0},
        {"move past the end", [](clsDbFunc &f) {
             // The step before stands on the last record, so the first move reaches the end and
             // the second one fails with no current record.
             f.dbRecordMove(2);
             return QVariant(f.dbRecordMove(2));
         },
         false, dao::ErrNoCurrentRecord},
        {"move first", [](clsDbFunc &f) { return QVariant(f.dbRecordMove(0)); }, true, 0},
        {"write not begun", [](clsDbFunc &f) { return QVariant(f.dbUpdateRecord()); }, false, dao::ErrRecordNotEditing},
        {"add", [](clsDbFunc &f) { return QVariant(f.dbEditRecord(true)); }, true, 0},
        {"set missing field", [](clsDbFunc &f) { return QVariant(f.dbSetData(QStringLiteral("Nope"), 1)); }, false,
         dao::ErrItemNotFound},
        {"set field", [](clsDbFunc &f) { return QVariant(f.dbSetData(QStringLiteral("F1"), QStringLiteral("丙"))); }, true, 0},
        {"write", [](clsDbFunc &f) { return QVariant(f.dbUpdateRecord()); }, true, 0},
        {"roll back", [](clsDbFunc &f) { return QVariant(f.dbTableClose(true)); }, true, 0},
        {"snapshot", [&](clsDbFunc &f) { return QVariant(f.dbTableOpen(n, QStringLiteral("Table03-02"), 4)); }, 0, 0},
        {"write to a snapshot", [](clsDbFunc &f) { return QVariant(f.dbUpdateRecord()); }, false, dao::ErrReadOnly},
        {"close snapshot", [](clsDbFunc &f) { return QVariant(f.dbTableClose(false)); }, true, 0},
        {"bad statement", [](clsDbFunc &f) { return QVariant(f.dbExecuteSQL(QStringLiteral("DELETE FROM NoTable"))); }, false,
         dao::ErrNoSuchTable},
        {"statement", [](clsDbFunc &f) { return QVariant(f.dbExecuteSQL(QStringLiteral("DELETE FROM TableExcel"))); }, true, 0},
        {"existing work table", [](clsDbFunc &f) { return QVariant(f.dbCreateWKTable(QStringLiteral("TableExcel"))); }, false,
         dao::ErrTableExists},
        {"work table", [](clsDbFunc &f) { return QVariant(f.dbCreateWKTable(QStringLiteral("Work1"))); }, true, 0},
        {"existing database", [&](clsDbFunc &f) { return QVariant(f.dbCreate(QString(), QString(), path)); }, false,
         dao::ErrDatabaseExists},
        {"close", [](clsDbFunc &f) { return QVariant(f.dbClose()); }, true, 0},
    };
    clsDbFunc f;
    for (const Step &s : steps) {
        EXPECT_EQ(s.call(f), s.result) << s.what;
        EXPECT_EQ(f.LastError(), s.error) << s.what;
    }
    // The added record "丙" is absent because its session was rolled back, so the two original rows
    // are what another handle reads.
    EXPECT_EQ(read(QStringLiteral("Table03-02"), {QStringLiteral("F1")}), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_TRUE(prompter->messages().empty());
}

// ---------------------------------------------------------------- requests

TEST_F(DataTest, ReadsHeaderCatalogueAndChartCode)
{
    open();
    TableRequest r;
    // The request builders return the number of fields per row, 6 here and 9 for the catalogue,
    // which is the step needed to walk the flat value list.
    EXPECT_EQ(MakeEnvironRequest(db, r), 6);
    QStringList values;
    EXPECT_EQ(ReadTableRows(r, values), 1);
    // The values follow the order of the request and not of the table: "占有单位乙" is stored eighth
    // but comes third.
    EXPECT_EQ(values, QStringList({QStringLiteral("某公司资产评估"), QStringLiteral("委托单位甲"), QStringLiteral("占有单位乙"),
                                   QStringLiteral("2003"), QStringLiteral("6"), QStringLiteral("30")}));

    EXPECT_EQ(MakeTableInfRequest(db, r), 9);
    values.clear();
    // Five of the six stored rows come back, in code order: the root Table01 is left out, and the
    // order in which the rows were stored does not matter.
    EXPECT_EQ(ReadTableRows(r, values), 5);
    QStringList codes;
    // With nine values per row, the code of row i stands at index i * 9.
    for (int i = 0; i < 5; ++i)
        codes << values[i * 9];
    EXPECT_EQ(codes, QStringList({QStringLiteral("Table02"), QStringLiteral("Table03"), QStringLiteral("Table03-02"),
                                  QStringLiteral("Table03-10"), QStringLiteral("Table04")}));

    // A source that cannot be opened gives 0 and leaves the caller's list as it was. That differs
    // from a failure while reading, which gives -1 and an empty list.
    QStringList untouched = {QStringLiteral("keep")};
    EXPECT_EQ(ReadTableRows(TableRequest{db, QStringLiteral("NoSuchTable"), QString(), {QStringLiteral("Field1")}}, untouched), 0);
    EXPECT_EQ(untouched, QStringList({QStringLiteral("keep")}));

    // A Null still takes its place in the list as empty text, so each row keeps its four entries
    // and the positions stay aligned.
    EXPECT_EQ(read(QStringLiteral("Table03-02"), {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4")}),
              QStringList({QStringLiteral("甲"), QStringLiteral("1.5"), QStringLiteral("1999-12-31"), QString(),
                           QStringLiteral("乙"), QString(), QString(), QStringLiteral("7")}));

    DbHandle same = db;
    EXPECT_FALSE(OpenDbFile(db, dir, QStringLiteral("P.mdb")));   // a handle that is open stays as it is
    EXPECT_EQ(db, same);
    CloseDbFile(db);
    EXPECT_FALSE(db);

    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("P.mdb")), 0);
    // The text "1" is a number and reads as 1. The text "甲" in the next file is not and reads as
    // 0, which is also the result for a file that does not open; there the message tells the
    // difference.
    makeProject(dir + QStringLiteral("Q.mdb"), standardCatalogue(), QStringLiteral("1"));
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("Q.mdb")), 1);
    makeProject(dir + QStringLiteral("R.mdb"), standardCatalogue(), QStringLiteral("甲"));
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("R.mdb")), 0);
    prompter->clear();
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("missing.mdb")), 0);
    EXPECT_EQ(prompter->messages().size(), 1u);
}

TEST_F(DataTest, WriteReplacesRowsOfWholeRowsOnly)
{
    open();
    const QStringList f1 = {QStringLiteral("Field1")};
    // The second member is the source opened for the rows, and the third is the bracketed name of
    // the table to be emptied. They can differ, as the cases of FailedWriteLeavesTheOldRowsWhole
    // show.
    TableRequest excel{db, QStringLiteral("TableExcel"), QStringLiteral("[TableExcel]"), f1};
    EXPECT_EQ(WriteTableRows(excel, {QStringLiteral("Table03"), QStringLiteral("Table04"), QStringLiteral("Table03-02")}), 3);
    // A write replaces the table's contents: after this call "Table09" is the one row left of the
    // four written.
    EXPECT_EQ(WriteTableRows(excel, {QStringLiteral("Table09")}), 1);
    EXPECT_EQ(read(QStringLiteral("TableExcel"), f1), QStringList({QStringLiteral("Table09")}));

    const QStringList fs = {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3")};
    TableRequest data{db, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), fs};
    // Seven values for three fields make two whole rows, and the leftover "c" is dropped. Texts
    // are converted to the type of their field: "1,234.5" loses its group comma, "不是数" is no
    // number and leaves the field empty, and "2003/7/1" is stored as 2003-07-01.
    EXPECT_EQ(WriteTableRows(data, {QStringLiteral("a"), QStringLiteral("1,234.5"), QStringLiteral("2003-06-30"),
                                    QStringLiteral("b"), QStringLiteral("不是数"), QStringLiteral("2003/7/1"), QStringLiteral("c")}),
              2);
    EXPECT_EQ(read(QStringLiteral("Table03-02"), fs),
              QStringList({QStringLiteral("a"), QStringLiteral("1234.5"), QStringLiteral("2003-06-30"), QStringLiteral("b"),
                           QString(), QStringLiteral("2003-07-01")}));
    // One value for two fields: no whole row, the table ends empty.
    EXPECT_EQ(WriteTableRows(TableRequest{db, QStringLiteral("TableExcel"), QStringLiteral("[TableExcel]"),
                                          {QStringLiteral("Field1"), QStringLiteral("Field1")}},
                             {QStringLiteral("x")}),
              0);
    EXPECT_TRUE(read(QStringLiteral("TableExcel"), f1).isEmpty());
}

TEST_F(DataTest, FailedWriteLeavesTheOldRowsWhole)
{
    open();
    const QStringList fs = {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4")};
    const QStringList before = read(QStringLiteral("Table03-02"), fs);
    // Two rows of four fields make eight values. An empty list here would let the comparisons
    // below pass without proving anything.
    ASSERT_EQ(before.size(), 8);
    struct Case {
        const char *what;
        TableRequest request;
        QStringList values;
    };
    // The cases fail at different stages. The duplicate key is met at the second record, when the
    // table has been emptied and one record added, so it shows that both are undone. SELECT
    // DISTINCT opens but gives a recordset that cannot be written. The others name no usable
    // field, source or table reference.
    const Case cases[] = {
        {"a record refused (duplicate key)",
         {db, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), {QStringLiteral("F1")}},
         {QStringLiteral("x"), QStringLiteral("x")}},
        {"a recordset that cannot be written",
         {db, QStringLiteral("SELECT DISTINCT * FROM [Table03-02]"), QStringLiteral("[Table03-02]"), {QStringLiteral("F1")}},
         {QStringLiteral("x")}},
        {"a table with none of the fields",
         {db, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), {QStringLiteral("Nope"), QStringLiteral("Gone")}},
         {QStringLiteral("x"), QStringLiteral("y")}},
        {"a source that does not open",
         {db, QStringLiteral("NoSuchTable"), QStringLiteral("[Table03-02]"), {QStringLiteral("F1")}},
         {QStringLiteral("x")}},
        {"no fields",
         {db, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), {}},
         {QStringLiteral("x")}},
        {"a table reference that is not one name in brackets",
         {db, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]; [x]"), {QStringLiteral("F1")}},
         {QStringLiteral("x")}},
    };
    for (const Case &c : cases) {
        // Beyond the result -1, a failed write must leave no transaction open and each old value
        // in place. The comparison reads through a separate handle.
        EXPECT_EQ(WriteTableRows(c.request, c.values), -1) << c.what;
        EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 0) << c.what;
        EXPECT_EQ(read(QStringLiteral("Table03-02"), fs), before) << c.what;
    }
}

// A text longer than its field leaves that one field at its default; the
// row's other fields and the other rows are written.
TEST_F(DataTest, WriteOfATooLongTextLeavesOnlyThatFieldEmpty)
{
    open();
    const QStringList fs = {QStringLiteral("F1"), QStringLiteral("F2")};
    TableRequest data{db, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), fs};
    // F1 takes 10 characters and the third value has 11, so that field stays empty while its row
    // keeps F2 and still counts towards the 3.
    EXPECT_EQ(WriteTableRows(data, {QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("一二三四五六七八九十甲"),
                                    QStringLiteral("2"), QStringLiteral("c"), QStringLiteral("3")}),
              3);
    EXPECT_EQ(read(QStringLiteral("Table03-02"), fs),
              QStringList({QStringLiteral("a"), QStringLiteral("1"), QString(), QStringLiteral("2"), QStringLiteral("c"),
                           QStringLiteral("3")}));
}

// A session left half-done (a record added inside dbTableOpen's transaction)
// is rolled back when the object closes the database or is released.
TEST_F(DataTest, ClosingWithAHalfDoneSessionRollsItBack)
{
    // The first pass ends with dbClose and the second by destroying the object; both have to roll
    // back.
    for (const bool release : {false, true}) {
        {
            // Held by pointer so that the object can be destroyed while its session is still open.
            auto f = std::make_unique<clsDbFunc>();
            ASSERT_TRUE(f->dbOpen(QString(), QString(), dir + QStringLiteral("P.mdb")));
            int n = 0;
            ASSERT_GE(f->dbTableOpen(n, QStringLiteral("TableExcel"), clsDbFunc::OpenDynaset), 0);
            ASSERT_TRUE(f->dbEditRecord(true));
            ASSERT_TRUE(f->dbSetData(QStringLiteral("Field1"), QStringLiteral("half")));
            // The record is written inside the open transaction but not committed, so closing has
            // to undo a finished update and not just an edit in progress.
            ASSERT_TRUE(f->dbUpdateRecord());
            if (release)
                f.reset();
            else
                EXPECT_TRUE(f->dbClose());
        }
        EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 0) << release;
        EXPECT_TRUE(read(QStringLiteral("TableExcel"), {QStringLiteral("Field1")}).isEmpty()) << release;
    }
}

static QStringList committed(const QString &path, const char *sql);

// A sheet with no filled row empties its table: the delete runs in the
// write's transaction, and the result 0 tells an emptied table from a failed
// write (-1).
TEST_F(DataTest, WriteOfNoWholeRowEmptiesTheTable)
{
    open();
    const QStringList fs = {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4")};
    struct Case {
        const char *what;
        QStringList fields;
        QStringList values;
    } cases[] = {
        {"no values at all", {QStringLiteral("F1")}, {}},
        {"no values at all, several fields", fs, {}},
        {"fewer values than fields", fs, {QStringLiteral("x"), QStringLiteral("1")}},
    };
    for (const Case &c : cases) {
        // Puts one row into the table first, so that an empty table afterwards is the work of the
        // write under test.
        ASSERT_EQ(WriteTableRows(TableRequest{db, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), {QStringLiteral("F1")}},
                                 {QStringLiteral("old")}),
                  1)
            << c.what;
        // The preset entry shows that the write clears the caller's list even when no field is
        // missing.
        QStringList missing = {QStringLiteral("stale")};
        EXPECT_EQ(WriteTableRows(TableRequest{db, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), c.fields}, c.values,
                                 &missing),
                  0)
            << c.what;
        EXPECT_TRUE(missing.isEmpty()) << c.what;
        EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 0) << c.what;
        EXPECT_TRUE(read(QStringLiteral("Table03-02"), fs).isEmpty()) << c.what;
        // The raw connection sees just what was committed, so this proves that the delete reached
        // the file and was not merely visible inside the workspace.
        EXPECT_TRUE(committed(dir + QStringLiteral("P.mdb"), "SELECT F1 FROM \"Table03-02\"").isEmpty()) << c.what;
    }
}

// A field of the layout that the data table lacks does not cost the rows:
// the other fields are written and the caller learns which were left out.
TEST_F(DataTest, WriteLeavesOutFieldsTheTableLacksAndNamesThem)
{
    open();
    // "Nope" and "NOPE" differ in letter case alone and count as one field, so the result names it
    // once, in its first spelling.
    const QStringList fs = {QStringLiteral("F1"), QStringLiteral("Nope"), QStringLiteral("F2"), QStringLiteral("gone"),
                            QStringLiteral("NOPE")};
    QStringList missing;
    // Ten values for five fields make two rows. The left-out fields still use up their places, so
    // "1.5" belongs to F2 although "x" before it is stored nowhere.
    EXPECT_EQ(WriteTableRows(TableRequest{db, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), fs},
                             {QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("1.5"), QStringLiteral("y"), QStringLiteral("z"),
                              QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("2"), QStringLiteral("y"), QStringLiteral("z")},
                             &missing),
              2);
    EXPECT_EQ(missing, QStringList({QStringLiteral("Nope"), QStringLiteral("gone")}));
    EXPECT_EQ(read(QStringLiteral("Table03-02"), {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4")}),
              QStringList({QStringLiteral("a"), QStringLiteral("1.5"), QString(), QString(), QStringLiteral("b"), QStringLiteral("2"),
                           QString(), QString()}));
    // A write of fields that all exist names none.
    EXPECT_EQ(WriteTableRows(TableRequest{db, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), {QStringLiteral("f1")}},
                             {QStringLiteral("c")}, &missing),
              1);
    EXPECT_TRUE(missing.isEmpty());
}

// The first column of a query, read straight from the file by a connection
// of its own: what another program would see.
static QStringList committed(const QString &path, const char *sql)
{
    // The list is also empty when the statement cannot be prepared, not just when there are no
    // rows.
    QStringList out;
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(raw, sql, -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    // The statement has to be finalized before the close, because sqlite3_close refuses a
    // connection that still has one. Finalizing a null statement does nothing.
    sqlite3_finalize(s);
    sqlite3_close(raw);
    return out;
}

TEST_F(DataTest, ImportRefusedAtCommitKeepsTheOldRowsAndLeavesNoTransaction)
{
    const QString path = dir + QStringLiteral("P.mdb");
    const int before = dao::defaultWorkspace().busyTimeout();
    // Keeps the refused commit from waiting long for the reader.
    dao::defaultWorkspace().setBusyTimeout(30);
    open();
    const QStringList f1 = {QStringLiteral("Field1")};
    TableRequest excel{db, QStringLiteral("TableExcel"), QStringLiteral("[TableExcel]"), f1};
    ASSERT_EQ(WriteTableRows(excel, {QStringLiteral("A"), QStringLiteral("B")}), 2);

    // Another program reads the file while the import commits.
    sqlite3 *reader = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &reader);
    // Inside an explicit transaction the SELECT keeps its shared lock until COMMIT. The import can
    // still prepare its changes, but it cannot get the exclusive lock it needs to commit them.
    sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM TableExcel;", nullptr, nullptr, nullptr);
    // The refused commit has to be followed by a rollback. If the level stayed at 1, the next
    // import would run inside the dead transaction and its rows would not reach the file.
    EXPECT_EQ(WriteTableRows(excel, {QStringLiteral("C")}), -1);
    EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 0);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    dao::defaultWorkspace().setBusyTimeout(before);
    EXPECT_EQ(read(QStringLiteral("TableExcel"), f1), QStringList({QStringLiteral("A"), QStringLiteral("B")}));

    // The next import reaches the file.
    EXPECT_EQ(WriteTableRows(excel, {QStringLiteral("D")}), 1);
    // Looks at the file from outside the workspace, so "D" must really have been committed and the
    // refused "C" must not appear.
    EXPECT_EQ(committed(path, "SELECT Field1 FROM TableExcel"), QStringList({QStringLiteral("D")}));
}

TEST_F(DataTest, MoreThan32767RecordsAreCounted)
{
    open();
    QStringList values;
    // 40000 does not fit into a signed 16-bit number, so the counts from writing, from reading and
    // from dbTableOpen all have to be wider than that.
    const int n = 40000;
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values << QStringLiteral("T%1").arg(i);
    EXPECT_EQ(WriteTableRows(TableRequest{db, QStringLiteral("TableExcel"), QStringLiteral("[TableExcel]"), {QStringLiteral("Field1")}},
                             values),
              n);
    QStringList back;
    EXPECT_EQ(ReadTableRows(TableRequest{db, QStringLiteral("TableExcel"), QString(), {QStringLiteral("Field1")}}, back), n);
    // Comparing the whole list also shows that rows come back in the order they were written.
    EXPECT_EQ(back, values);
    int count = 0;
    EXPECT_GE(db->dbTableOpen(count, QStringLiteral("TableExcel"), clsDbFunc::OpenTable), 0);
    EXPECT_EQ(count, n);
    db->dbTableClose(false);
}

// The programs build paths from a folder ending in "\" and a file name in
// any letter case; the file on disk is UP.MDB.
TEST_F(DataTest, ProjectFilesOpenInTheProgramsPathForm)
{
    makeProject(dir + QStringLiteral("UP.MDB"), standardCatalogue(), QStringLiteral("1"));
    QString folder = dir;
    // Without the chop, QFileInfo would take the part after the last slash as the file name and
    // find it empty.
    folder.chop(1);
    // Just the last folder name is put into capitals and the path above it stays as it is. With
    // the lines that follow, "/a/Name/" becomes "\a\NAME\".
    folder = QFileInfo(folder).path() + u'/' + QFileInfo(folder).fileName().toUpper();
    folder.replace(u'/', u'\\');
    EnsureTrailingSlash(folder);
    ASSERT_TRUE(folder.endsWith(u'\\'));
    ASSERT_TRUE(FileExists(folder + QStringLiteral("up.mdb")));

    DbHandle h;
    ASSERT_TRUE(OpenDbFile(h, folder, QStringLiteral("up.mdb")));
    QStringList values;
    EXPECT_EQ(ReadTableRows(TableRequest{h, QStringLiteral("TableEnviron"), QString(), {QStringLiteral("Field12")}}, values), 1);
    EXPECT_EQ(values, QStringList{QStringLiteral("1")});
    EXPECT_EQ(WriteTableRows(TableRequest{h, QStringLiteral("TableExcel"), QStringLiteral("[TableExcel]"), {QStringLiteral("Field1")}},
                             {QStringLiteral("Table03")}),
              1);
    CloseDbFile(h);
    // Reads the file under its real name on disk, so the row must have gone into UP.MDB and not
    // into a second file created under the other spelling.
    EXPECT_EQ(committed(dir + QStringLiteral("UP.MDB"), "SELECT Field1 FROM TableExcel"), QStringList{QStringLiteral("Table03")});
    EXPECT_EQ(ReadChartCode(folder, QStringLiteral("Up.Mdb")), 1);

    clsDbFunc f;
    EXPECT_TRUE(f.dbCreate(QString(), QString(), folder + QStringLiteral("New.mdb")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("New.mdb")));
    // Differs from New.mdb in letter case alone, so it has to be refused as an existing database
    // instead of creating a second file beside it.
    EXPECT_FALSE(f.dbCreate(QString(), QString(), folder + QStringLiteral("NEW.MDB")));   // the same file
    EXPECT_EQ(f.LastError(), dao::ErrDatabaseExists);
    EXPECT_TRUE(prompter->messages().empty());
}

// A number that another program stored outside its field's range reads as
// no value: dbGetData gives the empty text with error 6, and a whole-table
// read fails rather than hand on a made-up number that a later import would
// store back.
TEST_F(DataTest, ANumberOutsideItsFieldIsAnErrorNotAValue)
{
    // A real far beyond any integer, a whole number above the 32-bit limit of 2147483647, and a
    // text whose group commas have to be read before its size is known.
    for (const char *stored : {"1e300", "3000000000", "'-9,999,999,999'"}) {
        const QByteArray sql = QByteArray("UPDATE \"Table03-02\" SET F4 = ") + stored + " WHERE F1 = '乙'";
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir + QStringLiteral("P.mdb")).constData(), &raw), SQLITE_OK);
        // The value is written by a raw connection, since the point is a number that did not pass
        // through the data layer. The connection is closed before clsDbFunc opens the file.
        ASSERT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << stored;
        sqlite3_close(raw);

        clsDbFunc f;
        ASSERT_TRUE(f.dbOpen(QString(), QString(), dir + QStringLiteral("P.mdb")));
        int n = 0;
        // Both kinds of recordset are tried, because each has to make the range check.
        for (int mode : {clsDbFunc::OpenDynaset, clsDbFunc::OpenSnapshot}) {
            ASSERT_EQ(f.dbTableOpen(n, QStringLiteral("Table03-02"), mode), 0) << stored;
            // Moves from the first record, "甲", to the changed one, "乙".
            ASSERT_TRUE(f.dbRecordMove(2));
            EXPECT_EQ(f.dbGetData(QStringLiteral("F4")), QVariant(QString())) << stored;
            EXPECT_EQ(f.LastError(), dao::ErrOverflow) << stored;
            // The error belongs to that one value: the same record still gives its other field.
            EXPECT_EQ(f.dbGetData(QStringLiteral("F1")).toString(), QStringLiteral("乙")) << stored;
            EXPECT_TRUE(f.dbTableClose(false));
        }
        f.dbClose();

        open();
        QStringList values = {QStringLiteral("keep")};
        // The row "甲" is readable, but the result is -1 and the list comes back empty, without the
        // rows read before the failure and without the caller's old entry.
        EXPECT_EQ(ReadTableRows(TableRequest{db, QStringLiteral("Table03-02"), QString(), {QStringLiteral("F1"), QStringLiteral("F4")}},
                                values),
                  -1)
            << stored;
        EXPECT_TRUE(values.isEmpty()) << stored;
        // Lets go of the file before the next pass changes it through a raw connection.
        db.reset();
    }
}

namespace {
// A file made immutable (chattr +i) for the life of the object: even root
// cannot open it for writing.
class ImmutableFile {
public:
    // The flag counts as set when chattr ran and returned 0. Without the rights or the file system
    // support it stays false, and the caller has to ask isSet.
    explicit ImmutableFile(const QString &path) : path_(path)
    {
        set_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    ~ImmutableFile()
    {
        // The flag is taken off just when this object set it. While it is on, the file cannot be
        // deleted either.
        if (set_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
    }
    // A copy would take the flag off at its own end while the original still relied on it.
    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;
    bool isSet() const { return set_; }

private:
    QString path_;
    bool set_ = false;
};
} // namespace

// A database that can only be read: the deny-write open is refused and
// dbTableOpen falls back to a read-only recordset (result 4); a whole-table
// write is refused and leaves the rows as they were.
TEST_F(DataTest, TableOpenFallsBackToReadOnlyOnAFileThatCannotBeWritten)
{
    // The immutable flag needs root and a file system that keeps it (ext4
    // does; tmpfs and overlay layers may not): try the test folder, then the
    // build tree.
    QStringList folders = {dir};
    if (!testenv::binaryDir().isEmpty())
        folders << testenv::binaryDir() + QStringLiteral("/immutable-test/");
    std::unique_ptr<ImmutableFile> lock;
    QString folder;
    for (const QString &candidate : folders) {
        QDir().mkpath(candidate);
        // QFile::copy does not overwrite, so a file left by an earlier run has to go first.
        QFile::remove(candidate + QStringLiteral("RO.mdb"));
        if (!QFile::copy(dir + QStringLiteral("P.mdb"), candidate + QStringLiteral("RO.mdb")))
            continue;
        auto attempt = std::make_unique<ImmutableFile>(candidate + QStringLiteral("RO.mdb"));
        if (attempt->isSet()) {
            // Ownership moves out of the loop, which keeps the flag set; otherwise the destructor
            // of attempt would take it off at the end of this pass.
            lock = std::move(attempt);
            folder = candidate;
            break;
        }
        QFile::remove(candidate + QStringLiteral("RO.mdb"));
    }
    if (!lock)
        GTEST_SKIP() << "chattr +i is not permitted here (not root, or no file system that keeps the immutable flag)";
    // Takes the flag off before deleting the file, in that order, because an immutable file cannot
    // be removed. As a destructor it also runs when an ASSERT ends the test early. It is declared
    // before f and h, so those are destroyed first and the database is closed by then.
    struct Cleanup {
        QString file;
        std::unique_ptr<ImmutableFile> &lock;
        ~Cleanup()
        {
            lock.reset();
            QFile::remove(file);
        }
    } cleanup{folder + QStringLiteral("RO.mdb"), lock};

    clsDbFunc f;
    ASSERT_TRUE(f.dbOpen(QString(), QString(), folder + QStringLiteral("RO.mdb")));
    EXPECT_TRUE(f.DB().isReadOnly());
    int n = -1;
    // The deny-write request cannot be met on this file, so the result is ReadOnly in place of an
    // error, and the count is still filled in. Callers that mean to write have to check for this
    // value.
    EXPECT_EQ(f.dbTableOpen(n, QStringLiteral("Table03-02"), clsDbFunc::OpenDynaset, clsDbFunc::DenyWrite), clsDbFunc::ReadOnly);
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(f.RecSet().updatable());
    EXPECT_EQ(f.dbGetData(QStringLiteral("F1")).toString(), QStringLiteral("甲"));
    EXPECT_TRUE(f.dbTableClose(false));
    // Asked without options, the first open succeeds read-only as it is.
    EXPECT_EQ(f.dbTableOpen(n, QStringLiteral("Table03-02"), clsDbFunc::OpenSnapshot), 0);
    EXPECT_TRUE(f.dbTableClose(false));
    EXPECT_TRUE(f.dbClose());

    DbHandle h;
    ASSERT_TRUE(OpenDbFile(h, folder, QStringLiteral("RO.mdb")));
    const QStringList fs = {QStringLiteral("F1"), QStringLiteral("F2")};
    QStringList before;
    ASSERT_EQ(ReadTableRows(TableRequest{h, QStringLiteral("Table03-02"), QString(), fs}, before), 2);
    EXPECT_EQ(WriteTableRows(TableRequest{h, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), fs},
                             {QStringLiteral("x"), QStringLiteral("1")}),
              -1);
    // An empty write needs to delete and is refused as well; the -1 keeps it apart from the 0 of a
    // table that was really emptied.
    EXPECT_EQ(WriteTableRows(TableRequest{h, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"), fs}, {}), -1);
    EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 0);
    QStringList after;
    EXPECT_EQ(ReadTableRows(TableRequest{h, QStringLiteral("Table03-02"), QString(), fs}, after), 2);
    EXPECT_EQ(after, before);
    CloseDbFile(h);
    EXPECT_TRUE(prompter->messages().empty());
}

// ---------------------------------------------------------------- table array

TEST_F(DataTest, TablesTakeTheirPositionsInCodeOrder)
{
    EXPECT_EQ(LoadTables(QStringLiteral("P.mdb")), 5);
    // The array has one entry for each position from 0 to 6. Position 0 is unused, and position 1
    // belongs to the root, which this load leaves empty so that the other tables have the same
    // positions in both loads.
    ASSERT_EQ(G_Tables.size(), 7u);
    EXPECT_FALSE(G_Tables[0]);
    EXPECT_FALSE(G_Tables[1]);
    const char *expected[] = {"Table02", "Table03", "Table03-02", "Table03-10", "Table04"};
    for (int p = 2; p <= 6; ++p)
        EXPECT_EQ(TableAt(p).TableName(), QString::fromLatin1(expected[p - 2]));
    // TableAt throws for an empty position as well as for one past the end, so callers get no null
    // table.
    EXPECT_THROW(TableAt(1), std::out_of_range);
    EXPECT_THROW(TableAt(7), std::out_of_range);

    EXPECT_EQ(LoadTablesAll(QStringLiteral("P.mdb")), 6);
    EXPECT_EQ(TableAt(1).TableName(), QStringLiteral("Table01"));
    EXPECT_EQ(TableAt(1).FatherRow(), 0);   // its Field9 is not read
    EXPECT_EQ(TableAt(2).TableName(), QStringLiteral("Table02"));
    EXPECT_EQ(TableAt(4).TableName(), QStringLiteral("Table03-02"));

    // A load that fails or finds nothing leaves no table of an earlier run.
    EXPECT_EQ(LoadTables(QStringLiteral("missing.mdb")), 0);
    EXPECT_TRUE(G_Tables.empty());
}

TEST_F(DataTest, CatalogueRowsBecomeTableObjects)
{
    ASSERT_EQ(LoadTables(QStringLiteral("P.mdb")), 5);
    const clsTable &money = TableAt(4);   // Table03-02: Field4 Null, type "2.9", mode 3
    // "2.9" is cut to 2 and not rounded to 3.
    EXPECT_EQ(money.TableType(), 2);
    EXPECT_EQ(money.CalcMode(), 3);
    EXPECT_EQ(money.FatherRow(), 2);
    EXPECT_EQ(money.Father(), QStringLiteral("Table03"));
    EXPECT_EQ(money.szCaption(0), QStringLiteral("3-2"));
    EXPECT_EQ(money.szCaption(2), QString());   // no second part: no separator
    const clsTable &stock = TableAt(5);         // Table03-10: " 2 ", second part present
    EXPECT_EQ(stock.TableType(), 2);
    // Part 2 is the separator, so the parts are "存货", "--", "产成品" and "清查评估明细表". Part 0 holds the
    // table's number and is not in the title; indexes outside 0 to 4 throw.
    EXPECT_EQ(stock.szCaption(1) + stock.szCaption(2) + stock.szCaption(3) + stock.szCaption(4),
              QStringLiteral("存货--产成品清查评估明细表"));
    EXPECT_THROW(money.szCaption(5), std::out_of_range);
    EXPECT_THROW(money.szCaption(-1), std::out_of_range);

    ASSERT_EQ(LoadTablesAll(QStringLiteral("P.mdb")), 6);
    EXPECT_EQ(TableAt(4).szCaption(2), QString());   // the full load too: no second part, no separator

    // A type that is no number fails the load; the array is left empty.
    QList<QVariantList> bad = standardCatalogue();
    // Row 3 of the stored order is Table03-02; its type becomes empty text, which is no number.
    bad[3][catalogue::Inf::Type] = QString();
    makeProject(dir + QStringLiteral("Bad.mdb"), bad);
    EXPECT_EQ(LoadTables(QStringLiteral("Bad.mdb")), -1);
    EXPECT_TRUE(G_Tables.empty());
}

namespace {
// Fills three rows for two table codes and leaves the grid as it came for others. Grid rows count
// from 0 and the filled columns are 1 and 2, while szCaptionData takes the column first and counts
// rows from 1: cell (2, 1) holds 3 and is read as szCaptionData(1, 3).
void fillThree(const QString &code, CaptionGrid &grid)
{
    if (code == u"Table03" || code == u"Table07-01") {
        grid.Redim(3);
        for (int r = 0; r < 3; ++r) {
            grid.SetCell(r, 1, r + 1);
            grid.SetCell(r, 2, QStringLiteral("项目%1").arg(r + 1));
        }
    }
}
} // namespace

// The separator stands between the first and the second title part, in the
// load of a declaration run and in the full load of a report run alike, so
// that a table has one title in every workbook; blanks alone are no part.
TEST_F(DataTest, TitleSeparatorOnlyBeforeASecondPart)
{
    struct Case {
        QVariant first, second, third;
        const char *title;   // parts 1 to 4 joined
    };
    const Case cases[] = {
        {QStringLiteral("流动资产"), QString(), QStringLiteral("清查评估汇总表"), "流动资产清查评估汇总表"},
        {QStringLiteral("货币资金"), QVariant(), QStringLiteral("清查评估明细表"), "货币资金清查评估明细表"},
        {QStringLiteral("存货"), QStringLiteral("产成品"), QStringLiteral("清查评估明细表"), "存货--产成品清查评估明细表"},
        {QStringLiteral("存货"), QStringLiteral("  "), QString(), "存货"},
        {QString(), QStringLiteral("银行存款"), QString(), "--银行存款"},
        {QStringLiteral(" 短期投资 "), QStringLiteral(" 股票投资 "), QString(), "短期投资--股票投资"},
    };
    QList<QVariantList> rows = {{QStringLiteral("Table01"), QStringLiteral("1"), QStringLiteral("汇总表"), QVariant(),
                                 QString(), QStringLiteral("5"), QStringLiteral("0"), QString(), QString(), QStringLiteral("0")}};
    // Codes run from Table02 to Table07, so case i ends up at position i + 2 in both loads.
    // Table01 in front is the root that one load leaves out, which is why the expected counts are
    // 7 and 6.
    for (int i = 0; i < int(std::size(cases)); ++i)
        rows.append({QStringLiteral("Table%1").arg(i + 2, 2, 10, QLatin1Char('0')), QString::number(i + 2), cases[i].first,
                     cases[i].second, cases[i].third, QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("Table01"),
                     QStringLiteral("1"), QStringLiteral("0")});
    makeProject(dir + QStringLiteral("Titles.mdb"), rows);
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "full load" : "load without the root");
        ASSERT_EQ(all ? LoadTablesAll(QStringLiteral("Titles.mdb")) : LoadTables(QStringLiteral("Titles.mdb")),
                  all ? rows.size() : rows.size() - 1);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const clsTable &t = TableAt(i + 2);
            EXPECT_EQ(t.szCaption(1) + t.szCaption(2) + t.szCaption(3) + t.szCaption(4), QString::fromUtf8(cases[i].title))
                << "case " << i;
        }
    }
}

TEST_F(DataTest, TableModelRules)
{
    // The same filler is given twice, so the captions come out alike whichever of the two is
    // asked.
    SetCaptionFillers(fillThree, fillThree);
    clsTable detail;
    detail.SetTableName(QStringLiteral("Table03-02"));
    detail.SetTableType(2);
    detail.InitTableCaption(8);
    // A table of type 2 has 20 rows whatever its captions, and its sum row stands two below them,
    // at 22. The 8 given to InitTableCaption comes back as the last sum column; SumCol(1) is 0
    // because this table has one amount column.
    EXPECT_EQ(detail.TableRow(), 20);
    EXPECT_EQ(detail.SumRow(), 22);
    EXPECT_EQ(detail.ReadTableRow(), 20);
    EXPECT_EQ(detail.szCaptionData(1, 1), QString());
    EXPECT_EQ(detail.SumCol(1), 0);
    EXPECT_EQ(detail.SumCol(2), 8);
    EXPECT_THROW(detail.SumCol(3), std::out_of_range);

    clsTable summary;
    summary.SetTableName(QStringLiteral("Table03"));
    summary.SetTableType(3);
    summary.InitTableCaption(6);
    // A table of type 3 has as many rows as captions, three here. The sum takes the last of them,
    // so reading stops one earlier, at 2.
    EXPECT_EQ(summary.TableRow(), 3);
    EXPECT_EQ(summary.SumRow(), 3);
    EXPECT_EQ(summary.ReadTableRow(), 2);
    EXPECT_EQ(summary.szCaptionData(1, 3), QStringLiteral("3"));
    EXPECT_EQ(summary.szCaptionData(2, 1), QStringLiteral("项目1"));
    // The filler sets columns 1 and 2, so other columns read as empty text, and so does row 4
    // below; neither throws.
    EXPECT_EQ(summary.szCaptionData(3, 1), QString());
    EXPECT_EQ(summary.szCaptionData(5, 1), QString());
    EXPECT_EQ(summary.szCaptionData(1, 4), QString());
    EXPECT_EQ(summary.InputRow(), 5);
    G_ChartCode = 1;
    // The chart code is changed after InitTableCaption and still takes effect, so InputRow looks
    // at it on each call.
    EXPECT_EQ(summary.InputRow(), 11);
    G_ChartCode = 0;

    clsTable unknown;
    unknown.SetTableName(QStringLiteral("Table09"));
    unknown.SetTableType(3);
    unknown.InitTableCaption(6);
    EXPECT_EQ(unknown.TableRow(), 0);
    EXPECT_EQ(unknown.SumRow(), 0);
    // With no captions there are 0 rows, and one less gives -1, so a loop up to this row does not
    // run. Under the name Table02 the same object gives 0, because no row is taken off for that
    // table.
    EXPECT_EQ(unknown.ReadTableRow(), -1);
    unknown.SetTableName(QStringLiteral("Table02"));
    EXPECT_EQ(unknown.ReadTableRow(), 0);

    // The expense table of the general chart: rows handed out, 20 input rows.
    clsTable expense;
    expense.SetTableName(QStringLiteral("Table07-01"));
    expense.SetTableType(2);
    expense.InitTableCaption(5);
    EXPECT_EQ(expense.szCaptionData(2, 2), QStringLiteral("项目2"));
    // The captions are there, yet the type 2 rule decides the row count: 20 and not the filler's
    // 3.
    EXPECT_EQ(expense.TableRow(), 20);

    // Two amount columns: Table05 under chart 0, Table06 under chart 1, or mode 3.
    struct Case {
        const char *code;
        int chart;
        int mode;
        int sum1;
    };
    // With 8 as the last column, a second amount column stands just before it at 7, and 0 means
    // there is none. Table05 under chart 1 is tried with mode 0 and mode 3 to show that the mode
    // alone brings the column in.
    const Case cases[] = {{"Table05", 0, 0, 7}, {"Table05", 1, 0, 0}, {"Table05", 1, 3, 7}, {"Table06", 1, 0, 7}, {"Table06", 0, 0, 0}};
    for (const Case &c : cases) {
        G_ChartCode = c.chart;
        clsTable t;
        t.SetTableName(QString::fromLatin1(c.code));
        t.SetTableType(3);
        t.SetCalcMode(qint16(c.mode));
        t.InitTableCaption(8);
        EXPECT_EQ(t.SumCol(1), c.sum1) << c.code << " chart " << c.chart;
        EXPECT_EQ(t.SumCol(2), 8);
    }
}
