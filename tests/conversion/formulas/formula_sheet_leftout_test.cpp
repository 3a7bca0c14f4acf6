// The formula cells the formula sheet cannot list, handed back to the run so
// that the user is told about them.
#include "conversion/formulas/formula_sheet.h"
#include "conversion/formulas/row_layouts.h"
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"
#include "platform/xlscrt/xlscrt.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace lirvane;

namespace {

std::unique_ptr<clsTable> table(const QString &code, const QString &sheet, qint16 type, int maxCol)
{
    auto t = std::make_unique<clsTable>();
    t->SetTableName(code);
    t->SetTableType(type);
    t->SetSzCaption(0, sheet);
    t->InitTableCaption(qint16(maxCol));
    return t;
}

} // namespace

// "Table10" takes rows 1 to 6 from the totals of the six tables after it;
// a catalogue that ends after three of them leaves rows 4 to 6 out, and
// only those. Its own sum (row 7) is listed.
TEST(FormulaSheetLeftOut, ReferencesPastTheCatalogue)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    InstallCaptionFillers();
    G_ChartCode = 0;
    G_Tables.clear();
    G_Tables.resize(6);
    G_Tables[2] = table(QStringLiteral("Table10"), QStringLiteral("10"), 3, 5);
    for (int p = 3; p <= 5; ++p)
        G_Tables[size_t(p)] = table(QStringLiteral("Table10-0%1").arg(p - 2), QStringLiteral("10-%1").arg(p - 2), 2, 4);

    int32_t h = 0;
    ASSERT_EQ(1, xlscrt::XlsOpenBook(dir.filePath("book.xls"), 1, h));
    ASSERT_EQ(1, xlscrt::XlsAddSheet(4 + 4));
    const FormulaSheetResult r = WriteFormulaSheet(h, 4);
    ASSERT_EQ(1, xlscrt::XlsCloseBook(h));
    G_Tables.clear();

    EXPECT_TRUE(r.written);
    EXPECT_EQ(5, G_FormulaRow); // rows 1 to 3 and 7
    std::vector<QString> cells;
    for (const LeftOutFormula &f : r.leftOut) {
        EXPECT_EQ(QStringLiteral("10"), f.sheetName);
        EXPECT_EQ(QStringLiteral("Table10"), f.tableCode);
        cells.push_back(f.cell);
    }
    EXPECT_EQ((std::vector<QString>{"F11", "F12", "F13"}), cells);
}

// Without a book to add the sheet to, nothing is written and the run hears so.
TEST(FormulaSheetLeftOut, NoSheetWithoutABook)
{
    xlscrt::XlsCloseBook(-1);
    G_Tables.clear();
    EXPECT_FALSE(WriteFormulaSheet(0, 3).written);
}
