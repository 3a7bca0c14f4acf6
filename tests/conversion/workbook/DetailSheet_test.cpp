#include "conversion/workbook/DetailSheet.h"

#include "conversion/workbook/SheetReaders.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "tests/conversion/workbook/project_fixture.h"
#include "tests/platform/xlscrt/xlrd_dump.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>

#include <functional>

#include <gtest/gtest.h>

using namespace lirvane;

namespace {

// The bar values a sheet's writing gives.
class RecordedProgress : public ProgressSink {
public:
    void SetText(const QString &) override {}
    void SetValue(int value) override { values.push_back(value); }
    void SetMaximum(int value) override { maximum = value; }
    std::vector<int> values;
    int maximum = -1;
};

class DetailSheet : public fixture::ProjectTest {
protected:
    static inline const QString kTable = QStringLiteral("Table04-01");
    static constexpr qint16 kFirstSheet = 5;
    static constexpr qint16 kDetailRun = 1;

    // A project whose table has key text, amount (two decimals, totalled),
    // date and short text columns, with records records; dateAsText keeps
    // the dates in a text field, as an older project may.
    void project(int records, bool dateAsText = false)
    {
        auto cols = fixture::columns(kTable, {fixture::Col{"资产\\名称", "8", "20", "", "", "F1", "6"},
                                              fixture::Col{"金额", "5", "", "2", "2", "F2", "1"},
                                              fixture::Col{"日期", "7", "", "", "", "F3", ""},
                                              fixture::Col{"说明", "8", "4", "", "", "F4", ""}});
        dao::Database db = fixture::makeProject(dir + "P.mdb", cols);
        dao::TableDef t;
        t.name = kTable;
        t.fields = {fixture::field("F1", dao::FieldType::Text, 20), fixture::field("F2", dao::FieldType::Double),
                    dateAsText ? fixture::field("F3", dao::FieldType::Text, 20)
                               : fixture::field("F3", dao::FieldType::Date),
                    fixture::field("F4", dao::FieldType::Text, 20)};
        db.createTable(t);
        dao::Recordset rs = db.openRecordset(kTable, 2);
        for (int i = 0; i < records; ++i) {
            rs.addNew();
            rs.setValue("F1", QStringLiteral("资产%1").arg(i + 1));
            rs.setValue("F2", 1234.5 * (i + 1));
            if (dateAsText)
                rs.setValue("F3", i == 1 ? QStringLiteral("去年") : QStringLiteral("1999-12-31"));
            else
                rs.setValue("F3", QDate(1999, 12, 31));
            if (i == 0)
                rs.setValue("F4", QStringLiteral("0"));
            rs.update();
        }
        rs.close();
        db.close();
    }
    void TearDown() override
    {
        XlsCloseBook(XLS_CURRENT_BOOK);
        ProjectTest::TearDown();
    }
    bool write(const QString &dbFile = QStringLiteral("P.mdb"), QString *fault = nullptr,
               const std::function<void(ColumnLayout &)> &change = nullptr)
    {
        ColumnLayout layout;
        EXPECT_EQ(4, ReadColumnLayout(kTable, "P.mdb", layout, 1, kDetailRun));
        if (change)
            change(layout);
        TableJob job{kTable, QStringLiteral("明细表"), QStringLiteral("表4-1"), 1, 0, 0};
        int32_t h = 0;
        EXPECT_EQ(1, XlsOpenBook(dir + "book.xls", 1, h));
        XlsAddSheet(5);
        const bool ok = WriteDetailSheet(h, job, layout, kFirstSheet, dbFile, &progress, fault);
        EXPECT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));
        dumped = xlstest::dump(dir + "book.xls");
        return ok;
    }
    QJsonObject cell(const char *ref) { return xlstest::cell(dumped, kFirstSheet, QString::fromLatin1(ref)); }
    QString rows() { return fixture::tableText(dir, "P.mdb", kTable, {"F1", "F2", "F3", "F4"}); }

    RecordedProgress progress;
    QJsonObject dumped;
};

// Sheets of 5 and 35 records and of none: at least twenty bordered data
// rows, B1 the last of them, the records numbered in column A.
TEST_F(DetailSheet, OneRowPerRecordAndAtLeastTwenty)
{
    struct Case {
        int records;
        const char *absentDb; // read this file instead of the project
        int lastRow;
    };
    const Case cases[] = {{5, nullptr, 27}, {35, nullptr, 42}, {0, nullptr, 27}, {5, "Absent.mdb", 27}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.records);
        QFile::remove(dir + "P.mdb");
        project(c.records);
        progress.values.clear();
        ASSERT_TRUE(write(c.absentDb ? QString::fromLatin1(c.absentDb) : QStringLiteral("P.mdb")));
        const int written = c.absentDb ? 0 : c.records;
        EXPECT_EQ(QString::number(c.lastRow), cell("B1")["v"].toString());
        for (int r = 8; r <= c.lastRow + 1; ++r) {
            const QJsonObject a = xlstest::cell(dumped, kFirstSheet, "A" + QString::number(r));
            const QJsonObject e = xlstest::cell(dumped, kFirstSheet, "E" + QString::number(r));
            if (r - 7 <= written)
                EXPECT_EQ(QString::number(r - 7), a["v"].toString()) << r;
            else
                EXPECT_NE("text", a["t"].toString()) << r;
            if (r <= c.lastRow)
                EXPECT_EQ(QJsonArray({7, 7, 7, 7}), e["border"].toArray()) << r;
            else
                EXPECT_TRUE(e.isEmpty()) << r;
        }
        // The bar from 0 by ten units a row.
        ASSERT_EQ(size_t(c.lastRow - 6), progress.values.size());
        EXPECT_EQ(0, progress.values.front());
        EXPECT_EQ((c.lastRow - 7) * 10, progress.values.back());
        EXPECT_EQ((c.lastRow - 7) * 10, progress.maximum);
    }
}

// Each value by its column's format, the caption row in text format, the
// page set-up of the declaration sheets.
TEST_F(DetailSheet, ValuesByTheirColumnsFormat)
{
    project(2);
    ASSERT_TRUE(write());
    struct Case {
        const char *ref;
        const char *type;
        QString value;
        const char *fmt;
    };
    const QByteArray amountFormat = "###,###,###,##0.00;-###,###,###,##0.00;\"\"";
    const Case cases[] = {
        {"A1", "text", "Table04-01", "@"},
        {"D2", "text", "D", "@"},
        {"B7", "text", QStringLiteral("资产\n名称"), "@"},
        {"C7", "text", QStringLiteral("金额"), "@"},
        {"B8", "text", QStringLiteral("资产1"), "@"},
        {"C9", "number", "2469", amountFormat.constData()},
        {"D8", "date", "36525", "yyyy-mm-dd"}, // 31 December 1999, a number shown as a date
        {"E8", "text", "0", "@"},
        {"E9", "blank", "", "@"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ref);
        const QJsonObject x = cell(c.ref);
        EXPECT_EQ(QString::fromLatin1(c.type), x["t"].toString());
        if (x["t"].toString() == "number" || x["t"].toString() == "date")
            EXPECT_EQ(c.value.toDouble(), x["v"].toDouble());
        else
            EXPECT_EQ(c.value, x["v"].toString());
        EXPECT_EQ(QString::fromUtf8(c.fmt), x["fmt"].toString());
    }
    EXPECT_EQ(0, cell("C8")["shrink"].toInt());
    EXPECT_EQ(0, cell("B7")["shrink"].toInt());
    const QJsonObject sh = xlstest::sheet(dumped, kFirstSheet);
    EXPECT_EQ(QStringLiteral("表4-1"), sh["name"].toString());
    EXPECT_EQ(600, sh["rows"].toObject()["7"].toInt());
    EXPECT_FALSE(sh["cols"].toObject().contains("F"));
    const QJsonObject page = sh["page"].toObject();
    EXPECT_EQ(9, page["paper"].toInt());
    EXPECT_DOUBLE_EQ(20, page["top"].toDouble());
}

// A figure of a number column that is no number keeps its text, as on the
// report sheets: a 0 would put a wrong figure on the form. A negative print
// width leaves only its own column at the default width; the sheet is
// written.
TEST_F(DetailSheet, AFigureThatIsNoNumberKeepsItsTextAndANegativeWidthOnlyItsColumn)
{
    project(2, true); // the dates as texts: "1999-12-31" and "去年"
    ASSERT_TRUE(write(QStringLiteral("P.mdb"), nullptr, [](ColumnLayout &l) {
        l.Columns[3].Format = QStringLiteral("#,##0.00");
        l.Columns[4].Format = QStringLiteral("#,##0.00");
        l.Columns[2].Width = QStringLiteral("-50");
    }));
    struct Case {
        const char *ref;
        const char *type;
        QString value;
    };
    const Case cases[] = {
        {"D8", "text", "1999-12-31"},
        {"D9", "text", QStringLiteral("去年")},
        {"E8", "number", "0"},
        {"C8", "number", "1234.5"},
        {"B9", "text", QStringLiteral("资产2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ref);
        const QJsonObject x = cell(c.ref);
        EXPECT_EQ(QString::fromLatin1(c.type), x["t"].toString());
        EXPECT_EQ(c.value, x["t"].toString() == "number" ? QString::number(x["v"].toDouble()) : x["v"].toString());
    }
    const QJsonObject cols = xlstest::sheet(dumped, kFirstSheet)["cols"].toObject();
    EXPECT_FALSE(cols.contains("C"));
    for (const char *col : {"A", "B", "D", "E"})
        EXPECT_LT(0, cols[col].toObject()["width"].toInt()) << col;
}

// A date text that is no date leaves its cell empty and the rest of the
// sheet is written.
TEST_F(DetailSheet, ADateThatIsNoneLeavesItsCellEmpty)
{
    project(3, true);
    ASSERT_TRUE(write());
    EXPECT_EQ("date", cell("D8")["t"].toString());
    EXPECT_EQ(36525, cell("D8")["v"].toDouble());
    EXPECT_NE("date", cell("D9")["t"].toString());
    EXPECT_NE("number", cell("D9")["t"].toString());
    EXPECT_NE("text", cell("D9")["t"].toString());
    EXPECT_EQ(QStringLiteral("资产2"), cell("B9")["v"].toString());
    EXPECT_EQ("date", cell("D10")["t"].toString());
    EXPECT_EQ("3", cell("A10")["v"].toString());
}

// What the detail sheet holds reads back through the detail import into
// the same rows.
TEST_F(DetailSheet, RecordsReadBackIntoTheTable)
{
    project(25);
    const QString before = rows();
    ASSERT_TRUE(write());
    ColumnLayout import;
    ASSERT_EQ(4, ReadColumnLayout(kTable, "P.mdb", import, 1, kDetailRun, true));
    int32_t h = 0;
    ASSERT_EQ(1, XlsReadBook(dir + "book.xls", h));
    // Empty the table first, so that only what was read stands in it.
    {
        dao::Database db = dao::defaultWorkspace().openDatabase(dir + "P.mdb");
        db.execute("DELETE FROM [" + kTable + "];");
        db.close();
    }
    ASSERT_EQ(QString(), rows());
    SheetReadOutcome outcome;
    ASSERT_TRUE(ReadDetailSheet(h, import, kFirstSheet, dir, "P.mdb", &outcome));
    EXPECT_EQ(25, outcome.rowsWritten);
    EXPECT_EQ(before, rows());
}

// Layouts past Z, print widths that are no number and table codes that
// cannot go into a statement.
TEST_F(DetailSheet, WhatCannotBeWrittenIsRefusedOrReadsNothing)
{
    project(1);
    ColumnLayout wide;
    wide.TableName = kTable;
    wide.Columns.resize(27);
    for (ColumnDef &d : wide.Columns)
        d.Width = QStringLiteral("100");
    TableJob job{kTable, QString(), QStringLiteral("宽表"), 1, 0, 0};
    QString fault;
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(dir + "book.xls", 1, h));
    XlsAddSheet(5);
    EXPECT_FALSE(WriteDetailSheet(h, job, wide, kFirstSheet, "P.mdb", nullptr, &fault));
    EXPECT_FALSE(fault.isEmpty());
    wide.Columns.resize(3);
    wide.Columns[2].Width = QStringLiteral("宽");
    fault.clear();
    EXPECT_FALSE(WriteDetailSheet(h, job, wide, kFirstSheet, "P.mdb", nullptr, &fault));
    EXPECT_FALSE(fault.isEmpty());
    ASSERT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));
    dumped = xlstest::dump(dir + "book.xls");
    EXPECT_TRUE(cell("A1").isEmpty());

    ColumnLayout layout;
    ASSERT_EQ(4, ReadColumnLayout(kTable, "P.mdb", layout, 1, kDetailRun));
    QStringList values;
    EXPECT_EQ(1, ReadTableData("P.mdb", layout, values));
    EXPECT_EQ(4, values.size());
    layout.TableName = kTable + "] WHERE 1=0 OR [x";
    EXPECT_EQ(0, ReadTableData("P.mdb", layout, values));
}

} // namespace
