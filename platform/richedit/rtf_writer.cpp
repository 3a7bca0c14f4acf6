#include "platform/richedit/rtf_writer.h"

#include "platform/richedit/codepages.h"
#include "platform/richedit/rtf_reader.h" // kMaxTableDepth
#include "platform/richedit/text_props.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>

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
    int spacing = 0; // twips
    int scale = 100; // percent
    int highlight = 0; // colour index, 0 none
};

const char kHex[] = "0123456789abcdef";

// A font of the file the document was loaded from, kept at its index.
struct KeptFont {
    int index = 0;
    QString name;
    int charset = -1;
    int codePage = 0; // \cpg
    int textCodePage = 0; // the code page its text is in
};

// The character set that names a code page in a font table; -1 for none.
int charsetForCodePage(int cp)
{
    switch (cp) {
    case 1252: return 0;
    case 932: return 128;
    case 949: return 129;
    case 936: return 134;
    case 950: return 136;
    case 1253: return 161;
    case 1254: return 162;
    case 1258: return 163;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1251: return 204;
    case 874: return 222;
    case 1250: return 238;
    case 10000: return 77;
    case 437:
    case 850: return 255;
    default: return -1;
    }
}

// Where a paragraph stands in a table.
struct TableSpot {
    QTextTable *table = nullptr;
    int row = 0;
    int column = 0;
    bool firstInCell = false;
    bool lastInCell = false;
    int depth = 0; // 1 in a table, 2 in a table nested in a cell, ...
};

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
        keepFromLoad();
        collect();
        out_.reserve(qsizetype((end_ - start_) * 1.3) + 512);
        // the code page of the file the document was loaded from: what was
        // kept as read (document information, headers) reads as it did; the
        // text itself is written in GBK fonts
        out_ += "{\\rtf1\\ansi\\ansicpg" + QByteArray::number(fileCodePage_) + "\\deff";
        out_ += QByteArray::number(defaultFont_);
        out_ += "\\deflang1033\\deflangfe2052{\\fonttbl";
        for (const KeptFont &f : kept_) {
            out_ += "{\\f" + QByteArray::number(f.index) + "\\fnil";
            int charset = f.charset;
            int cpg = f.codePage;
            if (cpg <= 0 && codepage::forCharset(charset) == 0) {
                // its text was in the file's code page: say which, since the
                // file written declares its own
                const int named = charsetForCodePage(f.textCodePage);
                if (named >= 0)
                    charset = named;
                else
                    cpg = f.textCodePage;
            }
            if (charset >= 0)
                out_ += "\\fcharset" + QByteArray::number(charset);
            if (cpg > 0)
                out_ += "\\cpg" + QByteArray::number(cpg);
            out_ += ' ';
            delim_ = false;
            if (f.textCodePage == codepage::Gbk)
                writeText(f.name, false);
            else
                writeUnicode(f.name);
            out_ += ";}";
        }
        for (int i = 0; i < int(fonts_.size()); ++i) {
            if (fontNumbers_[i] <= lastKept_)
                continue;
            out_ += "{\\f";
            out_ += QByteArray::number(fontNumbers_[i]);
            out_ += "\\fnil\\fcharset134 ";
            delim_ = false;
            writeText(fonts_[i], false);
            out_ += ";}";
        }
        out_ += "}\r\n{\\colortbl ";
        if (keptColors_.empty())
            out_ += ';';
        for (const QColor &c : keptColors_) {
            if (c.isValid())
                out_ += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
                        "\\blue" + QByteArray::number(c.blue());
            out_ += ';';
        }
        for (size_t k = keptColors_.size(); k < colors_.size(); ++k) {
            const QRgb c = colors_[k];
            out_ += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
                    "\\blue" + QByteArray::number(qBlue(c)) + ";";
        }
        out_ += "}\r\n";
        if (!prologue_.isEmpty()) {
            out_ += prologue_;
            out_ += "\r\n";
        }
        out_ += "\\viewkind4\\uc1";
        delim_ = true;

        QTextBlock block = doc_.findBlock(start_);
        bool first = true;
        TableSpot prev;
        QTextBlock prevBlock;
        bool prevEmptyBeforeNested = false;
        while (block.isValid() && block.position() <= end_) {
            const TableSpot spot = spotOf(block);
            const bool emptyBeforeTable = block.position() == 0 && block.length() == 1 && !spot.table &&
                                          block.next().isValid() && spotOf(block.next()).table;
            // the same in a cell that starts with a nested table: its row and
            // the cell before are written, the paragraph is not
            const bool emptyBeforeNested = isEmptyBeforeNested(block, spot);
            if (emptyBeforeTable || (spot.table && spot.column >= cellsToWrite(spot.table, spot.row))) {
                // the empty paragraph the toolkit keeps before a table that
                // starts the document, and empty cells beyond those of their
                // row, are not written
                if (block.position() + block.length() - 1 >= end_)
                    break;
                block = block.next();
                continue;
            }
            if (!first && prevEmptyBeforeNested) {
                // nothing was written of the previous paragraph: nor of its end
                prevEmptyBeforeNested = false;
            } else if (!first) {
                closeListText();
                // fields end before a paragraph end unless the next paragraph
                // goes on with them; never across a table's cells
                if (spot.table || prev.table)
                    closeFields(0, prevBlock, prev.depth);
                else
                    closeFields(sharedFields(chainOf(firstFormat(block))), prevBlock, false);
                writeAtEnd(prevBlock);
                // the paragraph end between the previous block and this one;
                // the end of a cell, and of a paragraph before a table, takes
                // the format of the text before it (the toolkit keeps the
                // cell's own format there)
                writeCharState(stateOf(spot.table != prev.table || (prev.table && prev.lastInCell)
                                           ? endFormat(prevBlock)
                                           : markFormat(block)));
                if (prev.table && prev.lastInCell) {
                    const bool nested = prev.depth >= 2;
                    // an empty last paragraph after another of the cell: its own
                    // end, or it would read as the end of the one before (not
                    // so after a nested table, whose last cell has ended)
                    if (!prev.firstInCell && prevBlock.length() == 1 &&
                        spotOf(prevBlock.previous()).depth <= prev.depth)
                        word("\\par");
                    word(nested ? "\\nestcell" : "\\cell");
                    // the cells merged into this one, up to the row's next own cell
                    const int n = cellsToWrite(prev.table, prev.row);
                    int k = prev.column + 1;
                    for (; k < n && !isOwnCell(prev.table, prev.row, k); ++k)
                        writeMergedCell(prev.depth);
                    if (k >= n && nested) {
                        // a nested table's row ends with its definition; readers
                        // without nested tables see each of its rows as a paragraph
                        out_ += "{\\*\\nesttableprops";
                        delim_ = false;
                        writeRowDefinition(prev.table, prev.row);
                        word("\\nestrow");
                        out_ += "}{\\nonesttables\\par }";
                        delim_ = false;
                    } else if (k >= n) {
                        word("\\row");
                    }
                } else if (const QTextBlockFormat starts = startingFormat(block); starts.hasProperty(prop::SectionBefore)) {
                    word("\\sect");
                    out_ += "\r\n";
                    out_ += starts.property(prop::SectionBefore).toByteArray();
                    delim_ = true;
                } else {
                    word(starts.boolProperty(prop::PageBreakBefore) ||
                                 starts.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore
                             ? "\\page"
                             : "\\par");
                }
                out_ += "\r\n";
                delim_ = false;
            }
            first = false;
            prev = spot;
            prevBlock = block;
            if (spot.table && spot.firstInCell && spot.column == rowHead(spot.table, spot.row)) {
                // a nested table's rows say their definition at their ends
                if (spot.depth < 2)
                    writeRowDefinition(spot.table, spot.row);
                for (int k = 0; k < spot.column; ++k)
                    writeMergedCell(spot.depth);
            }
            if (emptyBeforeNested) {
                prevEmptyBeforeNested = true;
                if (block.position() + block.length() - 1 >= end_)
                    break;
                block = block.next();
                continue;
            }
            writeParagraph(block.blockFormat(), spot.depth);
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const int fs = frag.position();
                const int fe = fs + frag.length();
                const int s = std::max(fs, start_);
                const int e = std::min(fe, end_);
                if (s >= e)
                    continue;
                const QTextCharFormat fmt = frag.charFormat();
                const QVariantList chain = chainOf(fmt);
                const QByteArray listText = fmt.property(prop::ListText).toByteArray();
                if (listText != listText_)
                    closeListText();
                if (sharedFields(chain) < openFields_.size())
                    closeListText();
                closeFields(sharedFields(chain), block, spot.depth);
                const int edge = fmt.hasProperty(prop::RawEdgeSerial) ? fmt.intProperty(prop::RawEdgeSerial) : -1;
                const auto before = std::pair(edge, fmt.property(prop::RawBefore).toByteArray());
                if (s == fs && fmt.hasProperty(prop::RawBefore) && !edgesWritten_.contains(before)) {
                    edgesWritten_.insert(before);
                    out_ += fmt.property(prop::RawBefore).toByteArray();
                    delim_ = false;
                }
                openFields(chain, block);
                if (!listText.isEmpty() && listText_.isEmpty()) {
                    // a list item's number, in the group readers without lists show
                    listText_ = listText;
                    listTextState_ = cur_;
                    listTextFields_ = openFields_.size();
                    out_ += "{\\" + listText;
                    delim_ = true;
                }
                writeCharState(stateOf(fmt));
                const QString text = frag.text();
                if (fmt.hasProperty(prop::RawInline)) {
                    // once for the run (a footnote's number may have several digits)
                    if (s == fs)
                        out_ += fmt.property(prop::RawInline).toByteArray();
                    delim_ = false;
                } else if (fmt.hasProperty(prop::RawPicture)) {
                    const QByteArray raw = fmt.property(prop::RawPicture).toByteArray();
                    for (int k = s; k < e; ++k)
                        if (text.at(k - fs) == QChar::ObjectReplacementCharacter)
                            out_ += raw;
                    delim_ = false;
                } else {
                    writeText(QStringView(text).sliced(s - fs, e - s), true);
                }
                if (e == fe && fmt.hasProperty(prop::RawAfter) && lastEdge_.value(edge, -1) == fs) {
                    out_ += fmt.property(prop::RawAfter).toByteArray();
                    delim_ = false;
                }
            }
            const int sep = block.position() + block.length() - 1;
            if (sep >= end_)
                break;
            block = block.next();
        }
        if (prevBlock.isValid()) {
            closeListText();
            closeFields(0, prevBlock, prev.depth);
            if (prevBlock.position() + prevBlock.length() - 1 <= end_)
                writeAtEnd(prevBlock);
        }
        out_ += "}\r\n";
        return out_;
    }

private:
    // A field being written: its serial and opening, and the character state and the
    // paragraph in force when its group was opened.
    struct OpenField {
        QVariant link; // {serial, opening}: fields pasted from elsewhere may share a serial
        WState state;
        int block = 0;
    };

    static QVariantList chainOf(const QTextCharFormat &f) { return f.property(prop::Fields).toList(); }

    // Ends the group of a list item's number: the state before it is in force again.
    void closeListText()
    {
        if (listText_.isEmpty())
            return;
        // fields opened inside the group end with it
        while (openFields_.size() > listTextFields_) {
            openFields_.pop_back();
            out_ += "}}";
        }
        out_ += '}';
        cur_ = listTextState_;
        listText_.clear();
        delim_ = false;
    }

    QTextCharFormat firstFormat(const QTextBlock &block) const
    {
        auto it = block.begin();
        return it.atEnd() ? QTextCharFormat() : it.fragment().charFormat();
    }

    // How many of the open fields a run of the given fields stays in.
    size_t sharedFields(const QVariantList &chain) const
    {
        size_t k = 0;
        while (k < openFields_.size() && k < size_t(chain.size()) && openFields_[k].link == chain[qsizetype(k)])
            ++k;
        return k;
    }

    // Closes the fields beyond the first keep. Groups take back the state
    // in force where they opened, the paragraph's format too: a field opened
    // in an earlier paragraph has that one's format restated.
    void closeFields(size_t keep, const QTextBlock &block, int depth)
    {
        bool restate = false;
        while (openFields_.size() > keep) {
            const OpenField f = openFields_.back();
            openFields_.pop_back();
            out_ += "}}";
            cur_ = f.state;
            delim_ = false;
            restate = restate || f.block != block.blockNumber();
        }
        if (restate)
            writeParagraph(block.blockFormat(), depth);
    }

    void openFields(const QVariantList &chain, const QTextBlock &block)
    {
        for (qsizetype k = qsizetype(openFields_.size()); k < chain.size(); ++k) {
            const QVariantList link = chain[k].toList();
            const QByteArray opening = link.value(1).toByteArray();
            if (!opening.startsWith("{\\field"))
                break;
            openFields_.push_back(OpenField{chain[k], cur_, block.blockNumber()});
            out_ += opening;
            out_ += "{\\fldrslt";
            delim_ = true;
        }
    }

    // What a paragraph keeps before its end (a bookmark in an empty paragraph).
    void writeAtEnd(const QTextBlock &block)
    {
        const QTextBlockFormat f = block.blockFormat();
        if (!f.hasProperty(prop::RawAtEnd))
            return;
        const int edge = f.hasProperty(prop::RawEdgeSerial) ? f.intProperty(prop::RawEdgeSerial) : -1;
        const auto atEnd = std::pair(-2 - edge, f.property(prop::RawAtEnd).toByteArray());
        if (edgesWritten_.contains(atEnd))
            return;
        edgesWritten_.insert(atEnd);
        out_ += atEnd.second;
        delim_ = false;
    }

    QTextCharFormat markFormat(const QTextBlock &block) const { return block.charFormat(); }

    // The format of a block's last character, or of its end when it is empty.
    QTextCharFormat endFormat(const QTextBlock &block) const
    {
        QTextCharFormat f = block.charFormat();
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (!it.fragment().charFormat().hasProperty(prop::RawPicture))
                f = it.fragment().charFormat();
        f.clearProperty(prop::Protected);
        return f;
    }

    // What a loaded file held that is not shown: its fonts and colours keep
    // their indexes (what was kept as read names them), the part before its
    // text is written back in its place.
    void keepFromLoad()
    {
        const QTextFrameFormat ff = doc_.rootFrame()->frameFormat();
        const int fileCodePage = ff.hasProperty(prop::DocCodePage) && ff.intProperty(prop::DocCodePage) > 0
                                     ? ff.intProperty(prop::DocCodePage)
                                     : codepage::Gbk;
        fileCodePage_ = fileCodePage;
        for (const QVariant &v : ff.property(prop::DocFonts).toList()) {
            const QVariantList l = v.toList();
            if (l.size() < 4)
                continue;
            KeptFont f;
            f.index = l[0].toInt();
            f.name = l[1].toString();
            f.charset = l[2].toInt();
            f.codePage = l[3].toInt();
            if (f.index < 0 || f.index > 32767)
                continue;
            f.textCodePage = f.codePage > 0 ? f.codePage : codepage::forCharset(f.charset);
            if (f.textCodePage == 0)
                f.textCodePage = fileCodePage;
            kept_.push_back(f);
            lastKept_ = std::max(lastKept_, f.index);
            // text is written in GBK: only a GBK font takes it
            if (f.textCodePage == codepage::Gbk && !keptGbk_.contains(f.name))
                keptGbk_.insert(f.name, f.index);
        }
        if (!kept_.empty())
            defaultFont_ = ff.hasProperty(prop::DocDefaultFont) ? ff.intProperty(prop::DocDefaultFont) : kept_.front().index;
        for (const QVariant &v : ff.property(prop::DocColors).toList())
            keptColors_.push_back(v.value<QColor>());
        // entry 0 is automatic colour: the writer writes automatic as \cf0
        if (!keptColors_.empty())
            keptColors_.front() = QColor();
        for (size_t k = 0; k < keptColors_.size(); ++k) {
            colors_.push_back(keptColors_[k].isValid() ? (keptColors_[k].rgb() | 0xFF000000u) : 0);
            if (k > 0 && keptColors_[k].isValid() && !colorIndex_.contains(colors_.back()))
                colorIndex_.insert(colors_.back(), int(k));
        }
        prologue_ = ff.property(prop::DocPrologue).toByteArray();
    }

    // The empty paragraph the toolkit keeps at the start of a cell that
    // starts with a nested table.
    static bool isEmptyBeforeNested(const QTextBlock &block, const TableSpot &spot)
    {
        return spot.table && spot.firstInCell && block.length() == 1 && block.next().isValid() &&
               spotOf(block.next()).depth > spot.depth;
    }

    // The format of the paragraph that starts at the block: past paragraphs
    // that are not written, the first of a nested table.
    static QTextBlockFormat startingFormat(QTextBlock block)
    {
        QTextBlockFormat f = block.blockFormat();
        for (int k = 0; k < kMaxTableDepth && !f.hasProperty(prop::SectionBefore) &&
                        !f.boolProperty(prop::PageBreakBefore) && isEmptyBeforeNested(block, spotOf(block));
             ++k) {
            block = block.next();
            f = block.blockFormat();
        }
        return f;
    }

    static TableSpot spotOf(const QTextBlock &block)
    {
        TableSpot s;
        QTextCursor c(block);
        s.table = c.currentTable();
        if (!s.table)
            return s;
        const QTextTableCell cell = s.table->cellAt(block.position());
        if (!cell.isValid()) {
            s.table = nullptr;
            return s;
        }
        s.row = cell.row();
        s.column = cell.column();
        s.firstInCell = cell.firstCursorPosition().block() == block;
        s.lastInCell = cell.lastCursorPosition().block() == block;
        for (QTextFrame *f = s.table; f; f = f->parentFrame())
            if (qobject_cast<QTextTable *>(f))
                ++s.depth;
        return s;
    }

    // A cell of the row that is not merged into one before or above it.
    static bool isOwnCell(QTextTable *table, int row, int column)
    {
        const QTextTableCell cell = table->cellAt(row, column);
        return cell.row() == row && cell.column() == column;
    }

    // The row's first own cell: it holds the row's definition.
    static int rowHead(QTextTable *table, int row)
    {
        int c = 0;
        while (c + 1 < table->columns() && !isOwnCell(table, row, c))
            ++c;
        return c;
    }

    // A cell merged into another: written empty, its row's definition says
    // which it is merged into.
    void writeMergedCell(int depth)
    {
        out_ += "\r\n";
        word("\\pard");
        word("\\intbl");
        if (depth > 1)
            word("\\itap", depth);
        word(depth > 1 ? "\\nestcell" : "\\cell");
    }

    // The cells of a row that are written: as many as the row had when it
    // was read, and any later one that holds text.
    static int cellsToWrite(QTextTable *table, int row)
    {
        const int columns = table->columns();
        const QTextTableCell first = table->cellAt(row, rowHead(table, row));
        int n = columns;
        if (first.format().hasProperty(prop::RowCells))
            n = std::clamp(first.format().intProperty(prop::RowCells), 1, columns);
        for (int c = columns - 1; c >= n; --c) {
            const QTextTableCell cell = table->cellAt(row, c);
            if (isOwnCell(table, row, c) && cell.lastPosition() > cell.firstPosition()) {
                n = c + 1;
                break;
            }
        }
        return n;
    }

    void writeRowDefinition(QTextTable *table, int row)
    {
        const int n = cellsToWrite(table, row);
        const QByteArray kept = table->cellAt(row, rowHead(table, row)).format().property(prop::RowDefinition).toByteArray();
        if (!kept.isEmpty() && kept.count("\\cellx") >= n) {
            out_ += kept;
            delim_ = !kept.endsWith(' ');
            return;
        }
        // a row made here, or one that gained cells: widths from the table
        word("\\trowd");
        word("\\trgaph108");
        const QList<QTextLength> widths = table->format().columnWidthConstraints();
        int right = 0;
        for (int c = 0; c < n; ++c) {
            int w = 1800;
            if (c < widths.size() && widths[c].type() == QTextLength::FixedLength)
                w = std::max(15, int(std::lround(widths[c].rawValue() * 15.0)));
            right += w;
            // cells shown merged stay merged when read back
            const QTextTableCell cell = table->cellAt(row, c);
            if (cell.isValid() && cell.row() == row) {
                if (cell.column() != c)
                    word("\\clmrg");
                else if (cell.columnSpan() > 1)
                    word("\\clmgf");
                else if (cell.rowSpan() > 1)
                    word("\\clvmgf");
            } else if (cell.isValid() && cell.column() == c) {
                word("\\clvmrg");
            }
            word("\\cellx", right);
        }
    }

    void writeUnicode(QStringView text)
    {
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c >= 0x20 && c < 0x7F && c != u'\\' && c != u'{' && c != u'}' && c != u';') {
                delimit();
                out_ += char(c);
            } else {
                out_ += "\\u";
                out_ += QByteArray::number(c > 32767 ? int(c) - 65536 : int(c));
                out_ += '?';
                delim_ = false;
            }
        }
    }

    QString familyOf(const QTextCharFormat &f) const
    {
        return fontFamilyOf(f, defaultFamily_);
    }

    int fontIndex(const QString &family)
    {
        auto it = fontIndex_.constFind(family);
        if (it != fontIndex_.constEnd())
            return it.value();
        int i = 0;
        if (auto k = keptGbk_.constFind(family); k != keptGbk_.constEnd())
            i = k.value();
        else
            i = kept_.empty() ? int(fonts_.size()) : lastKept_ + 1 + newFonts_++;
        fonts_.push_back(family);
        fontNumbers_.push_back(i);
        fontIndex_.insert(family, i);
        return i;
    }

    int colorIndex(const QTextCharFormat &f)
    {
        if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
            return 0;
        return colorIndex(f.foreground().color().rgb());
    }

    // The colour of highlighted text, 0 for none.
    int highlightIndex(const QTextCharFormat &f)
    {
        if (!f.hasProperty(QTextFormat::BackgroundBrush) || f.background().style() == Qt::NoBrush)
            return 0;
        return colorIndex(f.background().color().rgb());
    }

    int colorIndex(QRgb rgb)
    {
        const QRgb c = rgb | 0xFF000000u;
        auto it = colorIndex_.constFind(c);
        if (it != colorIndex_.constEnd())
            return it.value();
        colors_.push_back(c);
        // without a kept table entry 0 is automatic and not in the list
        const int i = keptColors_.empty() ? int(colors_.size()) : int(colors_.size()) - 1;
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
                highlightIndex(m);
            }
            first = false;
            {
                const QTextCharFormat e = endFormat(block);
                fontIndex(familyOf(e));
                colorIndex(e);
                highlightIndex(e);
            }
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                if (frag.position() + frag.length() <= start_ || frag.position() >= end_)
                    continue;
                const QTextCharFormat fmt = frag.charFormat();
                fontIndex(familyOf(fmt));
                colorIndex(fmt);
                highlightIndex(fmt);
                if (fmt.hasProperty(prop::RawEdgeSerial))
                    lastEdge_.insert(fmt.intProperty(prop::RawEdgeSerial), frag.position());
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
        s.highlight = highlightIndex(f);
        s.spacing = f.intProperty(prop::SpacingTwips);
        s.scale = f.hasProperty(prop::ScalePercent) ? f.intProperty(prop::ScalePercent) : 100;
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
        if (n.highlight != cur_.highlight) word("\\highlight", n.highlight);
        if (n.vertical != cur_.vertical) word(n.vertical > 0 ? "\\super" : n.vertical < 0 ? "\\sub" : "\\nosupersub");
        if (n.spacing != cur_.spacing) word("\\expndtw", n.spacing);
        if (n.scale != cur_.scale) word("\\charscalex", n.scale);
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

    // depth: 0 outside tables, 1 in a table's cell, 2 in a nested table's, ...
    void writeParagraph(const QTextBlockFormat &f, int depth)
    {
        word("\\pard");
        if (depth > 0)
            word("\\intbl");
        if (depth > 1)
            word("\\itap", depth);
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
        if (f.hasProperty(prop::ListOverride))
            word("\\ls", f.intProperty(prop::ListOverride));
        if (f.hasProperty(prop::ListLevel))
            word("\\ilvl", f.intProperty(prop::ListLevel));
        if (const QByteArray frame = f.property(prop::ParagraphFrame).toByteArray(); !frame.isEmpty()) {
            out_ += frame;
            delim_ = true;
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
    std::vector<int> fontNumbers_; // the index each of fonts_ is written under
    std::vector<KeptFont> kept_;
    QHash<QString, int> keptGbk_;
    int lastKept_ = -1;
    int newFonts_ = 0;
    int defaultFont_ = 0;
    int fileCodePage_ = codepage::Gbk;
    std::vector<QColor> keptColors_;
    QByteArray prologue_;
    QHash<QString, int> fontIndex_;
    std::vector<QRgb> colors_;
    QHash<QRgb, int> colorIndex_;
    WState cur_;
    std::vector<OpenField> openFields_;
    QByteArray listText_; // the group of a list item's number being written
    WState listTextState_; // the state in force where it opened
    size_t listTextFields_ = 0; // the fields open where it opened
    QSet<std::pair<int, QByteArray>> edgesWritten_; // RTF written before runs by serial (paragraph ends: -2 - serial)
    QHash<int, int> lastEdge_; // serial: the position of the last run that carries it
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
