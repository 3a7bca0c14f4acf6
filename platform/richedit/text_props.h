// Character and paragraph properties of a rich-text document that the text
// document of the toolkit has no place for. They travel as custom format
// properties, so copies, fragments and undo carry them along.
#pragma once

#include <QStringList>
#include <QTextCharFormat>
#include <QTextFormat>

namespace richedit {

namespace prop {
// Character properties.
inline constexpr int Protected = QTextFormat::UserProperty + 0x100;  // bool
inline constexpr int Hidden = QTextFormat::UserProperty + 0x101;     // bool
inline constexpr int UnderlineWord = QTextFormat::UserProperty + 0x102; // QString: ul control word kept as read ("uldb", "ulw", ...)
inline constexpr int RawPicture = QTextFormat::UserProperty + 0x103; // QByteArray: a whole {\pict ...} group, written back as read
inline constexpr int RawInline = QTextFormat::UserProperty + 0x104;  // QByteArray: RTF written in place of a run (a footnote's number with its footnote)
inline constexpr int RawInlineSerial = QTextFormat::UserProperty + 0x105; // int: tells runs of the same RawInline apart, so that they never merge
// The fields a run is the shown result of, outermost first: QVariantList of
// QVariantList {int serial, QByteArray opening}. The opening is the field's
// group up to its instruction ("{\field{\*\fldinst ...}"); the writer puts
// "{\fldrslt " after it and closes both groups after the field's last run.
inline constexpr int Fields = QTextFormat::UserProperty + 0x106;
// What a run is carried with that is not shown (bookmarks, annotations,
// footnotes with marks of their own): RTF written right before the run's
// first character and right after its last. RawEdgeSerial tells such runs
// apart, so that the RTF is written once even when the run was split.
inline constexpr int RawBefore = QTextFormat::UserProperty + 0x107;
inline constexpr int RawAfter = QTextFormat::UserProperty + 0x108;
inline constexpr int RawEdgeSerial = QTextFormat::UserProperty + 0x109;
inline constexpr int SpacingTwips = QTextFormat::UserProperty + 0x10A; // int: \expndtw, space added between characters
inline constexpr int ScalePercent = QTextFormat::UserProperty + 0x10B; // int: \charscalex, width of the characters
// The number of a list item as its file wrote it for readers without lists:
// the destination word of its group ("listtext", "pntext"), written around
// the run.
inline constexpr int ListText = QTextFormat::UserProperty + 0x10C; // QByteArray
// Highlighting (\highlightN): the run's background is its colour.
inline constexpr int Highlight = QTextFormat::UserProperty + 0x10D; // bool
// Paragraph properties, in twips as the file gives them.
inline constexpr int LeftIndent = QTextFormat::UserProperty + 0x110;
inline constexpr int RightIndent = QTextFormat::UserProperty + 0x111;
inline constexpr int FirstIndent = QTextFormat::UserProperty + 0x112;
inline constexpr int SpaceBefore = QTextFormat::UserProperty + 0x113;
inline constexpr int SpaceAfter = QTextFormat::UserProperty + 0x114;
inline constexpr int LineSpacing = QTextFormat::UserProperty + 0x115;
inline constexpr int LineSpacingMultiple = QTextFormat::UserProperty + 0x116;
inline constexpr int TabStops = QTextFormat::UserProperty + 0x117; // QList<int> in twips (QVariant of QVariantList)
inline constexpr int PageBreakBefore = QTextFormat::UserProperty + 0x118; // bool: the paragraph follows a \page
inline constexpr int SectionBefore = QTextFormat::UserProperty + 0x119; // QByteArray: the paragraph starts a section (\sect), with its set-up as read
inline constexpr int RawAtEnd = QTextFormat::UserProperty + 0x11A; // QByteArray: RTF not shown, written before the paragraph's end (with RawEdgeSerial)
// Lists: the list (\lsN, an entry of the list override table) and the level
// (\ilvlN) of a paragraph.
inline constexpr int ListOverride = QTextFormat::UserProperty + 0x11B; // int
inline constexpr int ListLevel = QTextFormat::UserProperty + 0x11C;    // int
// Borders and shading of a paragraph as read (\brdrt\brdrs\brdrw10 ...,
// \shading, \cbpat, \cfpat), written back after its other formats.
inline constexpr int ParagraphFrame = QTextFormat::UserProperty + 0x11D; // QByteArray
// Table cells: the first cell of a row holds the row's definition as read
// (QByteArray, \trowd ... \cellx) and the number of cells the row has.
inline constexpr int RowDefinition = QTextFormat::UserProperty + 0x120;
inline constexpr int RowCells = QTextFormat::UserProperty + 0x121;
// The document (the root frame's format) keeps what a loaded file held that
// is not shown, so that saving writes it back: the part before the text
// (QByteArray), the font table (QVariantList of QVariantList {index, name,
// charset, code page}), the colour table (QVariantList of QColor, invalid
// for automatic), the default font and the code page of the file.
inline constexpr int DocPrologue = QTextFormat::UserProperty + 0x130;
inline constexpr int DocFonts = QTextFormat::UserProperty + 0x131;
inline constexpr int DocColors = QTextFormat::UserProperty + 0x132;
inline constexpr int DocDefaultFont = QTextFormat::UserProperty + 0x133;
inline constexpr int DocCodePage = QTextFormat::UserProperty + 0x134;
} // namespace prop

// The font family a character format names (its first family), or fallback
// when it names none.
inline QString fontFamilyOf(const QTextCharFormat &f, const QString &fallback)
{
    if (f.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList l = f.fontFamilies().toStringList();
        if (!l.isEmpty() && !l.first().isEmpty())
            return l.first();
    }
    if (f.hasProperty(QTextFormat::FontFamily)) {
        const QString s = f.stringProperty(QTextFormat::FontFamily);
        if (!s.isEmpty())
            return s;
    }
    return fallback;
}

// Twips to the document's logical pixels (96 per inch).
inline double twipsToPixels(int twips) { return twips / 15.0; }

} // namespace richedit
