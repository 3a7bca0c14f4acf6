#include "conversion/workbook/ReportSheet.h"

namespace lirvane {

bool WriteReportSheet(int32_t, const TableJob &, ColumnLayout &, qint16, const QString &, const clsTable &,
                      QString *fault)
{
    if (fault)
        *fault = QStringLiteral("not written yet");
    return false;
}

} // namespace lirvane
