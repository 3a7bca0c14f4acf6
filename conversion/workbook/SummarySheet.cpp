#include "conversion/workbook/SummarySheet.h"

#include "conversion/shell/clsTable.h"
#include "conversion/workbook/ColumnLayout.h"

namespace lirvane {

QString SummaryReferenceText(qint32 chartCode, const clsTable &table)
{
    const QString code = table.TableName();
    if (chartCode != 1 && code == QLatin1String("Table11"))
        return QStringLiteral("B8:C%1").arg(table.SumRow() + 6);
    if (chartCode == 1 && code == QLatin1String("Table12"))
        return QStringLiteral("C8:D%1").arg(table.SumRow() + 6);
    if (chartCode == 1 && code == QLatin1String("Table03")) {
        const QString letter = ColumnLetter(table.SumCol(2));
        return QStringLiteral("%111,%118").arg(letter);
    }
    if (table.InputRow() > 0)
        return QStringLiteral("C%1").arg(table.InputRow() + 7);
    return QString();
}

bool WriteSummarySheet(int32_t, const TableJob &, std::vector<ColumnDef> &, qint16, const clsTable &, QString *fault)
{
    if (fault)
        *fault = QStringLiteral("not written yet");
    return false;
}

} // namespace lirvane
