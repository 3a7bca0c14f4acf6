#include "conversion/workbook/SheetReaders.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/basMisc.h"
#include "conversion/shell/clsTable.h"
#include "conversion/workbook/basConvertFun.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "platform/dao/dao.h"
#include "platform/win/numbers.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace lirvane {

namespace {

const QString kTextFormat = QStringLiteral("@");
const QString kDateFormat = QStringLiteral("yyyy-mm-dd");

// Declaration sheets: pages of 29 rows, of which rows 8 to 27 hold data.
constexpr int kPageRows = 29;
constexpr int kLastPageDataRow = 27;
// The row of the header row labels.
const QString kLabelRow = QStringLiteral("2");

// Significant digits of a number handed to the database.
constexpr int kDigits = 15;

// The number as decimal text of up to 15 significant digits, without an
// exponent and without trailing zeros.
QString numberText(double v)
{
    if (v == 0 || !std::isfinite(v))
        return QStringLiteral("0");
    const QString t = QString::number(v, 'g', kDigits);
    if (!t.contains(u'e'))
        return t;
    // "-d.dddde+XX": the digits, the place of the decimal point after them.
    const QString e = QString::number(std::fabs(v), 'e', kDigits - 1);
    const qsizetype at = e.indexOf(u'e');
    QString digits = e.left(at).remove(u'.');
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    const int point = 1 + e.mid(at + 1).toInt();
    QString text;
    if (point <= 0)
        text = QStringLiteral("0.") + QString(-point, u'0') + digits;
    else if (point >= digits.size())
        text = digits + QString(point - digits.size(), u'0');
    else
        text = digits.left(point) + u'.' + digits.mid(point);
    return v < 0 ? u'-' + text : text;
}

// A date written the Chinese way, "2003年6月30日" (blanks allowed around
// the parts); no date when the text is anything else.
std::optional<QDate> chineseDateOf(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{4})\\s*年\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// A date typed as text ("2003-06-30", "2003/6/30", "2003.6.30",
// "2003年6月30日") in the form DateNumToStr gives; empty when the text is
// no such date.
QString dateTextOf(const QString &text)
{
    const QString form = QStringLiteral("yyyy/M/d");
    if (const std::optional<QDateTime> d = dao::parseDate(text))
        return d->date().toString(form);
    if (const std::optional<QDate> d = chineseDateOf(text))
        return d->toString(form);
    return QString();
}

// The text with the full-width forms of a Chinese input method (digits,
// signs, separators, the ideographic blank) in their ASCII forms.
QString halfWidth(const QString &text)
{
    QString t = text;
    for (QChar &c : t) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFF01 + 0x21));
        else if (u == 0x3000)
            c = QChar(u' ');
    }
    return t;
}

// A number typed as text, with or without group separators; 0 when the
// text is no number.
double typedNumber(const QString &text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

int letterIndex(const QString &letter)
{
    if (letter.size() != 1 || letter.at(0) < u'A' || letter.at(0) > u'Z')
        return -1;
    return letter.at(0).unicode() - u'A';
}

// B1 as a whole number from lowest to highest; nothing when it is none.
std::optional<int> rowCountCell(int lowest, int highest)
{
    const std::optional<double> n = win::parseNumber(GetCellStr(QStringLiteral("B1")));
    if (!n)
        return std::nullopt;
    const double v = std::nearbyint(*n);
    if (!(v >= lowest && v <= highest))
        return std::nullopt;
    return int(v);
}

bool fail(SheetReadOutcome *outcome, SheetReadFailure why)
{
    if (outcome)
        outcome->failure = why;
    return false;
}

// The checks both readers make before reading a cell: a key column, the
// layout within A to Z, the sheet current and its A1 holding the table code.
SheetReadFailure prepareSheet(int32_t book, const ColumnLayout &layout, qint16 s)
{
    if (layout.KeyColumn.isEmpty())
        return SheetReadFailure::NoKeyColumn;
    const int first = letterIndex(G_FirstColumn);
    const int count = int(layout.Columns.size());
    if (first < 0 || count == 0 || first + count > kSheetColumns)
        return SheetReadFailure::TooWide;
    XlsSelectBook(book);
    XlsSheetNo(s);
    if (GetCellStr(QStringLiteral("A1")) != layout.TableName)
        return SheetReadFailure::WrongSheet;
    return SheetReadFailure::None;
}

// Notes that the text of cell ref in layout column c was cut.
void noteCut(SheetReadOutcome *outcome, int c, const QString &ref)
{
    if (!outcome)
        return;
    std::vector<CutTexts> &cuts = outcome->cutTexts;
    auto it = std::find_if(cuts.begin(), cuts.end(), [c](const CutTexts &t) { return t.column >= c; });
    if (it == cuts.end() || it->column != c)
        it = cuts.insert(it, CutTexts{c, {}, 0});
    if (it->count++ < kCutCellsNamed)
        it->cells << ref;
}

// Appends the texts of sheet row r, column c read from letters[c] (an empty
// letter gives the empty text).
void appendRow(const ColumnLayout &layout, const QStringList &letters, int r, QStringList &values,
               SheetReadOutcome *outcome)
{
    const QString row = QString::number(r);
    QString ref; // one text for the reference of every cell
    for (size_t c = 0; c < layout.Columns.size(); ++c) {
        const ColumnDef &col = layout.Columns[c];
        const QString &letter = letters.at(qsizetype(c));
        if (letter.isEmpty()) {
            values << QString();
            continue;
        }
        ref.truncate(0);
        ref += letter;
        ref += row;
        bool cut = false;
        values << ReadCellByFormat(ref, col.Format, col.TextLen, &cut);
        if (cut)
            noteCut(outcome, int(c), ref);
    }
}

// Replaces the rows of the layout's data table in folder + dbFile.
bool writeRows(const ColumnLayout &layout, const QString &folder, const QString &dbFile, const QStringList &values,
               SheetReadOutcome *outcome)
{
    DbHandle db;
    if (!OpenDbFile(db, folder, dbFile))
        return fail(outcome, SheetReadFailure::DatabaseNotOpened);
    TableRequest request;
    MakeTableWriteRequest(db, request, layout);
    QStringList missing;
    const int written = WriteTableRows(request, values, &missing);
    CloseDbFile(db);
    if (outcome)
        outcome->missingFields = missing;
    if (written < 0)
        return fail(outcome, SheetReadFailure::WriteFailed);
    if (outcome) {
        outcome->failure = SheetReadFailure::None;
        outcome->rowsWritten = written;
    }
    return true;
}

// Runs a reader's work on the prepared sheet: the outcome starts afresh, a
// failed check or any error ends the read with the table untouched.
template <class Work>
bool readSheet(int32_t book, const ColumnLayout &layout, qint16 s, SheetReadOutcome *outcome, Work &&work)
{
    if (outcome)
        *outcome = SheetReadOutcome{};
    try {
        if (const SheetReadFailure why = prepareSheet(book, layout, s); why != SheetReadFailure::None)
            return fail(outcome, why);
        return work();
    } catch (...) {
        return fail(outcome, SheetReadFailure::Error);
    }
}

QStringList consecutiveLetters(const ColumnLayout &layout)
{
    QStringList letters;
    const int first = letterIndex(G_FirstColumn);
    for (size_t c = 0; c < layout.Columns.size(); ++c)
        letters << ColumnLetter(first + int(c));
    return letters;
}

} // namespace

QString ReadCellByFormat(const QString &cell, const QString &format, qint16 textLen, bool *cut)
{
    if (format == kTextFormat) {
        const QString text = GetCellStrLen(cell, textLen);
        // Only a text that fills its field may have been cut.
        if (cut)
            *cut = (textLen <= 0 || text.size() == textLen) && text.size() < GetCellStr(cell).size();
        return text;
    }
    if (format == kDateFormat) {
        const qint32 n = GetCellLong(cell);
        if (n != 0)
            return DateNumToStr(n);
        // A date the user typed as text reaches the database as that date.
        return dateTextOf(halfWidth(GetCellStr(cell)));
    }
    double v = 0;
    if (XlsGetDouble(v, cell) == 1)
        return numberText(v);
    // Figures typed in the input method's full-width mode are still figures.
    return numberText(typedNumber(halfWidth(GetCellStr(cell))));
}

void MatchHeaderColumns(const QString &first, qint16 count, QStringList &letters)
{
    letters = QStringList();
    for (int k = 0; k < count; ++k)
        letters << QString();
    const int start = letterIndex(first);
    if (start < 0)
        return;
    int k = 0;
    for (int col = 1; col < kSheetColumns && k < count; ++col) {
        const QString expected = ColumnLetter(start + k);
        if (expected.isEmpty())
            break;
        const QString letter = ColumnLetter(col);
        if (GetCellStr(letter + kLabelRow) == expected)
            letters[k++] = letter;
    }
}

int MakeTableWriteRequest(const DbHandle &db, TableRequest &request, const ColumnLayout &layout)
{
    request.Db = db;
    request.Source = layout.TableName;
    request.TableRef = QStringLiteral("[") + layout.TableName + QStringLiteral("]");
    request.Fields.clear();
    for (const ColumnDef &c : layout.Columns)
        request.Fields << c.FieldName;
    return int(request.Fields.size());
}

bool ReadDeclarationSheet(int32_t book, const ColumnLayout &layout, qint16 s, const QString &folder,
                          const QString &dbFile, SheetReadOutcome *outcome)
{
    return readSheet(book, layout, s, outcome, [&] {
        const int firstPageRows = TableAt(s - 3).ReadTableRow();
        const std::optional<int> b1 =
            rowCountCell(std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
        if (!b1 || *b1 < 0 || firstPageRows < 0)
            return fail(outcome, SheetReadFailure::BadRowCount);
        const int pages = *b1 == 0 ? 1 : *b1;
        const int lastRow = std::max(kFirstDataRow + firstPageRows - 1,
                                     pages > 1 ? kPageRows * (pages - 1) + kLastPageDataRow : 0);
        if (lastRow > kLastSheetRow)
            return fail(outcome, SheetReadFailure::TooManyRows);

        const QStringList letters = consecutiveLetters(layout);
        QStringList values;
        auto readRow = [&](int r) {
            if (!GetCellStr(layout.KeyColumn + QString::number(r)).isEmpty())
                appendRow(layout, letters, r, values, outcome);
        };
        for (int p = 1; p <= pages; ++p) {
            if (p == 1) {
                for (int r = kFirstDataRow; r < kFirstDataRow + firstPageRows; ++r)
                    readRow(r);
            } else {
                const int top = kPageRows * (p - 1);
                for (int r = top + kFirstDataRow; r <= top + kLastPageDataRow; ++r)
                    readRow(r);
            }
        }
        return writeRows(layout, folder, dbFile, values, outcome);
    });
}

bool ReadDetailSheet(int32_t book, const ColumnLayout &layout, qint16 s, const QString &folder,
                     const QString &dbFile, SheetReadOutcome *outcome)
{
    return readSheet(book, layout, s, outcome, [&] {
        // The export writes the last data row, 7 for no record, up to the
        // sheet's last row; anything else that is no such row would empty
        // the table, so it is refused.
        const std::optional<int> lastRow = rowCountCell(kFirstDataRow - 1, std::numeric_limits<int>::max());
        if (!lastRow)
            return fail(outcome, SheetReadFailure::BadRowCount);
        if (*lastRow > kLastSheetRow)
            return fail(outcome, SheetReadFailure::TooManyRows);

        QStringList letters;
        MatchHeaderColumns(G_FirstColumn, qint16(layout.Columns.size()), letters);
        const int keyAt = letterIndex(layout.KeyColumn) - letterIndex(G_FirstColumn);
        if (keyAt < 0 || keyAt >= letters.size() || letters.at(keyAt).isEmpty())
            return fail(outcome, SheetReadFailure::KeyLabelMissing);
        const QString keyLetter = letters.at(keyAt);

        QStringList values;
        values.reserve(qsizetype(*lastRow - kFirstDataRow + 1) * qsizetype(layout.Columns.size()));
        for (int r = kFirstDataRow; r <= *lastRow; ++r) {
            if (!GetCellStr(keyLetter + QString::number(r)).isEmpty())
                appendRow(layout, letters, r, values, outcome);
        }
        // Rows below the last row stay unread; the user is told when any
        // of them holds something.
        int32_t lastFilled = 0;
        const int unreadFrom = XlsGetLastRow(lastFilled) == 1 && lastFilled > *lastRow ? *lastRow + 1 : 0;
        const bool written = writeRows(layout, folder, dbFile, values, outcome);
        if (outcome)
            outcome->unreadFrom = unreadFrom;
        return written;
    });
}

} // namespace lirvane
