// Sample project databases: the generator's descriptions and the worked
// example of docs/project-database.md, made with the sqlite3 shell alone.
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/basReadWrite.h"
#include "conversion/shell/clsTable.h"
#include "platform/dao/catalogue.h"
#include "platform/win/prompter.h"
#include "tests/support/test_env.h"
#include "tools/projects/project_maker.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace lirvane;

namespace {

// Gives a test its own folder, named after the test, and points the shell's data folder at it. The
// tests share process-wide state, the data folder source and G_Tables, which TearDown resets so
// that one test's tables and folder do not carry over into the next.
class SampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prompter = std::make_unique<win::ScriptedPrompter>();
        // The trailing slash is part of the value: the tests form paths as dir + file name with no
        // separator of their own.
        dir = testenv::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())) + u'/';
        // The lambda captures a copy of the path, not the fixture, so the installed source does
        // not depend on the fixture object being alive. LoadTablesAll is given just a file name
        // and needs this source to find the folder.
        const QString folder = dir;
        SetDataFolderSource([folder] { return folder; });
    }
    void TearDown() override
    {
        G_Tables.clear();
        SetDataFolderSource(nullptr);
    }
    // Returns the values as one flat list, row after row, with fields.size() entries per row in
    // the order of fields: two rows of three fields give six strings. The source may be a table
    // name or a SELECT statement. The file is opened and closed within the call, so a caller
    // should close its own handle first.
    QStringList read(const QString &file, const QString &source, const QStringList &fields)
    {
        DbHandle db;
        EXPECT_TRUE(OpenDbFile(db, dir, file));
        QStringList values;
        ReadTableRows(TableRequest{db, source, QString(), fields}, values);
        CloseDbFile(db);
        return values;
    }
    QStringList codes() const
    {
        QStringList out;
        // A null entry still adds an element, "-", so an index into the result equals the place in
        // G_Tables.
        for (const auto &t : G_Tables)
            out << (t ? t->TableName() : QStringLiteral("-"));
        return out;
    }
    std::unique_ptr<win::ScriptedPrompter> prompter;
    QString dir;
};

QString description(const char *name)
{
    return testenv::sourceDir() + QStringLiteral("/tools/projects/") + QString::fromLatin1(name);
}

// The columns of a table in the order the sheets take them.
QString columnSql(const QString &code)
{
    using catalogue::ColInf;
    // The code is appended between the two formatted pieces rather than passed to arg(), so it
    // takes no part in placeholder replacement, and the numbering starts again at %1 in the second
    // piece. The ORDER BY matters because the tests compare whole lists, where row order counts.
    return QStringLiteral("SELECT * FROM [%1] WHERE [%2]= \"").arg(catalogue::TableColInf, catalogue::fieldName(ColInf::Code))
        + code
        + QStringLiteral("\" ORDER BY [%1], [%2];").arg(catalogue::fieldName(ColInf::Code), catalogue::fieldName(ColInf::Number));
}

// The fields and indexes of a table as "name type(size)" texts.
QStringList shape(const dao::TableDef &def)
{
    // Fields come first, then indexes, both in definition order, so comparing two shapes also
    // catches a changed order. A unique index X over A and B reads "index X A,B unique".
    QStringList out;
    for (const dao::FieldDef &f : def.fields)
        out << f.name + u' ' + dao::declaredType(f.type, f.size);
    for (const dao::IndexDef &i : def.indexes)
        out << QStringLiteral("index ") + i.name + u' ' + i.fields.join(u',') + (i.unique ? QStringLiteral(" unique") : QString());
    return out;
}

} // namespace

TEST_F(SampleTest, GeneratedProjectsOfBothCharts)
{
    // makeProject returns an empty string on success and the error text otherwise, so comparing
    // with QString() prints the reason when it fails. The last argument permits replacing an
    // existing file.
    ASSERT_EQ(tools::makeProject(description("general.txt"), dir + QStringLiteral("G.mdb"), false), QString());
    ASSERT_EQ(tools::makeProject(description("second.txt"), dir + QStringLiteral("S.mdb"), false), QString());
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("G.mdb")), 0);
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("S.mdb")), 1);

    // The small sample holds the whole catalogue of its chart, each table at
    // the place in code order where the summary layouts and formulas look.
    EXPECT_EQ(LoadTablesAll(QStringLiteral("G.mdb")), 77);
    const QStringList all = codes();
    // 77 tables plus an empty entry at either end make 79, so the tables take places 1 to 77 and a
    // place can be used directly as an index.
    ASSERT_EQ(all.size(), 79);
    EXPECT_EQ(all.front(), QStringLiteral("-"));
    EXPECT_EQ(all.back(), QStringLiteral("-"));
    const struct {
        int place;
        const char *code;
    } places[] = {{1, "Table01"}, {2, "Table02"},     {3, "Table03"},  {7, "Table03-02"}, {17, "Table03-10"},
                  {33, "Table04"}, {34, "Table04-01"}, {37, "Table05"}, {77, "Table11"}};
    for (const auto &at : places)
        EXPECT_EQ(all[at.place], QString::fromLatin1(at.code)) << at.place;
    EXPECT_EQ(TableAt(17).TableType(), 2);
    EXPECT_GT(TableAt(3).TableType(), 2);

    // The table of twelve columns comes in column order 1, 2, ..., 10, 11, 12.
    const QStringList captions = read(QStringLiteral("G.mdb"), columnSql(QStringLiteral("Table03-10")),
                                      {catalogue::fieldName(catalogue::ColInf::Number)});
    // The numbers are read back as strings but must be sorted as numbers: a text sort would give
    // 1, 10, 11, 12, 2 and fail here.
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QString::number(i);
    EXPECT_EQ(captions, expected);

    const QStringList rows = read(QStringLiteral("G.mdb"), QStringLiteral("SELECT * FROM [Table03-10];"),
                                  {QStringLiteral("MC"), QStringLiteral("RKRQ"), QStringLiteral("SL"), QStringLiteral("DJ"), QStringLiteral("BZ")});
    // Three rows of five fields. The empty BZ of the first row still takes its position as an
    // empty string; without it the later values would shift.
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(rows.mid(0, 5), QStringList({QStringLiteral("Y160型电动机"), QStringLiteral("2002-11-05"), QStringLiteral("120"),
                                           QStringLiteral("3250"), QString()}));
    // Index 8 is 1 * 5 + 3: the second row's fourth field, DJ.
    EXPECT_EQ(rows[8], QStringLiteral("8900.5"));

    // The generator refuses to overwrite unless told, and names a bad line.
    EXPECT_FALSE(tools::makeProject(description("general.txt"), dir + QStringLiteral("G.mdb"), false).isEmpty());
    EXPECT_EQ(tools::makeProject(description("second.txt"), dir + QStringLiteral("G.mdb"), true), QString());
    // The chart code was 0 before the forced run, so 1 shows that the contents of G.mdb were
    // really replaced.
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("G.mdb")), 1);
    testenv::writeFile(dir + QStringLiteral("bad.txt"), QByteArray("table T\nfields A:Text(5)\nrow 1 | 2\n"));
    const QString error = tools::makeProject(dir + QStringLiteral("bad.txt"), dir + QStringLiteral("B.mdb"), false);
    EXPECT_TRUE(error.contains(QStringLiteral("bad.txt:3"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("B.mdb")));
}

TEST_F(SampleTest, GeneratorProgram)
{
    const QString program = testenv::binaryDir() + QStringLiteral("/bin/nusk_make_project");
    // Runs the built program and returns its exit code. The arguments go as a list, without a
    // shell, so paths need no quoting. The codes checked below are 0 for success, 1 for a refused
    // run and 2 when no arguments are given.
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    };
    EXPECT_EQ(run({dir}), 0);   // a folder: every description beside the program
    // In folder mode the databases take the base names of their descriptions, so general.txt
    // becomes general.mdb.
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("general.mdb")), 0);
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("second.mdb")), 1);
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("g-full.mdb")), 0);
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("s-full.mdb")), 1);
    const QString out = dir + QStringLiteral("one.mdb");
    EXPECT_EQ(run({description("second.txt"), out}), 0);
    EXPECT_EQ(run({description("general.txt"), out}), 1);   // kept unless told
    // Still 1, the chart of second.txt: the refused run left the existing file as it was. After
    // --force the code turns to 0.
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("one.mdb")), 1);
    EXPECT_EQ(run({description("general.txt"), out, QStringLiteral("--force")}), 0);
    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("one.mdb")), 0);
    EXPECT_EQ(run({}), 2);

    // Titles naming the tables' places, on request.
    EXPECT_EQ(run({description("general.txt"), dir + QStringLiteral("traced.mdb"), QStringLiteral("--traceable")}), 0);
    EXPECT_EQ(LoadTablesAll(QStringLiteral("traced.mdb")), 77);
    // Joins the four caption parts of the table at a place, so it needs a LoadTablesAll before it.
    // The "--" belongs to the parts themselves, which is why a table without a second part shows
    // none.
    auto title = [](int p) {
        const clsTable &t = TableAt(p);
        return t.szCaption(1) + t.szCaption(2) + t.szCaption(3) + t.szCaption(4);
    };
    EXPECT_EQ(title(3), QStringLiteral("表位置3清查评估汇总表"));
    EXPECT_EQ(title(7), QStringLiteral("表位置7--细目7清查评估明细表"));     // Table03-02, with a second part
    EXPECT_EQ(title(34), QStringLiteral("表位置34清查评估明细表"));          // Table04-01, without
    // Tracing changes the titles alone; the codes stay at the places they have in the ordinary
    // sample.
    EXPECT_EQ(TableAt(7).TableName(), QStringLiteral("Table03-02"));
    EXPECT_EQ(TableAt(34).TableName(), QStringLiteral("Table04-01"));
}

// Column sets: tables made "like" a set get its columns (and may add more);
// a description that misuses them is refused with its line.
TEST_F(SampleTest, ColumnSetsOfADescription)
{
    const QByteArray head = "catalogue\n"
                            "tableinf Table01 | 1 | 汇总 | ~ | | 5 | 0 | | 0 | 0\n"
                            "tableinf Table03-01 | 3-1 | 货币资金 | 现金 | 明细 | 2 | 0 | Table01 | 1 | 0\n"
                            "tableinf Table03-02 | 3-2 | 货币资金 | 银行存款 | 明细 | 2 | 0 | Table01 | 1 | 0\n"
                            "columns money\n"
                            "col 名称 | 8 | 20 | | 1 | MC | 300 | 0 | 6 | 0 | 名称\n"
                            "col 账面价值 | 5 | -1 | 2 | 2 | ZMJZ | 200 | 2 | 1 | 0 | 账面价值\n";
    // Data values are matched to columns by position, the set's columns first and the table's own
    // after them. For Table03-02 that makes 5000 the ZMJZ value and 0200-1234 the ZH value.
    testenv::writeFile(dir + QStringLiteral("sets.txt"), head + "datatable Table03-01 like money\n"
                                                               "data 保险柜 | 1,200.50\n"
                                                               "datatable Table03-02 like money\n"
                                                               "col 账号 | 8 | 30 | | 1 | ZH | 200 | 0 | 0 | 0 | 账号\n"
                                                               "data 工商银行 | 5000 | 0200-1234\n");
    ASSERT_EQ(tools::makeProject(dir + QStringLiteral("sets.txt"), dir + QStringLiteral("sets.mdb"), false), QString());
    const QStringList fields = {catalogue::fieldName(catalogue::ColInf::Caption), catalogue::fieldName(catalogue::ColInf::Total)};
    // Two strings per column, caption and total; the total is the fifth value of a col line. The
    // column 账号 added to Table03-02 must not appear here, although both tables use the same set.
    EXPECT_EQ(read(QStringLiteral("sets.mdb"), columnSql(QStringLiteral("Table03-01")), fields),
              QStringList({QStringLiteral("名称"), QStringLiteral("1"), QStringLiteral("账面价值"), QStringLiteral("2")}));
    EXPECT_EQ(read(QStringLiteral("sets.mdb"), columnSql(QStringLiteral("Table03-02")), fields),
              QStringList({QStringLiteral("名称"), QStringLiteral("1"), QStringLiteral("账面价值"), QStringLiteral("2"),
                           QStringLiteral("账号"), QStringLiteral("1")}));
    EXPECT_EQ(read(QStringLiteral("sets.mdb"), QStringLiteral("SELECT * FROM [Table03-02];"),
                   {QStringLiteral("MC"), QStringLiteral("ZMJZ"), QStringLiteral("ZH")}),
              QStringList({QStringLiteral("工商银行"), QStringLiteral("5000"), QStringLiteral("0200-1234")}));

    const struct {
        const char *tail;
        int line;   // of the whole description
    } bad[] = {
        {"datatable Table03-01 like cash\n", 8},               // no such set
        {"datatable Table03-01 as money\n", 8},                // not "like"
        {"columns money\n", 8},                                // named twice
        {"columns two words\n", 8},                            // one name
        {"datatable Table03-01 like money\ndata 保险柜\n", 9}, // a value short of the set's columns
        {"datatable Table03-01 like money\ndata 甲 | 1\ncol 备注 | 8 | 30 | | 1 | BZ | 200 | 0 | 0 | 0 | 备注\n", 10},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.tail);
        testenv::writeFile(dir + QStringLiteral("bad.txt"), head + b.tail);
        const QString error = tools::makeProject(dir + QStringLiteral("bad.txt"), dir + QStringLiteral("bad.mdb"), false);
        EXPECT_TRUE(error.contains(QStringLiteral("bad.txt:%1:").arg(b.line))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(dir + QStringLiteral("bad.mdb")));
    }
}

TEST_F(SampleTest, WorkedExampleOfTheDocsMadeWithTheShellAlone)
{
    QFile page(testenv::sourceDir() + QStringLiteral("/docs/project-database.md"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    const int at = text.indexOf(QStringLiteral("## Worked example"));
    ASSERT_GE(at, 0);
    // The dot must match line breaks for the block to span several lines, and the lazy quantifier
    // ends it at the first closing fence instead of the last one on the page.
    const QRegularExpression block(QStringLiteral("```sql\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
    // Matching starts at the heading's offset, so SQL blocks earlier on the page are passed over.
    const auto m = block.match(text, at);
    ASSERT_TRUE(m.hasMatch());

    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {dir + QStringLiteral("P0001.mdb")});
    ASSERT_TRUE(shell.waitForStarted());
    shell.write(m.captured(1).toUtf8());
    // Closing the input gives sqlite3 its end of file; otherwise it would keep waiting for
    // statements and the wait below would time out.
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(20000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    // The read in the assertion above is evaluated just on failure, so the error output is still
    // complete here. It must be empty as well as the exit code zero.
    EXPECT_TRUE(shell.readAllStandardError().isEmpty());

    // The catalogue tables made by hand are those the programs make, and so
    // are those of the sample projects.
    ASSERT_EQ(tools::makeProject(description("general.txt"), dir + QStringLiteral("G.mdb"), false), QString());
    for (const QString &file : {QStringLiteral("P0001.mdb"), QStringLiteral("G.mdb")}) {
        dao::Database made = dao::defaultWorkspace().openDatabase(dir + file);
        for (const dao::TableDef &def : {catalogue::tableEnvironDef(), catalogue::tableInfDef(), catalogue::tableColInfDef(),
                                         catalogue::tableExcelDef()})
            EXPECT_EQ(shape(made.tableDef(def.name)), shape(def)) << file.toStdString() << " " << def.name.toStdString();
        made.close();
    }

    EXPECT_EQ(ReadChartCode(dir, QStringLiteral("P0001.mdb")), 0);
    using catalogue::Env;
    EXPECT_EQ(read(QStringLiteral("P0001.mdb"), catalogue::TableEnviron,
                   {catalogue::fieldName(Env::ProjectName), catalogue::fieldName(Env::Client), catalogue::fieldName(Env::Holder),
                    catalogue::fieldName(Env::BaseYear), catalogue::fieldName(Env::BaseMonth), catalogue::fieldName(Env::BaseDay)}),
              QStringList({QStringLiteral("示例公司资产评估"), QStringLiteral("示例公司"), QStringLiteral("示例公司"),
                           QStringLiteral("2005"), QStringLiteral("3"), QStringLiteral("31")}));
    EXPECT_EQ(LoadTablesAll(QStringLiteral("P0001.mdb")), 3);
    // The place depends on the tables in the file: Table03-02 is third of three here but seventh
    // in the general sample.
    EXPECT_EQ(TableAt(3).TableName(), QStringLiteral("Table03-02"));
    EXPECT_EQ(TableAt(3).szCaption(1) + TableAt(3).szCaption(2) + TableAt(3).szCaption(3), QStringLiteral("货币资金--银行存款"));
    EXPECT_EQ(read(QStringLiteral("P0001.mdb"), columnSql(QStringLiteral("Table03-02")), {catalogue::fieldName(catalogue::ColInf::Caption)}),
              QStringList({QStringLiteral("开户银行"), QStringLiteral("开户日期"), QStringLiteral("账面价值"), QStringLiteral("评估价值")}));
    EXPECT_EQ(read(QStringLiteral("P0001.mdb"), QStringLiteral("SELECT * FROM [Table03-02];"),
                   {QStringLiteral("KHYH"), QStringLiteral("KHRQ"), QStringLiteral("ZMJZ")}),
              QStringList({QStringLiteral("中国工商银行城东支行"), QStringLiteral("1998-05-12"), QStringLiteral("250000"),
                           QStringLiteral("中国银行开发区支行"), QStringLiteral("2001-11-30"), QStringLiteral("62077.5")}));

    // An import into a table made by hand works like one the programs made.
    DbHandle db;
    ASSERT_TRUE(OpenDbFile(db, dir, QStringLiteral("P0001.mdb")));
    // The values form a flat list in field order, so three values for three fields are one row,
    // and the call returns 1.
    EXPECT_EQ(WriteTableRows(TableRequest{db, QStringLiteral("Table03-02"), QStringLiteral("[Table03-02]"),
                                          {QStringLiteral("KHYH"), QStringLiteral("KHRQ"), QStringLiteral("ZMJZ")}},
                             {QStringLiteral("交通银行"), QStringLiteral("2004/1/2"), QStringLiteral("1,000.25")}),
              1);
    // Closed before read() opens the same file again, so the check below sees what was stored.
    CloseDbFile(db);
    // Just one row comes back, so the import replaced the two earlier rows rather than adding to
    // them. It also normalised the input: 2004/1/2 became 2004-01-02, and 1,000.25 lost its
    // thousands separator.
    EXPECT_EQ(read(QStringLiteral("P0001.mdb"), QStringLiteral("Table03-02"), {QStringLiteral("KHRQ"), QStringLiteral("ZMJZ")}),
              QStringList({QStringLiteral("2004-01-02"), QStringLiteral("1000.25")}));
}
