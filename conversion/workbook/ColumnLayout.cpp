/*
 * Turns the catalogue rows of one table into the ordered columns of its sheets. Both public
 * readers go through readLayout, which opens the project database, fetches the rows as one flat
 * list of texts and builds a ColumnDef from each, with a number column in front where the table
 * carries one. The key column's letter and the shared G_FirstColumn come out of the same pass, so
 * G_FirstColumn describes the last table that had rows. Faults in the rows come back as return
 * codes, not as exceptions.
 */
#include "conversion/workbook/ColumnLayout.h"

#include "platform/win/cellref.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/basMisc.h"
#include "platform/dao/catalogue.h"
#include "platform/win/numbers.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace lirvane {

QString G_FirstColumn = QStringLiteral("A");

namespace {

using catalogue::ColInf;

// The catalogue fields a layout reads, in the order of the values read.
enum Read : int { Caption, PrintWidth, PrintPosition, Type, InputWidth, Decimals, Role, Total, FieldName, ReadCount };
// Must list the fields in the order of enum Read: columnOf picks values by that position, so a
// swap here would silently mix up the column properties.
constexpr std::array<int, ReadCount> kReadFields = {ColInf::PrintCaption, ColInf::PrintWidth, ColInf::PrintPosition,
                                                    ColInf::Type,         ColInf::InputWidth, ColInf::Decimals,
                                                    ColInf::Role,         ColInf::Total,      ColInf::FieldName};

constexpr qint16 kRoleKey = 6;
constexpr qint16 kRoleLastDeclarationColumn = 1;
constexpr qint16 kTotalled = 2;
// More decimals than an amount format can show are refused as a fault of
// the catalogue.
constexpr int kMaxDecimals = 30;

const QString kTableWithNumberColumn = QStringLiteral("Table02");
const QString kRootTable = QStringLiteral("Table01");

// The amount format of a column with the decimals text; empty for blank or
// "-1"; throws for anything else that is no whole number of 0 or more.
QString amountFormat(const QString &decimals)
{
    const QString text = decimals.trimmed();
    if (text.isEmpty())
        return QString();
    const std::optional<double> n = win::parseNumber(text);
    if (!n)
        throw std::invalid_argument("decimals are no number");
    if (*n == -1)
        return QString();
    const double places = std::nearbyint(*n);
    if (places < 0 || places > kMaxDecimals)
        throw std::invalid_argument("decimals out of range");
    // The format has three sections: positive, negative, and an empty text for zero. With decimals
    // "2", x is ###,###,###,##0.00 and a zero amount shows as blank.
    const QString x = QStringLiteral("###,###,###,##0.") + QString(int(places), u'0');
    return x + QStringLiteral(";-") + x + QStringLiteral(";\"\"");
}

ColumnDef numberColumn(qint16 tableType, const QString &code)
{
    ColumnDef c;
    // Types from 2 up get "编号", except Table02, which has "序号" like the lower types. FieldName
    // stays empty, as no data field feeds this column.
    c.Caption = tableType >= 2 && code != kTableWithNumberColumn ? QStringLiteral("编号") : QStringLiteral("序号");
    c.Width = QStringLiteral("100");
    c.Align = QStringLiteral("1");
    c.Format = QStringLiteral("@");
    return c;
}

ColumnDef columnOf(const QStringList &values, int row)
{
    // The values lie row after row, ReadCount (9) to a row: Type, position 3, of row 2 is at 2 * 9
    // + 3 = 21.
    auto v = [&](int field) { return values.at(row * ReadCount + field); };
    ColumnDef c;
    c.Caption = v(Caption);
    c.Width = v(PrintWidth);
    c.Align = v(PrintPosition);
    c.FieldName = v(FieldName);
    const QString type = v(Type);
    if (type == QLatin1String("8")) {
        c.Format = QStringLiteral("@");
        c.TextLen = SafeCInt(v(InputWidth));
    } else if (type == QLatin1String("7")) {
        c.Format = QStringLiteral("yyyy-mm-dd");
    } else if (type == QLatin1String("5")) {
        c.Format = amountFormat(v(Decimals));
    }
    c.Totalled = SafeCInt(v(Total)) == kTotalled;
    return c;
}

// The catalogue rows of the table code, ordered by column number; the code
// reaches the statement as a bound value.
int readCatalogueRows(const DbHandle &db, const QString &code, QStringList &values)
{
    using catalogue::fieldName;
    const QString sql = QStringLiteral("SELECT * FROM [%1] WHERE [%2] = ? ORDER BY [%2], [%3];")
                            .arg(catalogue::TableColInf, fieldName(ColInf::Code), fieldName(ColInf::Number));
    QStringList fields;
    for (int f : kReadFields)
        fields << fieldName(f);
    return db->DB().readText(sql, fields, values, {code});
}

int readLayout(const QString &code, const QString &dbFile, ColumnLayout &layout, qint16 tableType, qint16 runKind,
               bool noLeadingColumn, bool report)
{
    DbHandle db;
    if (!OpenProjectInDataFolder(db, dbFile))
        return 0;
    int n = -1;
    try {
        QStringList values;
        n = readCatalogueRows(db, code, values);
        if (n > 0) {
            const bool numbered =
                tableType < 3 || code == kTableWithNumberColumn || (report && code == kRootTable);
            const int first = numbered ? 1 : 0;   // index of the first table column on the sheet
            ColumnLayout read;
            if (numbered && !noLeadingColumn)
                read.Columns.push_back(numberColumn(tableType, code));
            int own = 0;
            for (int i = 0; i < n; ++i) {
                const qint16 role = SafeCInt(values.at(i * ReadCount + Role));
                // Counted in sheet columns, even when noLeadingColumn keeps the number column out
                // of Columns: row 2 of a numbered table has index 3, which is "D".
                if (role == kRoleKey)
                    read.KeyColumn = ColumnLetter(first + i);
                read.Columns.push_back(columnOf(values, i));
                ++own;
                // The column with role 1 is already in, so it is the last one kept. The result n
                // still counts all the rows read.
                if (runKind == kDeclarationRun && role == kRoleLastDeclarationColumn)
                    break;
            }
            read.TableName = code;
            G_FirstColumn = ColumnLetter(first);
            // The number column takes up its place whether or not it is in Columns: a numbered
            // table with 25 columns of its own fills A to Z, with 26 it is refused.
            if (first + own > kSheetColumns) {
                layout = ColumnLayout{};
                n = kLayoutTooWide;
            } else {
                // The layout is handed over only once it is complete; after an exception the
                // caller's one is as it was.
                layout = std::move(read);
            }
        }
    } catch (...) {
        n = -1;
    }
    // Rows, no rows or a caught exception: each path from an opened database comes through here,
    // so the handle gets closed.
    CloseDbFile(db);
    return n;
}

} // namespace

int ReadColumnLayout(const QString &code, const QString &dbFile, ColumnLayout &layout, qint16 tableType,
                     qint16 runKind, bool noLeadingColumn)
{
    return readLayout(code, dbFile, layout, tableType, runKind, noLeadingColumn, false);
}

int ReadColumnLayoutReport(const QString &code, const QString &dbFile, ColumnLayout &layout, qint16 tableType,
                           qint16 runKind, bool noLeadingColumn)
{
    return readLayout(code, dbFile, layout, tableType, runKind, noLeadingColumn, true);
}

int SplitCaptionLines(QString &caption, const QString &mark, const QString &replacement)
{
    int count = 0;
    if (mark.size() != 1)
        return 1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == mark.at(0)) {
            // An empty replacement leaves the caption alone and only counts: two marks give 3
            // either way.
            if (!replacement.isEmpty())
                caption[i] = replacement.at(0);
            ++count;
        }
    }
    return count + 1;
}

QString ColumnLetter(int index)
{
    if (index < 0 || index >= kSheetColumns)
        return QString();
    return cellref::columnLetters(index);
}

} // namespace lirvane
