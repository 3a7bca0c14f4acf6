// Inner parts of the workbook library: the BIFF record reader and writer and
// the compound-file container. Not for use outside platform/xlscrt.
#pragma once

#include "platform/xlscrt/workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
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
        uint8_t visibility = 0; // 0 shown, 1 hidden, 2 very hidden
        uint8_t type = 0;       // 0 worksheet or dialog, 1 macro sheet, 2 chart, 6 module
    };
    QByteArray stream;
    int biff = 8;
    int codePage = 1252;
    std::vector<SheetEntry> sheets;
    std::vector<uint16_t> xfToFormat;  // the file's XF index -> model format
    std::vector<uint32_t> sst;         // shared string index -> model string
    std::vector<uint16_t> fontMap;     // the file's font index (4 left out) -> model font
    std::map<unsigned, QString> numberFormats; // the file's own number formats by id
    // Records of the global part the model does not hold, carried through
    // (BIFF8): the colour palette; links to sheets and other books with the
    // defined names; the drawing group of pictures, comments and charts.
    QByteArray palette, links, drawingGroup;
    // Why the book cannot be written back whole; empty when it can.
    QString keepProblem;
    // Cells made so far while parsing the book's sheets, against a budget.
    uint64_t cellsMade = 0;
};

// Cells a book may hold in memory when read (16 bytes each; records
// carried through count by their size).
constexpr uint64_t kMaxBookCells = 16ull * 1024 * 1024;

struct BiffIo {
    static bool loadGlobals(Workbook &book, BookSource &src, QString *error);
    static bool loadSheet(Workbook &book, BookSource &src, uint32_t offset, Sheet &sheet, QString *error);
    static std::string writeBiff8(Workbook &book);
};

// The "Workbook" (BIFF8) or "Book" (BIFF5) stream of a compound file, given
// whole or by its path. *otherParts gets the names of the file's other
// streams and storages besides the document properties (macros, embedded
// objects, pivot caches), which are not written back.
bool readWorkbookStream(const QByteArray &file, QByteArray *stream, QString *error, QStringList *otherParts = nullptr);
bool readWorkbookStreamFromPath(const QString &path, QByteArray *stream, QString *error, QStringList *otherParts = nullptr);
// Writes the stream as a compound file to path: into a temporary file in the
// same folder, renamed over path when complete.
bool saveCompoundFile(std::string &stream, const QString &path, QString *error);
// A compound file (version 3, 512-byte sectors) holding the stream under the
// name ("Workbook" for BIFF8, "Book" for BIFF5).
bool writeCompoundFile(const QByteArray &stream, QByteArray *file, QString *error, const char *name = "Workbook");
bool writeCompoundFile(std::string &stream, QByteArray *file, QString *error, const char *name = "Workbook");

// Text of 8-bit characters in a code page.
QString decodeCodePage(const char *bytes, qsizetype size, int codePage);
// True when decodeCodePage knows the code page.
bool codePageKnown(int codePage);


// Number formats built into the file format, by their index.
QString builtinNumberFormat(int index);
int builtinNumberFormatIndex(const QString &format); // -1 when not built in

} // namespace xls
