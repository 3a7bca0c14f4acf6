// Inner parts of the workbook library: the BIFF record reader and writer and
// the compound-file container. Not for use outside platform/xlscrt.
#pragma once

#include "platform/xlscrt/workbook.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

constexpr qint64 kMaxFileSize = 512ll * 1024 * 1024;

// What the parse of the book's global part leaves for the sheets.
class BookSource {
public:
    struct SheetEntry {
        QString name;
        uint32_t offset = 0;
    };
    QByteArray stream;
    int biff = 8;
    int codePage = 1252;
    std::vector<SheetEntry> sheets;
    std::vector<uint16_t> xfToFormat;  // the file's XF index -> model format
    std::vector<uint32_t> sst;         // shared string index -> model string
};

struct BiffIo {
    static bool loadGlobals(Workbook &book, BookSource &src, QString *error);
    static bool loadSheet(Workbook &book, const BookSource &src, uint32_t offset, Sheet &sheet);
    static std::string writeBiff8(Workbook &book);
};

// The "Workbook" (BIFF8) or "Book" (BIFF5) stream of a compound file, given
// whole or by its path.
bool readWorkbookStream(const QByteArray &file, QByteArray *stream, QString *error);
bool readWorkbookStreamFromPath(const QString &path, QByteArray *stream, QString *error);
// Writes the stream as a compound file to path: into a temporary file in the
// same folder, renamed over path when complete.
bool saveCompoundFile(std::string &stream, const QString &path, QString *error);
// A compound file (version 3, 512-byte sectors) holding the stream under the
// name ("Workbook" for BIFF8, "Book" for BIFF5).
bool writeCompoundFile(const QByteArray &stream, QByteArray *file, QString *error, const char *name = "Workbook");
bool writeCompoundFile(std::string &stream, QByteArray *file, QString *error, const char *name = "Workbook");

// Text of 8-bit characters in a code page.
QString decodeCodePage(const char *bytes, qsizetype size, int codePage);

// Number formats built into the file format, by their index.
QString builtinNumberFormat(int index);
int builtinNumberFormatIndex(const QString &format); // -1 when not built in

} // namespace xls
