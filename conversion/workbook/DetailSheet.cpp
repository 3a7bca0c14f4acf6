#include "conversion/workbook/DetailSheet.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/basMisc.h"
#include "conversion/shell/basReadWrite.h"
#include "conversion/workbook/SheetReaders.h"
#include "conversion/workbook/TableSheetFrame.h"
#include "conversion/workbook/basConvertFun.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "platform/dao/dao.h"

#include <QDate>

#include <optional>

namespace lirvane {

namespace {

constexpr int kLeastDataRows = 20;
constexpr int kProgressPerRow = 10;
const QString kDateFormat = QStringLiteral("yyyy-mm-dd");

// The day number of a date text ("yyyy-mm-dd", or "yyyy/M/d"), counted from
// 30 December 1899; false when the text is no date.
bool dayNumber(const QString &text, double &day)
{
    const std::optional<QDateTime> d = dao::parseDate(text.trimmed());
    if (!d)
        return false;
    day = double(QDate(1899, 12, 30).daysTo(d->date()));
    return !DateNumToStr(qint32(day)).isEmpty();
}

// How a column's values are written, by its format.
enum class ValueKind { Text, Date, Number };

ValueKind valueKind(const QString &format)
{
    if (format.isEmpty() || format == u'@')
        return ValueKind::Text;
    return format == kDateFormat ? ValueKind::Date : ValueKind::Number;
}

// One value by its column's format: text as text, a date as its day
// number, anything else as the number it reads as (a figure that is no
// number keeps its text). A date that cannot be read leaves the cell empty.
void putValue(const QString &value, ValueKind kind, const QString &ref)
{
    if (value.isEmpty())
        return;
    switch (kind) {
    case ValueKind::Text:
        XlsPutStr(value, ref);
        break;
    case ValueKind::Date: {
        double day = 0;
        if (dayNumber(value, day))
            XlsPutDouble(day, ref);
        break;
    }
    case ValueKind::Number:
        FramePutFigure(value, ref);
        break;
    }
}

} // namespace

int ReadTableData(const QString &dbFile, const ColumnLayout &layout, QStringList &values)
{
    values.clear();
    if (layout.TableName.contains(u'[') || layout.TableName.contains(u']'))
        return 0;
    DbHandle db;
    if (!OpenProjectInDataFolder(db, dbFile))
        return 0;
    // Only a table of the project is read: a view or nothing under the
    // code would give an empty sheet that looks like an empty table.
    if (!db->DB().isOpen() || db->DB().findTable(layout.TableName).isEmpty()) {
        CloseDbFile(db);
        return kNoDataTable;
    }
    QStringList fields;
    for (size_t i = 1; i < layout.Columns.size(); ++i)
        fields << layout.Columns[i].FieldName;
    const int n = ReadTableRows(
        TableRequest{db, QStringLiteral("SELECT * FROM [") + layout.TableName + QStringLiteral("];"), QString(), fields},
        values);
    CloseDbFile(db);
    if (n < 0)
        values.clear();
    return n;
}

QString TableDataFault(int n, const QString &table)
{
    if (n == kNoDataTable)
        return QStringLiteral("项目数据库中没有数据表") + table;
    if (n < 0)
        return QStringLiteral("读取数据表") + table + QStringLiteral("时出错");
    return QString();
}

bool WriteDetailSheet(int32_t book, const TableJob &job, ColumnLayout &layout, qint16 sheetNo,
                      const QString &dbFile, ProgressSink *progress, QString *fault)
{
    std::vector<ColumnDef> &cols = layout.Columns;
    const int columns = int(cols.size());
    std::vector<int> widths;
    if (!FrameColumnsFit(columns, fault) || !FrameColumnWidths(cols, 0, widths, fault))
        return false;
    QStringList values;
    const int n = ReadTableData(dbFile, layout, values);
    if (n < 0) {
        if (fault)
            *fault = TableDataFault(n, layout.TableName);
        return false;
    }
    const int rows = std::max(n, kLeastDataRows);
    const int lastRow = kFrameCaptionRow + rows;
    if (lastRow > kLastSheetRow) {
        if (fault)
            *fault = QStringLiteral("表%1有%2条记录，超出工作表的行数。").arg(layout.TableName).arg(n);
        return false;
    }
    if (progress) {
        progress->SetMaximum(rows * kProgressPerRow);
        progress->SetValue(0);
    }
    const int last = columns - 1;

    FrameSetUp(book, sheetNo, job.SheetName);
    WriteFrameHeader(job, FrameHeader{columns, QStringLiteral("1"), QString(), false});

    int largest = 0;
    for (int col = 0; col <= last; ++col) {
        const QString ref = FrameRef(col, kFrameCaptionRow);
        FrameCaptionLines(cols[size_t(col)].Caption, ref, &largest);
        XlsPutColWidth(widths[size_t(col)], ref);
        FrameBorders(ref);
        XlsPutPosHorz(XLS_POS_CENTER, ref);
        XlsPutFormat(QStringLiteral("@"), ref);
        XlsPutStr(cols[size_t(col)].Caption, ref);
        if (col == 0) {
            XlsPageMode(XLS_PAPER_A4, XLS_DEFAULT, XLS_LANDSCAPE, XLS_DEFAULT, XLS_DEFAULT);
            XlsSetMargin(15, 15, 20, 5);
        }
    }
    XlsPutStr(QString::number(lastRow), FrameRef(1, 1));

    // Every data row puts the column letters into row 2 again and gives its
    // cells the same borders, alignment and format: the same texts and
    // formats land in the same cells when the letters are written once and
    // each column's data rows are formatted as one range.
    const QString firstData = QString::number(kFrameCaptionRow + 1);
    const QString lastData = QString::number(lastRow);
    std::vector<QString> letters;
    std::vector<ValueKind> kinds;
    for (int col = 0; col <= last; ++col) {
        const ColumnDef &c = cols[size_t(col)];
        kinds.push_back(valueKind(c.Format));
        letters.push_back(ColumnLetter(col));
        XlsPutStr(letters.back(), FrameRef(col, 2));
        const QString range = letters.back() + firstData + u':' + letters.back() + lastData;
        FrameBorders(range);
        FrameAlign(c.Align, range);
        if (!c.Format.isEmpty())
            XlsPutFormat(c.Format, range);
    }
    const int perRecord = columns - 1;
    QString ref; // one text for the reference of every cell
    for (int row = kFrameCaptionRow + 1; row <= lastRow; ++row) {
        const int j = row - kFrameCaptionRow - 1;
        if (progress) {
            progress->SetValue((j + 1) * kProgressPerRow);
            if (progress->Stopped()) {
                if (fault)
                    *fault = QStringLiteral("已取消");
                return false;
            }
        }
        if (j >= n)
            continue;
        const QString rowText = QString::number(row);
        for (int col = 0; col <= last; ++col) {
            ref.truncate(0);
            ref += letters[size_t(col)];
            ref += rowText;
            if (col == 0)
                XlsPutStr(QString::number(j + 1), ref);
            else
                putValue(values.value(j * perRecord + col - 1), kinds[size_t(col)], ref);
        }
    }
    return true;
}

} // namespace lirvane
