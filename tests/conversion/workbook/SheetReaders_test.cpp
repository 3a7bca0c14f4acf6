#include "conversion/workbook/SheetReaders.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "platform/win/prompter.h"
#include "tests/conversion/workbook/project_fixture.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace lirvane;
using fixture::Col;

namespace {

const QString kCode = QStringLiteral("Table03-02");
// The declaration import reads job k from sheet k + 5 with table k + 2.
constexpr qint16 kSheet = 5;
constexpr qint16 kDetailRun = 1;

const QStringList kFields = {"F1", "F2", "F3", "F4"};

// The detail table of the fixtures: key text, amount, date, short text.
std::vector<Col> tableColumns()
{
    return {Col{"名称", "8", "20", "", "", "F1", "6"}, Col{"金额", "5", "", "2", "2", "F2", ""},
            Col{"日期", "7", "", "", "", "F3", ""}, Col{"备注", "8", "4", "", "", "F4", ""}};
}

// Cells of a sheet: reference -> text (a text starting with "#" is put as
// a number).
using Cells = std::map<QString, QString>;

class SheetReaders : public fixture::ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        dao::Database db = fixture::makeProject(dir + "P.mdb", fixture::columns(kCode, tableColumns()));
        fixture::createDetailTable(db, kCode);
        dao::Recordset rs = db.openRecordset(kCode, 2);
        rs.addNew();
        rs.setValue("F1", QStringLiteral("旧行"));
        rs.setValue("F2", 5.0);
        rs.update();
        rs.close();
        db.close();
        setTable(kSheet - 3, kCode, 2);
        G_FirstColumn = QStringLiteral("A");
    }
    void TearDown() override
    {
        XlsCloseBook(XLS_CURRENT_BOOK);
        G_Tables.clear();
        SetCaptionFillers(nullptr, nullptr);
        ProjectTest::TearDown();
    }
    static void setTable(int index, const QString &code, qint16 type)
    {
        if (G_Tables.size() <= size_t(index))
            G_Tables.resize(size_t(index) + 1);
        G_Tables[size_t(index)] = std::make_unique<clsTable>();
        G_Tables[size_t(index)]->SetTableName(code);
        G_Tables[size_t(index)]->SetTableType(type);
    }
    ColumnLayout importLayout(qint16 runKind = kDetailRun)
    {
        ColumnLayout l;
        EXPECT_EQ(4, ReadColumnLayout(kCode, "P.mdb", l, 2, runKind, true));
        return l;
    }
    // A book whose sheet 5 holds the cells, opened read-only.
    void book(const Cells &cells)
    {
        const QString path = dir + "book.xls";
        int32_t h = 0;
        ASSERT_EQ(1, XlsOpenBook(path, 1, h));
        XlsAddSheet(5);
        XlsSheetNo(kSheet);
        for (const auto &[ref, text] : cells) {
            if (text.startsWith(u'#'))
                XlsPutDouble(text.mid(1).toDouble(), ref);
            else
                XlsPutStr(text, ref);
        }
        ASSERT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));
        ASSERT_EQ(1, XlsReadBook(path, handle));
    }
    // The frame of a declaration sheet of the table with B1 = pages.
    static Cells declaration(const QString &pages)
    {
        return {{"A1", kCode}, {"B1", pages}};
    }
    // A filled row: key in B, amount C, date D, text E.
    static void row(Cells &cells, int r, const QString &key, const QString &amount = "#1")
    {
        const QString n = QString::number(r);
        cells["B" + n] = key;
        cells["C" + n] = amount;
    }
    QString rows() { return fixture::tableText(dir, "P.mdb", kCode, kFields); }
    // Reads sheet kSheet with read and expects it refused for why, the
    // table keeping its rows.
    using Reader = bool (*)(int32_t, const ColumnLayout &, qint16, const QString &, const QString &, SheetReadOutcome *);
    void expectRefused(Reader read, const ColumnLayout &layout, SheetReadFailure why,
                       const QString &file = QStringLiteral("P.mdb"))
    {
        const QString before = rows();
        SheetReadOutcome outcome;
        EXPECT_FALSE(read(handle, layout, kSheet, dir, file, &outcome));
        EXPECT_EQ(why, outcome.failure);
        EXPECT_EQ(before, rows());
    }

    int32_t handle = 0;
};

const QString kOldRows = QStringLiteral("旧行|5||");

} // namespace

TEST_F(SheetReaders, DeclarationReadsTheFilledRowsOfEveryPage)
{
    struct Case {
        const char *pages;
        std::vector<int> filled;    // rows with a key
        const char *expected;       // keys read, in order
    };
    const Case cases[] = {
        // Page 1 holds rows 8 to 27; row 28 is below it.
        {"1", {8, 15, 27, 28, 37}, "r8 r15 r27"},
        {"0", {8, 28}, "r8"},
        {"3", {7, 8, 27, 28, 36, 37, 56, 57, 65, 66, 85, 86}, "r8 r27 r37 r56 r66 r85"},
        {"2.4", {37, 66}, "r37"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pages);
        XlsCloseBook(XLS_CURRENT_BOOK);
        Cells cells = declaration(QString::fromLatin1(c.pages));
        for (int r : c.filled)
            row(cells, r, "r" + QString::number(r));
        cells["B20"] = "   ";   // blanks only: no key
        cells["C20"] = "#9";
        book(cells);
        SheetReadOutcome outcome;
        ASSERT_TRUE(ReadDeclarationSheet(handle, importLayout(), kSheet, dir, "P.mdb", &outcome));
        EXPECT_EQ(SheetReadFailure::None, outcome.failure);
        QStringList keys;
        for (const QString &r : rows().split(u'/'))
            keys << r.section(u'|', 0, 0);
        EXPECT_EQ(QString::fromLatin1(c.expected), keys.join(u' '));
        EXPECT_EQ(keys.size(), outcome.rowsWritten);
    }
}

TEST_F(SheetReaders, DeclarationWithoutFilledRowsEmptiesTheTable)
{
    book(declaration("1"));
    SheetReadOutcome outcome;
    EXPECT_TRUE(ReadDeclarationSheet(handle, importLayout(), kSheet, dir, "P.mdb", &outcome));
    EXPECT_EQ(0, outcome.rowsWritten);
    EXPECT_EQ("", rows());
}

TEST_F(SheetReaders, CellsConvertedByTheirColumnFormat)
{
    Cells cells = declaration("1");
    row(cells, 8, " abc ", "#1234.5");
    cells["D8"] = "#36892";          // 1 January 2001
    cells["E8"] = "  abcdef ";       // four characters kept
    row(cells, 9, "b", "");          // an empty amount gives 0
    cells["D9"] = "2003-06-30";      // a date typed as text
    row(cells, 10, "c", "1,234.56"); // an amount typed with separators
    cells["D10"] = "no date";
    book(cells);
    ASSERT_TRUE(ReadDeclarationSheet(handle, importLayout(), kSheet, dir, "P.mdb"));
    EXPECT_EQ("abc|1234.5|2001-01-01|abcd/b|0|2003-06-30|/c|1234.56||", rows());
}

TEST_F(SheetReaders, ASheetOfAnotherTableIsNotRead)
{
    // A sheet shifted by one: A1 names another table, or nothing.
    for (const char *a1 : {"Table03-03", "", "table03-02"}) {
        SCOPED_TRACE(a1);
        XlsCloseBook(XLS_CURRENT_BOOK);
        Cells cells = declaration("1");
        cells["A1"] = QString::fromLatin1(a1);
        row(cells, 8, "new");
        book(cells);
        expectRefused(ReadDeclarationSheet, importLayout(), SheetReadFailure::WrongSheet);
        expectRefused(ReadDetailSheet, importLayout(), SheetReadFailure::WrongSheet);
        EXPECT_EQ(kOldRows, rows());
    }
}

TEST_F(SheetReaders, PageCountsThatAreNoneOrPassTheSheetAreRefused)
{
    struct Case {
        const char *b1;
        SheetReadFailure failure;
    };
    // 2260 pages end at row 65538, past the last row a sheet holds.
    const Case cases[] = {{"", SheetReadFailure::BadRowCount},     {"abc", SheetReadFailure::BadRowCount},
                          {"-1", SheetReadFailure::BadRowCount},   {"40000", SheetReadFailure::BadRowCount},
                          {"2260", SheetReadFailure::TooManyRows}, {"32767", SheetReadFailure::TooManyRows}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.b1);
        XlsCloseBook(XLS_CURRENT_BOOK);
        Cells cells = declaration(QString::fromLatin1(c.b1));
        row(cells, 8, "new");
        book(cells);
        expectRefused(ReadDeclarationSheet, importLayout(), c.failure);
    }
    // The last page that fits: rows up to 65536.
    XlsCloseBook(XLS_CURRENT_BOOK);
    Cells cells = declaration("2259");
    row(cells, 29 * 2258 + 27, "last");
    book(cells);
    EXPECT_TRUE(ReadDeclarationSheet(handle, importLayout(), kSheet, dir, "P.mdb"));
    EXPECT_EQ("last|1||", rows());
}

TEST_F(SheetReaders, RowsThatFailToWriteAreReportedAndTheTableKeepsItsRows)
{
    // Two rows with the same key break the unique index of the data table.
    Cells cells = declaration("1");
    row(cells, 8, "same");
    row(cells, 9, "same");
    book(cells);
    expectRefused(ReadDeclarationSheet, importLayout(), SheetReadFailure::WriteFailed);
    EXPECT_EQ(kOldRows, rows());
    expectRefused(ReadDeclarationSheet, importLayout(), SheetReadFailure::DatabaseNotOpened, "Absent.mdb");
}

TEST_F(SheetReaders, AFieldTheDataTableLacksIsReported)
{
    Cells cells = declaration("1");
    row(cells, 8, "k");
    cells["E8"] = "note";
    book(cells);
    ColumnLayout l = importLayout();
    l.Columns[3].FieldName = "F9";
    SheetReadOutcome outcome;
    EXPECT_TRUE(ReadDeclarationSheet(handle, l, kSheet, dir, "P.mdb", &outcome));
    EXPECT_EQ(QStringList{"F9"}, outcome.missingFields);
    EXPECT_EQ("k|1||", rows());
}

TEST_F(SheetReaders, LayoutsWithoutKeyOrPastZAreRefused)
{
    Cells cells = declaration("1");
    row(cells, 8, "new");
    book(cells);
    ColumnLayout l = importLayout();
    ColumnLayout noKey = l;
    noKey.KeyColumn.clear();
    ColumnLayout wide = l;
    wide.Columns.resize(26, l.Columns[3]);   // B to Z holds 25 columns
    for (Reader read : {Reader(ReadDeclarationSheet), Reader(ReadDetailSheet)}) {
        expectRefused(read, noKey, SheetReadFailure::NoKeyColumn);
        expectRefused(read, wide, SheetReadFailure::TooWide);
    }
    EXPECT_EQ(kOldRows, rows());
}

TEST_F(SheetReaders, SummaryTableReadsItsLayoutRowsButTheLast)
{
    SetCaptionFillers([](const QString &, CaptionGrid &grid) { grid.Redim(15); }, nullptr);
    setTable(kSheet - 3, kCode, 3);
    G_ChartCode = 0;
    TableAt(kSheet - 3).InitTableCaption(3);
    Cells cells = declaration("0");
    for (int r : {8, 21, 22})
        row(cells, r, "r" + QString::number(r));
    book(cells);
    ASSERT_TRUE(ReadDeclarationSheet(handle, importLayout(), kSheet, dir, "P.mdb"));
    EXPECT_EQ("r8|1||/r21|1||", rows());
}

// ---------------------------------------------------------------- detail sheets

namespace {

// A detail sheet: B1 the last row, row 2 the labels in the given columns.
Cells detail(const QString &lastRow, const QStringList &labels = {"A", "B", "C", "D", "E"})
{
    Cells c{{"A1", kCode}, {"B1", lastRow}};
    for (int i = 0; i < labels.size(); ++i)
        c[QString(QChar(u'A' + i)) + "2"] = labels[i];
    return c;
}

} // namespace

TEST_F(SheetReaders, DetailReadsUpToTheRowInB1)
{
    Cells cells = detail("12");
    for (int r : {8, 10, 12, 13})
        row(cells, r, "r" + QString::number(r));
    book(cells);
    SheetReadOutcome outcome;
    ASSERT_TRUE(ReadDetailSheet(handle, importLayout(), kSheet, dir, "P.mdb", &outcome));
    EXPECT_EQ("r8|1||/r10|1||/r12|1||", rows());
    EXPECT_EQ(3, outcome.rowsWritten);
    EXPECT_EQ(13, outcome.unreadFrom);
}

// Rows below B1 stay unread, and the outcome names the first of them when
// any cell there holds something (a text of blanks is nothing). Sheets the
// export writes reach row 65,536, past the 16-bit range.
TEST_F(SheetReaders, DetailRowsBelowTheLastRowAreUnreadAndNamed)
{
    struct Case {
        int lastRow;
        std::vector<std::pair<const char *, const char *>> below;
        int unreadFrom;
    };
    const Case cases[] = {
        {12, {}, 0},
        {12, {{"Z13", "   "}, {"C20", ""}}, 0},
        {12, {{"C40", "#0"}}, 13},
        {12, {{"AB13", "x"}}, 13}, // a column past the table's
        {32768, {}, 0},
        {40000, {{"B40001", "x"}, {"B40002", "#3"}}, 40001},
        {65536, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastRow);
        XlsCloseBook(XLS_CURRENT_BOOK);
        Cells cells = detail(QString::number(c.lastRow));
        row(cells, 8, "r8");
        row(cells, c.lastRow, "last");
        for (const auto &[ref, text] : c.below)
            cells[QString::fromLatin1(ref)] = QString::fromLatin1(text);
        book(cells);
        SheetReadOutcome outcome;
        ASSERT_TRUE(ReadDetailSheet(handle, importLayout(), kSheet, dir, "P.mdb", &outcome));
        EXPECT_EQ("r8|1||/last|1||", rows());
        EXPECT_EQ(c.unreadFrom, outcome.unreadFrom);
    }
}

// Texts longer than their field go in cut to its size; the outcome names
// each such column with its first few cells and the number cut. A text
// that just fills its field is not cut.
TEST_F(SheetReaders, TextsCutToTheirFieldsAreNamed)
{
    Cells cells = detail("12");
    const QString longName = QStringLiteral("一二三四五六七八九十一二三四五六七八九十超出");
    row(cells, 8, longName);
    cells["E8"] = QStringLiteral("甲乙丙丁戊");
    row(cells, 9, "b");
    cells["E9"] = QStringLiteral("甲乙丙丁");
    for (int r : {10, 11, 12}) {
        row(cells, r, "c" + QString::number(r));
        cells["E" + QString::number(r)] = QStringLiteral("长长长长长");
    }
    book(cells);
    SheetReadOutcome outcome;
    ASSERT_TRUE(ReadDetailSheet(handle, importLayout(), kSheet, dir, "P.mdb", &outcome));
    EXPECT_TRUE(rows().startsWith(longName.left(20) + QStringLiteral("|1||甲乙丙丁/b|1||甲乙丙丁/"))) << rows().toStdString();
    ASSERT_EQ(2u, outcome.cutTexts.size());
    EXPECT_EQ(0, outcome.cutTexts[0].column);
    EXPECT_EQ(QStringList{"B8"}, outcome.cutTexts[0].cells);
    EXPECT_EQ(1, outcome.cutTexts[0].count);
    EXPECT_EQ(3, outcome.cutTexts[1].column);
    EXPECT_EQ((QStringList{"E8", "E10", "E11"}), outcome.cutTexts[1].cells);
    EXPECT_EQ(4, outcome.cutTexts[1].count);

    // The declaration reader tells the same.
    XlsCloseBook(XLS_CURRENT_BOOK);
    Cells form = declaration("1");
    row(form, 9, longName);
    book(form);
    ASSERT_TRUE(ReadDeclarationSheet(handle, importLayout(), kSheet, dir, "P.mdb", &outcome));
    ASSERT_EQ(1u, outcome.cutTexts.size());
    EXPECT_EQ(QStringList{"B9"}, outcome.cutTexts[0].cells);
}

TEST_F(SheetReaders, DetailFindsColumnsByTheirLabels)
{
    struct Case {
        QStringList labels;
        bool read;
        const char *expected;
    };
    // Sheet columns B..E hold key, amount, date, text. A column whose label
    // moved is read from where the label stands; a label out of order
    // leaves its column and the later ones empty; without the key's label
    // the sheet is not read.
    const Case cases[] = {
        {{"A", "B", "C", "D", "E"}, true, "k|2|1900-01-02|note"},
        {{"A", "B", "x", "C", "D"}, true, "k|3||"},
        {{"A", "B", "D", "C", "E"}, true, "k|3||"},
        {{"A", "C", "B", "D", "E"}, true, "2|||"},
        {{"A", "", "C", "D", "E"}, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.labels.join(u',').toStdString());
        XlsCloseBook(XLS_CURRENT_BOOK);
        Cells cells = detail("8", c.labels);
        cells["B8"] = "k";
        cells["C8"] = "#2";
        cells["D8"] = "#3";
        cells["E8"] = "note";
        book(cells);
        if (c.read) {
            EXPECT_TRUE(ReadDetailSheet(handle, importLayout(), kSheet, dir, "P.mdb"));
            EXPECT_EQ(QString::fromLatin1(c.expected), rows());
        } else {
            expectRefused(ReadDetailSheet, importLayout(), SheetReadFailure::KeyLabelMissing);
        }
    }
}

TEST_F(SheetReaders, DetailLastRowThatIsNoneIsRefused)
{
    for (const char *b1 : {"", "abc", "6", "-3"}) {
        SCOPED_TRACE(b1);
        XlsCloseBook(XLS_CURRENT_BOOK);
        Cells cells = detail(QString::fromLatin1(b1));
        row(cells, 8, "new");
        book(cells);
        expectRefused(ReadDetailSheet, importLayout(), SheetReadFailure::BadRowCount);
        EXPECT_EQ(kOldRows, rows());
    }
    // 7: the export's row count of an empty table.
    XlsCloseBook(XLS_CURRENT_BOOK);
    book(detail("7"));
    EXPECT_TRUE(ReadDetailSheet(handle, importLayout(), kSheet, dir, "P.mdb"));
    EXPECT_EQ("", rows());
}

TEST(MatchHeaderColumns, LettersLeftToRightFromColumnB)
{
    const QString path = testenv::freshDir("labels") + "/l.xls";
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(path, 1, h));
    // Column A is never examined; F holds a label before its turn.
    for (auto [ref, text] : {std::pair{"A2", "B"}, {"B2", "B"}, {"C2", "x"}, {"D2", "D"}, {"E2", "C"},
                             {"F2", "D"}, {"G2", "E"}})
        XlsPutStr(QString::fromLatin1(text), QString::fromLatin1(ref));
    QStringList letters;
    MatchHeaderColumns("B", 4, letters);
    EXPECT_EQ(QStringList({"B", "E", "F", "G"}), letters);
    MatchHeaderColumns("B", 6, letters);
    EXPECT_EQ(QStringList({"B", "E", "F", "G", "", ""}), letters);
    MatchHeaderColumns("A", 2, letters);
    EXPECT_EQ(QStringList({"", ""}), letters);
    XlsCloseBook(XLS_CURRENT_BOOK);
}

TEST(MakeTableWriteRequest, TheLayoutsTableAndFields)
{
    ColumnLayout l;
    l.TableName = "Table03-02";
    l.Columns.resize(2);
    l.Columns[0].FieldName = "F1";
    l.Columns[1].FieldName = "F4";
    TableRequest r;
    r.Fields = {"old"};
    EXPECT_EQ(2, MakeTableWriteRequest(nullptr, r, l));
    EXPECT_EQ("Table03-02", r.Source);
    EXPECT_EQ("[Table03-02]", r.TableRef);
    EXPECT_EQ(QStringList({"F1", "F4"}), r.Fields);
}

// ---------------------------------------------------------------- a book another program wrote

namespace {

// Writes with python3-xlwt a book as a user fills it: a cover and three
// sheets, sheet 4 with its note in A1, the declaration sheet of the table
// (sheet 5) and its detail sheet (sheet 6). Formula cells carry the results
// a spreadsheet program stores after calculating them.
const char *const kUserBook = R"PY(
import struct, sys, xlwt
from xlwt import BIFFRecords

stored = {}
plain_formula = BIFFRecords.FormulaRecord.__init__
def formula_with_result(self, row, col, xf, rpn, calc_flags=0):
    plain_formula(self, row, col, xf, rpn, calc_flags)
    if (row, col) in stored:
        data = bytearray(self._rec_data)
        data[6:14] = struct.pack('<d', stored[(row, col)])
        self._rec_data = bytes(data)
BIFFRecords.FormulaRecord.__init__ = formula_with_result

def formula(ws, row, col, text, result):
    stored[(row, col)] = result
    ws.write(row, col, xlwt.Formula(text))

date = xlwt.easyxf(num_format_str='yyyy-mm-dd')
amount = xlwt.easyxf(num_format_str='#,##0.00')
wb = xlwt.Workbook(encoding='utf-8')
for name in ('封面', '说明', '汇总', '分类'):
    wb.add_sheet(name)
wb.add_sheet('备注').write(0, 0, '以下为各表')

def frame(ws, b1, labels):
    ws.write(0, 0, 'Table03-02')
    ws.write(0, 1, b1)
    for col, label in enumerate(labels):
        ws.write(1, col, label)
    ws.write(2, 0, '货币资金清查评估明细表')
    for col, caption in enumerate(('序号', '名称', '金额', '日期', '备注')):
        ws.write(6, col, caption)

ws = wb.add_sheet('3-2')
frame(ws, '1', 'ABCDE')
rows = [
    (1, '现金', '1,234.50', 36892, '人民币账户'),
    (2, '银行存款', 2500.75, '2003-06-30', 'ab'),
    (3, '', 99, 36900, 'x'),
    (4, ' 应收票据 ', None, None, ''),
    (5, '其他', '-1,000', None, None),
]
for i, (no, key, money, day, note) in enumerate(rows):
    r = 7 + i
    ws.write(r, 0, str(no))
    ws.write(r, 1, key)
    if isinstance(money, float):
        ws.write(r, 2, money, amount)
    elif money is not None:
        ws.write(r, 2, money)
    if isinstance(day, int):
        ws.write(r, 3, day, date)
    elif day is not None:
        ws.write(r, 3, day)
    if note is not None:
        ws.write(r, 4, note)
formula(ws, 10, 2, 'C8+C9', 3735.25)
formula(ws, 10, 3, 'D8+1', 36893)
ws.write(27, 1, '页外')

ws = wb.add_sheet('3-2明细')
frame(ws, '10', ['A', 'B', 'C', '说明', 'D', 'E'])
ws.write(7, 1, '甲'); ws.write(7, 2, 100); ws.write(7, 3, '附注'); ws.write(7, 4, 37000, date); ws.write(7, 5, 'xyzxyz')
ws.write(8, 1, ''); ws.write(8, 2, 5)
ws.write(9, 1, '乙'); formula(ws, 9, 2, 'C8*2', 200); formula(ws, 9, 4, 'E8', 37000); ws.write(9, 5, 'q')
ws.write(10, 1, '丙'); ws.write(10, 2, 7)
wb.save(sys.argv[1])
)PY";

} // namespace

TEST_F(SheetReaders, BookFilledByAUserInAnotherProgram)
{
    const QString path = dir + "user.xls";
    QByteArray out, err;
    ASSERT_EQ(0, testenv::runPython(QString::fromUtf8(kUserBook), {path}, &out, &err)) << err.toStdString();
    ASSERT_EQ(1, XlsReadBook(path, handle));

    SheetReadOutcome outcome;
    ASSERT_TRUE(ReadDeclarationSheet(handle, importLayout(kDeclarationRun), kSheet, dir, "P.mdb", &outcome));
    EXPECT_EQ(4, outcome.rowsWritten);
    EXPECT_EQ(QStringLiteral("现金|1234.5|2001-01-01|人民币账/银行存款|2500.75|2003-06-30|ab/"
                             "应收票据|3735.25|2001-01-02|/其他|-1000||"),
              rows());

    ASSERT_TRUE(ReadDetailSheet(handle, importLayout(), kSheet + 1, dir, "P.mdb", &outcome));
    EXPECT_EQ(2, outcome.rowsWritten);
    EXPECT_EQ(QStringLiteral("甲|100|2001-04-19|xyzx/乙|200|2001-04-19|q"), rows());
}

TEST(ReadCellByFormat, NumbersAsPlainDecimalTextOfFifteenDigits)
{
    const QString path = testenv::freshDir("numbers") + "/n.xls";
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(path, 1, h));
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {{0.1 + 0.2, "0.3"},          {-0.0, "0"},
                          {1e16, "10000000000000000"}, {1.5e-7, "0.00000015"},
                          {-1234567.125, "-1234567.125"}, {123456789012345678.0, "123456789012346000"}};
    int r = 1;
    for (const Case &c : cases) {
        const QString ref = "A" + QString::number(r++);
        XlsPutDouble(c.value, ref);
        EXPECT_EQ(QString::fromLatin1(c.text), ReadCellByFormat(ref, "###,###,###,##0.00;-###,###,###,##0.00;\"\"", 0))
            << c.text;
        EXPECT_EQ(QString::fromLatin1(c.text), ReadCellByFormat(ref, "", 0)) << c.text;
    }
    EXPECT_EQ("0", ReadCellByFormat("B1", "", 0));   // an empty cell
    XlsPutStr("abc", "B2");
    EXPECT_EQ("", ReadCellByFormat("B2", "@", 0));   // text length 0 keeps nothing
    EXPECT_EQ("", ReadCellByFormat("B3", "yyyy-mm-dd", 0));
    XlsCloseBook(XLS_CURRENT_BOOK);
}

// A date typed as text into a date column, in the forms users type: the
// numeric forms and the Chinese one with 年, 月 and 日. What is no date
// gives no date.
TEST(ReadCellByFormat, DatesTypedAsText)
{
    const QString path = testenv::freshDir("typed_dates") + "/d.xls";
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(path, 1, h));
    struct Case {
        const char *typed;
        const char *stored;
    };
    const Case cases[] = {
        {"2003-06-30", "2003/6/30"},        {"2003/6/1", "2003/6/1"},
        {"2003年6月1日", "2003/6/1"},       {" 2003 年 06 月 01 日 ", "2003/6/1"},
        {"2003年12月31日", "2003/12/31"},   {"2003年2月30日", ""},
        {"2003年6月", ""},                  {"2003年6月1日x", ""},
        {"6月1日", ""},
    };
    int r = 1;
    for (const Case &c : cases) {
        const QString ref = "A" + QString::number(r++);
        XlsPutStr(QString::fromUtf8(c.typed), ref);
        EXPECT_EQ(QString::fromUtf8(c.stored), ReadCellByFormat(ref, "yyyy-mm-dd", 0)) << c.typed;
    }
    XlsCloseBook(XLS_CURRENT_BOOK);
}

// Figures typed with a Chinese input method in its full-width mode
// (１２，３４５．６０) are the same figures as their ASCII forms; what reads as
// no number still gives 0.
TEST(ReadCellByFormat, FullWidthFiguresTypedAsText)
{
    const QString path = testenv::freshDir("full_width") + "/f.xls";
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(path, 1, h));
    struct Case {
        const char *typed;
        const char *format;
        const char *stored;
    };
    const char *amount = "###,###,###,##0.00;-###,###,###,##0.00;\"\"";
    const Case cases[] = {
        {"１２，３４５．６０", amount, "12345.6"},
        {"－５００", amount, "-500"},
        {"\u3000７５\u3000", "", "75"},
        {"12,345.60", amount, "12345.6"},
        {"壹佰", amount, "0"},
        {"１２ａ", amount, "0"},
        {"２００３－０６－３０", "yyyy-mm-dd", "2003/6/30"},
        {"２００３年６月１日", "yyyy-mm-dd", "2003/6/1"},
    };
    int r = 1;
    for (const Case &c : cases) {
        const QString ref = "A" + QString::number(r++);
        XlsPutStr(QString::fromUtf8(c.typed), ref);
        EXPECT_EQ(QString::fromUtf8(c.stored), ReadCellByFormat(ref, QString::fromUtf8(c.format), 0)) << c.typed;
    }
    XlsCloseBook(XLS_CURRENT_BOOK);
}
