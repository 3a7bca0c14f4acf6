// Writing rich text (RTF) in the system code page: a header with
// \ansi\ansicpg936 (a document loaded from a file in another code page
// keeps that one, for what was kept as read), a font table in GBK with
// \fcharset134, a colour table, then the paragraphs. Text is escaped only where RTF needs it (\, { and });
// GBK characters go as \'hh pairs, others as \uN with a '?' fallback.
#pragma once

#include <QByteArray>

class QTextDocument;

namespace richedit {

// Writes the characters [start, end) of the document (end < 0: to the end).
QByteArray writeRtf(const QTextDocument &doc, int start = 0, int end = -1);

} // namespace richedit
