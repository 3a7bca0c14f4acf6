#include "platform/richedit/rtf_reader.h"

#include "platform/richedit/codepages.h"
#include "platform/richedit/text_props.h"

#include <QColor>
#include <QHash>
#include <QTextCursor>
#include <QTextOption>

#include <algorithm>
#include <cstring>
#include <vector>

namespace richedit {

namespace {

enum class Underline : unsigned char { None, Single, Dotted, Dash, DashDot, DashDotDot, Wave, Other };

struct CharState {
    int font = -1; // -1: the default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool protect = false;
    bool hidden = false;
    Underline underline = Underline::None;
    QByteArray underlineWord; // for Underline::Other
    int color = 0;
    int vertical = 0; // 1 superscript, -1 subscript
    // Double-byte text (\dbch) takes the associated font (\af) that follows
    // it; \loch and \hich return to the run's own font. Word processors on
    // Chinese systems write Chinese text this way under a Western font.
    bool dbch = false;
    int dbchFont = -1;

    bool operator==(const CharState &) const = default;
};

size_t qHash(const CharState &c, size_t seed = 0)
{
    return qHashMulti(seed, c.font, c.halfPoints, c.bold, c.italic, c.strike, c.protect, c.hidden,
                      int(c.underline), c.underlineWord, c.color, c.vertical, c.dbch, c.dbchFont);
}

struct ParaState {
    int align = 0; // 0 left, 1 right, 2 centre, 3 justified
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0, slmult = 0;
    QList<int> tabs;
};

enum class Dest : unsigned char { Text, Skip, FontTable, ColorTable, Picture };

struct Group {
    CharState chr;
    ParaState para;
    Dest dest = Dest::Text;
    int uc = 1;
    qsizetype start = 0; // offset of the group's '{'
    bool fresh = true;   // nothing but \* read in it yet (destinations start groups)
};

struct FontEntry {
    QByteArray nameBytes;
    QString name;
    int charset = -1;
};

constexpr int kMaxTabStops = 64;
constexpr int kMaxTwips = 31680;
constexpr int kMaxFonts = 4096;
constexpr int kMaxColors = 4096;
constexpr int kMaxCellTabs = 1000; // a row has at most 63 cells; more is damage

int clampInt(long long v, int lo, int hi)
{
    return int(std::clamp<long long>(v, lo, hi));
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Destinations whose content is never text of the document.
bool isSkippedDestination(QByteArrayView w)
{
    static const char *const names[] = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "annotation", "atnid", "atnauthor", "fldinst",
        "nonshppict", "pn", "listtable", "listoverridetable", "rsidtbl", "xmlnstbl",
        "generator", "themedata", "colorschememapping", "latentstyles", "datastore", "filetbl",
        "revtbl", "pgdsctbl", "template", "bkmkstart", "bkmkend", "xe", "tc", "txe", "private",
        "userprops", "docvar", "objdata", "objclass", "objname", "fontemb", "fontfile", "falt",
        "panose", "picprop", "blipuid", "shpinst", "author", "operator", "title",
        "subject", "keywords", "comment", "doccomm", "company", "creatim", "revtim", "printim",
        "buptim", "mmathPr", "wgrffmtfilter", "pnseclvl", "listpicture", "formfield", "ftnsep",
        "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "background", "protusertbl",
        "passwordhash", "factoidname", "sp", "sn", "sv",
    };
    for (const char *n : names)
        if (w == QByteArrayView(n))
            return true;
    return false;
}

class Parser {
public:
    Parser(QByteArrayView in, RtfContent &out) : in_(in), out_(out) {}

    bool run(QString *error)
    {
        qsizetype i = 0;
        while (i < in_.size() && (in_[i] == ' ' || in_[i] == '\r' || in_[i] == '\n' || in_[i] == '\t'))
            ++i;
        if (!in_.sliced(i).startsWith("{\\rtf")) {
            if (error)
                *error = QStringLiteral("not rich text");
            return false;
        }
        out_.paragraphs.clear();
        out_.paragraphs.append(RtfParagraph());
        pos_ = i;
        while (pos_ < in_.size() && !done_) {
            const char c = in_[pos_];
            if (c == '{') {
                if (!openGroup())
                    return fail(error, QStringLiteral("groups nested too deep"));
            } else if (c == '}') {
                closeGroup();
            } else if (c == '\\') {
                control();
                continue; // control() moves pos_
            } else if (c == '\r' || c == '\n') {
                // line breaks of the file are no text
            } else if (c == '\t') {
                if (!groups_.empty()) {
                    top().fresh = false;
                    star_ = false;
                    if (top().dest == Dest::Text)
                        textChar(u'\t');
                }
            } else if (!groups_.empty()) {
                textByte(static_cast<unsigned char>(c));
            }
            ++pos_;
        }
        finish();
        return true;
    }

private:
    bool fail(QString *error, const QString &why)
    {
        if (error)
            *error = why;
        return false;
    }

    Group &top() { return groups_.back(); }

    bool openGroup()
    {
        flushBytes();
        skip_ = 0;
        if (int(groups_.size()) >= kMaxGroupDepth)
            return false;
        if (!groups_.empty())
            groups_.back().fresh = false; // a group inside is content too
        Group g = groups_.empty() ? Group() : groups_.back();
        g.start = pos_;
        g.fresh = true;
        if (g.dest == Dest::Picture)
            g.dest = Dest::Skip; // nested groups of a picture are part of its raw text
        groups_.push_back(std::move(g));
        star_ = false;
        return true;
    }

    void closeGroup()
    {
        star_ = false;
        if (groups_.empty())
            return;
        flushBytes();
        skip_ = 0;
        Group &g = top();
        if (g.dest == Dest::FontTable)
            endFontEntry();
        if (g.dest == Dest::Picture && (groups_.size() < 2 || groups_[groups_.size() - 2].dest != Dest::Picture)) {
            const QByteArray raw = in_.sliced(g.start, pos_ + 1 - g.start).toByteArray();
            const CharState saved = groups_.size() >= 2 ? groups_[groups_.size() - 2].chr : CharState();
            groups_.pop_back();
            if (!groups_.empty() && top().dest == Dest::Text)
                addPicture(raw, saved);
            if (groups_.empty())
                done_ = true;
            return;
        }
        if (groups_.size() == 1)
            lastPara_ = g.para;
        groups_.pop_back();
        if (groups_.empty())
            done_ = true;
    }

    // One control word or symbol starting at pos_ (the backslash).
    void control()
    {
        ++pos_;
        if (pos_ >= in_.size())
            return;
        const char c = in_[pos_];
        if (groups_.empty()) {
            ++pos_;
            return;
        }
        const Dest dest = top().dest;
        const bool fresh = top().fresh;
        if (c != '*')
            top().fresh = false;
        // \* marks only the control word right after it
        const bool starred = star_;
        star_ = false;
        if (!isLetter(c)) {
            ++pos_;
            if (c == '\'') {
                int hi = pos_ < in_.size() ? hexValue(in_[pos_]) : -1;
                int lo = pos_ + 1 < in_.size() ? hexValue(in_[pos_ + 1]) : -1;
                if (hi >= 0 && lo < 0) {
                    ++pos_; // a broken escape: its lone digit is no text
                } else if (hi >= 0 && lo >= 0) {
                    pos_ += 2;
                    if (dest == Dest::Text || dest == Dest::FontTable)
                        textByte(static_cast<unsigned char>(hi * 16 + lo));
                    else if (skip_ > 0)
                        --skip_;
                }
                return;
            }
            if (dest != Dest::Text && dest != Dest::FontTable) {
                if (c == '*')
                    star_ = true;
                return;
            }
            switch (c) {
            case '\\': case '{': case '}':
                textByte(static_cast<unsigned char>(c));
                break;
            case '~': symbol(u'\u00A0'); break;
            case '_': symbol(u'\u2011'); break;
            case '-': if (skip_ > 0) --skip_; break; // optional hyphen: no character
            case '*': star_ = true; break;
            case '\r': case '\n': if (dest == Dest::Text) { if (skip_ > 0) skip_ = 0; endParagraph(false); } break;
            case '\t': symbol(u'\t'); break;
            default: if (skip_ > 0) --skip_; break;
            }
            return;
        }
        // A control word: letters, an optional signed number, an optional blank.
        const qsizetype wordStart = pos_;
        while (pos_ < in_.size() && isLetter(in_[pos_]))
            ++pos_;
        QByteArrayView word = in_.sliced(wordStart, std::min<qsizetype>(pos_ - wordStart, kMaxControlWordLetters));
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && isDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        int digits = 0;
        while (pos_ < in_.size() && isDigit(in_[pos_])) {
            if (digits < kMaxParameterDigits)
                param = param * 10 + (in_[pos_] - '0');
            ++digits;
            ++pos_;
        }
        if (digits > 0)
            hasParam = true;
        if (negative)
            param = -param;
        const int p = clampInt(param, -2147483647, 2147483647);
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;

        if (word == "bin") {
            // binary data: skipped (inside a picture it stays part of the raw group)
            if (hasParam && param > 0) {
                const qsizetype n = std::min<qsizetype>(param, in_.size() - pos_);
                pos_ += n;
            }
            return;
        }
        if (dest == Dest::Skip || dest == Dest::Picture)
            return;
        if (dest == Dest::ColorTable) {
            colorWord(word, p);
            return;
        }
        if (dest == Dest::FontTable) {
            fontWord(word, p, hasParam, starred);
            return;
        }
        if (skip_ > 0 && word != "u") {
            --skip_;
            return;
        }
        textWord(word, p, hasParam, starred, fresh);
    }

    void fontWord(QByteArrayView w, int p, bool hasParam, bool starred)
    {
        if (w == "f" && hasParam) {
            endFontEntry();
            curFont_ = p;
            fontOpen_ = true;
        } else if (w == "fcharset") {
            curCharset_ = p;
        } else if (starred || w == "panose" || w == "falt" || w == "fontemb" || w == "fontfile") {
            top().dest = Dest::Skip;
        } else if (w == "u" && hasParam) {
            flushFontBytes();
            fontName_.append(QChar(char16_t(p < 0 ? p + 65536 : p)));
            skip_ = top().uc;
        } else if (w == "uc") {
            top().uc = std::clamp(p, 0, 10);
        }
    }

    void endFontEntry()
    {
        if (!fontOpen_)
            return;
        flushFontBytes();
        if (fonts_.size() < kMaxFonts && !fonts_.contains(curFont_)) {
            FontEntry e;
            e.charset = curCharset_;
            e.name = fontName_.trimmed();
            fonts_.insert(curFont_, e);
        }
        fontOpen_ = false;
        fontName_.clear();
        curCharset_ = -1;
    }

    void flushFontBytes()
    {
        if (fontBytes_.isEmpty())
            return;
        int cp = codepage::forCharset(curCharset_);
        if (cp == 0)
            cp = ansiCodePage_;
        fontName_ += codepage::decode(cp, fontBytes_.constData(), fontBytes_.size());
        fontBytes_.clear();
    }

    void colorWord(QByteArrayView w, int p)
    {
        const int v = std::clamp(p, 0, 255);
        if (w == "red") { red_ = v; colorSet_ = true; }
        else if (w == "green") { green_ = v; colorSet_ = true; }
        else if (w == "blue") { blue_ = v; colorSet_ = true; }
    }

    void colorText(unsigned char b)
    {
        if (b != ';')
            return;
        if (colors_.size() < kMaxColors)
            colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
        red_ = green_ = blue_ = 0;
        colorSet_ = false;
    }

    void textWord(QByteArrayView w, int p, bool hasParam, bool starred, bool fresh)
    {
        Group &g = top();
        CharState &c = g.chr;
        ParaState &para = g.para;
        const bool on = !hasParam || p != 0;
        // destinations
        if (w == "fonttbl") { flushBytes(); g.dest = Dest::FontTable; return; }
        if (w == "colortbl") { flushBytes(); g.dest = Dest::ColorTable; return; }
        if (w == "pict") {
            // a picture is a group of its own; one that starts amid text is damaged
            flushBytes();
            g.dest = fresh ? Dest::Picture : Dest::Skip;
            return;
        }
        if (w == "shppict" || w == "fldrslt" || w == "field" || w == "object" || w == "result" ||
            w == "pntext" || w == "listtext" || w == "rtf" || w == "shp" || w == "shptxt" || w == "shprslt")
        {
            if (w == "rtf" && !rtfSeen_) {
                rtfSeen_ = true;
                return;
            }
            return; // their content is text of the document
        }
        if (starred || isSkippedDestination(w)) {
            flushBytes();
            g.dest = Dest::Skip;
            return;
        }
        // document
        if (w == "ansicpg") {
            switch (p) {
            case 874: case 932: case 936: case 949: case 950:
            case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
                ansiCodePage_ = p;
                break;
            default: break;
            }
            return;
        }
        if (w == "deff") { defaultFont_ = p; return; }
        if (w == "uc") { g.uc = std::clamp(p, 0, 10); return; }
        if (w == "u") {
            if (!hasParam)
                return;
            flushBytes();
            char16_t ch = char16_t(p < 0 ? p + 65536 : p);
            textChar(ch);
            skip_ = g.uc;
            return;
        }
        // special characters
        if (w == "par" || w == "sect") { flushBytes(); endParagraph(false); return; }
        if (w == "page") { flushBytes(); endParagraph(true); return; }
        if (w == "line") { symbol(u'\u2028'); return; }
        if (w == "tab") { symbol(u'\t'); return; }
        if (w == "cell" || w == "nestcell") { flushBytes(); if (pendingCellTabs_ < kMaxCellTabs) ++pendingCellTabs_; return; }
        if (w == "row" || w == "nestrow") { flushBytes(); pendingCellTabs_ = 0; endParagraph(false); return; }
        if (w == "emdash") { symbol(u'\u2014'); return; }
        if (w == "endash") { symbol(u'\u2013'); return; }
        if (w == "bullet") { symbol(u'\u2022'); return; }
        if (w == "lquote") { symbol(u'\u2018'); return; }
        if (w == "rquote") { symbol(u'\u2019'); return; }
        if (w == "ldblquote") { symbol(u'\u201C'); return; }
        if (w == "rdblquote") { symbol(u'\u201D'); return; }
        if (w == "emspace") { symbol(u'\u2003'); return; }
        if (w == "enspace") { symbol(u'\u2002'); return; }
        if (w == "qmspace") { symbol(u'\u2005'); return; }
        // character formats
        flushBytes();
        if (w == "plain") { c = CharState(); return; }
        if (w == "b") { c.bold = on; return; }
        if (w == "i") { c.italic = on; return; }
        if (w == "strike" || w == "striked") { c.strike = on; return; }
        if (w == "v") { c.hidden = on; return; }
        if (w == "protect") { c.protect = on; return; }
        if (w == "f") { if (hasParam) c.font = p; return; }
        if (w == "fs") { if (hasParam && p > 0) c.halfPoints = std::clamp(p, 2, 3276); return; }
        if (w == "cf") { c.color = p; return; }
        if (w == "super") { c.vertical = 1; return; }
        if (w == "sub") { c.vertical = -1; return; }
        if (w == "nosupersub") { c.vertical = 0; return; }
        if (w == "dbch") { c.dbch = true; return; }
        if (w == "loch" || w == "hich") { c.dbch = false; return; }
        if (w == "af") { if (c.dbch && hasParam) c.dbchFont = p; return; }
        if (w.startsWith("ul")) {
            c.underlineWord.clear();
            if ((w == "ul" && hasParam && p == 0) || w == "ulnone") c.underline = Underline::None;
            else if (w == "ul") c.underline = Underline::Single;
            else if (w == "uld") c.underline = Underline::Dotted;
            else if (w == "uldash") c.underline = Underline::Dash;
            else if (w == "uldashd") c.underline = Underline::DashDot;
            else if (w == "uldashdd") c.underline = Underline::DashDotDot;
            else if (w == "ulwave") c.underline = Underline::Wave;
            else if (w == "ulc" || w == "ulhwave" || w == "ululdbwave" || w == "ulldash" || w == "ulth" ||
                     w == "uldb" || w == "ulw" || w == "ulthd" || w == "ulthdash" || w == "ulthdashd" ||
                     w == "ulthdashdd" || w == "ulthldash") {
                if (w == "ulc")
                    return; // underline colour: not kept
                if (hasParam && p == 0) {
                    c.underline = Underline::None;
                } else {
                    c.underline = Underline::Other;
                    c.underlineWord = w.toByteArray();
                }
            }
            return;
        }
        // paragraph formats
        if (w == "pard") { para = ParaState(); return; }
        if (w == "ql") { para.align = 0; return; }
        if (w == "qr") { para.align = 1; return; }
        if (w == "qc") { para.align = 2; return; }
        if (w == "qj" || w == "qd") { para.align = 3; return; }
        const int tw = std::clamp(p, -kMaxTwips, kMaxTwips);
        if (w == "li" || w == "lin") { para.li = tw; return; }
        if (w == "ri" || w == "rin") { para.ri = tw; return; }
        if (w == "fi") { para.fi = tw; return; }
        if (w == "sb") { para.sb = std::max(0, tw); return; }
        if (w == "sa") { para.sa = std::max(0, tw); return; }
        if (w == "sl") { para.sl = tw; return; }
        if (w == "slmult") { para.slmult = p ? 1 : 0; return; }
        if (w == "tx") {
            if (para.tabs.size() < kMaxTabStops && tw > 0 && !para.tabs.contains(tw))
                para.tabs.append(tw);
            return;
        }
        // anything else: not kept
    }

    // A character that is not a byte of the code page.
    void symbol(char16_t ch)
    {
        if (top().dest != Dest::Text)
            return;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        flushBytes();
        textChar(ch);
    }

    void textByte(unsigned char b)
    {
        top().fresh = false;
        star_ = false;
        Dest d = top().dest;
        if (d == Dest::ColorTable) {
            colorText(b);
            return;
        }
        if (d == Dest::FontTable) {
            if (skip_ > 0) {
                --skip_; // the fallback of a \u in a font name
                return;
            }
            if (b == ';')
                endFontEntry();
            else if (fontOpen_)
                fontBytes_.append(char(b));
            return;
        }
        if (d != Dest::Text)
            return;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        const CharState &c = top().chr;
        const int cp = codePageOf(c);
        if (!bytes_.isEmpty() && (bytesState_ != c || bytesCodePage_ != cp)) {
            // a trail byte belongs to the character its lead byte started
            if (!(pendingLead_ && b >= 0x40))
                flushBytes();
        }
        if (bytes_.isEmpty()) {
            bytesState_ = c;
            bytesCodePage_ = cp;
        }
        bytes_.append(char(b));
        if (pendingLead_)
            pendingLead_ = false;
        else
            pendingLead_ = codepage::isLeadByte(bytesCodePage_, b);
    }

    void flushBytes()
    {
        pendingLead_ = false;
        if (bytes_.isEmpty())
            return;
        const QString s = codepage::decode(bytesCodePage_, bytes_.constData(), bytes_.size());
        bytes_.clear();
        appendText(s, bytesState_);
    }

    void textChar(char16_t ch)
    {
        flushBytes();
        appendText(QString(QChar(ch)), top().chr);
    }

    void appendText(const QString &s, const CharState &state)
    {
        if (s.isEmpty())
            return;
        // paragraph ends that came as characters end the paragraph; other
        // control characters are no text
        qsizetype from = 0;
        for (qsizetype k = 0; k < s.size(); ++k) {
            const char16_t ch = s.at(k).unicode();
            if ((ch < 0x20 && ch != u'\t') || ch == 0x2029 || ch == 0x7F) {
                appendPlain(s.sliced(from, k - from), state);
                if (ch == u'\n' || ch == u'\r' || ch == 0x2029)
                    endParagraph(false);
                from = k + 1;
            }
        }
        appendPlain(from == 0 ? s : s.sliced(from), state);
    }

    void appendPlain(const QString &s, const CharState &state)
    {
        if (s.isEmpty())
            return;
        if (pendingCellTabs_ > 0) {
            // one tab per cell ended before this text, empty cells too
            const int tabs = pendingCellTabs_;
            pendingCellTabs_ = 0;
            appendPlain(QString(tabs, u'\t'), state);
        }
        RtfParagraph &para = out_.paragraphs.back();
        if (para.runs.isEmpty() || !(runState_ == state) || runIsPicture_) {
            para.runs.append(RtfRun{QString(), formatOf(state)});
            runState_ = state;
            runIsPicture_ = false;
        }
        para.runs.back().text += s;
    }

    void addPicture(const QByteArray &raw, const CharState &state)
    {
        flushBytes();
        if (pendingCellTabs_ > 0) {
            const int tabs = pendingCellTabs_;
            pendingCellTabs_ = 0;
            appendText(QString(tabs, u'\t'), state);
        }
        QTextCharFormat f = formatOf(state);
        f.setProperty(prop::RawPicture, raw);
        out_.paragraphs.back().runs.append(RtfRun{QString(QChar(QChar::ObjectReplacementCharacter)), f});
        runIsPicture_ = true;
    }

    void endParagraph(bool page)
    {
        flushBytes();
        pendingCellTabs_ = 0;
        RtfParagraph &para = out_.paragraphs.back();
        para.format = blockFormatOf(top().para, nextPageBreak_);
        QTextCharFormat mark = formatOf(top().chr);
        mark.clearProperty(prop::Protected);
        para.mark = mark;
        nextPageBreak_ = page;
        out_.paragraphs.append(RtfParagraph());
        runIsPicture_ = false;
        runState_ = CharState();
    }

    void finish()
    {
        flushBytes();
        RtfParagraph &para = out_.paragraphs.back();
        para.format = blockFormatOf(groups_.empty() ? lastPara_ : top().para, nextPageBreak_);
        // the last paragraph's runs never start a new run with a stale state
    }

    int codePageOf(const CharState &c) const
    {
        if (c.dbch && c.dbchFont >= 0) {
            if (auto it = fonts_.constFind(c.dbchFont); it != fonts_.constEnd())
                if (const int cp = codepage::forCharset(it->charset))
                    return cp;
        }
        const FontEntry *f = fontOf(c.font);
        int cp = f ? codepage::forCharset(f->charset) : 0;
        return cp ? cp : ansiCodePage_;
    }

    const FontEntry *fontOf(int index) const
    {
        auto it = fonts_.constFind(index < 0 ? defaultFont_ : index);
        if (it == fonts_.constEnd())
            it = fonts_.constFind(defaultFont_);
        if (it == fonts_.constEnd())
            return nullptr;
        return &it.value();
    }

    QTextCharFormat formatOf(const CharState &c)
    {
        auto cached = formatCache_.constFind(c);
        if (cached != formatCache_.constEnd())
            return cached.value();
        QTextCharFormat f;
        if (const FontEntry *font = fontOf(c.font); font && !font->name.isEmpty())
            f.setFontFamilies(QStringList{font->name});
        f.setFontPointSize(c.halfPoints / 2.0);
        if (c.bold)
            f.setFontWeight(QFont::Bold);
        if (c.italic)
            f.setFontItalic(true);
        if (c.strike)
            f.setFontStrikeOut(true);
        switch (c.underline) {
        case Underline::None: break;
        case Underline::Single: f.setUnderlineStyle(QTextCharFormat::SingleUnderline); break;
        case Underline::Dotted: f.setUnderlineStyle(QTextCharFormat::DotLine); break;
        case Underline::Dash: f.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
        case Underline::DashDot: f.setUnderlineStyle(QTextCharFormat::DashDotLine); break;
        case Underline::DashDotDot: f.setUnderlineStyle(QTextCharFormat::DashDotDotLine); break;
        case Underline::Wave: f.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
        case Underline::Other:
            f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            f.setProperty(prop::UnderlineWord, QString::fromLatin1(c.underlineWord));
            break;
        }
        if (c.color >= 0 && c.color < int(colors_.size()) && colors_[c.color].isValid())
            f.setForeground(colors_[c.color]);
        if (c.protect)
            f.setProperty(prop::Protected, true);
        if (c.hidden)
            f.setProperty(prop::Hidden, true);
        if (c.vertical > 0)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (c.vertical < 0)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (formatCache_.size() < 1024)
            formatCache_.insert(c, f);
        return f;
    }

    static QTextBlockFormat blockFormatOf(const ParaState &p, bool pageBreak)
    {
        QTextBlockFormat b;
        switch (p.align) {
        case 1: b.setAlignment(Qt::AlignRight); break;
        case 2: b.setAlignment(Qt::AlignHCenter); break;
        case 3: b.setAlignment(Qt::AlignJustify); break;
        default: b.setAlignment(Qt::AlignLeft); break;
        }
        if (p.li) { b.setProperty(prop::LeftIndent, p.li); b.setLeftMargin(twipsToPixels(p.li)); }
        if (p.ri) { b.setProperty(prop::RightIndent, p.ri); b.setRightMargin(twipsToPixels(p.ri)); }
        if (p.fi) { b.setProperty(prop::FirstIndent, p.fi); b.setTextIndent(twipsToPixels(p.fi)); }
        if (p.sb) { b.setProperty(prop::SpaceBefore, p.sb); b.setTopMargin(twipsToPixels(p.sb)); }
        if (p.sa) { b.setProperty(prop::SpaceAfter, p.sa); b.setBottomMargin(twipsToPixels(p.sa)); }
        if (p.sl) {
            b.setProperty(prop::LineSpacing, p.sl);
            if (p.slmult) {
                b.setProperty(prop::LineSpacingMultiple, 1);
                b.setLineHeight(std::max(1.0, std::abs(p.sl) / 240.0 * 100.0), QTextBlockFormat::ProportionalHeight);
            } else if (p.sl > 0) {
                b.setLineHeight(twipsToPixels(p.sl), QTextBlockFormat::MinimumHeight);
            } else {
                b.setLineHeight(twipsToPixels(-p.sl), QTextBlockFormat::FixedHeight);
            }
        }
        if (!p.tabs.isEmpty()) {
            QList<int> sorted = p.tabs;
            std::sort(sorted.begin(), sorted.end());
            QVariantList stops;
            QList<QTextOption::Tab> tabs;
            for (int t : sorted) {
                stops.append(t);
                tabs.append(QTextOption::Tab(twipsToPixels(t), QTextOption::LeftTab));
            }
            b.setProperty(prop::TabStops, stops);
            b.setTabPositions(tabs);
        }
        if (pageBreak) {
            b.setProperty(prop::PageBreakBefore, true);
            b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        }
        return b;
    }

    QByteArrayView in_;
    RtfContent &out_;
    qsizetype pos_ = 0;
    bool done_ = false;
    bool rtfSeen_ = false;
    bool star_ = false;
    int skip_ = 0;
    std::vector<Group> groups_;
    int ansiCodePage_ = codepage::Gbk;
    int defaultFont_ = 0;
    QHash<int, FontEntry> fonts_;
    int curFont_ = 0;
    int curCharset_ = -1;
    bool fontOpen_ = false;
    QByteArray fontBytes_;
    QString fontName_;
    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    QByteArray bytes_;
    CharState bytesState_;
    int bytesCodePage_ = codepage::Gbk;
    bool pendingLead_ = false;
    CharState runState_;
    bool runIsPicture_ = false;
    ParaState lastPara_;
    bool nextPageBreak_ = false;
    int pendingCellTabs_ = 0; // cells ended since the last text of the row
    QHash<CharState, QTextCharFormat> formatCache_;
};

} // namespace

bool looksLikeRtf(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf");
}

bool parseRtf(QByteArrayView bytes, RtfContent &out, QString *error)
{
    Parser parser(bytes, out);
    if (!parser.run(error)) {
        out.paragraphs.clear();
        return false;
    }
    return true;
}

void insertRtfContent(QTextCursor &cursor, const RtfContent &content, bool applyLastFormat)
{
    const QTextBlockFormat tail = cursor.blockFormat();
    const qsizetype n = content.paragraphs.size();
    for (qsizetype i = 0; i < n; ++i) {
        const RtfParagraph &para = content.paragraphs[i];
        for (const RtfRun &run : para.runs)
            cursor.insertText(run.text, run.format);
        if (i + 1 < n) {
            cursor.setBlockFormat(para.format);
            cursor.insertBlock(tail, para.mark);
        } else if (applyLastFormat) {
            cursor.setBlockFormat(para.format);
        }
    }
}

} // namespace richedit
