// Groups of a saved rich-text file, for tests that compare them with the
// groups of the file that was read.
#pragma once

#include <QByteArray>

namespace rtftest {

// The group that starts at the first occurrence of start at or after from,
// braces balanced; empty when there is none.
inline QByteArray groupAt(const QByteArray &rtf, const QByteArray &start, qsizetype from = 0)
{
    from = rtf.indexOf(start, from);
    if (from < 0)
        return QByteArray();
    int depth = 0;
    for (qsizetype i = from; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth == 0)
            return rtf.mid(from, i + 1 - from);
    }
    return QByteArray();
}

} // namespace rtftest
