#include "platform/richedit/rtf_reader.h"

#include "platform/richedit/codepages.h"
#include "platform/richedit/text_props.h"

#include <QColor>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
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
    // Associated properties. \loch, \hich and \dbch say which kind of
    // character follows; an \af, \ab, \ai or \afs after \dbch belongs to
    // double-byte (East Asian) text, one after \rtlch to right-to-left text
    // (not kept). Word processors on Chinese systems write Chinese text under a
    // Western \f with its own font after \dbch\af; LibreOffice gives Chinese
    // bold and size as \ab and \afs.
    bool dbch = false;
    bool hich = false; // after \hich: high ANSI text of the Western font
    bool rtlTarget = false;
    int dbchFont = -1;
    signed char eaBold = -1;   // -1: as the run
    signed char eaItalic = -1; // -1: as the run
    int eaHalfPoints = 0;      // 0: as the run
    int spacing = 0;           // \expndtw, twips
    int scale = 100;           // \charscalex, percent
    int fieldChain = 0;        // the fields the text is the result of (index into the parser's chains, 0: none)
    int highlight = 0;         // \highlight: a colour's index, 0 none
    signed char listText = 0;  // the number of a list item: 1 \listtext, 2 \pntext

    bool operator==(const CharState &) const = default;
};

size_t qHash(const CharState &c, size_t seed = 0)
{
    return qHashMulti(seed, c.font, c.halfPoints, c.bold, c.italic, c.strike, c.protect, c.hidden,
                      int(c.underline), c.underlineWord, c.color, c.vertical, c.dbch, c.hich, c.dbchFont,
                      c.rtlTarget, c.eaBold, c.eaItalic, c.eaHalfPoints, c.fieldChain, c.spacing, c.scale,
                      c.highlight, c.listText);
}

struct ParaState {
    int align = 0; // 0 left, 1 right, 2 centre, 3 justified
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0, slmult = 0;
    bool pageBreakBefore = false;
    bool inTable = false;
    QList<int> tabs;
    int ls = -1, ilvl = -1; // list and level, -1: none given
    int itap = 0;           // how deep in nested tables
    QByteArray frame;       // borders and shading as read
    bool borderOpen = false; // a border was named: \brdr... words describe it
};

constexpr qsizetype kMaxParagraphFrame = 4096;

enum class Dest : unsigned char {
    Text, Skip, FontTable, ColorTable, Picture,
    ShapeInst,  // the properties of a shape: only its picture (pib) is read
    ShapeName,  // \sn: a property's name
    FieldInst,  // \fldinst: read for the symbol of a SYMBOL field
};

struct Group {
    CharState chr;
    ParaState para;
    Dest dest = Dest::Text;
    int uc = 1;
    qsizetype start = 0; // offset of the group's '{'
    bool fresh = true;   // nothing but \* read in it yet (destinations start groups)
    bool footnote = false; // the group of a footnote
    bool keepInline = false; // a group not shown that is written back where it stands in the text
    bool nestProps = false;  // the properties of a nested table's row
    qint64 textAtStart = 0;  // the text read before the group
    qsizetype parasAtStart = 0; // and the paragraphs
    qint64 keptAtStart = 0;     // and the pieces kept with the text
};

struct FontEntry {
    QByteArray nameBytes;
    QString name;
    int charset = -1;
    int codePage = 0; // \cpg
};

constexpr int kMaxTabStops = 64;
constexpr int kMaxTwips = 31680;
constexpr int kMaxFonts = 4096;
constexpr int kMaxColors = 4096;
constexpr qsizetype kMaxFieldOpening = 1 << 20;
constexpr size_t kMaxFieldChains = 100000;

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
        "footerr", "footerf", "footnote", "annotation", "atnid", "atnauthor",
        "nonshppict", "pn", "listtable", "listoverridetable", "rsidtbl", "xmlnstbl",
        "generator", "themedata", "colorschememapping", "latentstyles", "datastore", "filetbl",
        "revtbl", "pgdsctbl", "template", "bkmkstart", "bkmkend", "xe", "tc", "txe", "private",
        "userprops", "docvar", "objdata", "objclass", "objname", "fontemb", "fontfile", "falt",
        "panose", "picprop", "blipuid", "author", "operator", "title",
        "subject", "keywords", "comment", "doccomm", "company", "creatim", "revtim", "printim",
        "buptim", "mmathPr", "wgrffmtfilter", "pnseclvl", "listpicture", "formfield", "ftnsep",
        "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "background", "protusertbl",
        "passwordhash", "factoidname", "nonesttables",
    };
    for (const char *n : names)
        if (w == QByteArrayView(n))
            return true;
    return false;
}

// The start of a field's group up to its instruction: "{\field" and the
// field's flags (\flddirty, \fldlock, ...), nothing that reads as text.
// The instruction's group must start with its name, for the same reason.
bool isFieldOpening(QByteArrayView head)
{
    if (!head.startsWith("{\\field"))
        return false;
    qsizetype k = 7;
    while (k < head.size()) {
        const char c = head[k];
        if (c == ' ' || c == '\r' || c == '\n') {
            ++k;
            continue;
        }
        if (c != '\\' || k + 1 >= head.size())
            return false;
        if (head[k + 1] == '*') {
            k += 2;
            continue;
        }
        qsizetype e = k + 1;
        while (e < head.size() && isLetter(head[e]))
            ++e;
        if (!head.sliced(k + 1, e - k - 1).startsWith("fld"))
            return false;
        // a minus sign belongs to the word only before a digit (it reads as text otherwise)
        if (e + 1 < head.size() && head[e] == '-' && isDigit(head[e + 1]))
            ++e;
        while (e < head.size() && isDigit(head[e]))
            ++e;
        k = e;
    }
    return true;
}

// Groups not shown that stay where they stand in the text: bookmarks,
// annotations with their authors and ranges, footnotes.
bool isKeptInline(QByteArrayView w)
{
    static const char *const names[] = {"bkmkstart", "bkmkend", "footnote", "annotation", "atnid", "atnauthor",
                                        "atrfstart", "atrfend", "atndate", "atntime", "atnparent", "atnicn", "pn"};
    for (const char *n : names)
        if (w == QByteArrayView(n))
            return true;
    return false;
}

// Control words of a table row's definition (\trowd ... \cellx), kept as
// read so that the row is written back with its widths, borders and merges.
bool isRowDefinitionWord(QByteArrayView w)
{
    static const char *const prefixes[] = {"tr", "cl", "brdr", "tbl", "irow", "ts", "tp", "tabsnoovrlp",
                                           "tdfrmtxt", "taprtl", "lastrow", "ltrrow", "rtlrow", "brsp"};
    if (w == "cellx")
        return true;
    for (const char *p : prefixes)
        if (w.startsWith(QByteArrayView(p)))
            return true;
    return false;
}

bool isEastAsian(char16_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xD800 && c <= 0xDFFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// The character a byte of a symbol font shows. Bullets of lists come this
// way (as bytes of the font, or as U+F0xx); the common ones are mapped to
// their Unicode characters, other bytes read as Western text.
char16_t symbolFontChar(const QString &fontName, unsigned char b)
{
    if (fontName.contains(u"Wingdings"_qs, Qt::CaseInsensitive)) {
        switch (b) {
        case 0x6C: return u'\u25CF';
        case 0x6E: return u'\u25A0';
        case 0x71: return u'\u2751';
        case 0x75: return u'\u25C6';
        case 0x76: return u'\u2756';
        case 0x9F: return u'\u2022';
        case 0xA1: return u'\u25CB';
        case 0xA7: return u'\u25AA';
        case 0xA8: return u'\u25FB';
        case 0xD8: return u'\u27A2';
        case 0xFB: return u'\u2717';
        case 0xFC: return u'\u2713';
        default: break;
        }
    } else {
        switch (b) {
        case 0xA7: return u'\u2663';
        case 0xA8: return u'\u2666';
        case 0xA9: return u'\u2665';
        case 0xAA: return u'\u2660';
        case 0xAE: return u'\u2192';
        case 0xB7: return u'\u2022';
        case 0xD7: return u'\u22C5';
        case 0xDE: return u'\u21D2';
        default: break;
        }
    }
    const char c = char(b);
    return codepage::decode(1252, &c, 1).at(0).unicode();
}

struct FieldState {
    size_t level = 0;      // the depth of the field's group
    QByteArray instruction;
    qint64 textAtStart = 0; // characters read before the field
    QByteArray opening;     // the field's group up to the end of its instruction, as read
    qsizetype paragraphsAtStart = 0;
    qsizetype pendingAtStart = 0; // RTF not shown waiting for text, before the field
};

struct ShapeState {
    size_t level = 0; // the depth of the shape's group
    QByteArray picture; // the pib property's picture group
    bool hasResult = false;
};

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
        g.footnote = false;
        g.keepInline = false;
        g.nestProps = false;
        g.textAtStart = textCount_;
        g.parasAtStart = out_.paragraphs.size();
        g.keptAtStart = pendingKept_;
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
        if (g.nestProps)
            endNestProps();
        if (g.dest == Dest::Picture && (groups_.size() < 2 || groups_[groups_.size() - 2].dest != Dest::Picture)) {
            const QByteArray raw = in_.sliced(g.start, pos_ + 1 - g.start).toByteArray();
            const CharState saved = groups_.size() >= 2 ? groups_[groups_.size() - 2].chr : CharState();
            groups_.pop_back();
            if (!groups_.empty() && top().dest == Dest::Text)
                addPicture(raw, saved);
            else if (!groups_.empty() && top().dest == Dest::ShapeInst && shapeName_ == "pib" && !shapes_.empty())
                shapes_.back().picture = raw;
            if (groups_.empty())
                done_ = true;
            return;
        }
        if (!fields_.empty() && g.dest == Dest::FieldInst && groups_.size() == fields_.back().level + 1 &&
            fields_.back().level >= 1) {
            // the field's opening, kept to be written back around its result
            const qsizetype from = groups_[fields_.back().level - 1].start;
            const QByteArrayView inst = in_.sliced(g.start, pos_ + 1 - g.start);
            if (pos_ + 1 - from <= kMaxFieldOpening && isFieldOpening(in_.sliced(from, g.start - from)) &&
                (inst.startsWith("{\\*\\fldinst") || inst.startsWith("{\\fldinst")))
                fields_.back().opening = in_.sliced(from, pos_ + 1 - from).toByteArray();
        }
        bool emptyField = false;
        if (!fields_.empty() && fields_.back().level == groups_.size()) {
            const FieldState f = fields_.back();
            fields_.pop_back();
            if (g.dest == Dest::Text && textCount_ == f.textAtStart)
                symbolField(f.instruction, g.chr);
            // a field with nothing to show (a page number not yet computed)
            // stays whole where it stands, as read
            emptyField = g.dest == Dest::Text && textCount_ == f.textAtStart &&
                         out_.paragraphs.size() == f.paragraphsAtStart && pendingRaw_.size() >= f.pendingAtStart &&
                         isFieldOpening(in_.sliced(g.start, std::min<qsizetype>(7, pos_ - g.start)));
            if (emptyField)
                pendingRaw_.truncate(f.pendingAtStart);
        }
        if (!shapes_.empty() && shapes_.back().level == groups_.size()) {
            const ShapeState sh = shapes_.back();
            shapes_.pop_back();
            if (g.dest == Dest::Text && !sh.hasResult && !sh.picture.isEmpty()) {
                const CharState saved = g.chr;
                groups_.pop_back();
                addPicture(sh.picture, saved);
                if (groups_.empty())
                    done_ = true;
                return;
            }
        }
        bool kept = false;
        if (g.footnote && groups_.size() >= 2 && groups_[groups_.size() - 2].dest == Dest::Text &&
            footnoteRef_ == out_.paragraphs.size() && !out_.paragraphs.back().runs.isEmpty()) {
            RtfRun &ref = out_.paragraphs.back().runs.back();
            QByteArray raw = ref.format.property(prop::RawInline).toByteArray();
            if (raw == "\\chftn ") {
                raw += in_.sliced(g.start, pos_ + 1 - g.start);
                ref.format.setProperty(prop::RawInline, raw);
                kept = true;
            }
        }
        // bookmarks, annotations and footnotes with marks of their own stay
        // where they stand: with the text that follows them
        if (!kept && (g.keepInline || emptyField) && groups_.size() >= 2 && groups_[groups_.size() - 2].dest == Dest::Text) {
            flushBytes();
            pendingRaw_ += in_.sliced(g.start, pos_ + 1 - g.start);
            ++pendingKept_;
            kept = true;
        }
        // what the document holds before its text and that is not shown (page
        // and section set-up, headers and footers, styles, lists, document
        // information) is kept as read and written back in its place
        // (only a group none of which was shown or kept with the text: one
        // that turned into an unknown destination halfway would be shown and
        // kept both)
        if (!kept && groups_.size() == 2 && g.dest == Dest::Skip && groups_[0].dest == Dest::Text &&
            textCount_ == g.textAtStart && out_.paragraphs.size() == g.parasAtStart && pendingKept_ == g.keptAtStart)
            keepUnshown(in_.sliced(g.start, pos_ + 1 - g.start));
        if (groups_.size() == 1)
            lastPara_ = g.para;
        groups_.pop_back();
        if (groups_.empty())
            done_ = true;
    }

    // A SYMBOL field whose result is empty shows the symbol its instruction
    // names: SYMBOL code [\f "font"] [\u].
    void symbolField(const QByteArray &instruction, const CharState &state)
    {
        const QList<QByteArray> parts = instruction.simplified().split(' ');
        if (parts.size() < 2 || parts[0].toUpper() != "SYMBOL")
            return;
        bool ok = false;
        const QByteArray code = parts[1];
        const uint n = code.startsWith("0x") || code.startsWith("0X") ? code.mid(2).toUInt(&ok, 16) : code.toUInt(&ok, 10);
        if (!ok || n == 0 || n > 0xFFFF)
            return;
        QString font;
        bool unicode = false;
        for (qsizetype k = 2; k < parts.size(); ++k) {
            if (parts[k] == "\\u")
                unicode = true;
            if (parts[k] == "\\f" && k + 1 < parts.size()) {
                QByteArray name = parts[k + 1];
                for (qsizetype m = k + 2; m < parts.size() && !name.endsWith('"') && name.startsWith('"'); ++m)
                    name += ' ' + parts[m];
                if (name.startsWith('"'))
                    name = name.mid(1);
                if (name.endsWith('"'))
                    name.chop(1);
                font = QString::fromLatin1(name);
            }
        }
        char16_t ch = char16_t(n);
        if (!unicode && n < 0x100) {
            const char byte = char(n);
            ch = font.isEmpty() ? codepage::decode(1252, &byte, 1).at(0).unicode()
                                : symbolFontChar(font, static_cast<unsigned char>(n));
        }
        else if (ch >= 0xF020 && ch <= 0xF0FF)
            ch = symbolFontChar(font, static_cast<unsigned char>(ch & 0xFF));
        if (groups_.size() >= 2 && groups_[groups_.size() - 2].dest == Dest::Text)
            appendText(QString(QChar(ch)), state);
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
                    if (dest == Dest::Text || dest == Dest::FontTable || dest == Dest::ShapeName || dest == Dest::FieldInst)
                        textByte(static_cast<unsigned char>(hi * 16 + lo));
                    else if (skip_ > 0)
                        --skip_;
                }
                return;
            }
            if (dest == Dest::FieldInst && (c == '\\' || c == '{' || c == '}')) {
                fields_.back().instruction += c;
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
        if (dest == Dest::Skip || dest == Dest::Picture || dest == Dest::FieldInst)
            return;
        if (dest == Dest::ShapeInst || dest == Dest::ShapeName) {
            shapeWord(word, starred, fresh);
            return;
        }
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
        bool known = textWord(word, p, hasParam, starred, fresh);
        if (rowDefOpen_ && top().dest == Dest::Text) {
            if (word == "trowd" || isRowDefinitionWord(word)) {
                known = true;
                rowDef_ += in_.sliced(wordStart - 1, pos_ - wordStart + 1);
                if (word == "cellx" && hasParam && cellRights_.size() < 64) {
                    cellRights_.append(std::clamp(p, -kMaxTwips * 10, kMaxTwips * 10));
                    cellMerges_.append(cellMerge_);
                }
                if (word == "cellx")
                    cellMerge_ = 0;
                else if (word == "clmgf")
                    cellMerge_ |= MergeFirst;
                else if (word == "clmrg")
                    cellMerge_ |= MergeNext;
                else if (word == "clvmgf")
                    cellMerge_ |= MergeVerticalFirst;
                else if (word == "clvmrg")
                    cellMerge_ |= MergeVerticalNext;
            } else {
                rowDefOpen_ = false;
            }
        }
        if (!known && groups_.size() == 1 && top().dest == Dest::Text)
            keepUnshown(in_.sliced(wordStart - 1, pos_ - wordStart + 1));
    }

    // Words inside a shape's properties: only the picture property is read.
    void shapeWord(QByteArrayView w, bool starred, bool fresh)
    {
        Group &g = top();
        if (w == "pict") {
            g.dest = fresh ? Dest::Picture : Dest::Skip;
        } else if (w == "sn") {
            g.dest = Dest::ShapeName;
            shapeName_.clear();
        } else if (w == "sp" || w == "sv") {
            g.dest = Dest::ShapeInst;
        } else if (starred || w == "shptxt" || w == "shp" || w == "shpgrp") {
            g.dest = Dest::Skip;
        }
    }

    void fontWord(QByteArrayView w, int p, bool hasParam, bool starred)
    {
        if (w == "f" && hasParam) {
            endFontEntry();
            curFont_ = p;
            fontOpen_ = true;
        } else if (w == "fcharset") {
            curCharset_ = p;
        } else if (w == "cpg") {
            curCpg_ = p;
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
            e.codePage = curCpg_ > 0 ? curCpg_ : 0;
            e.name = fontName_.trimmed();
            fonts_.insert(curFont_, e);
        }
        fontOpen_ = false;
        fontName_.clear();
        curCharset_ = -1;
        curCpg_ = 0;
    }

    void flushFontBytes()
    {
        if (fontBytes_.isEmpty())
            return;
        int cp = curCpg_ > 0 ? curCpg_ : codepage::forCharset(curCharset_);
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

    bool textWord(QByteArrayView w, int p, bool hasParam, bool starred, bool fresh)
    {
        Group &g = top();
        CharState &c = g.chr;
        ParaState &para = g.para;
        const bool on = !hasParam || p != 0;
        // destinations
        if (w == "fonttbl") { flushBytes(); g.dest = Dest::FontTable; return true; }
        if (w == "colortbl") {
            // a document has one colour table: another one (in damaged
            // files) would add its colours to it on every save and load
            flushBytes();
            g.dest = colorTableRead_ ? Dest::Skip : Dest::ColorTable;
            colorTableRead_ = true;
            return true;
        }
        if (w == "pict") {
            // a picture is a group of its own; one that starts amid text is damaged
            flushBytes();
            g.dest = fresh ? Dest::Picture : Dest::Skip;
            return true;
        }
        if (w == "shppict" || w == "fldrslt" || w == "field" || w == "object" || w == "result" ||
            w == "pntext" || w == "listtext" || w == "rtf" || w == "shp" || w == "shptxt" || w == "shprslt")
        {
            // a field is a group of its own: \field starts it
            if (w == "field" && fresh && fields_.size() < 64)
                fields_.push_back(FieldState{groups_.size(), QByteArray(), textCount_, QByteArray(),
                                             out_.paragraphs.size(), pendingRaw_.size()});
            if (w == "shp" && shapes_.size() < 64)
                shapes_.push_back(ShapeState{groups_.size(), QByteArray(), false});
            if (w == "shprslt" && !shapes_.empty())
                shapes_.back().hasResult = true;
            if (w == "fldrslt" && !fields_.empty() && groups_.size() == fields_.back().level + 1 &&
                !fields_.back().opening.isEmpty() && fieldChains_.size() < kMaxFieldChains) {
                // the result's text carries its field (and those it is inside)
                QVariantList chain = fieldChains_[size_t(c.fieldChain)];
                chain.append(QVariant(QVariantList{++fieldSerial_, fields_.back().opening}));
                fieldChains_.push_back(chain);
                c.fieldChain = int(fieldChains_.size() - 1);
            }
            if (w == "listtext" || w == "pntext")
                c.listText = w == "listtext" ? 1 : 2;
            if (w == "rtf" && !rtfSeen_) {
                rtfSeen_ = true;
                return true;
            }
            return true; // their content is text of the document
        }
        if (w == "shpinst") {
            flushBytes();
            g.dest = shapes_.empty() ? Dest::Skip : Dest::ShapeInst;
            return true;
        }
        if (w == "nesttableprops") {
            // the definition of a nested table's row, up to its \nestrow
            flushBytes();
            if (!nestProps_) {
                outerRow_ = RowDefinitionState{rowDefOpen_, rowDef_, cellRights_, cellMerges_, cellMerge_};
                nestProps_ = true;
                g.nestProps = true;
            }
            rowDefOpen_ = false;
            return true;
        }
        if (w == "fldinst") {
            flushBytes();
            g.dest = fields_.empty() ? Dest::Skip : Dest::FieldInst;
            return true;
        }
        if (starred || isSkippedDestination(w)) {
            if (w == "footnote")
                g.footnote = true;
            if (fresh && isKeptInline(w))
                g.keepInline = true;
            flushBytes();
            g.dest = Dest::Skip;
            return true;
        }
        // document
        // the document's code page: \ansi alone is Western, \mac Mac Roman,
        // \pc and \pca the PC's; a file that declares none is read as GBK
        if (w == "ansicpg") {
            if (hasParam && p > 0)
                ansiCodePage_ = p;
            return true;
        }
        if (w == "ansi") { ansiCodePage_ = 1252; return true; }
        if (w == "mac") { ansiCodePage_ = 10000; return true; }
        if (w == "pc") { ansiCodePage_ = 437; return true; }
        if (w == "pca") { ansiCodePage_ = 850; return true; }
        if (w == "deff") { defaultFont_ = p; return true; }
        if (w == "deflang" || w == "deflangfe" || w == "viewkind") return true; // the writer writes its own
        if (w == "uc") { g.uc = std::clamp(p, 0, 10); return true; }
        if (w == "u") {
            if (!hasParam)
                return true;
            flushBytes();
            char16_t ch = char16_t(p < 0 ? p + 65536 : p);
            if (ch >= 0xF020 && ch <= 0xF0FF) {
                // a symbol font's character as Word writes it (list bullets)
                const FontEntry *f = fontOf(c.font);
                ch = symbolFontChar(f ? f->name : QString(), static_cast<unsigned char>(ch & 0xFF));
            }
            textChar(ch);
            skip_ = g.uc;
            return true;
        }
        // special characters
        if (w == "par") { flushBytes(); endParagraph(false); return true; }
        if (w == "sect") {
            flushBytes();
            endParagraph(true);
            // a section break is never in a table: the paragraph it ends
            // (after a row whose \intbl was not ended) is not a cell's
            out_.paragraphs[out_.paragraphs.size() - 2].inTable = false;
            out_.paragraphs[out_.paragraphs.size() - 2].depth = 0;
            sectionBreak_ = true;
            sectionOpen_ = true;
            sectionPending_ = false;
            sectionRaw_.clear();
            return true;
        }
        // the kind of a section break: kept with the section's set-up too
        if (w == "sbknone" || w == "sbkcol") { if (sectionBreak_) nextPageBreak_ = false; return false; }
        if (w == "sbkpage" || w == "sbkodd" || w == "sbkeven") { if (sectionBreak_) nextPageBreak_ = true; return false; }
        if (w == "page") { flushBytes(); endParagraph(true); return true; }
        if (w == "chftn") {
            // the number of an automatically numbered footnote: shown, and
            // written back with the footnote that follows it
            flushBytes();
            ++footnotes_;
            QTextCharFormat f = formatOf(g.chr);
            f.setProperty(prop::RawInline, QByteArray("\\chftn "));
            f.setProperty(prop::RawInlineSerial, footnotes_);
            takePending(f);
            out_.paragraphs.back().runs.append(RtfRun{QString::number(footnotes_), f});
            runIsPicture_ = true;
            contentStarts();
            textCount_ += 1;
            footnoteRef_ = out_.paragraphs.size();
            return true;
        }
        if (w == "chatn") { flushBytes(); pendingRaw_ += "\\chatn "; ++pendingKept_; return true; }
        if (w == "line") { symbol(u'\u2028'); return true; }
        if (w == "tab") { symbol(u'\t'); return true; }
        if (w == "cell") { endCell(1); return true; }
        if (w == "row") { endRow(); return true; }
        if (w == "trowd") {
            contentStarts();
            rowDefOpen_ = true;
            rowDef_.clear();
            cellRights_.clear();
            cellMerges_.clear();
            cellMerge_ = 0;
            return true;
        }
        if (w == "intbl") { para.inTable = true; return true; }
        // tables nested in a cell
        if (w == "itap") { para.itap = std::clamp(p, 0, kMaxTableDepth); return true; }
        if (w == "nestcell") { endCell(std::clamp(std::max(2, para.itap), 2, kMaxTableDepth)); return true; }
        if (w == "nestrow") { endNestedRow(); return true; }
        if (w == "emdash") { symbol(u'\u2014'); return true; }
        if (w == "endash") { symbol(u'\u2013'); return true; }
        if (w == "bullet") { symbol(u'\u2022'); return true; }
        if (w == "lquote") { symbol(u'\u2018'); return true; }
        if (w == "rquote") { symbol(u'\u2019'); return true; }
        if (w == "ldblquote") { symbol(u'\u201C'); return true; }
        if (w == "rdblquote") { symbol(u'\u201D'); return true; }
        if (w == "emspace") { symbol(u'\u2003'); return true; }
        if (w == "enspace") { symbol(u'\u2002'); return true; }
        if (w == "qmspace") { symbol(u'\u2005'); return true; }
        // character formats
        flushBytes();
        if (w == "plain") {
            const int chain = c.fieldChain;
            const signed char list = c.listText;
            c = CharState();
            c.fieldChain = chain;
            c.listText = list;
            return true;
        }
        if (w == "b") { c.bold = on; return true; }
        if (w == "i") { c.italic = on; return true; }
        if (w == "strike" || w == "striked") { c.strike = on; return true; }
        if (w == "v") { c.hidden = on; return true; }
        if (w == "protect") { c.protect = on; return true; }
        if (w == "f") { if (hasParam) c.font = p; return true; }
        if (w == "fs") { if (hasParam && p > 0) c.halfPoints = std::clamp(p, 2, 3276); return true; }
        if (w == "cf") { c.color = p; return true; }
        if (w == "highlight") { c.highlight = std::max(0, p); return true; }
        if (w == "expndtw") { c.spacing = std::clamp(p, -kMaxTwips, kMaxTwips); return true; }
        if (w == "expnd") return true; // the same in quarter points; \expndtw is written back
        if (w == "charscalex") { c.scale = hasParam && p > 0 ? std::clamp(p, 1, 600) : 100; return true; }
        if (w == "super") { c.vertical = 1; return true; }
        if (w == "sub") { c.vertical = -1; return true; }
        if (w == "nosupersub") { c.vertical = 0; return true; }
        if (w == "dbch") { c.dbch = true; c.hich = false; c.rtlTarget = false; return true; }
        if (w == "loch" || w == "hich") { c.dbch = false; c.hich = w == "hich"; c.rtlTarget = false; return true; }
        if (w == "rtlch") { c.rtlTarget = true; return true; }
        if (w == "ltrch") { c.rtlTarget = false; return true; }
        const bool eastAsian = c.dbch && !c.rtlTarget;
        if (w == "af") { if (eastAsian && hasParam) c.dbchFont = p; return true; }
        if (w == "ab") { if (eastAsian) c.eaBold = on; return true; }
        if (w == "ai") { if (eastAsian) c.eaItalic = on; return true; }
        if (w == "afs") { if (eastAsian && hasParam && p > 0) c.eaHalfPoints = std::clamp(p, 2, 3276); return true; }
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
                    return true; // underline colour: not kept
                if (hasParam && p == 0) {
                    c.underline = Underline::None;
                } else {
                    c.underline = Underline::Other;
                    c.underlineWord = w.toByteArray();
                }
            }
            return true;
        }
        // paragraph formats
        if (w == "pard") { para = ParaState(); return true; }
        if (w == "pagebb") { para.pageBreakBefore = on; return true; }
        if (w == "ql") { para.align = 0; return true; }
        if (w == "qr") { para.align = 1; return true; }
        if (w == "qc") { para.align = 2; return true; }
        if (w == "qj" || w == "qd") { para.align = 3; return true; }
        const int tw = std::clamp(p, -kMaxTwips, kMaxTwips);
        if (w == "li" || w == "lin") { para.li = tw; return true; }
        if (w == "ri" || w == "rin") { para.ri = tw; return true; }
        if (w == "fi") { para.fi = tw; return true; }
        if (w == "sb") { para.sb = std::max(0, tw); return true; }
        if (w == "sa") { para.sa = std::max(0, tw); return true; }
        if (w == "sl") { para.sl = tw; return true; }
        if (w == "slmult") { para.slmult = p ? 1 : 0; return true; }
        if (w == "ls") { para.ls = std::max(0, p); return true; }
        if (w == "ilvl") { para.ilvl = std::clamp(p, 0, 8); return true; }
        if (paragraphFrameWord(w, para, p, hasParam))
            return true;
        if (w == "tx") {
            if (para.tabs.size() < kMaxTabStops && tw > 0 && !para.tabs.contains(tw))
                para.tabs.append(tw);
            return true;
        }
        // anything else: not kept
        return false;
    }

    // Borders and shading of the paragraph, kept as read: the side a border
    // is on, then the words that describe it; shading and its colours.
    bool paragraphFrameWord(QByteArrayView w, ParaState &para, int p, bool hasParam)
    {
        if (rowDefOpen_)
            return false; // the borders of a table row's cells
        const bool side = w == "brdrt" || w == "brdrb" || w == "brdrl" || w == "brdrr" || w == "box" ||
                          w == "brdrbtw" || w == "brdrbar";
        if (w == "chbrdr") {
            para.borderOpen = false; // a border of characters: not kept
            return false;
        }
        const bool shading = w == "shading" || w == "cbpat" || w == "cfpat" ||
                             (w.startsWith("bg") && w.size() > 2);
        const bool described = para.borderOpen && (w.startsWith("brdr") || w == "brsp");
        if (!side && !shading && !described)
            return false;
        if (side)
            para.borderOpen = true;
        if (para.frame.size() < kMaxParagraphFrame) {
            para.frame += '\\';
            para.frame += w;
            if (hasParam)
                para.frame += QByteArray::number(p);
        }
        return true;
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
        if (d == Dest::ShapeName) {
            if (shapeName_.size() < 64 && b > ' ')
                shapeName_.append(char(b));
            return;
        }
        if (d == Dest::FieldInst) {
            if (!fields_.empty() && fields_.back().instruction.size() < 1024)
                fields_.back().instruction.append(char(b));
            return;
        }
        if (d != Dest::Text)
            return;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        rowDefOpen_ = false;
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
        QString s;
        const FontEntry *f = fontOf(bytesState_.font);
        if (f && f->charset == 2) {
            for (char b : std::as_const(bytes_))
                s.append(QChar(symbolFontChar(f->name, static_cast<unsigned char>(b))));
        } else if (const int dbcs = pairedCodePage(bytesState_, bytesCodePage_)) {
            s = decodeWithPairs(bytesCodePage_, dbcs, bytes_);
        } else {
            s = codepage::decode(bytesCodePage_, bytes_.constData(), bytes_.size());
        }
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
        if (state.eaBold >= 0 || state.eaItalic >= 0 || state.eaHalfPoints > 0) {
            // East Asian characters take the associated bold, italic and size
            CharState ea = state;
            if (state.eaBold >= 0) ea.bold = state.eaBold;
            if (state.eaItalic >= 0) ea.italic = state.eaItalic;
            if (state.eaHalfPoints > 0) ea.halfPoints = state.eaHalfPoints;
            CharState other = state;
            ea.eaBold = ea.eaItalic = other.eaBold = other.eaItalic = -1;
            ea.eaHalfPoints = other.eaHalfPoints = 0;
            qsizetype from = 0;
            while (from < s.size()) {
                const bool asian = isEastAsian(s.at(from).unicode());
                qsizetype to = from + 1;
                while (to < s.size() && isEastAsian(s.at(to).unicode()) == asian)
                    ++to;
                appendPlain(s.sliced(from, to - from), asian ? ea : other);
                from = to;
            }
            return;
        }
        contentStarts();
        textCount_ += s.size();
        RtfParagraph &para = out_.paragraphs.back();
        if (para.runs.isEmpty() || !(runState_ == state) || runIsPicture_ || !pendingRaw_.isEmpty()) {
            QTextCharFormat f = formatOf(state);
            takePending(f);
            para.runs.append(RtfRun{QString(), f});
            runState_ = state;
            runIsPicture_ = false;
        }
        para.runs.back().text += s;
    }

    void addPicture(const QByteArray &raw, const CharState &state)
    {
        flushBytes();
        contentStarts();
        ++textCount_;
        QTextCharFormat f = formatOf(state);
        f.setProperty(prop::RawPicture, raw);
        takePending(f);
        out_.paragraphs.back().runs.append(RtfRun{QString(QChar(QChar::ObjectReplacementCharacter)), f});
        runIsPicture_ = true;
    }

    // \cell (depth 1) or \nestcell: the paragraph ends a cell. A cell
    // whose text ends in \par has that paragraph end in the cell already; it
    // adds no empty paragraph.
    void endCell(int depth)
    {
        flushBytes();
        const qsizetype n = out_.paragraphs.size();
        if (n >= 2 && out_.paragraphs[n - 1].runs.isEmpty()) {
            RtfParagraph &prev = out_.paragraphs[n - 2];
            // (a paragraph of a deeper table whose cell never ended ends this cell)
            if (prev.inTable && !prev.cellEnd && prev.depth >= depth) {
                pendingToEnd(prev);
                prev.cellEnd = true;
                prev.depth = depth;
                return;
            }
        }
        endParagraph(false, depth);
    }

    // \nestrow: the last cell ended a row of a nested table, which takes
    // the definition read in the nested table's properties.
    void endNestedRow()
    {
        flushBytes();
        const qsizetype n = out_.paragraphs.size();
        if (n >= 2 && out_.paragraphs[n - 2].cellEnd && out_.paragraphs[n - 2].depth >= 2 &&
            !out_.paragraphs[n - 2].rowEnd) {
            RtfParagraph &last = out_.paragraphs[n - 2];
            last.rowEnd = true;
            if (nestProps_) {
                last.rowDefinition = rowDef_;
                last.cellRights = cellRights_;
                last.cellMerges = cellMerges_;
            }
        }
        endNestProps();
    }

    void endNestProps()
    {
        if (!nestProps_)
            return;
        nestProps_ = false;
        rowDefOpen_ = outerRow_.open;
        rowDef_ = outerRow_.definition;
        cellRights_ = outerRow_.rights;
        cellMerges_ = outerRow_.merges;
        cellMerge_ = outerRow_.merge;
    }

    // \row: the last cell ended the row, which takes the row definition read
    // last (Word repeats it before \row).
    void endRow()
    {
        flushBytes();
        const auto rowOpen = [this] {
            const qsizetype n = out_.paragraphs.size();
            return n >= 2 && out_.paragraphs[n - 2].cellEnd && !out_.paragraphs[n - 2].rowEnd;
        };
        if (!out_.paragraphs.back().runs.isEmpty()) {
            // text after the last \cell is a cell of its own; a \row with no
            // cell before it only ends the paragraph
            if (!rowOpen() && !top().para.inTable) {
                endParagraph(false);
                return;
            }
            endParagraph(false, 1);
        }
        const qsizetype n = out_.paragraphs.size();
        if (n >= 2 && out_.paragraphs[n - 2].cellEnd && !out_.paragraphs[n - 2].rowEnd) {
            RtfParagraph &last = out_.paragraphs[n - 2];
            last.rowEnd = true;
            last.rowDefinition = rowDef_;
            last.cellRights = cellRights_;
            last.cellMerges = cellMerges_;
        }
        rowDefOpen_ = false;
    }

    // What is not shown, at the document's level: before the text it is
    // the document's prologue; after a section break, before the next
    // section's text, it is the set-up of that section (its page, headers
    // and footers), kept with the paragraph that starts the section.
    void keepUnshown(QByteArrayView raw)
    {
        if (!bodyStarted_)
            out_.prologue += raw;
        else if (sectionOpen_)
            sectionRaw_ += raw;
    }

    void contentStarts()
    {
        bodyStarted_ = true;
        if (sectionOpen_) {
            sectionOpen_ = false;
            sectionPending_ = true;
        }
    }

    // The section set-up for the paragraph that ends now (or is the last).
    void takeSection(QTextBlockFormat &format)
    {
        if (!sectionPending_ && !sectionOpen_)
            return;
        format.setProperty(prop::SectionBefore, sectionRaw_);
        sectionPending_ = sectionOpen_ = false;
        sectionRaw_.clear();
    }

    // RTF not shown read before the text that follows: written back right
    // before that text.
    void takePending(QTextCharFormat &f)
    {
        if (pendingRaw_.isEmpty())
            return;
        f.setProperty(prop::RawBefore, pendingRaw_);
        f.setProperty(prop::RawEdgeSerial, ++edgeSerial_);
        pendingRaw_.clear();
    }

    // ... or, when no text follows in the paragraph, right after its last
    // run (before the paragraph's end when it is empty).
    void pendingToEnd(RtfParagraph &para)
    {
        if (pendingRaw_.isEmpty())
            return;
        if (para.runs.isEmpty()) {
            para.format.setProperty(prop::RawAtEnd, para.format.property(prop::RawAtEnd).toByteArray() + pendingRaw_);
            para.format.setProperty(prop::RawEdgeSerial, ++edgeSerial_);
        } else {
            QTextCharFormat &f = para.runs.back().format;
            f.setProperty(prop::RawAfter, f.property(prop::RawAfter).toByteArray() + pendingRaw_);
            if (!f.hasProperty(prop::RawEdgeSerial))
                f.setProperty(prop::RawEdgeSerial, ++edgeSerial_);
        }
        pendingRaw_.clear();
    }

    // cellDepth: the paragraph ends a cell (\cell 1, \nestcell the depth of
    // its table), 0 when it does not
    void endParagraph(bool page, int cellDepth = 0)
    {
        flushBytes();
        contentStarts();
        rowDefOpen_ = false;
        RtfParagraph &para = out_.paragraphs.back();
        const ParaState &ps = top().para;
        para.inTable = cellDepth > 0 || ps.inTable;
        para.cellEnd = cellDepth > 0;
        para.depth = cellDepth > 0 ? cellDepth : ps.inTable ? std::max(1, ps.itap) : 0;
        para.format = blockFormatOf(top().para, nextPageBreak_);
        takeSection(para.format);
        pendingToEnd(para);
        QTextCharFormat mark = formatOf(top().chr);
        mark.clearProperty(prop::Protected);
        mark.clearProperty(prop::Fields);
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
        const ParaState &last = groups_.empty() ? lastPara_ : top().para;
        para.format = blockFormatOf(last, nextPageBreak_);
        takeSection(para.format);
        pendingToEnd(para);
        para.inTable = last.inTable;
        para.depth = last.inTable ? std::max(1, last.itap) : 0;
        // the original tables of fonts and colours, so that what was kept as
        // read keeps naming the fonts and colours it named
        for (auto it = fonts_.constBegin(); it != fonts_.constEnd(); ++it)
            out_.fonts.append(RtfFont{it.key(), it->name, it->charset, it->codePage});
        std::sort(out_.fonts.begin(), out_.fonts.end(), [](const RtfFont &a, const RtfFont &b) { return a.index < b.index; });
        out_.colors = colors_;
        out_.defaultFont = defaultFont_;
        out_.codePage = ansiCodePage_;
        // the last paragraph's runs never start a new run with a stale state
    }

    int fontCodePage(const FontEntry *f) const
    {
        if (!f)
            return 0;
        return f->codePage > 0 ? f->codePage : codepage::forCharset(f->charset);
    }

    static bool isDoubleByte(int cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

    // The code page of text: double-byte text (\dbch) in that of its
    // associated font when that one is double-byte, else the run's own font's,
    // else the document's. Symbol fonts always read one byte per character.
    int codePageOf(const CharState &c) const
    {
        const FontEntry *own = fontOf(c.font);
        const int ownCp = fontCodePage(own);
        if (own && own->charset == 2)
            return ownCp;
        int dbchCp = 0;
        if (c.dbch && c.dbchFont >= 0) {
            if (auto it = fonts_.constFind(c.dbchFont); it != fonts_.constEnd())
                dbchCp = fontCodePage(&it.value());
        }
        if (isDoubleByte(dbchCp))
            return dbchCp;
        if (ownCp)
            return ownCp;
        return dbchCp ? dbchCp : ansiCodePage_;
    }

    // Word processors on Chinese systems also write Chinese text under a
    // Western \loch font, with the Chinese font named after \dbch\af only:
    // in such a run two high bytes that form a character of that font's
    // double-byte code page are that character. (Western letters above
    // ASCII come after \hich, and read in the Western font.) The
    // double-byte code page, or 0 when the run's bytes read by its own code
    // page alone.
    int pairedCodePage(const CharState &c, int cp) const
    {
        if (c.dbch || c.hich || c.dbchFont < 0 || isDoubleByte(cp))
            return 0;
        if (const FontEntry *own = fontOf(c.font); own && own->charset == 2)
            return 0;
        auto it = fonts_.constFind(c.dbchFont);
        if (it == fonts_.constEnd())
            return 0;
        const int dbcs = fontCodePage(&it.value());
        return isDoubleByte(dbcs) ? dbcs : 0;
    }

    // Bytes of a single-byte code page among which pairs of high bytes are
    // characters of a double-byte one.
    static QString decodeWithPairs(int cp, int dbcs, const QByteArray &bytes)
    {
        QString s;
        qsizetype from = 0; // start of the single-byte text not yet decoded
        const auto single = [&](qsizetype to) {
            if (to > from)
                s += codepage::decode(cp, bytes.constData() + from, to - from);
        };
        for (qsizetype i = 0; i + 1 < bytes.size();) {
            const auto lead = static_cast<unsigned char>(bytes[i]);
            const auto trail = static_cast<unsigned char>(bytes[i + 1]);
            if (trail >= 0x80 && codepage::isLeadByte(dbcs, lead)) {
                const QString pair = codepage::decode(dbcs, bytes.constData() + i, 2);
                if (pair.size() == 1 && pair.at(0) != QChar::ReplacementCharacter) {
                    single(i);
                    s += pair;
                    i += 2;
                    from = i;
                    continue;
                }
            }
            ++i;
        }
        single(bytes.size());
        return s;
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
        if (c.spacing) {
            f.setProperty(prop::SpacingTwips, c.spacing);
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            f.setFontLetterSpacing(twipsToPixels(c.spacing));
        }
        if (c.scale != 100) {
            f.setProperty(prop::ScalePercent, c.scale);
            f.setFontStretch(std::clamp(c.scale, 1, 4000));
        }
        if (c.fieldChain > 0 && size_t(c.fieldChain) < fieldChains_.size())
            f.setProperty(prop::Fields, fieldChains_[size_t(c.fieldChain)]);
        if (c.listText)
            f.setProperty(prop::ListText, QByteArray(c.listText == 1 ? "listtext" : "pntext"));
        if (c.highlight > 0 && c.highlight < int(colors_.size()) && colors_[c.highlight].isValid()) {
            f.setBackground(colors_[c.highlight]);
            f.setProperty(prop::Highlight, true);
        }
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
        if (p.ls >= 0)
            b.setProperty(prop::ListOverride, p.ls);
        if (p.ilvl >= 0)
            b.setProperty(prop::ListLevel, p.ilvl);
        if (!p.frame.isEmpty())
            b.setProperty(prop::ParagraphFrame, p.frame);
        if (pageBreak) {
            b.setProperty(prop::PageBreakBefore, true);
            b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        }
        if (p.pageBreakBefore) {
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
    bool colorTableRead_ = false;
    int bytesCodePage_ = codepage::Gbk;
    bool pendingLead_ = false;
    CharState runState_;
    bool runIsPicture_ = false;
    ParaState lastPara_;
    int curCpg_ = 0;
    bool bodyStarted_ = false; // text, a paragraph end or a picture was read
    bool sectionBreak_ = false;
    bool sectionOpen_ = false;    // after \sect, before the section's text
    bool sectionPending_ = false; // the section's text has started in this paragraph
    QByteArray sectionRaw_;
    qint64 textCount_ = 0;
    qint64 pendingKept_ = 0; // pieces kept to be written with the text (bookmarks, annotation marks, ...)
    int footnotes_ = 0;
    qsizetype footnoteRef_ = -1; // the paragraph count when a footnote number was read last
    std::vector<FieldState> fields_;
    std::vector<ShapeState> shapes_;
    QByteArray shapeName_;
    bool rowDefOpen_ = false;
    QByteArray rowDef_;
    QList<int> cellRights_;
    QList<int> cellMerges_;
    int cellMerge_ = 0; // merge words read for the cell its \cellx ends
    bool nextPageBreak_ = false;
    // the row being defined in a nested table's properties hides that of
    // the row around it, which is back after them
    struct RowDefinitionState {
        bool open = false;
        QByteArray definition;
        QList<int> rights;
        QList<int> merges;
        int merge = 0;
    };
    RowDefinitionState outerRow_;
    bool nestProps_ = false;
    QHash<CharState, QTextCharFormat> formatCache_;
    std::vector<QVariantList> fieldChains_{QVariantList()}; // entry 0: in no field
    int fieldSerial_ = 0;
    QByteArray pendingRaw_; // RTF not shown waiting for the text it stands before
    int edgeSerial_ = 0;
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

namespace {

// One row of a table as read: its cells, each a range of paragraphs.
struct ReadRow {
    QList<std::pair<qsizetype, qsizetype>> cells; // [first, last] paragraph indexes
    const RtfParagraph *end = nullptr;            // the paragraph that ended the row, if any
};

struct CellSpan {
    int row = 0;
    int column = 0;
    int rows = 1;
    int columns = 1;
};

// The cells merged across (\clmgf, \clmrg) and down (\clvmgf, \clvmrg).
// A cell is merged into the one before or above it only when it holds
// nothing (what a cell merged away holds would not be seen), down only when
// its edges are those of the one above, and never so that a row keeps no
// cell of its own.
std::vector<CellSpan> mergedCells(const RtfContent &content, const QList<ReadRow> &rows, int columns)
{
    const int n = int(rows.size());
    const auto cells = [&](int r) { return std::min(columns, int(rows[r].cells.size())); };
    const auto flags = [&](int r, int c) {
        const RtfParagraph *end = rows[r].end;
        return end && c < end->cellMerges.size() ? end->cellMerges[c] : 0;
    };
    const auto right = [&](int r, int c) {
        const RtfParagraph *end = rows[r].end;
        return end && c < end->cellRights.size() ? end->cellRights[c] : -1;
    };
    const auto empty = [&](int r, int c) {
        const auto [first, last] = rows[r].cells[c];
        const RtfParagraph &p = content.paragraphs[first];
        return first == last && p.runs.isEmpty() && !p.format.hasProperty(prop::RawAtEnd);
    };
    std::vector<CellSpan> spans;
    std::vector<std::vector<char>> covered(size_t(n), std::vector<char>(size_t(columns), 0));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < cells(r); ++c) {
            if (covered[size_t(r)][size_t(c)])
                continue;
            const int f = flags(r, c);
            if (f & MergeFirst) {
                int span = 1;
                while (c + span < cells(r) && (flags(r, c + span) & (MergeNext | MergeFirst)) == MergeNext &&
                       empty(r, c + span))
                    ++span;
                if (span > 1) {
                    spans.push_back({r, c, 1, span});
                    for (int k = 1; k < span; ++k)
                        covered[size_t(r)][size_t(c + k)] = 1;
                    c += span - 1;
                    continue;
                }
            }
            if (f & MergeVerticalFirst) {
                int span = 1;
                while (r + span < n && c < cells(r + span) &&
                       (flags(r + span, c) & (MergeVerticalNext | MergeVerticalFirst | MergeFirst | MergeNext)) ==
                           MergeVerticalNext &&
                       right(r + span, c) == right(r, c) && empty(r + span, c))
                    ++span;
                if (span > 1) {
                    spans.push_back({r, c, span, 1});
                    for (int k = 1; k < span; ++k)
                        covered[size_t(r + k)][size_t(c)] = 1;
                }
            }
        }
    }
    // a row all of whose cells are merged into those above ends the merges
    for (int r = 1; r < n; ++r) {
        bool own = false;
        for (int c = 0; c < cells(r) && !own; ++c)
            own = !covered[size_t(r)][size_t(c)];
        if (own)
            continue;
        for (CellSpan &m : spans) {
            if (m.columns == 1 && m.row < r && m.row + m.rows > r) {
                for (int k = r; k < m.row + m.rows; ++k)
                    covered[size_t(k)][size_t(m.column)] = 0;
                m.rows = r - m.row;
            }
        }
    }
    std::erase_if(spans, [](const CellSpan &m) { return m.rows * m.columns < 2; });
    return spans;
}

void insertRuns(QTextCursor &cursor, const RtfParagraph &para)
{
    for (const RtfRun &run : para.runs)
        cursor.insertText(run.text, run.format);
}

// Finds the tables among paragraphs at a depth (0: the document's, 1: a
// cell's, ...): a table one deeper starts at a paragraph deeper than that
// and ends at the last cell end of its depth among the deeper paragraphs
// that follow. Deeper paragraphs that end no cell of such a table are
// paragraphs at the depth. Each run of deeper paragraphs is scanned about
// once, however long.
class TableFinder {
public:
    TableFinder(const RtfContent &content, qsizetype last, int depth) : content_(content), last_(last), depth_(depth) {}

    // The last paragraph of the table that starts at i, -1 when none does.
    qsizetype endOf(qsizetype i)
    {
        if (i > last_ || i < plainUntil_ || depth_ >= kMaxTableDepth)
            return -1;
        qsizetype end = -1;
        qsizetype k = i;
        for (; k <= last_ && content_.paragraphs[k].depth > depth_; ++k)
            if (content_.paragraphs[k].cellEnd && content_.paragraphs[k].depth == depth_ + 1)
                end = k;
        if (end < 0)
            plainUntil_ = k;
        return end;
    }

private:
    const RtfContent &content_;
    qsizetype last_;
    int depth_;
    qsizetype plainUntil_ = 0; // no table starts before it
};

void insertTable(QTextCursor &cursor, const RtfContent &content, qsizetype from, qsizetype to, int depth);

// The paragraphs [first, last] of a cell of a table at depth: tables nested
// in it become tables in the cell.
void insertCell(QTextCursor &cc, const RtfContent &content, qsizetype first, qsizetype last, int depth)
{
    TableFinder tables(content, last, depth);
    for (qsizetype i = first; i <= last;) {
        if (const qsizetype end = tables.endOf(i); end >= 0) {
            // the toolkit puts the table after the paragraph the cursor is in
            insertTable(cc, content, i, end + 1, depth + 1);
            i = end + 1;
            continue;
        }
        const RtfParagraph &p = content.paragraphs[i];
        insertRuns(cc, p);
        cc.setBlockFormat(p.format);
        // an empty cell ends in the format its end was read in (merged into
        // the cell's own format, which holds its row's definition and spans)
        if (i == first && p.runs.isEmpty())
            cc.mergeBlockCharFormat(p.mark);
        // a deeper cell's end outside any nested table ends this cell when
        // only an empty paragraph follows (as a paragraph end before \cell)
        const RtfParagraph &next = content.paragraphs[last];
        if (i + 1 == last && p.cellEnd && next.runs.isEmpty() && !next.format.hasProperty(prop::RawAtEnd))
            break;
        if (i < last && tables.endOf(i + 1) < 0)
            cc.insertBlock(p.format, p.mark);
        ++i;
    }
}

// Inserts the table of paragraphs [from, to) (every one in a table, the last
// one ending a cell of the table at depth) and leaves the cursor in the
// paragraph after it.
void insertTable(QTextCursor &cursor, const RtfContent &content, qsizetype from, qsizetype to, int depth)
{
    QList<ReadRow> rows;
    ReadRow row;
    qsizetype cellStart = from;
    for (qsizetype i = from; i < to; ++i) {
        const RtfParagraph &p = content.paragraphs[i];
        if (!p.cellEnd || p.depth != depth)
            continue;
        row.cells.append({cellStart, i});
        cellStart = i + 1;
        if (p.rowEnd) {
            row.end = &p;
            rows.append(row);
            row = ReadRow();
        }
    }
    if (!row.cells.isEmpty())
        rows.append(row);
    int columns = 1;
    for (const ReadRow &r : rows)
        columns = std::max(columns, int(r.cells.size()));
    columns = std::min(columns, 63);

    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(2);
    for (const ReadRow &r : rows) {
        if (!r.end || r.cells.size() != columns || r.end->cellRights.size() != columns)
            continue;
        QList<QTextLength> widths;
        int left = 0;
        for (int right : r.end->cellRights) {
            widths.append(QTextLength(QTextLength::FixedLength, twipsToPixels(std::max(1, right - left))));
            left = right;
        }
        tf.setColumnWidthConstraints(widths);
        break;
    }
    const std::vector<CellSpan> spans = mergedCells(content, rows, columns);
    std::vector<std::vector<char>> covered(rows.size(), std::vector<char>(size_t(columns), 0));
    for (const CellSpan &m : spans)
        for (int r = m.row; r < m.row + m.rows; ++r)
            for (int c = m.column; c < m.column + m.columns; ++c)
                covered[size_t(r)][size_t(c)] = r != m.row || c != m.column;
    QTextTable *table = cursor.insertTable(int(rows.size()), columns, tf);
    for (int r = 0; r < int(rows.size()); ++r) {
        const ReadRow &row = rows[r];
        // the row's own first cell (not merged into another) holds its definition
        int head = 0;
        while (head + 1 < columns && covered[size_t(r)][size_t(head)])
            ++head;
        for (int c = 0; c < int(row.cells.size()) && c < columns; ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            if (c == head) {
                QTextCharFormat cf = cell.format();
                if (row.end)
                    cf.setProperty(prop::RowDefinition, row.end->rowDefinition);
                cf.setProperty(prop::RowCells, int(row.cells.size()));
                cell.setFormat(cf);
            }
            QTextCursor cc = cell.firstCursorPosition();
            const auto [first, last] = row.cells[c];
            insertCell(cc, content, first, last, depth);
        }
    }
    for (const CellSpan &m : spans)
        table->mergeCells(m.row, m.column, m.rows, m.columns);
    cursor.setPosition(table->lastPosition() + 1);
    // the paragraph after the table: an empty one that another follows keeps
    // the format of its own end, which is written as read
    const bool emptyBetween = to + 1 < content.paragraphs.size() && content.paragraphs[to].runs.isEmpty();
    cursor.setBlockCharFormat(emptyBetween ? content.paragraphs[to].mark : content.paragraphs[to - 1].mark);
}

} // namespace


void insertRtfContent(QTextCursor &cursor, const RtfContent &content, bool applyLastFormat)
{
    const QTextBlockFormat tail = cursor.blockFormat();
    const qsizetype n = content.paragraphs.size();
    TableFinder tables(content, n - 1, 0);
    qsizetype i = 0;
    while (i < n) {
        // a table: the paragraphs in cells up to the last that ends a cell
        if (const qsizetype lastCell = tables.endOf(i); lastCell >= 0) {
            insertTable(cursor, content, i, lastCell + 1, 1);
            i = lastCell + 1;
            continue;
        }
        const RtfParagraph &para = content.paragraphs[i];
        insertRuns(cursor, para);
        if (i + 1 < n) {
            cursor.setBlockFormat(para.format);
            // a table follows the paragraph it ends: the toolkit puts it after
            // the cursor's paragraph without a paragraph of its own
            if (tables.endOf(i + 1) < 0)
                cursor.insertBlock(tail, para.mark);
        } else if (applyLastFormat) {
            cursor.setBlockFormat(para.format);
        }
        ++i;
    }
    if (!applyLastFormat)
        return;
    QTextDocument *doc = cursor.document();
    QTextFrameFormat ff = doc->rootFrame()->frameFormat();
    if (!content.prologue.isEmpty())
        ff.setProperty(prop::DocPrologue, content.prologue);
    QVariantList fonts;
    for (const RtfFont &f : content.fonts)
        fonts.append(QVariant(QVariantList{f.index, f.name, f.charset, f.codePage}));
    if (!fonts.isEmpty())
        ff.setProperty(prop::DocFonts, fonts);
    QVariantList colors;
    for (const QColor &c : content.colors)
        colors.append(c);
    if (!colors.isEmpty())
        ff.setProperty(prop::DocColors, colors);
    ff.setProperty(prop::DocDefaultFont, content.defaultFont);
    ff.setProperty(prop::DocCodePage, content.codePage);
    doc->rootFrame()->setFrameFormat(ff);
}

} // namespace richedit
