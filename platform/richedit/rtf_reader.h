// Reading rich text (RTF). Templates come from outside, so the reader takes
// any bytes: it bounds group depth, control words and parameters, checks
// \bin lengths, lets unknown font and colour indexes fall back and loads what
// it can of a truncated file. What it keeps and what it drops is listed in
// docs/rich-text.md.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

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
};

struct RtfContent {
    QList<RtfParagraph> paragraphs; // never empty after a successful read
};

// Limits of the reader.
inline constexpr int kMaxGroupDepth = 256;
inline constexpr int kMaxControlWordLetters = 32;
inline constexpr int kMaxParameterDigits = 10;

// True when the bytes start (after blanks) with "{\rtf".
bool looksLikeRtf(QByteArrayView bytes);

// Parses RTF. False (with a reason) when the bytes are not RTF or nest groups
// deeper than kMaxGroupDepth; a truncated file gives what was read up to its end.
bool parseRtf(QByteArrayView bytes, RtfContent &out, QString *error = nullptr);

// Inserts parsed content at the cursor. Each paragraph but the last ends in a
// paragraph break and takes its paragraph format; the last one's format is
// applied only when applyLastFormat is set (a whole-file load), so that text
// pasted into a paragraph keeps that paragraph's format.
void insertRtfContent(QTextCursor &cursor, const RtfContent &content, bool applyLastFormat);

} // namespace richedit
