/*
 * Reads cells of the library's current sheet and converts the values found there. The caller
 * selects book and sheet first; the readers check the library's result and turn a failure into an
 * empty text or 0, so a failed read looks the same as an empty text or a real 0.
 */
#include "conversion/workbook/basConvertFun.h"

#include "conversion/shell/basMisc.h"
#include "conversion/workbook/basXlsControlDeclare.h"

#include <QDate>

namespace lirvane {

namespace {

// Strips only the plain space; tabs and full-width blanks stay, which QString::trimmed would
// remove as well.
QString trimBlanks(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString GetCellStr(const QString &cell)
{
    // The library replaces the whole buffer; only its size is handed over.
    QString buffer;
    if (XlsGetStr(buffer, XLS_CELL_BUFFER, cell) != 1)
        return QString();
    // NULs go first, since one standing after trailing blanks would stop the trim.
    return trimBlanks(RemoveChars(buffer, QString(QChar(0))));
}

QString GetCellStrLen(const QString &cell, qint16 n)
{
    // QString::left returns the whole text for a negative length, so this case is caught here.
    if (n <= 0)
        return QString();
    return GetCellStr(cell).left(n);
}

double GetCellDouble(const QString &cell)
{
    double value = 0;
    if (XlsGetDouble(value, cell) != 1)
        return 0;
    return value;
}

qint32 GetCellLong(const QString &cell)
{
    int32_t value = 0;
    if (XlsGetLong(value, cell) != 1)
        return 0;
    return value;
}

QString DateNumToStr(qint32 dayNumber)
{
    const QDate date = QDate(1899, 12, 30).addDays(dayNumber);
    // The range keeps the year at four digits, on which the digit arithmetic and the buffer size
    // rely.
    if (!date.isValid() || date.year() < 100 || date.year() > 9999)
        return QString();
    // One form whatever the machine's settings: the short date of the
    // systems the programs were made for, which the database layer reads.
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // "yyyy/M/d", written digit by digit.
    char16_t text[10];
    // The longest result, "9999/12/31", fills the ten characters exactly; no terminating NUL is
    // written. Day number 36892 gives "2001/1/1".
    qsizetype n = 0;
    text[n++] = char16_t(u'0' + y / 1000);
    text[n++] = char16_t(u'0' + y / 100 % 10);
    text[n++] = char16_t(u'0' + y / 10 % 10);
    text[n++] = char16_t(u'0' + y % 10);
    for (const int part : {m, d}) {
        text[n++] = u'/';
        if (part >= 10)
            text[n++] = char16_t(u'0' + part / 10);
        text[n++] = char16_t(u'0' + part % 10);
    }
    return QString(reinterpret_cast<const QChar *>(text), n);
}

qint16 GetLeadingNumber(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A sign before the digits is skipped, so "-5" gives 5; "Table03" gives 3.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return SafeCInt(QVariant(text.mid(i)));
    }
    return -1;
}

} // namespace lirvane
