#include "conversion/workbook/SummarySheet.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"
#include "conversion/workbook/ColumnLayout.h"
#include "conversion/workbook/TableSheetFrame.h"
#include "conversion/workbook/basXlsControlDeclare.h"

namespace lirvane {

namespace {

// The remarks column's print width.
constexpr int kRemarksShare = 400;
// Top margins in millimetres: "Table02", the longest layout, gets the
// narrower one; the bottom margin is the same on every summary sheet.
const QString kBalanceSheet = QStringLiteral("Table02");
constexpr double kBalanceSheetTop = 10;
constexpr double kSummaryTop = 20;
constexpr double kSummaryBottom = 5;

} // namespace

QString SummaryReferenceText(qint32 chartCode, const clsTable &table)
{
    const QString code = table.TableName();
    if (chartCode != 1 && code == QLatin1String("Table11"))
        return QStringLiteral("B8:C%1").arg(table.SumRow() + 6);
    if (chartCode == 1 && code == QLatin1String("Table12"))
        return QStringLiteral("C8:D%1").arg(table.SumRow() + 6);
    if (chartCode == 1 && code == QLatin1String("Table03")) {
        // A last column past Z has no letter: no reference rather than a
        // broken one.
        const QString letter = ColumnLetter(table.SumCol(2));
        if (letter.isEmpty())
            return QString();
        return letter + QStringLiteral("11,") + letter + QStringLiteral("18");
    }
    if (table.InputRow() > 0)
        return QStringLiteral("C%1").arg(table.InputRow() + 7);
    return QString();
}

bool WriteSummarySheet(int32_t book, const TableJob &job, std::vector<ColumnDef> &cols, qint16 sheetNo,
                       const clsTable &table, QString *fault)
{
    const int entries = int(cols.size());
    const int columns = entries + 1; // and the remarks column
    std::vector<int> widths;
    if (!FrameColumnsFit(columns, fault) || !FrameColumnWidths(cols, kRemarksShare, widths, fault))
        return false;
    const int last = columns - 1;
    // One sheet row per layout row, below the captions.
    const int lastRow = kFrameCaptionRow + qMax<int>(table.TableRow(), 0);

    FrameSetUp(book, sheetNo, job.SheetName);
    XlsPageMode(XLS_PAPER_A4, XLS_DEFAULT, XLS_LANDSCAPE, XLS_DEFAULT, XLS_DEFAULT);
    WriteFrameHeader(job, FrameHeader{columns, QStringLiteral("0"), SummaryReferenceText(G_ChartCode, table), true});

    int largest = 0;
    for (int col = 0; col <= last; ++col) {
        ColumnDef *entry = col < entries ? &cols[size_t(col)] : nullptr;
        XlsPutStr(ColumnLetter(col), FrameRef(col, 2));
        for (int row = kFrameCaptionRow; row <= lastRow; ++row) {
            const QString ref = FrameRef(col, row);
            if (row == kFrameCaptionRow) {
                if (entry)
                    FrameCaptionLines(entry->Caption, ref, &largest);
                else
                    XlsPutOverReturn(XLS_ON, ref);
            }
            // Row codes in A, item names in B.
            if (col <= 1 && row > kFrameCaptionRow)
                XlsPutStr(table.szCaptionData(col + 1, row - kFrameCaptionRow), ref);
            FrameFormCell(entry, widths[size_t(col)], row == kFrameCaptionRow, ref);
            if (row == kFrameCaptionRow)
                XlsPutStr(entry ? entry->Caption : QStringLiteral("备注"), ref);
            if (col == 0 && row == kFrameCaptionRow)
                XlsSetMargin(XLS_DEFAULT, XLS_DEFAULT, job.TableName == kBalanceSheet ? kBalanceSheetTop : kSummaryTop,
                             kSummaryBottom);
        }
    }
    return true;
}

} // namespace lirvane
