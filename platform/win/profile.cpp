/*
 * Reads and writes single entries of a GBK text file made of [section] headers and key=value
 * lines. Both entry points rely on readLines and classify, so they agree on what counts as a
 * header or an entry, and both use only the first section that matches ignoring case. Reading
 * limits the result to a buffer size in bytes; writing changes or inserts one line and puts out
 * the whole file again. No state is kept between calls.
 */
#include "platform/win/profile.h"

#include "platform/win/codepage.h"
#include "platform/win/files.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace win {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

QString trimRightBlanks(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && isBlank(s.at(e - 1)))
        --e;
    return s.left(e);
}

// Removes one pair of equal quotes at most. The size test keeps a lone quote from serving as both
// ends.
QString stripQuotes(const QString &v)
{
    if (v.size() >= 2) {
        const QChar f = v.front();
        if ((f == QLatin1Char('"') || f == QLatin1Char('\'')) && v.back() == f)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    QString name;   // section name or key, trimmed
    QString value;  // entry value, trimmed, quotes removed
};

// The first "=" splits an entry, so "a = b=c" gives the key "a" and the value "b=c". A header
// without "]" takes the rest of the line as its name, and text after "]" is dropped. Lines without
// "=" stay Other.
Line classify(const QString &raw)
{
    Line l;
    const QString t = trimBlanks(raw);
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return l;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        l.kind = Line::Section;
        l.name = trimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1));
        return l;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return l;
    l.kind = Line::Entry;
    l.name = trimBlanks(t.left(eq));
    l.value = stripQuotes(trimBlanks(t.mid(eq + 1)));
    return l;
}

// The lines of the file (line ends removed) and the line end it uses.
bool readLines(const QString &path, QStringList *lines, QString *eol)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A single CRLF anywhere, or no line end at all, selects CRLF, so a file with mixed ends is
    // written back with CRLF throughout.
    const QByteArray bytes = f.readAll();
    *eol = bytes.contains("\r\n") || !bytes.contains('\n') ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text = fromGbk(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    *lines = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty text; dropping the last keeps a rewrite from
    // adding a blank line each time. An empty file gives an empty list.
    if (!lines->isEmpty() && lines->last().isEmpty())
        lines->removeLast(); // the file's last line end
    return true;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

} // namespace

qsizetype getProfileString(const QString &file, const QString &section, const QString &key,
                           const QString &defaultValue, qsizetype bufferSize, QString *out)
{
    // Stands when the file cannot be read or the entry is missing. An entry with an empty value
    // still replaces it.
    QString result = trimRightBlanks(defaultValue);
    QStringList lines;
    QString eol;
    if (readLines(resolvePath(file), &lines, &eol)) {
        bool inSection = false;
        bool sectionSeen = false;
        for (const QString &raw : lines) {
            const Line l = classify(raw);
            if (l.kind == Line::Section) {
                if (sectionSeen && inSection)
                    break; // the first matching section only
                inSection = QString::compare(l.name, section, Qt::CaseInsensitive) == 0;
                sectionSeen = sectionSeen || inSection;
            } else if (l.kind == Line::Entry && inSection
                       && QString::compare(l.name, key, Qt::CaseInsensitive) == 0) {
                result = l.value;
                break;
            }
        }
    }
    if (bufferSize < 1) {
        if (out)
            out->clear();
        return 0;
    }
    // One place of bufferSize is held back, so a size of 1 leaves no room for text. The limit and
    // the returned length count GBK bytes, not characters.
    result = cutToGbkBytes(result, bufferSize - 1);
    if (out)
        *out = result;
    return gbkByteLength(result);
}

bool writeProfileString(const QString &file, const QString &section, const QString &key, const QString &value)
{
    // A line break would split the entry or header into further lines at the next read.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;
    const QString k = trimBlanks(key);
    // classify would read such a key back as a header, a comment or a shorter key.
    if (k.isEmpty() || k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')) || k.contains(QLatin1Char('=')))
        return false;
    if (section.contains(QLatin1Char(']')))
        return false;
    if (!gbkCanEncode(section) || !gbkCanEncode(k) || !gbkCanEncode(value))
        return false; // the file would hold '?' in place of the text
    const QString path = resolvePath(file);
    QStringList lines;
    QString eol = QStringLiteral("\r\n");
    // A missing file starts as an empty list, but an existing one that cannot be read ends the
    // call, since going on would replace its content with this one entry.
    if (QFileInfo::exists(path) && !readLines(path, &lines, &eol))
        return false;

    // The value goes in as given. Quotes around it keep outer blanks through a later read, which
    // removes the pair.
    const QString entry = k + QLatin1Char('=') + value;
    qsizetype sectionLine = -1;
    qsizetype insertAt = -1;
    bool done = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line l = classify(lines.at(i));
        if (l.kind == Line::Section) {
            if (sectionLine >= 0)
                break; // end of the first matching section
            if (QString::compare(l.name, section, Qt::CaseInsensitive) == 0) {
                sectionLine = i;
                insertAt = i + 1;
            }
        } else if (sectionLine >= 0) {
            if (l.kind == Line::Entry && QString::compare(l.name, k, Qt::CaseInsensitive) == 0) {
                lines[i] = l.name + QLatin1Char('=') + value; // keep the key as the file spells it
                done = true;
                break;
            }
            // With "[A]", "x=1", a blank line and "[B]", insertAt goes from 1 to 2 and stays
            // there, so a new entry lands before the blank line that parts the sections.
            if (!trimBlanks(lines.at(i)).isEmpty())
                insertAt = i + 1; // after the section's last non-blank line
        }
    }
    if (!done) {
        if (sectionLine >= 0) {
            lines.insert(insertAt, entry);
        } else {
            lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        }
    }

    // The folder must already exist; it is not created here.
    const QString dir = QFileInfo(path).absolutePath();
    if (!QFileInfo(dir).isDir())
        return false;
    return writeFileAtomically(path, toGbk(lines.join(eol) + eol));
}

} // namespace win
