// The emphasis of each word of a rich-text file as the common office suite
// reads it, for tests that compare a template with what was saved of it.
//
// The scanner follows the character state group by group. \b, \i, \ab and
// \ai set the bold and italic of Latin and East Asian text alike, except
// after \hich or \rtlch (until \loch, \dbch or \ltrch), where they belong to
// right-to-left text only; \ul (and its kinds) underline every script. Text
// in a font table, colour table, style sheet, document information,
// picture, field instruction or \* destination is not text. Bytes \'hh (and
// raw high bytes) are GBK, \uN a character with its \ucN fallback skipped.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <ostream>

namespace rtftest {

struct Emphasis {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const Emphasis &) const = default;
};

// A word: a run of characters of one script (East Asian or not) and one
// emphasis, between blanks.
struct EmphasisWord {
    QString text;
    bool eastAsian = false;
    Emphasis emphasis;
    bool operator==(const EmphasisWord &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const EmphasisWord &w)
{
    return os << w.text.toStdString() << (w.eastAsian ? " (asian " : " (latin ") << (w.emphasis.bold ? "B" : "-")
              << (w.emphasis.italic ? "I" : "-") << (w.emphasis.underline ? "U" : "-") << ")";
}

inline QList<EmphasisWord> emphasisOf(const QByteArray &rtf)
{
    struct State {
        Emphasis latin;     // of Latin and East Asian text
        bool complex = false; // \hich or \rtlch in force: \b, \i go to right-to-left text
        bool rtl = false, hich = false;
        bool skip = false;
        int uc = 1;
    };
    QList<State> stack{State()};
    QList<EmphasisWord> words;
    QByteArray pendingBytes;
    int skipChars = 0;
    bool star = false;
    bool fresh = false;

    const auto isEastAsian = [](char16_t c) { return c >= 0x2E80; };
    const auto addChar = [&](char16_t c) {
        const State &s = stack.last();
        if (s.skip)
            return;
        if (c == u' ' || c == u'\t' || c < 0x20) {
            if (!words.isEmpty() && !words.last().text.isEmpty())
                words.append(EmphasisWord{});
            return;
        }
        const bool asian = isEastAsian(c);
        if (words.isEmpty() || (!words.last().text.isEmpty() &&
                                (words.last().eastAsian != asian || !(words.last().emphasis == s.latin))))
            words.append(EmphasisWord{});
        EmphasisWord &w = words.last();
        if (w.text.isEmpty()) {
            w.eastAsian = asian;
            w.emphasis = s.latin;
        }
        w.text.append(QChar(c));
    };
    const auto flush = [&] {
        if (pendingBytes.isEmpty())
            return;
        QStringDecoder gbk("GBK");
        const QString s = gbk.decode(pendingBytes);
        pendingBytes.clear();
        for (QChar c : s)
            addChar(c.unicode());
    };
    const auto byte = [&](unsigned char b) {
        if (stack.last().skip)
            return;
        if (skipChars > 0) {
            --skipChars;
            return;
        }
        if (b < 0x80) {
            flush();
            addChar(char16_t(b));
        } else {
            pendingBytes.append(char(b));
        }
    };
    const auto word = [&](const QByteArray &w, bool hasParam, int p) {
        State &s = stack.last();
        const bool on = !hasParam || p != 0;
        static const char *const destinations[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "fldinst",
                                                   "listtable", "listoverridetable", "rsidtbl", "generator",
                                                   "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
                                                   "datastore", "pgdsctbl", "listtext", "pntext", "object"};
        if (fresh || star) {
            for (const char *d : destinations)
                if (w == d)
                    s.skip = true;
            if (star)
                s.skip = true;
        }
        star = false;
        fresh = false;
        if (w == "rtlch") { s.rtl = true; }
        else if (w == "ltrch") { s.rtl = false; }
        else if (w == "hich") { s.hich = true; }
        else if (w == "loch" || w == "dbch") { s.hich = false; }
        s.complex = s.rtl || s.hich;
        if (w == "plain") {
            s.latin = Emphasis();
        } else if (w == "b" || w == "ab") {
            if (!s.complex) s.latin.bold = on;
        } else if (w == "i" || w == "ai") {
            if (!s.complex) s.latin.italic = on;
        } else if (w == "ulnone") {
            s.latin.underline = false;
        } else if (w == "ul" || w == "uld" || w == "uldash" || w == "uldashd" || w == "uldashdd" || w == "ulwave" ||
                   w == "uldb" || w == "ulw" || w == "ulth") {
            s.latin.underline = on;
        } else if (w == "uc") {
            s.uc = p;
        } else if (w == "u") {
            flush();
            addChar(char16_t(p < 0 ? p + 65536 : p));
            skipChars = s.uc;
        } else if (w == "par" || w == "cell" || w == "row" || w == "line" || w == "tab" || w == "sect" ||
                   w == "page") {
            flush();
            addChar(u'\n');
        }
    };

    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            flush();
            stack.append(stack.last());
            fresh = true;
            star = false;
        } else if (c == '}') {
            flush();
            if (stack.size() > 1)
                stack.removeLast();
            skipChars = 0;
            fresh = false;
        } else if (c == '\\' && i + 1 < rtf.size()) {
            const char n = rtf[i + 1];
            if (n == '\'' && i + 3 < rtf.size()) {
                byte(static_cast<unsigned char>(rtf.mid(i + 2, 2).toUInt(nullptr, 16)));
                i += 3;
            } else if (n == '*') {
                star = true;
                ++i;
            } else if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) {
                flush();
                qsizetype e = i + 1;
                while (e < rtf.size() && ((rtf[e] >= 'a' && rtf[e] <= 'z') || (rtf[e] >= 'A' && rtf[e] <= 'Z')))
                    ++e;
                const QByteArray w = rtf.mid(i + 1, e - i - 1);
                qsizetype d = e;
                if (d < rtf.size() && rtf[d] == '-')
                    ++d;
                while (d < rtf.size() && rtf[d] >= '0' && rtf[d] <= '9')
                    ++d;
                const bool hasParam = d > e && !(d == e + 1 && rtf[e] == '-');
                const int p = hasParam ? rtf.mid(e, d - e).toInt() : 0;
                if (!hasParam)
                    d = e;
                if (d < rtf.size() && rtf[d] == ' ')
                    ++d;
                word(w, hasParam, p);
                i = d - 1;
            } else {
                if (n == '~')
                    byte(' ');
                else if (n == '{' || n == '}' || n == '\\')
                    byte(static_cast<unsigned char>(n));
                ++i;
            }
        } else if (c == '\r' || c == '\n') {
            continue;
        } else {
            fresh = false;
            byte(static_cast<unsigned char>(c));
        }
    }
    flush();
    // blanks and paragraph ends only separate words
    QList<EmphasisWord> out;
    for (const EmphasisWord &w : words)
        if (!w.text.isEmpty())
            out.append(w);
    return out;
}

} // namespace rtftest
