// Reading rich text (RTF). Templates come from outside, so the reader takes
// any bytes: it bounds group depth, control words and parameters, checks
// \bin lengths, lets unknown font and colour indexes fall back and loads what
// it can of a truncated file. What it keeps and what it drops is listed in
// docs/rich-text.md.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <vector>

class QTextCursor;

namespace richedit {

struct RtfRun {
    QString text;
    QTextCharFormat format;
};

struct RtfParagraph {
    QTextBlockFormat format;
    QTextCharFormat mark; // the paragraph end that closes it (all but the last)
    QList<RtfRun> runs;
    // Tables: a paragraph in a cell; the last paragraph of a cell (\cell);
    // the last cell of a row (\row), which holds the row's definition as
    // read (\trowd ... \cellx) and the right edges of its cells in twips.
    bool inTable = false;
    bool cellEnd = false;
    bool rowEnd = false;
    // How deep in tables: 0 outside, 1 in a cell, 2 in a cell of a table
    // nested in a cell (\itap2, its cells ended by \nestcell, its rows by
    // \nestrow), ...
    int depth = 0;
    QByteArray rowDefinition;
    QList<int> cellRights;
    QList<int> cellMerges; // per cell, CellMerge bits
};

// How a cell of a row is merged with its neighbours (\clmgf, \clmrg,
// \clvmgf, \clvmrg).
enum CellMerge : int {
    MergeFirst = 1,          // the first of cells merged across
    MergeNext = 2,           // merged into the cell before it
    MergeVerticalFirst = 4,  // the first of cells merged down
    MergeVerticalNext = 8,   // merged into the cell above it
};

struct RtfFont {
    int index = 0;
    QString name;
    int charset = -1; // -1: none given
    int codePage = 0; // \cpg, 0: none given
};

struct RtfContent {
    QList<RtfParagraph> paragraphs; // never empty after a successful read
    // What the document holds before its text and the control does not show
    // (page and section set-up, headers, footers, styles, lists, document
    // information), as read.
    QByteArray prologue;
    QList<RtfFont> fonts; // the font table, by index
    std::vector<QColor> colors; // the colour table; an invalid colour is automatic
    int defaultFont = 0;
    int codePage = 936;
};

// Limits of the reader.
inline constexpr int kMaxGroupDepth = 256;
inline constexpr int kMaxControlWordLetters = 32;
inline constexpr int kMaxParameterDigits = 10;
inline constexpr int kMaxTableDepth = 16; // tables nested in cells

// True when the bytes start (after blanks) with "{\rtf".
bool looksLikeRtf(QByteArrayView bytes);

// Parses RTF. False (with a reason) when the bytes are not RTF or nest groups
// deeper than kMaxGroupDepth; a truncated file gives what was read up to its end.
bool parseRtf(QByteArrayView bytes, RtfContent &out, QString *error = nullptr);

// Inserts parsed content at the cursor. Each paragraph but the last ends in a
// paragraph break and takes its paragraph format; the last one's format is
// applied only when applyLastFormat is set (a whole-file load), so that text
// pasted into a paragraph keeps that paragraph's format. Tables become
// tables. A whole-file load also keeps, with the document, what the writer
// needs to write back what was read but is not shown (see docProperties).
void insertRtfContent(QTextCursor &cursor, const RtfContent &content, bool applyLastFormat);

} // namespace richedit
