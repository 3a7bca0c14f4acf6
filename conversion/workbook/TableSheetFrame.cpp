/*
 * Lays out what table sheets have in common: column widths, header rows, caption wrapping, and the
 * borders, position and format of cells. The writers act on the library's current book and sheet,
 * so FrameSetUp has to come before them. FrameColumnsFit and FrameColumnWidths only compute, which
 * lets a caller refuse a layout before anything is written. A width of -1 from
 * FrameWidthCharacters stays in the list, and FrameFormCell hands the width it gets to the library
 * unchanged.
 */
#include "conversion/workbook/TableSheetFrame.h"

#include "conversion/shell/basMisc.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "platform/win/numbers.h"

#include <cmath>
#include <optional>
#include <limits>

namespace lirvane {

namespace {

constexpr int kFrameTitleRow = 3;
// The widest column the library takes, in characters.
constexpr double kWidestColumn = 255;
// Height of one caption line in points.
constexpr double kCaptionLinePoints = 15;
const QString kFontName = QStringLiteral("宋体");
const QString kHolderSeal = QStringLiteral("资产占有单位(公章)");
const QString kPageCounter = QStringLiteral("共1页第1页");
const QString kCurrency = QStringLiteral("金额单位: 人民币元");

// The print width as a number, or false when the text is none.
bool printWidth(const QString &text, double &value)
{
    const std::optional<double> n = win::parseNumber(text);
    // An infinity or NaN would spoil the sum for every column, so it counts as no number; value
    // keeps its old content then.
    if (!n || !std::isfinite(*n))
        return false;
    value = *n;
    return true;
}

} // namespace

QString FrameRef(int col, int row)
{
    return CELL(ColumnLetter(col) + QString::number(row), 0, 0);
}

bool FrameColumnWidths(const std::vector<ColumnDef> &cols, int extraShare, std::vector<int> &widths,
                       QString *fault)
{
    // Cleared first, so a failed call leaves an empty list rather than the widths of an earlier
    // table.
    widths.clear();
    double sum = extraShare > 0 ? extraShare : 0;
    std::vector<double> values;
    for (const ColumnDef &c : cols) {
        double v = 0;
        if (!printWidth(c.Width, v)) {
            if (fault)
                *fault = QStringLiteral("列“%1”的打印宽度“%2”不是数字。").arg(c.Caption, c.Width);
            return false;
        }
        values.push_back(v);
        // The sum takes whole parts, but the shares below use the full widths, so fractions push
        // the total up: two columns of 10.9 give a sum of 20 and 63 characters each, 126 in all.
        sum += std::floor(v);
    }
    // A sum of 0 would divide by zero below; negative widths lower the sum and can bring it there.
    // The upper bound is 32767.
    if (sum <= 0 || sum > std::numeric_limits<qint16>::max()) {
        if (fault)
            *fault = QStringLiteral("各列打印宽度之和%1无法使用。").arg(sum);
        return false;
    }
    // 2540 / 22 is the 115 characters to share out. Widths 10 and 20 with an extraShare of 10 make
    // the sum 40 and the factor 63.5, which gives 29, 58 and 29 characters.
    const double factor = 2540.0 / sum;
    // The remarks column's width goes last, after those of cols, so widths then has one entry more
    // than cols.
    if (extraShare > 0)
        values.push_back(extraShare);
    for (double v : values)
        widths.push_back(FrameWidthCharacters(v * factor / 22));
    return true;
}

int FrameWidthCharacters(double share)
{
    // Rounding comes before the range test: 2.5 gives 2, 255.4 still fits as 255, and -0.4 becomes
    // 0 rather than -1. A NaN fails both comparisons and gives -1.
    const double w = std::nearbyint(share);
    return w >= 0 && w <= kWidestColumn ? int(w) : -1;
}

bool FrameColumnsFit(int columns, QString *fault)
{
    if (columns >= 1 && columns <= kSheetColumns)
        return true;
    if (fault)
        *fault = QStringLiteral("表格有%1列，超出工作表的A到Z列。").arg(columns);
    return false;
}

void FrameSetUp(int32_t book, qint16 sheetNo, const QString &sheetName)
{
    // The book has to be selected before the sheet number, which counts within the current book.
    XlsSelectBook(book);
    XlsSheetNo(sheetNo);
    XlsPutSheetName(sheetName);
    XlsPutDefFontName(kFontName);
    XlsPutDefFontPoint(10);
}

void WriteFrameHeader(const TableJob &job, const FrameHeader &header)
{
    const int last = header.columns - 1;
    const QString titleRange = CELL(FrameRef(0, kFrameTitleRow) + u':' + ColumnLetter(last) +
                                        QString::number(kFrameTitleRow),
                                    0, 0);
    for (int col = 0; col <= last; ++col) {
        for (int row = 1; row <= 6; ++row) {
            QString ref = FrameRef(col, row);
            if (row <= 2)
                XlsPutRowHeight(1, ref);
            else if (row == kFrameTitleRow)
                XlsPutRowHeight(27, ref);
            if (row == kFrameTitleRow) {
                XlsPutFontPoint(18, ref);
                XlsPutFontStyle(XLS_STYLE_BOLD, ref);
            } else {
                if (header.pointTen)
                    XlsPutFontPoint(10, ref);
                XlsPutFontStyle(XLS_STYLE_NORMAL, ref);
            }
            XlsPutPosVert(XLS_VPOS_CENTER, ref);
            // The first match wins, so the order matters: A6 stays left-aligned for the holder's
            // text even when column A is also the last column.
            if (row == 6 && col == 0) {
                XlsPutPosHorz(XLS_POS_LEFT, ref);
            } else if (row >= 4 && col == last) {
                XlsPutPosHorz(XLS_POS_RIGHT, ref);
            } else if (row == kFrameTitleRow) {
                // From here on ref is the whole title row, A3 to the last column, so the position,
                // text format, shrink to fit and title text below go to that range and not to the
                // single cell.
                ref = titleRange;
                XlsPutPosHorz(XLS_POS_CENTER_ACROSS, ref);
            } else {
                XlsPutPosHorz(XLS_POS_CENTER, ref);
            }
            XlsPutFormat(QStringLiteral("@"), ref);
            XlsPutFit(XLS_ON, ref);
            if (row == 1 && col == 0)
                XlsPutStr(job.TableName, ref);
            else if (row == 1 && col == 1)
                XlsPutStr(header.b1, ref);
            else if (row == 1 && col == 2 && !header.c1.isEmpty())
                XlsPutStr(header.c1, ref);
            else if (row == 6 && col == 0)
                XlsPutStr(kHolderSeal, ref);
            else if (row == kFrameTitleRow && col == 0)
                XlsPutStr(job.Title, ref);
            else if (row == 4 && col == last)
                XlsPutStr(job.SheetName, ref);
            else if (row == 5 && col == last)
                XlsPutStr(kPageCounter, ref);
            else if (row == 6 && col == last)
                XlsPutStr(kCurrency, ref);
        }
    }
}

void FrameCaptionLines(QString &caption, const QString &ref, int *largest)
{
    XlsPutOverReturn(XLS_ON, ref);
    const int lines = SplitCaptionLines(caption, QStringLiteral("\\"), QString(QChar(10)));
    // The height belongs to the whole row, so a later, shorter caption must not lower it: captions
    // of 2, 3 and 2 lines set 30, then 45, then nothing. The caller has to pass the same *largest
    // for all cells of the row.
    if (lines > 1 && lines > *largest) {
        *largest = lines;
        XlsPutRowHeight(kCaptionLinePoints * lines, ref);
    }
}

void FrameBorders(const QString &ref)
{
    XlsPutLineTop(XLS_LINE_HAIR, ref);
    XlsPutLineBottom(XLS_LINE_HAIR, ref);
    XlsPutLineLeft(XLS_LINE_HAIR, ref);
    XlsPutLineRight(XLS_LINE_HAIR, ref);
    XlsPutPosVert(XLS_VPOS_CENTER, ref);
}

void FrameAlign(const QString &align, const QString &ref)
{
    switch (SafeCInt(align)) {
    case 0: XlsPutPosHorz(XLS_POS_LEFT, ref); break;
    case 1: XlsPutPosHorz(XLS_POS_CENTER, ref); break;
    case 2: XlsPutPosHorz(XLS_POS_RIGHT, ref); break;
    default: break;
    }
}

void FrameFormCell(const ColumnDef *entry, int width, bool captionRow, const QString &ref)
{
    XlsPutColWidth(width, ref);
    FrameBorders(ref);
    // Only the position depends on captionRow; a caption cell still gets its column's number
    // format below.
    if (captionRow)
        XlsPutPosHorz(XLS_POS_CENTER, ref);
    else if (entry)
        FrameAlign(entry->Align, ref);
    else
        XlsPutPosHorz(XLS_POS_LEFT, ref);
    if (!entry)
        XlsPutFormat(QStringLiteral("@"), ref);
    else if (!entry->Format.isEmpty())
        XlsPutFormat(entry->Format, ref);
    XlsPutFit(XLS_ON, ref);
}

void FramePutFigure(const QString &value, const QString &ref)
{
    if (value.isEmpty())
        return;
    // Commas are dropped wherever they stand, without a check of the grouping, so "12,5" is
    // written as 125. Text that is no number goes out below as it came, blanks and commas
    // included.
    const std::optional<double> n = win::parseNumber(RemoveChars(value.trimmed(), QStringLiteral(",")));
    if (n && std::isfinite(*n))
        XlsPutDouble(*n, ref);
    else
        XlsPutStr(value, ref);
}

} // namespace lirvane
