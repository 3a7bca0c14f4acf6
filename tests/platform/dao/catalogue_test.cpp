// The catalogue module: the table definitions it creates and its records
// written into a project database and read back.
#include "platform/dao/catalogue.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

using namespace catalogue;

namespace {

// Gives one test a database of its own: the file P.mdb in the folder that testenv supplies for
// name, with the catalogue tables already created. The callers pass different names (types, round0
// and on, keyed, named), so no two of them work on the same file.
dao::Database freshDatabase(const QString &name)
{
    const QString path = testenv::freshDir(name) + QStringLiteral("/P.mdb");
    dao::Database db = dao::defaultWorkspace().createDatabase(path);
    createCatalogue(db);
    return db;
}

// Writes rows (values in field order, a null QString Null) of a table
// through its records and reads them back with read as values.
template <class Row>
QList<QStringList> roundTrip(dao::Database &db, const QList<QStringList> &rows,
                             std::vector<Row> (*read)(const dao::Database &))
{
    // The texts become typed records before anything is written, so one comparison covers
    // fromValues, appendRows, the reader and values together. A wrong field order in one of them
    // shows up as a difference. The same wrong order in both fromValues and values could cancel
    // out, which is why NamedPartsLandInTheirFields reads the stored fields without these two.
    std::vector<Row> records;
    for (const QStringList &r : rows)
        records.push_back(fromValues<Row>(r));
    appendRows(db, records);
    QList<QStringList> out;
    // The vector that read returns is a temporary. The range-for keeps it alive until the loop
    // ends, so r may be a reference into it.
    for (const Row &r : read(db))
        out << values(r);
    return out;
}

// Picks the record type from the table name at run time, since the template needs it at compile
// time. A name that is none of the first three is treated as TableExcel, so a case for a further
// table needs its own branch here.
QList<QStringList> roundTrip(dao::Database &db, const QString &table, const QList<QStringList> &rows)
{
    if (table == TableEnviron)
        return roundTrip<TableEnvironRow>(db, rows, readTableEnviron);
    if (table == TableInf)
        return roundTrip<TableInfRow>(db, rows, readTableInf);
    if (table == TableColInf)
        return roundTrip<TableColInfRow>(db, rows, readTableColInf);
    return roundTrip<TableExcelRow>(db, rows, readTableExcel);
}

// A full set of values for TableColInf, in field order, of which just the first three differ
// between callers. The rest carry the awkward forms: field 8 is an empty text, field 18 is Null
// and field 20 holds a backslash, so that each row also checks that these come back unchanged.
QStringList colInf(const QString &code, const QString &number, const QString &caption)
{
    return {code, number, caption, QStringLiteral("5"), QStringLiteral("-1"), QStringLiteral("2"), QStringLiteral("0.8661"),
            QLatin1String(""), QStringLiteral("2"), QStringLiteral("ZMJZ"), QStringLiteral("5"), QStringLiteral("-1"),
            QStringLiteral("2"), QStringLiteral("220"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("1"),
            QString(), QStringLiteral("1"), QStringLiteral("账面\\价值"), QStringLiteral("220")};
}

} // namespace

TEST(Catalogue, TablesAreCreatedWithTheDocumentedTypes)
{
    dao::Database db = freshDatabase(QStringLiteral("types"));
    // The position is the field's constant in the table's own group, and declared is the SQL type
    // with its length, so VARCHAR(50) instead of VARCHAR(30) counts as a failure just as a wrong
    // type does.
    struct Case {
        QString table;
        int position;
        const char *declared;
    } cases[] = {
        {TableEnviron, Env::ProjectName, "VARCHAR(100)"}, {TableEnviron, Env::BaseYear, "VARCHAR(4)"},
        {TableEnviron, Env::BaseDay, "VARCHAR(2)"},       {TableEnviron, Env::Extra7, "VARCHAR(50)"},
        {TableEnviron, Env::Leader, "VARCHAR(20)"},       {TableEnviron, Env::Firm, "VARCHAR(100)"},
        {TableEnviron, Env::ChartCode, "INTEGER"},        {TableInf, Inf::Code, "VARCHAR(50)"},
        {TableInf, Inf::CalcMode, "VARCHAR(50)"},         {TableColInf, ColInf::Code, "VARCHAR(30)"},
        {TableColInf, ColInf::Number, "SMALLINT"},        {TableColInf, ColInf::Caption, "VARCHAR(100)"},
        {TableColInf, ColInf::Type, "VARCHAR(30)"},       {TableColInf, ColInf::Trial, "VARCHAR(30)"},
        {TableColInf, ColInf::PrintCaption, "VARCHAR(100)"}, {TableColInf, ColInf::DefaultWidth, "VARCHAR(30)"},
        {TableExcel, Excel::Code, "VARCHAR(50)"},
    };
    for (const Case &c : cases) {
        const dao::TableDef def = db.tableDef(c.table);
        // A field that is not there gives -1. The ASSERT ends the test at that point, because
        // indexing fields with -1 below would read outside the list.
        const int i = def.fieldIndex(fieldName(c.position));
        ASSERT_GE(i, 0) << c.table.toStdString() << " " << c.position;
        const dao::FieldDef &f = def.fields[i];
        EXPECT_EQ(dao::declaredType(f.type, f.size), QString::fromLatin1(c.declared))
            << c.table.toStdString() << "." << fieldName(c.position).toStdString();
    }
    // The cases above sample the fields. The counts also catch a field added to a definition, or
    // dropped from it, without its constant being brought in line.
    EXPECT_EQ(db.tableDef(TableEnviron).fields.size(), Env::Count);
    EXPECT_EQ(db.tableDef(TableInf).fields.size(), Inf::Count);
    EXPECT_EQ(db.tableDef(TableColInf).fields.size(), ColInf::Count);
    EXPECT_EQ(db.tableDef(TableExcel).fields.size(), Excel::Count);

    // One row per table code.
    TableInfRow row;
    row.code = QStringLiteral("Table03");
    appendRows<TableInfRow>(db, {row});
    // The two codes differ in letter case alone. The duplicate error on the second one shows that
    // the key compares ignoring case.
    row.code = QStringLiteral("table03");
    try {
        appendRows<TableInfRow>(db, {row});
        // Without this line the test would pass when no error is thrown, since the check of the
        // number runs in the catch block alone.
        ADD_FAILURE() << "a second row of a table code was written";
    } catch (const dao::Error &e) {
        EXPECT_EQ(e.number(), dao::ErrDuplicate);
    }
}

// Numeric fields come back in the form of the number: the chart code " 01 " reads as "1" and the
// column number "1.0" as "1". Text fields keep their blanks, as " 3 " in TableInf shows. TableInf
// comes back sorted, "Table01", "table03", "Table03-02", while TableColInf keeps the stored order,
// so column "10" stays ahead of "9".
TEST(Catalogue, RecordsComeBackAsWritten)
{
    // Qt compares a null QString equal to an empty one, so these two differ in isNull alone. The
    // expected lists use both on purpose.
    const QString null;
    const QString empty = QLatin1String("");
    // An empty read list stands for the written rows, so a case in this table cannot ask for a
    // read that gives no rows.
    struct Case {
        const char *what;
        QString table;
        QList<QStringList> written;
        QList<QStringList> read;   // empty: as written
    } cases[] = {
        {"header with Null parts", TableEnviron,
         {{QStringLiteral("示例公司资产评估"), QStringLiteral("示例公司"), QStringLiteral("2005"), QStringLiteral("3"),
           QStringLiteral("31"), null, null, QStringLiteral("示例公司"), QStringLiteral("赵明"), QStringLiteral("孙丽"),
           QStringLiteral("中正资产评估事务所"), QStringLiteral("1")}},
         {}},
        {"header: an empty chart code is Null, a chart code a number", TableEnviron,
         {{QStringLiteral("甲"), empty, QStringLiteral("2005"), QStringLiteral("3"), QStringLiteral("31"), empty, empty,
           empty, empty, empty, empty, empty},
          {QStringLiteral("乙"), empty, QStringLiteral("2005"), QStringLiteral("3"), QStringLiteral("31"), empty, empty,
           empty, empty, empty, empty, QStringLiteral(" 01 ")}},
         {{QStringLiteral("甲"), empty, QStringLiteral("2005"), QStringLiteral("3"), QStringLiteral("31"), empty, empty,
           empty, empty, empty, empty, null},
          {QStringLiteral("乙"), empty, QStringLiteral("2005"), QStringLiteral("3"), QStringLiteral("31"), empty, empty,
           empty, empty, empty, empty, QStringLiteral("1")}}},
        {"tables in code order, ignoring case, a Null title part kept", TableInf,
         {{QStringLiteral("Table03-02"), QStringLiteral("3-2"), QStringLiteral("货币资金"), null, QStringLiteral("明细表"),
           QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("Table03"), QStringLiteral("2"), QStringLiteral("0")},
          {QStringLiteral("Table01"), QStringLiteral("1"), QStringLiteral("汇总表"), empty, empty, QStringLiteral("5"),
           QStringLiteral("0"), null, null, QStringLiteral("0")},
          {QStringLiteral("table03"), QStringLiteral(" 3 "), QStringLiteral("流动资产"), empty, QStringLiteral("汇总表"),
           QStringLiteral("3"), QStringLiteral("27"), QStringLiteral("Table01"), QStringLiteral("1"), QStringLiteral("3")}},
         {{QStringLiteral("Table01"), QStringLiteral("1"), QStringLiteral("汇总表"), empty, empty, QStringLiteral("5"),
           QStringLiteral("0"), null, null, QStringLiteral("0")},
          {QStringLiteral("table03"), QStringLiteral(" 3 "), QStringLiteral("流动资产"), empty, QStringLiteral("汇总表"),
           QStringLiteral("3"), QStringLiteral("27"), QStringLiteral("Table01"), QStringLiteral("1"), QStringLiteral("3")},
          {QStringLiteral("Table03-02"), QStringLiteral("3-2"), QStringLiteral("货币资金"), null, QStringLiteral("明细表"),
           QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("Table03"), QStringLiteral("2"), QStringLiteral("0")}}},
        {"columns in stored order, the column number a number", TableColInf,
         {colInf(QStringLiteral("Table03"), QStringLiteral("10"), QStringLiteral("账面价值")),
          colInf(QStringLiteral("Table03"), QStringLiteral("9"), QStringLiteral("评估价值")),
          colInf(QStringLiteral("Table04"), QStringLiteral("1.0"), QStringLiteral("项目"))},
         {colInf(QStringLiteral("Table03"), QStringLiteral("10"), QStringLiteral("账面价值")),
          colInf(QStringLiteral("Table03"), QStringLiteral("9"), QStringLiteral("评估价值")),
          colInf(QStringLiteral("Table04"), QStringLiteral("1"), QStringLiteral("项目"))}},
        {"codes last read", TableExcel,
         {{QStringLiteral("Table03-02")}, {QStringLiteral("Table03-01")}, {empty}},
         {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases write to the same table, so each gets a new database. In a shared one the
        // rows of the earlier case would come back along with its own.
        dao::Database db = freshDatabase(QStringLiteral("round%1").arg(n++));
        const QList<QStringList> expected = c.read.isEmpty() ? c.written : c.read;
        const QList<QStringList> got = roundTrip(db, c.table, c.written);
        // This comparison also passes when a Null came back as an empty text, which is why isNull
        // is compared field by field afterwards. There qMin keeps the indexes in range when the
        // sizes differ, a difference this line has already reported.
        EXPECT_EQ(got, expected);
        // Null reads as a null text, the empty text as an empty one.
        for (qsizetype r = 0; r < qMin(got.size(), expected.size()); ++r)
            for (qsizetype f = 0; f < qMin(got[r].size(), expected[r].size()); ++f)
                EXPECT_EQ(got[r][f].isNull(), expected[r][f].isNull()) << "row " << r << " field " << f + 1;
        db.close();
    }
}

TEST(Catalogue, ReadsOfOneCodeAndOfAHeaderWithoutSomeFields)
{
    dao::Database db = freshDatabase(QStringLiteral("keyed"));
    // The two Table03 rows are stored with column number 2 ahead of 1 and a Table04 row between
    // them. The read for Table03 has to leave out the middle row and still give 甲 before 丙, which
    // is stored order and not the order of the column numbers.
    appendRows(db, std::vector<TableColInfRow>{fromValues<TableColInfRow>(colInf(QStringLiteral("Table03"), QStringLiteral("2"), QStringLiteral("甲"))),
                                               fromValues<TableColInfRow>(colInf(QStringLiteral("Table04"), QStringLiteral("1"), QStringLiteral("乙"))),
                                               fromValues<TableColInfRow>(colInf(QStringLiteral("Table03"), QStringLiteral("1"), QStringLiteral("丙")))});
    std::vector<QString> captions;
    for (const TableColInfRow &r : readTableColInf(db, QStringLiteral("Table03")))
        captions.push_back(r.caption);
    EXPECT_EQ(captions, (std::vector<QString>{QStringLiteral("甲"), QStringLiteral("丙")}));

    TableInfRow inf;
    // The second title part is left unset and adds nothing to the joined title, not even a blank.
    inf.title1 = QStringLiteral("货币资金");
    inf.title3 = QStringLiteral("明细表");
    EXPECT_EQ(inf.title(), QStringLiteral("货币资金明细表"));

    // A header made without the appraisal firm: the firm reads as Null.
    db.dropTable(TableEnviron);
    dao::TableDef env = tableEnvironDef();
    // With the firm taken out, the chart code moves up into the place the firm had. A reader going
    // by position would hand out the chart code "0" as the firm; the checks below show that the
    // fields are found by name.
    env.fields.removeAt(Env::Firm);
    db.createTable(env);
    TableEnvironRow header;
    header.projectName = QStringLiteral("项目");
    // A value for a field the table lacks. The append has to leave it out and still write the rest
    // of the record.
    header.firm = QStringLiteral("不写入");
    header.chartCode = QStringLiteral("0");
    appendRows<TableEnvironRow>(db, {header});
    const auto back = readTableEnviron(db);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].projectName, QStringLiteral("项目"));
    EXPECT_TRUE(back[0].firm.isNull());
    EXPECT_EQ(back[0].chartCode, QStringLiteral("0"));

    // Any other catalogue table missing a field is an error.
    db.dropTable(TableExcel);
    dao::TableDef excel = tableExcelDef();
    // The table still has one field, under another name. A reader that took the first field
    // whatever its name would succeed here, so the error shows that the name counts.
    excel.fields[0].name = QStringLiteral("Code");
    db.createTable(excel);
    try {
        readTableExcel(db);
        ADD_FAILURE() << "a TableExcel without Field1 was read";
    } catch (const dao::Error &e) {
        EXPECT_EQ(e.number(), dao::ErrItemNotFound);
    }
}

// Each named part of a record is stored in the field the format gives it:
// part k of the record below holds the text k and lands in Field<k>.
TEST(Catalogue, NamedPartsLandInTheirFields)
{
    dao::Database db = freshDatabase(QStringLiteral("named"));
    // Each value is its own field number as text, so a misplaced part tells at once where it came
    // from: a "9" stored in Field8 is part 9.
    auto k = [](int n) { return QString::number(n); };
    // The members are set by name. C++ wants such initialisers in the order the members are
    // declared, so reordering a record's members stops this from compiling, while a wrong mapping
    // to fields shows in the comparison below.
    appendRows<TableEnvironRow>(db, {{.projectName = k(1), .client = k(2), .baseYear = k(3), .baseMonth = k(4),
                                      .baseDay = k(5), .extra6 = k(6), .extra7 = k(7), .holder = k(8), .leader = k(9),
                                      .appraiser = k(10), .firm = k(11), .chartCode = k(12)}});
    appendRows<TableInfRow>(db, {{.code = k(1), .number = k(2), .title1 = k(3), .title2 = k(4), .title3 = k(5),
                                  .type = k(6), .method = k(7), .parent = k(8), .parentRow = k(9), .calcMode = k(10)}});
    appendRows<TableColInfRow>(
        db, {{.code = k(1), .number = k(2), .caption = k(3), .type = k(4), .inputWidth = k(5), .decimals = k(6),
              .displayWidth = k(7), .format = k(8), .total = k(9), .fieldName = k(10), .fieldType = k(11),
              .fieldWidth = k(12), .fieldDecimals = k(13), .printWidth = k(14), .printPosition = k(15),
              .password = k(16), .noPassword = k(17), .role = k(18), .trial = k(19), .printCaption = k(20),
              .defaultWidth = k(21)}});
    appendRows<TableExcelRow>(db, {{.code = k(1)}});
    // The casts to int give the four pairs one common type, which the braced list needs for its
    // element type to be deduced.
    for (const auto &[table, count] : {std::pair{TableEnviron, int(Env::Count)}, std::pair{TableInf, int(Inf::Count)},
                                       std::pair{TableColInf, int(ColInf::Count)}, std::pair{TableExcel, int(Excel::Count)}}) {
        QStringList names, expected, stored;
        for (int i = 0; i < count; ++i) {
            names << QStringLiteral("Field%1").arg(i + 1);
            expected << k(i + 1);
        }
        // The fields are read by their stored names, past the record readers and values. One
        // record was written per table, so stored holds count texts, and the numeric fields give
        // the plain "12" or "2" that went in.
        ASSERT_EQ(db.readText(table, names, stored), 1) << table.toStdString();
        EXPECT_EQ(stored, expected) << table.toStdString();
    }
    // The loop above does not use the readers, so these samples take the opposite way, from the
    // stored field back to the named part.
    EXPECT_EQ(readTableInf(db)[0].parent, k(8));
    EXPECT_EQ(readTableColInf(db)[0].role, k(18));
    EXPECT_EQ(readTableEnviron(db)[0].holder, k(8));
}
