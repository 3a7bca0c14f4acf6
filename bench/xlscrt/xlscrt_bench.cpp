// Writes a workbook of 90 declaration-style sheets (29-row pages, 12 columns,
// borders, number formats, sum formulas) and one sheet of 30,000 rows by 12
// columns through the library calls, saves it, opens it again and reads
// every cell. Last line:
//   cells_per_s_write=N cells_per_s_read=N peak_rss_mb=N
#include "platform/xlscrt/workbook.h"
#include "platform/xlscrt/xlscrt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

using namespace xlscrt;

namespace {

// Sets 7 in the top byte and leaves the lower 24 bits zero. The four border calls receive it as
// one number.
constexpr int kHair = 7 << 24;
constexpr int kColumns = 12;
// The three sections apply to positive, negative and zero amounts: 1234.5 shows as 1,234.50,
// -1234.5 as -1,234.50, and zero as an empty cell.
const QString kAmount = QStringLiteral("###,###,###,##0.00;-###,###,###,##0.00;\"\"");

// The kernel gives the value in kB after the label. substr(6) drops the label, and stol skips the
// blanks and stops before the unit, so 204800 kB gives 200. Returns 0 where there is no such line.
long peakRssMb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return 0;
}

// Columns count from 0 and rows from 1, so ref(1, 8) is B8. One letter is enough only for columns
// 0 to 25.
QString ref(int col, int row) { return QChar(u'A' + col) + QString::number(row); }

// One sheet as the declaration writer lays it out; returns the cells written.
long declarationSheet(int sheet)
{
    long cells = 0;
    // Selects the sheet that the calls after it write to; they name only a cell or a range. Sheets
    // count from 0.
    XlsSheetNo(sheet);
    XlsPutSheetName(QStringLiteral("表%1").arg(sheet));
    XlsPageMode(9, -1, 0, -1, -1);
    XlsSetMargin(15, 15, 20, 5);
    const QChar last(u'A' + kColumns - 1);
    // Goes down each column in turn: 6 title rows, 23 table rows and 2 closing rows. That makes 31
    // rows by 12 columns, or 372 cells a sheet.
    for (int col = 0; col < kColumns; ++col) {
        for (int row = 1; row <= 6; ++row) {
            const QString r = ref(col, row);
            if (row <= 2)
                XlsPutRowHeight(1, r);
            if (row == 3) {
                XlsPutRowHeight(27, r);
                // The title row is formatted as the whole range A3:L3, and again for each of the
                // 12 columns. Only the text is put once, at the first column.
                const QString range = QStringLiteral("A3:") + last + QStringLiteral("3");
                XlsPutFontPoint(18, range);
                XlsPutFontStyle(1, range);
                XlsPutPosVert(1, range);
                XlsPutPosHorz(26, range);
                XlsPutFormat(QStringLiteral("@"), range);
                XlsPutFit(-1, range);
                if (col == 0)
                    XlsPutStr(QStringLiteral("资产清查评估申报表"), range);
            } else {
                XlsPutFontStyle(0, r);
                XlsPutPosVert(1, r);
                XlsPutPosHorz(22, r);
                XlsPutFormat(QStringLiteral("@"), r);
                XlsPutFit(-1, r);
                if (row == 1 && col == 0)
                    XlsPutStr(QStringLiteral("Table03-%1").arg(sheet), r);
            }
            ++cells;
        }
        // Written after the loop above has given row 2 its text format.
        XlsPutStr(QString(QChar(u'A' + col)), ref(col, 2));
        for (int row = 7; row <= 29; ++row) {
            const QString r = ref(col, row);
            if (row == 7)
                XlsPutOverReturn(-1, r);
            XlsPutColWidth(10, r);
            XlsPutLineTop(kHair, r);
            XlsPutLineBottom(kHair, r);
            XlsPutLineLeft(kHair, r);
            XlsPutLineRight(kHair, r);
            XlsPutPosVert(1, r);
            XlsPutPosHorz(row == 7 ? 22 : 23, r);
            // The first column is formatted as text and the others as amounts, the heading row
            // included.
            XlsPutFormat(col == 0 ? QStringLiteral("@") : kAmount, r);
            XlsPutFit(-1, r);
            // Row 7 holds headings, rows 8 to 27 amounts, row 28 their sum and row 29 the sum of
            // row 28 alone. In column B, B8 is 803 and B28 is =SUM(B8:B27). Below its heading,
            // column A gets formats but no content.
            if (row == 7)
                XlsPutStr(QStringLiteral("栏目%1").arg(col), r);
            else if (row == 28 && col > 0)
                XlsPutFunc(QStringLiteral("=SUM(%1:%2)").arg(ref(col, 8), ref(col, 27)), 0, r);
            else if (row == 29 && col > 0)
                XlsPutFunc(QStringLiteral("=SUM(%1)").arg(ref(col, 28)), 0, r);
            else if (row >= 8 && row <= 27 && col > 0)
                XlsPutDouble(row * 100.25 + col, r);
            ++cells;
        }
        for (int row = 30; row <= 31; ++row) {
            const QString r = ref(col, row);
            XlsPutFontName(QStringLiteral("宋体"), r);
            XlsPutFontColor(8, r);
            XlsPutFontULine(0, r);
            XlsPutFontPoint(10, r);
            XlsPutFormat(QStringLiteral("@"), r);
            if (col == 0)
                XlsPutStr(row == 30 ? QStringLiteral("资产占有单位填表人:") : QStringLiteral("填表日期:"), r);
            // Counts every cell visited, including those that received only formats.
            ++cells;
        }
    }
    return cells;
}

long bigSheet(int sheet, int rows)
{
    XlsSheetNo(sheet);
    XlsPutSheetName(QStringLiteral("明细"));
    // One call formats all the amounts, where the declaration sheets format cell by cell. Data
    // begins at row 8, so 30,000 rows end at row 30007.
    XlsPutFormat(kAmount, QStringLiteral("B8:L%1").arg(rows + 7));
    long cells = 0;
    for (int row = 8; row < rows + 8; ++row) {
        const QString rowText = QString::number(row); // as a sheet writer builds its references
        XlsPutStr(QString::number(row - 7), QLatin1Char('A') + rowText);
        ++cells;
        for (int col = 1; col < kColumns; ++col) {
            // The names repeat after 5,000 rows, so 30,000 cells share 5,000 different texts. Row
            // 8 and row 5008 both hold 资产8.
            if (col == 1)
                XlsPutStr(QStringLiteral("资产%1").arg(row % 5000), QLatin1Char('B') + rowText);
            else
                XlsPutDouble(row * 0.5 + col, QChar(u'A' + col) + rowText);
            ++cells;
        }
    }
    return cells;
}

} // namespace

int main()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("bench.xls");
    const int declarationSheets = 90, bigRows = 30000;

    QElapsedTimer timer;
    timer.start();
    int32_t handle;
    if (!XlsOpenBook(path, 1, handle)) {
        std::fprintf(stderr, "cannot create the book\n");
        return 1;
    }
    // The default font is set before the sheets are added and filled.
    XlsPutDefFontName(QStringLiteral("宋体"));
    XlsPutDefFontPoint(10);
    // Together with the sheet the book starts with, this makes 91: numbers 0 to 89 for the
    // declarations and 90 for the big sheet.
    XlsAddSheet(declarationSheets);
    long written = 0;
    for (int s = 0; s < declarationSheets; ++s)
        written += declarationSheet(s);
    written += bigSheet(declarationSheets, bigRows);
    // Taken before the book is closed, because closing is what saves it. The difference from
    // writeSeconds below is the time of the save.
    const double cellSeconds = timer.nsecsElapsed() / 1e9;
    if (!XlsCloseBook(-1)) {
        std::fprintf(stderr, "cannot save the book\n");
        return 1;
    }
    const double writeSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("write: cells %.3f s, save %.3f s\n", cellSeconds, writeSeconds - cellSeconds);

    timer.restart();
    if (!XlsReadBook(path, handle)) {
        std::fprintf(stderr, "cannot open the book again\n");
        return 1;
    }
    const double openSeconds = timer.nsecsElapsed() / 1e9;
    long read = 0;
    double checksum = 0;
    QString text;
    // Fetched after XlsReadBook, so that it is the book just opened. It serves only to learn the
    // row count; the cells are read through the library calls.
    xls::Workbook *book = currentBook();
    for (int s = 0; s <= declarationSheets; ++s) {
        XlsSheetNo(s);
        // lastRow() counts from 0, while cell references count from 1.
        const int rows = book->sheet(s)->lastRow() + 1;
        for (int row = 1; row <= rows; ++row) {
            const QString rowText = QString::number(row);
            for (int col = 0; col < kColumns; ++col) {
                XlsGetStr(text, 256, QChar(u'A' + col) + rowText);
                // Adding up the text lengths makes use of every cell read and gives a figure to
                // compare between runs; a change in the length of the texts shows up in it.
                checksum += text.size();
                // Empty cells count too, as every row is read across all 12 columns.
                ++read;
            }
        }
    }
    XlsCloseBook(-1);
    // Covers opening, reading and closing, so the read rate below is for the whole pass, just as
    // the write rate includes the save.
    const double readSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("read: open %.3f s, cells %.3f s\n", openSeconds, readSeconds - openSeconds);
    std::printf("file_bytes=%lld sheets=%d checksum=%.0f\n", static_cast<long long>(QFile(path).size()),
                declarationSheets + 1, checksum);
    std::printf("write: %ld cells in %.3f s; read: %ld cells in %.3f s\n", written, writeSeconds, read, readSeconds);
    std::printf("cells_per_s_write=%.0f cells_per_s_read=%.0f peak_rss_mb=%ld\n", written / writeSeconds,
                read / readSeconds, peakRssMb());
    return 0;
}
