// Cell references as spreadsheets write them: column letters "A".."Z",
// "AA".., names such as "B7" and ranges "A3:L3". Header only (Qt Core), so
// that the workbook library and the grid share it without linking each other.
#pragma once

#include <QString>

#include <utility>

namespace cellref {

struct CellPos {
    int row = 0; // from 0
    int col = 0; // from 0
};
struct CellRange {
    CellPos first, last;
    bool single() const { return first.row == last.row && first.col == last.col; }
};

// The letters of a column counted from 0: 0 "A", 25 "Z", 26 "AA"; empty below 0.
inline QString columnLetters(int col)
{
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
    return s;
}

// "B7" for row 6, column 1 (both from 0).
inline QString cellName(int row, int col) { return columnLetters(col) + QString::number(row + 1); }

// A cell name of n characters ("b7" too) inside maxRows x maxColumns, with
// no more letters and digits than the last column and row have ("A065536"
// is no name).
inline bool parseCellName(const QChar *s, qsizetype n, int maxRows, int maxColumns, CellPos *pos)
{
    qsizetype maxLetters = 0, maxDigits = 0;
    for (long c = maxColumns; c > 0; c = (c - 1) / 26)
        ++maxLetters;
    for (long r = maxRows; r > 0; r /= 10)
        ++maxDigits;
    qsizetype i = 0;
    long col = 0;
    while (i < n) {
        const char16_t c = s[i].unicode();
        int v;
        if (c >= u'A' && c <= u'Z')
            v = c - u'A';
        else if (c >= u'a' && c <= u'z')
            v = c - u'a';
        else
            break;
        col = col * 26 + v + 1;
        if (++i > maxLetters)
            return false;
    }
    if (i == 0 || col > maxColumns)
        return false;
    long row = 0;
    const qsizetype digitsStart = i;
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        row = row * 10 + (c - u'0');
        if (++i - digitsStart > maxDigits)
            return false;
    }
    if (i == digitsStart || row < 1 || row > maxRows)
        return false;
    pos->row = static_cast<int>(row) - 1;
    pos->col = static_cast<int>(col) - 1;
    return true;
}

// "A1" or "A1:C3" (case aside, no blanks) inside maxRows x maxColumns; a
// range's corners are put in order.
inline bool parseReference(const QString &text, int maxRows, int maxColumns, CellRange *range)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    CellRange r;
    if (colon < 0) {
        if (!parseCellName(text.constData(), text.size(), maxRows, maxColumns, &r.first))
            return false;
        r.last = r.first;
    } else {
        if (!parseCellName(text.constData(), colon, maxRows, maxColumns, &r.first)
            || !parseCellName(text.constData() + colon + 1, text.size() - colon - 1, maxRows, maxColumns, &r.last))
            return false;
        if (r.first.row > r.last.row)
            std::swap(r.first.row, r.last.row);
        if (r.first.col > r.last.col)
            std::swap(r.first.col, r.last.col);
    }
    *range = r;
    return true;
}

} // namespace cellref
