#include "tests/Report/variables/report_fixture.h"

#include "platform/win/files.h"

#include <QDir>

#include <sqlite3.h>

using namespace reportfix;
using raxo::ProductionInput;
using raxo::ProductionResult;
using Outcome = raxo::ProductionResult::Outcome;

namespace {

class Production : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testenv::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        setFirmName(std::nullopt);
    }

    // A production of the template made of chunks over a project with the
    // given header and Table03 rows.
    ProductionResult produce(const std::vector<Chunk> &chunks, const std::vector<raxo::ReferenceVariable> &vars,
                             const Header &header = Header(), const std::vector<Row> &rows = sampleRows(),
                             const QString &firm = QString())
    {
        if (!QFile::exists(dir + "/P1.mdb"))
            makeProject(dir + "/P1.mdb", header, rows);
        makeTemplate(dir + "/T.rtf", chunks);
        ProductionInput in;
        in.templatePath = dir + "\\T.rtf";
        in.projectPath = dir + "\\P1.mdb";
        in.reportPath = report();
        in.variables = vars;
        in.firmName = firm;
        return raxo::ProduceReport(in);
    }
    QString report() const { return dir + "/P1报告T.rtf"; }

    QString dir;
};

} // namespace

// Each marker takes the value of its cell, in the text form the database
// layer gives values: header fields, the first, second and last row of a
// data table, numbers, dates, a Null value, a table without records.
TEST_F(Production, EveryMarkerTakesItsCellsValue)
{
    struct Case {
        const char *name;
        const char *table;
        const char *field;
        qint64 recordNo;
        const char *expected;
    };
    const Case cases[] = {
        {"项目名称", "TableEnviron", "Field1", 1, "华夏机械厂整体资产评估"},
        {"基准年", "TableEnviron", "Field3", 1, "2003"},
        {"负责人", "TableEnviron", "Field9", 1, "张立"},
        {"机构", "TableEnviron", "Field11", 1, "中正资产评估事务所"},
        {"图表", "TableEnviron", "Field12", 1, "0"},
        {"名称1", "Table03", "F1", 1, "车床"},
        {"名称2", "Table03", "F1", 2, "铣床"},
        {"名称末", "Table03", "F1", 3, "磨床"},
        {"金额1", "Table03", "F2", 1, "1234.5"},
        {"金额2", "Table03", "F2", 2, "0.1"},
        {"金额3", "Table03", "F2", 3, "-20"},
        {"日期1", "Table03", "F3", 1, "2003-06-30"},
        {"日期3", "Table03", "F3", 3, ""},
        {"数量2", "Table03", "F4", 2, ""},
        {"数量3", "Table03", "f4", 3, "123456"},
        {"空表", "Table04", "F1", 1, "     "},
        // a table without records gives its blanks before the field is looked for
        {"空表缺字段", "Table04", "F9", 1, "     "},
        // tables are found as the engine opens them, ignoring letter case
        {"大写表名", "TABLE03", "F1", 2, "铣床"},
    };
    std::vector<Chunk> chunks;
    std::vector<raxo::ReferenceVariable> vars;
    QString expected;
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        chunks.push_back(text("<" + name + ">"));
        chunks.push_back(marker(name));
        chunks.push_back(text("|\n"));
        vars.push_back(var(name, c.table, c.field, c.recordNo));
        expected += "<" + name + ">" + QString::fromUtf8(c.expected) + "|\n";
    }
    const ProductionResult r = produce(chunks, vars);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.replaced, int(std::size(cases)));
    EXPECT_EQ(reportText(report()), expected);
}

// A variable's marker occurring several times takes the same value at each
// place; names and bindings are used without blanks around them.
TEST_F(Production, EveryOccurrenceAndTrimmedCatalogueTexts)
{
    const ProductionResult r = produce({marker("a"), text("-"), marker("a"), text("-"), marker("a")},
                                       {var("  a ", " Table03 ", " F1  ", 2)});
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(reportText(report()), "铣床-铣床-铣床");

    // a table and a field named in another letter case, as the only use
    // of the table
    const ProductionResult upper = produce({marker("b")}, {var("b", "TABLE03", "f1", 3)});
    ASSERT_TRUE(upper.ok()) << upper.message.toStdString();
    EXPECT_EQ(reportText(report()), "磨床");
}

// TableEnviron.Field11 of a project without that column is the firm's name
// of the settings file (trimmed, empty without one); with the column it is
// the column's value, empty when Null.
TEST_F(Production, FirmNameComesFromTheSettingsFileWhenTheColumnIsMissing)
{
    struct Case {
        bool column;
        QVariant stored;
        const char *firm;
        const char *expected;
        bool record = true;
    };
    const Case cases[] = {
        {false, QVariant(), "  东方评估公司  ", "东方评估公司"},
        {false, QVariant(), "", ""},
        // a header without a record still takes the firm's name
        {false, QVariant(), "东方评估公司", "东方评估公司", false},
        {true, QStringLiteral("中正所"), "东方评估公司", "中正所"},
        {true, QVariant(), "东方评估公司", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf8(c.expected).toStdString());
        QFile::remove(dir + "/P1.mdb");
        Header h;
        h.withField11 = c.column;
        h.values[10] = c.stored;
        h.withRecord = c.record;
        const ProductionResult r = produce({text("["), marker("firm"), text("]")},
                                           {var("firm", "TableEnviron", "Field11", 1)}, h, sampleRows(),
                                           QString::fromUtf8(c.firm));
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_EQ(reportText(report()), "[" + QString::fromUtf8(c.expected) + "]");
    }
}

// A row beyond the table's records, a row of 0 or below and a missing row
// stop the production with the row message; nothing is written and an
// earlier report stays as it was.
TEST_F(Production, WrongRowNumbersStopWithTheRowMessage)
{
    const std::optional<qint64> rows[] = {4, 0, -1, std::nullopt, 2147483648LL};
    for (const auto &row : rows) {
        SCOPED_TRACE(row ? std::to_string(*row) : std::string("Null"));
        ASSERT_TRUE(testenv::writeFile(report(), "old report"));
        const ProductionResult r = produce({marker("ok"), text("+"), marker("行")},
                                           {var("ok", "Table03", "F1", 1), var("行", "Table03", "F1", row)});
        EXPECT_EQ(r.outcome, Outcome::RowError);
        EXPECT_EQ(r.message, QStringLiteral("参照变量行所在纪录行数有误！"));
        EXPECT_EQ(r.variable, QStringLiteral("行"));
        EXPECT_EQ(testenv::readFile(report()), QByteArray("old report"));
    }
}

// A value holding its own marker is put in once; the search goes on after it.
TEST_F(Production, AValueHoldingItsOwnMarkerIsNotReplacedAgain)
{
    std::vector<Row> rows = sampleRows();
    rows[0].f1 = QStringLiteral("x {_self_} y");
    const ProductionResult r = produce({marker("self"), text("/"), marker("self")},
                                       {var("self", "Table03", "F1", 1)}, Header(), rows);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.replaced, 2);
    EXPECT_EQ(reportText(report()), "x {_self_} y/x {_self_} y");
}

// A template without markers, or an empty catalogue, gives the template's
// content under the report's name.
TEST_F(Production, NothingToReplaceWritesTheTemplateAsTheReport)
{
    const std::vector<Chunk> withMarker{text("正文"), marker("a"), text("结束")};
    const struct {
        std::vector<Chunk> chunks;
        std::vector<raxo::ReferenceVariable> vars;
    } cases[] = {
        {{text("只有正文\n第二段")}, {var("a", "Table03", "F1", 1)}},
        {withMarker, {}},
    };
    for (const auto &c : cases) {
        QFile::remove(report());
        const ProductionResult r = produce(c.chunks, c.vars);
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_EQ(r.replaced, 0);
        EXPECT_EQ(reportText(report()), reportText(dir + "/T.rtf"));
        EXPECT_EQ(r.reportPath, report());
    }
}

// The replacement keeps the marker's font, size and bold face, and is black
// and unprotected; a marker whose case differs from the catalogue's name
// stays as it was: grey and protected.
TEST_F(Production, ReplacementFormatsAndMarkersOfAnotherCase)
{
    makeProject(dir + "/P1.mdb", Header(), sampleRows());
    {
        richedit::RichDocument doc;
        appendChunks(doc, {text("开头")});
        doc.setSelStart(doc.length());
        doc.setSelBold(true);
        doc.setSelFontSize(16);
        ASSERT_EQ(doc.insertMarker("Alpha"), richedit::MarkerResult::Done);
        doc.setSelStart(doc.length());
        doc.setSelBold(false);
        doc.setSelFontSize(10);
        doc.setSelText("中间");
        ASSERT_EQ(doc.insertMarker("ALPHA"), richedit::MarkerResult::Done);
        ASSERT_TRUE(doc.saveFile(dir + "/T.rtf"));
    }
    ProductionInput in;
    in.templatePath = dir + "/T.rtf";
    in.projectPath = dir + "/P1.mdb";
    in.reportPath = report();
    in.variables = {var("Alpha", "Table03", "F1", 3)};
    const ProductionResult r = raxo::ProduceReport(in);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();

    richedit::RichDocument out;
    ASSERT_TRUE(out.loadFile(report()));
    EXPECT_EQ(out.text(), "开头磨床中间 {_ALPHA_} ");
    ASSERT_EQ(out.find("磨床", 0, -1, richedit::FindMatchCase), 2);
    EXPECT_EQ(out.selBold(), std::optional<bool>(true));
    EXPECT_EQ(out.selFontSize(), std::optional<double>(16));
    EXPECT_EQ(out.selProtected(), std::optional<bool>(false));
    EXPECT_EQ(out.selColor(), std::optional<richedit::CharColor>(richedit::CharColor::of(0, 0, 0)));

    ASSERT_GE(out.find(" {_ALPHA_} ", 0, -1, richedit::FindMatchCase), 0);
    EXPECT_EQ(out.selProtected(), std::optional<bool>(true));
    EXPECT_EQ(out.selColor(), std::optional<richedit::CharColor>(richedit::CharColor::of(128, 128, 128)));
}

// Tables and fields that the project lacks stop the production with a
// message naming the variable, nothing written. Names are never read as
// statements; a variable whose marker does not occur is never looked up.
TEST_F(Production, MissingTablesAndFieldsNameTheVariable)
{
    struct Case {
        const char *table;
        const char *field;
        const char *says;
    };
    const Case cases[] = {
        {"Table09", "F1", "Table09"},
        {"Table03", "F9", "F9"},
        {"SELECT F1 FROM Table03", "F1", "SELECT F1 FROM Table03"},
        {"[Table03]", "F1", "[Table03]"},
        {"Table03", "F1 FROM Table03 WHERE 1=1", "F1 FROM Table03 WHERE 1=1"},
        {"Table03", "", "中不存在"},
        {"", "F1", "数据表"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table + std::string(" / ") + c.field);
        QFile::remove(report());
        const ProductionResult r =
            produce({marker("好"), text("+"), marker("坏")}, {var("好", "Table03", "F1", 1), var("坏", c.table, c.field, 1),
                                                   var("不在模板中", "NoSuchTable", "F1", 1)});
        EXPECT_EQ(r.outcome, Outcome::Failed);
        EXPECT_EQ(r.variable, QStringLiteral("坏"));
        EXPECT_TRUE(r.message.contains(QStringLiteral("参照变量坏"))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.says))) << r.message.toStdString();
        EXPECT_FALSE(QFile::exists(report()));
    }

    // The same catalogue without the bad marker in the template: no harm.
    QFile::remove(report());
    const ProductionResult r = produce({marker("好")}, {var("好", "Table03", "F1", 1), var("坏", "Table09", "F1", 1)});
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(reportText(report()), "车床");
}

// A project without TableEnviron produces until a variable bound to it is met.
TEST_F(Production, ProjectWithoutHeaderTableFailsAtTheFirstHeaderVariable)
{
    dao::Database db = dao::defaultWorkspace().createDatabase(dir + "/P1.mdb");
    dao::TableDef t;
    t.name = "Table03";
    t.fields = {field("F1", dao::FieldType::Text, 10)};
    db.createTable(t);
    addRecord(db, "Table03", {"F1"}, {QStringLiteral("v")});
    db.close();
    const ProductionResult r =
        produce({marker("d"), text("+"), marker("h")}, {var("d", "Table03", "F1", 1), var("h", "TableEnviron", "Field11", 1)});
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(r.variable, "h");
    EXPECT_FALSE(QFile::exists(report()));
}

// A report is replaced whole; a failed write leaves the earlier report as
// it was and says so; a template or project that cannot be read writes
// nothing.
TEST_F(Production, ReportsAreReplacedWholeOrNotAtAll)
{
    QByteArray old(200000, 'x');
    ASSERT_TRUE(testenv::writeFile(report(), old));
    ProductionResult r = produce({marker("a")}, {var("a", "Table03", "F1", 1)});
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(reportText(report()), "车床");
    const QByteArray first = testenv::readFile(report());
    EXPECT_LT(first.size(), old.size());

    makeTemplate(dir + "/T.rtf", {marker("a"), text(QString(5000, u'长'))});
    ProductionInput big;
    big.templatePath = dir + "/T.rtf";
    big.projectPath = dir + "/P1.mdb";
    big.reportPath = report();
    big.variables = {var("a", "Table03", "F1", 2)};
    {
        testenv::FileSizeLimit limit(first.size() + 100);
        r = raxo::ProduceReport(big);
    }
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_TRUE(r.message.contains(report())) << r.message.toStdString();
    EXPECT_EQ(testenv::readFile(report()), first);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3) << QDir(dir).entryList(QDir::Files).join(",").toStdString();

    ProductionInput in;
    in.templatePath = dir + "/missing.rtf";
    in.projectPath = dir + "/P1.mdb";
    in.reportPath = report();
    EXPECT_EQ(raxo::ProduceReport(in).outcome, Outcome::Failed);
    in.templatePath = dir + "/T.rtf";
    in.projectPath = dir + "/missing.mdb";
    EXPECT_EQ(raxo::ProduceReport(in).outcome, Outcome::Failed);
    EXPECT_EQ(testenv::readFile(report()), first);
}

// The catalogue as the master database holds it, Null texts and rows as
// empty texts and none.
TEST_F(Production, CatalogueRowsOfTheMasterDatabase)
{
    makeMaster(dir, {var("b", "Table03", "F1", 2), raxo::ReferenceVariable{"a", "说明", "", "", std::nullopt}});
    raxo::SetProgramFolder(dir);
    const std::vector<raxo::ReferenceVariable> rows = raxo::ReadMasterVariables();
    raxo::SetProgramFolder(QString());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "b");
    EXPECT_EQ(rows[0].table, "Table03");
    EXPECT_EQ(rows[0].field, "F1");
    EXPECT_EQ(rows[0].recordNo, std::optional<qint64>(2));
    EXPECT_EQ(rows[1].name, "a");
    EXPECT_EQ(rows[1].describe, "说明");
    EXPECT_FALSE(rows[1].recordNo.has_value());
}

// Only markers that stand in the template are replaced: a value is written
// as it is, also when it holds marker texts (of its own variable, of later
// ones, or half a marker that the text after it completes), so each marker
// of the template is replaced once however the values chain.
TEST_F(Production, MarkerTextsInValuesAreWrittenAsTheyAre)
{
    // v0 holds the markers of v1 twice, v1 those of v2 twice, and so on: a
    // production that searched values again would replace 2^12 markers.
    // The first row's value ends in half of v1's marker, which the text
    // after its marker completes.
    constexpr int kChain = 12;
    const auto name = [](int i) { return QStringLiteral("v%1").arg(i); };
    std::vector<Row> rows{{QStringLiteral("尾 {_v1"), 0.0, QVariant(), 0}};
    std::vector<raxo::ReferenceVariable> vars{var("tail", "Table03", "F1", 1)};
    for (int i = 0; i < kChain; ++i) {
        const QString next = richedit::RichDocument::markerText(name(i + 1));
        rows.push_back({next + QStringLiteral("和") + next, 0.0, QVariant(), i});
        vars.push_back(var(name(i), "Table03", "F1", i + 2));
    }
    std::vector<Chunk> chunks;
    QString expected;
    for (int i = 0; i < kChain; ++i) {
        chunks.push_back(marker(name(i)));
        chunks.push_back(text("|"));
        expected += rows[size_t(i + 1)].f1.toString() + "|";
    }
    chunks.push_back(marker("tail"));
    chunks.push_back(text("_} 完"));
    expected += rows[0].f1.toString() + "_} 完";
    const ProductionResult r = produce(chunks, vars, Header(), rows);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.replaced, kChain + 1);
    EXPECT_EQ(reportText(report()), expected);
}

// Two markers that share a blank: the first one's replacement takes the
// blank, so the second is no marker any more - its variable (here bound to
// a row the table lacks) neither replaces nor stops anything.
TEST_F(Production, AMarkerThatAnEarlierReplacementTookOutCannotStopTheProduction)
{
    const ProductionResult r = produce({text("[ {_a_} {_b_} ]")},
                                       {var("a", "Table03", "F1", 1), var("b", "Table03", "F1", 99)});
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.replaced, 1);
    EXPECT_EQ(reportText(report()), "[车床{_b_} ]");

    // the other order: b's marker stands whole and stops the production
    QFile::remove(report());
    const ProductionResult stopped = produce({text("[ {_a_} {_b_} ]")},
                                             {var("b", "Table03", "F1", 99), var("a", "Table03", "F1", 1)});
    EXPECT_EQ(stopped.outcome, Outcome::RowError);
    EXPECT_EQ(stopped.variable, "b");
    EXPECT_FALSE(QFile::exists(report()));
}

// A catalogue that could not be read refuses the production: no report is
// written, an earlier one stays as it was.
TEST_F(Production, AnUnreadableCatalogueWritesNoReport)
{
    makeProject(dir + "/P1.mdb", Header(), sampleRows());
    makeTemplate(dir + "/T.rtf", {text("前"), marker("名称"), text("后")});
    ProductionInput in;
    in.templatePath = dir + "/T.rtf";
    in.projectPath = dir + "/P1.mdb";
    in.reportPath = report();
    in.catalogueError = QStringLiteral("找不到文件 raxo.mst");
    ProductionResult r = raxo::ProduceReport(in);
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(r.message, QStringLiteral("找不到文件 raxo.mst"));
    EXPECT_FALSE(QFile::exists(report()));
    ASSERT_TRUE(testenv::writeFile(report(), "old report"));
    r = raxo::ProduceReport(in);
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(testenv::readFile(report()), QByteArray("old report"));
}

// Values as the project holds them: a Single in its shortest decimal form,
// a date with a time of day with its time, one without as the day alone.
TEST_F(Production, SinglesAndTimesOfDayAsWritten)
{
    makeProject(dir + "/P1.mdb", Header(), sampleRows());
    {
        dao::Database db = dao::defaultWorkspace().openDatabase(dir + "/P1.mdb");
        dao::TableDef t;
        t.name = QStringLiteral("Table05");
        t.fields = {field("S", dao::FieldType::Single), field("D", dao::FieldType::Date)};
        db.createTable(t);
        addRecord(db, t.name, {"S", "D"}, {0.1, QStringLiteral("2003-06-30 14:05:06")});
        addRecord(db, t.name, {"S", "D"}, {QStringLiteral("1234.5678"), QStringLiteral("2003-06-30")});
        addRecord(db, t.name, {"S", "D"}, {-3.0e-7, QDateTime(QDate(1999, 12, 31), QTime(0, 0, 1), Qt::UTC)});
        db.close();
    }
    std::vector<Chunk> chunks;
    std::vector<raxo::ReferenceVariable> vars;
    for (int row = 1; row <= 3; ++row)
        for (const char *f : {"S", "D"}) {
            const QString name = QStringLiteral("%1%2").arg(QString::fromLatin1(f)).arg(row);
            chunks.push_back(marker(name));
            chunks.push_back(text("|"));
            vars.push_back(var(name, "Table05", f, row));
        }
    const ProductionResult r = produce(chunks, vars);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(reportText(report()),
              "0.1|2003-06-30 14:05:06|1234.5677|2003-06-30|-3E-7|1999-12-31 00:00:01|");
}

// Markers left in the catalogue's rows: a master row that cannot be a
// variable is left out and named, and the others are read.
TEST_F(Production, CatalogueRowsThatCannotBeVariablesAreLeftOut)
{
    makeMaster(dir, {var("a", "Table03", "F1", 1), var("big", "Table03", "F1", 2), var("b", "Table03", "F1", 3),
                     var("  ", "Table03", "F1", 1), var("zero", "Table03", "F1", 0),
                     raxo::ReferenceVariable{"none", "", "Table03", "F1", std::nullopt}});
    // another program stored a RecordNo the column cannot hold
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open((dir + "/raxo.mst").toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE VarList SET RecordNo = 1e12 WHERE VarName = 'big'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    raxo::SetProgramFolder(dir);
    QStringList leftOut;
    std::vector<raxo::ReferenceVariable> rows;
    EXPECT_NO_THROW(rows = raxo::ReadMasterVariables(&leftOut));
    raxo::SetProgramFolder(QString());
    QStringList names;
    for (const auto &v : rows)
        names << v.name;
    EXPECT_EQ(names, QStringList({"a", "b", "none"}));
    EXPECT_EQ(leftOut, QStringList({"big", QStringLiteral("第4条记录"), "zero"}));
    const QString told = raxo::LeftOutRowsText(leftOut);
    for (const QString &n : leftOut)
        EXPECT_TRUE(told.contains(n)) << told.toStdString();
}
