// Byte widths and text fitting.
#include "conversion/shell/basMisc.h"

#include "platform/win/codepage.h"

namespace lirvane {

qint32 AnsiByteLen(const QString &text)
{
    return qint32(win::gbkByteLength(text));
}

QString RemoveChars(const QString &text, const QString &set)
{
    if (set.isEmpty())
        return text;
    // Most texts hold none of the characters: they are handed back as they are.
    qsizetype first = 0;
    while (first < text.size() && !set.contains(text[first]))
        ++first;
    if (first == text.size())
        return text;
    QString out;
    out.reserve(text.size());
    out.append(text.constData(), first);
    for (qsizetype i = first; i < text.size(); ++i)
        if (!set.contains(text[i]))
            out += text[i];
    return out;
}

QString PadToByteWidth(const QString &text, int width, int align)
{
    // The gap is measured in GBK bytes, not characters: two Chinese characters take 4 bytes, so a
    // width of 10 leaves 6 blanks.
    int n = width - AnsiByteLen(text);
    if (n < 0)
        n = 0;
    QString candidate;
    switch (align) {
    case 0: candidate = text + QString(n, QLatin1Char(' ')); break;
    case 1: candidate = QString(n, QLatin1Char(' ')) + text; break;
    case 2: {
        // Integer division drops an odd blank: "abc" to width 6 gives n = 3, half = 1 and a
        // candidate of 5 bytes, so the check at the end hands back the text unpadded.
        const QString half(n / 2, QLatin1Char(' '));
        candidate = half + text + half;
        break;
    }
    default: break;
    }
    // One measurement covers the failures: a text already too wide, an odd gap when centring, and,
    // for a positive width, an unknown align.
    return AnsiByteLen(candidate) == width ? candidate : text;
}

} // namespace lirvane
