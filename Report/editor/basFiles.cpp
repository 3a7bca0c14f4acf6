#include "Report/editor/basFiles.h"

#include "platform/richedit/rich_document.h"

namespace raxo {

QString ShownPath(const QString &path) { return win::displayPath(path); }

QString FileFailureText(const win::FileError &error)
{
    // The file layer words its own errors; a number it has no words for
    // still gets a text of the program's.
    return error.description.isEmpty() ? win::fileErrorText(win::ErrPathFileAccess) : error.description;
}

QString NotRichTextText() { return QStringLiteral("文件不是有效的RTF格式文档"); }

bool LoadRichTextFile(richedit::RichDocument &doc, const QString &path, QString *why)
{
    win::FileError error;
    const QByteArray bytes = win::readWholeFile(path, &error);
    if (error) {
        if (why)
            *why = FileFailureText(error);
        return false;
    }
    if (!doc.loadRtf(bytes)) {
        if (why)
            *why = NotRichTextText();
        return false;
    }
    return true;
}

bool SaveRichTextFile(const richedit::RichDocument &doc, const QString &path, QString *why)
{
    win::FileError error;
    if (win::writeFileAtomically(path, doc.textRtf(), &error))
        return true;
    if (why)
        *why = FileFailureText(error);
    return false;
}

} // namespace raxo
