// Cell readers of the current sheet and small conversions of sheet values;
// none of them fails: a cell that cannot be read gives the empty text or 0.
#pragma once

#include <QString>

namespace lirvane {

// The cell's text, without NUL characters and trimmed of blanks at both ends;
// empty when the library cannot read the cell.
QString GetCellStr(const QString &cell);
// The first n characters of GetCellStr (n of 0 or less: the empty text).
QString GetCellStrLen(const QString &cell, qint16 n);
// The cell's number; 0 when the library cannot read it as one.
double GetCellDouble(const QString &cell);
// The cell's number without its fraction; 0 when the library cannot read it.
qint32 GetCellLong(const QString &cell);
// The date that many days after 30 December 1899 as "yyyy/M/d" (2001/1/1),
// the same on every machine whatever its locale settings, and a form the
// database layer reads into a date field; empty when it is no date between
// the years 100 and 9999.
QString DateNumToStr(qint32 dayNumber);
// The text from its first decimal digit on as a 16-bit number (0 when that
// rest is no number); -1 when the text holds no digit. "A3" gives 3.
qint16 GetLeadingNumber(const QString &text);

} // namespace lirvane
