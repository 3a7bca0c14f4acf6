/*
 * Builds a blank, printable form for one table, cell by cell, through the Xls calls.
 * WriteDeclarationSheet first settles the column count and widths, then sets up the sheet and
 * header, and then goes column by column from the caption row down to the total row, with the
 * footer last. Nothing is read from a project database here: captions, formats and totals come
 * from the column list, and the few pre-filled texts from the table object.
 */
#include "conversion/workbook/DeclarationSheet.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/workbook/TableSheetFrame.h"
#include "conversion/workbook/basXlsControlDeclare.h"

namespace lirvane {

namespace {

// The form's twenty input rows follow the captions; the subtotal row sums
// them, the total row takes the subtotal, and two footer lines close it.
constexpr int kDeclarationInputRows = 20;
// With the captions on row 7, the input rows are 8 to 27, the subtotal is row 28, the total row 29
// and the footer rows 30 and 31.
constexpr int kDeclarationSubtotalRow = kFrameCaptionRow + kDeclarationInputRows + 1;
constexpr int kDeclarationTotalRow = kDeclarationSubtotalRow + 1;
constexpr int kDeclarationFooterRow = kDeclarationTotalRow + 1;
// The remarks column's print width.
constexpr int kRemarksShare = 400;
const QString kPrefilledTable = QStringLiteral("Table07-01");

} // namespace

bool WriteDeclarationSheet(int32_t book, const TableJob &job, std::vector<ColumnDef> &cols, qint16 sheetNo,
                           const clsTable *table, QString *fault)
{
    const int entries = int(cols.size());
    const int columns = entries + 1; // and the remarks column
    std::vector<int> widths;
    // Both checks come before the first Xls call, so a refusal leaves the sheet untouched.
    if (!FrameColumnsFit(columns, fault) || !FrameColumnWidths(cols, kRemarksShare, widths, fault))
        return false;
    const int last = columns - 1;
    // The null test stands before TableName(), because table may be left out by the caller.
    const bool prefill = G_ChartCode != 1 && table && table->TableName() == kPrefilledTable;

    // Only this call is given book and sheetNo; the Xls calls after it name just a cell, so it has
    // to come first.
    FrameSetUp(book, sheetNo, job.SheetName);
    XlsPageMode(XLS_PAPER_A4, XLS_DEFAULT, XLS_LANDSCAPE, XLS_DEFAULT, XLS_DEFAULT);
    XlsSetMargin(15, 15, 20, 5);
    WriteFrameHeader(job, FrameHeader{columns, QStringLiteral("1"), QString(), false});

    int largest = 0;
    for (int col = 0; col <= last; ++col) {
        const QString letter = ColumnLetter(col);
        // The remarks column has no entry, so entry is null there and each use below has to test
        // it.
        ColumnDef *entry = col < entries ? &cols[size_t(col)] : nullptr;
        XlsPutStr(letter, FrameRef(col, 2));
        for (int row = kFrameCaptionRow; row <= kDeclarationTotalRow; ++row) {
            const QString ref = FrameRef(col, row);
            if (row == kFrameCaptionRow) {
                // Must run before the caption is put below, since it changes entry->Caption
                // itself, turning the "\" marks into line feeds.
                if (entry)
                    FrameCaptionLines(entry->Caption, ref, &largest);
                else
                    XlsPutOverReturn(XLS_ON, ref);
            }
            // The first input row asks for item 1. The loop also covers the subtotal and total
            // rows, where the labels put later replace column A's text.
            if (prefill && col <= 1 && row > kFrameCaptionRow)
                XlsPutStr(table->szCaptionData(col + 1, row - kFrameCaptionRow), ref);
            FrameFormCell(entry, widths[size_t(col)], row == kFrameCaptionRow, ref);
            const QString sumOf = letter + QString::number(kDeclarationSubtotalRow);
            if (row == kFrameCaptionRow) {
                XlsPutStr(entry ? entry->Caption : QStringLiteral("备注"), ref);
            } else if (row == kDeclarationSubtotalRow) {
                if (col == 0) {
                    XlsPutPosHorz(XLS_POS_CENTER, ref);
                    XlsPutStr(QStringLiteral("小 计"), ref);
                } else if (entry && entry->Totalled) {
                    // For column D this gives =SUM(D8:D27), and the total row below takes
                    // =SUM(D28).
                    XlsPutFunc(QStringLiteral("=SUM(%1%2:%1%3)")
                                   .arg(letter)
                                   .arg(kFrameCaptionRow + 1)
                                   .arg(kFrameCaptionRow + kDeclarationInputRows),
                               0, ref);
                    XlsPutStr(QStringLiteral("1"), FrameRef(col, 1));
                }
            } else if (row == kDeclarationTotalRow) {
                if (col == 0) {
                    XlsPutPosHorz(XLS_POS_CENTER, ref);
                    XlsPutStr(QStringLiteral("合 计"), ref);
                } else if (entry && entry->Totalled) {
                    XlsPutFunc(QStringLiteral("=SUM(%1)").arg(sumOf), 0, ref);
                }
            }
        }
    }

    for (int col = 0; col <= last; ++col) {
        // Every column's footer cells are formatted, but only column A gets text.
        for (int row = kDeclarationFooterRow; row <= kDeclarationFooterRow + 1; ++row) {
            const QString ref = FrameRef(col, row);
            XlsPutFontName(QStringLiteral("宋体"), ref);
            XlsPutFontColor(XLS_COLOR_BLACK, ref);
            XlsPutFontULine(XLS_ULINE_NONE, ref);
            XlsPutFontPoint(10, ref);
            XlsPutFontStyle(XLS_STYLE_NORMAL, ref);
            XlsPutPosVert(XLS_VPOS_CENTER, ref);
            XlsPutPosHorz(XLS_POS_GENERAL, ref);
            XlsPutFormat(QStringLiteral("@"), ref);
            if (col == 0 && row == kDeclarationFooterRow)
                XlsPutStr(QStringLiteral("资产占有单位填表人:"), ref);
            else if (col == 0)
                XlsPutStr(QStringLiteral("填表日期:           年      月      日"), ref);
        }
    }
    return true;
}

} // namespace lirvane
