#include "platform/richedit/rtf_writer.h"

#include "platform/richedit/codepages.h"
#include "platform/richedit/text_props.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>
#include <vector>

namespace richedit {

namespace {

struct WState {
    int font = -1;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool protect = false;
    bool hidden = false;
    QByteArray underline; // control word, empty for none
    int color = 0;
    int vertical = 0;
};

const char kHex[] = "0123456789abcdef";

class Writer {
public:
    Writer(const QTextDocument &doc, int start, int end) : doc_(doc), start_(start), end_(end)
    {
        const QFont base = doc.defaultFont();
        defaultFamily_ = base.family();
        defaultSize_ = base.pointSizeF() > 0 ? base.pointSizeF() : 12.0;
    }

    QByteArray run()
    {
        collect();
        out_.reserve(qsizetype((end_ - start_) * 1.3) + 512);
        out_ += "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl";
        for (int i = 0; i < int(fonts_.size()); ++i) {
            out_ += "{\\f";
            out_ += QByteArray::number(i);
            out_ += "\\fnil\\fcharset134 ";
            delim_ = false;
            writeText(fonts_[i], false);
            out_ += ";}";
        }
        out_ += "}\r\n{\\colortbl ;";
        for (QRgb c : colors_) {
            out_ += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
                    "\\blue" + QByteArray::number(qBlue(c)) + ";";
        }
        out_ += "}\r\n\\viewkind4\\uc1";
        delim_ = true;

        QTextBlock block = doc_.findBlock(start_);
        bool first = true;
        while (block.isValid() && block.position() <= end_) {
            if (!first) {
                // the paragraph end between the previous block and this one
                writeCharState(stateOf(markFormat(block)));
                word(block.blockFormat().boolProperty(prop::PageBreakBefore) ||
                             block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore
                         ? "\\page"
                         : "\\par");
                out_ += "\r\n";
                delim_ = false;
            }
            first = false;
            writeParagraph(block.blockFormat());
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const int fs = frag.position();
                const int fe = fs + frag.length();
                const int s = std::max(fs, start_);
                const int e = std::min(fe, end_);
                if (s >= e)
                    continue;
                const QTextCharFormat fmt = frag.charFormat();
                writeCharState(stateOf(fmt));
                const QString text = frag.text();
                if (fmt.hasProperty(prop::RawPicture)) {
                    const QByteArray raw = fmt.property(prop::RawPicture).toByteArray();
                    for (int k = s; k < e; ++k)
                        if (text.at(k - fs) == QChar::ObjectReplacementCharacter)
                            out_ += raw;
                    delim_ = false;
                    continue;
                }
                writeText(QStringView(text).sliced(s - fs, e - s), true);
            }
            const int sep = block.position() + block.length() - 1;
            if (sep >= end_)
                break;
            block = block.next();
        }
        out_ += "}\r\n";
        return out_;
    }

private:
    QTextCharFormat markFormat(const QTextBlock &block) const { return block.charFormat(); }

    QString familyOf(const QTextCharFormat &f) const
    {
        return fontFamilyOf(f, defaultFamily_);
    }

    int fontIndex(const QString &family)
    {
        auto it = fontIndex_.constFind(family);
        if (it != fontIndex_.constEnd())
            return it.value();
        const int i = int(fonts_.size());
        fonts_.push_back(family);
        fontIndex_.insert(family, i);
        return i;
    }

    int colorIndex(const QTextCharFormat &f)
    {
        if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
            return 0;
        const QRgb c = f.foreground().color().rgb() | 0xFF000000u;
        auto it = colorIndex_.constFind(c);
        if (it != colorIndex_.constEnd())
            return it.value();
        colors_.push_back(c);
        const int i = int(colors_.size());
        colorIndex_.insert(c, i);
        return i;
    }

    void collect()
    {
        QTextBlock block = doc_.findBlock(start_);
        bool first = true;
        while (block.isValid() && block.position() <= end_) {
            if (!first) {
                const QTextCharFormat m = markFormat(block);
                fontIndex(familyOf(m));
                colorIndex(m);
            }
            first = false;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                if (frag.position() + frag.length() <= start_ || frag.position() >= end_)
                    continue;
                const QTextCharFormat fmt = frag.charFormat();
                fontIndex(familyOf(fmt));
                colorIndex(fmt);
            }
            if (block.position() + block.length() - 1 >= end_)
                break;
            block = block.next();
        }
        if (fonts_.empty())
            fontIndex(defaultFamily_);
    }

    WState stateOf(const QTextCharFormat &f)
    {
        WState s;
        s.font = fontIndex(familyOf(f));
        const double size = f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0 ? f.fontPointSize() : defaultSize_;
        s.halfPoints = std::clamp(int(std::lround(size * 2)), 2, 3276);
        s.bold = f.fontWeight() > QFont::Medium;
        s.italic = f.fontItalic();
        s.strike = f.fontStrikeOut();
        s.protect = f.boolProperty(prop::Protected);
        s.hidden = f.boolProperty(prop::Hidden);
        switch (f.underlineStyle()) {
        case QTextCharFormat::NoUnderline: break;
        case QTextCharFormat::DotLine: s.underline = "uld"; break;
        case QTextCharFormat::DashUnderline: s.underline = "uldash"; break;
        case QTextCharFormat::DashDotLine: s.underline = "uldashd"; break;
        case QTextCharFormat::DashDotDotLine: s.underline = "uldashdd"; break;
        case QTextCharFormat::WaveUnderline:
        case QTextCharFormat::SpellCheckUnderline: s.underline = "ulwave"; break;
        default: {
            const QString w = f.stringProperty(prop::UnderlineWord);
            s.underline = w.isEmpty() ? QByteArray("ul") : w.toLatin1();
            break;
        }
        }
        s.color = colorIndex(f);
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            s.vertical = 1;
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            s.vertical = -1;
        return s;
    }

    void word(const char *w)
    {
        out_ += w;
        delim_ = true;
    }

    void word(const char *w, int n)
    {
        out_ += w;
        out_ += QByteArray::number(n);
        delim_ = true;
    }

    void writeCharState(const WState &n)
    {
        if (n.font != cur_.font) word("\\f", n.font);
        if (n.halfPoints != cur_.halfPoints) word("\\fs", n.halfPoints);
        if (n.bold != cur_.bold) word(n.bold ? "\\b" : "\\b0");
        if (n.italic != cur_.italic) word(n.italic ? "\\i" : "\\i0");
        if (n.underline != cur_.underline) {
            if (n.underline.isEmpty()) {
                word("\\ulnone");
            } else {
                out_ += '\\';
                out_ += n.underline;
                delim_ = true;
            }
        }
        if (n.strike != cur_.strike) word(n.strike ? "\\strike" : "\\strike0");
        if (n.color != cur_.color) word("\\cf", n.color);
        if (n.vertical != cur_.vertical) word(n.vertical > 0 ? "\\super" : n.vertical < 0 ? "\\sub" : "\\nosupersub");
        if (n.hidden != cur_.hidden) word(n.hidden ? "\\v" : "\\v0");
        if (n.protect != cur_.protect) word(n.protect ? "\\protect" : "\\protect0");
        cur_ = n;
    }

    static int twipsOf(const QTextBlockFormat &f, int propId, double pixels)
    {
        if (f.hasProperty(propId))
            return f.intProperty(propId);
        return int(std::lround(pixels * 15.0));
    }

    void writeParagraph(const QTextBlockFormat &f)
    {
        word("\\pard");
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignRight) word("\\qr");
        else if (a & Qt::AlignHCenter) word("\\qc");
        else if (a & Qt::AlignJustify) word("\\qj");
        if (int v = twipsOf(f, prop::LeftIndent, f.leftMargin())) word("\\li", v);
        if (int v = twipsOf(f, prop::RightIndent, f.rightMargin())) word("\\ri", v);
        if (int v = twipsOf(f, prop::FirstIndent, f.textIndent())) word("\\fi", v);
        if (int v = twipsOf(f, prop::SpaceBefore, f.topMargin())) word("\\sb", v);
        if (int v = twipsOf(f, prop::SpaceAfter, f.bottomMargin())) word("\\sa", v);
        if (f.hasProperty(prop::LineSpacing)) {
            word("\\sl", f.intProperty(prop::LineSpacing));
            word("\\slmult", f.intProperty(prop::LineSpacingMultiple));
        }
        if (f.hasProperty(prop::TabStops)) {
            for (const QVariant &t : f.property(prop::TabStops).toList())
                word("\\tx", t.toInt());
        } else {
            for (const QTextOption::Tab &t : f.tabPositions())
                word("\\tx", int(std::lround(t.position * 15.0)));
        }
    }

    void delimit()
    {
        if (delim_) {
            out_ += ' ';
            delim_ = false;
        }
    }

    void writeText(QStringView text, bool specials)
    {
        for (qsizetype k = 0; k < text.size(); ++k) {
            const char16_t c = text[k].unicode();
            if (c >= 0x20 && c < 0x7F && !(c == u';' && !specials)) {
                if (c == u'\\' || c == u'{' || c == u'}') {
                    out_ += '\\';
                    out_ += char(c);
                    delim_ = false;
                } else {
                    delimit();
                    out_ += char(c);
                }
                continue;
            }
            if (specials) {
                if (c == u'\t') { word("\\tab"); continue; }
                if (c == 0x2028) { word("\\line"); continue; }
                if (c == 0x2029) { word("\\par"); continue; }
            }
            const std::uint16_t g = c >= 0x80 ? codepage::gbkForm(c) : 0;
            if (g >= 0x100) {
                out_ += "\\'";
                out_ += kHex[(g >> 12) & 0xF];
                out_ += kHex[(g >> 8) & 0xF];
                out_ += "\\'";
                out_ += kHex[(g >> 4) & 0xF];
                out_ += kHex[g & 0xF];
                delim_ = false;
            } else if (g >= 0x80) {
                out_ += "\\'";
                out_ += kHex[(g >> 4) & 0xF];
                out_ += kHex[g & 0xF];
                delim_ = false;
            } else {
                out_ += "\\u";
                out_ += QByteArray::number(c > 32767 ? int(c) - 65536 : int(c));
                out_ += '?';
                delim_ = false;
            }
        }
    }

    const QTextDocument &doc_;
    int start_;
    int end_;
    QString defaultFamily_;
    double defaultSize_ = 12.0;
    std::vector<QString> fonts_;
    QHash<QString, int> fontIndex_;
    std::vector<QRgb> colors_;
    QHash<QRgb, int> colorIndex_;
    WState cur_;
    QByteArray out_;
    bool delim_ = false;
};

} // namespace

QByteArray writeRtf(const QTextDocument &doc, int start, int end)
{
    const int last = doc.characterCount() - 1; // the document's own final paragraph end is not text
    if (end < 0 || end > last)
        end = last;
    start = std::clamp(start, 0, end);
    return Writer(doc, start, end).run();
}

} // namespace richedit
