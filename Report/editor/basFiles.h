// Templates and reports as files: read and written whole as rich text, with
// what went wrong told in the user's words, and paths shown as the user
// reads them. Every window of the program reports file failures through
// these, so that one text names one cause everywhere.
#pragma once

#include "platform/win/files.h"

#include <QString>

namespace richedit {
class RichDocument;
}

namespace raxo {

// A path in a message, a window title or a list: with the platform's
// separators, whichever ones the program joined it with.
QString ShownPath(const QString &path);

// Why a file could not be read or written, in the user's words.
QString FileFailureText(const win::FileError &error);
// What a file that holds no rich text is called.
QString NotRichTextText();

// Loads the whole file as rich text into doc. False, with *why set and doc
// as it was, when the file cannot be read or holds no rich text.
bool LoadRichTextFile(richedit::RichDocument &doc, const QString &path, QString *why = nullptr);
// Writes doc as rich text over the file (a file there stays whole when the
// write fails). False, with *why set, when it cannot be written.
bool SaveRichTextFile(const richedit::RichDocument &doc, const QString &path, QString *why = nullptr);

} // namespace raxo
