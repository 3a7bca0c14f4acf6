// Fuzz target of the workbook reader: a whole file (compound file) or a bare
// BIFF stream goes in; every sheet is read, the formulas computed, and what
// was read is written out again, which must read back.
#include "platform/xlscrt/workbook.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    std::unique_ptr<xls::Workbook> book;
    if (size >= 8 && std::memcmp(data, "\xD0\xCF\x11\xE0", 4) == 0)
        book = xls::Workbook::fromFileBytes(bytes, &error);
    else
        book = xls::Workbook::fromStream(bytes, &error);
    if (!book)
        return 0;
    bool all = true;
    for (int i = 0; i < book->sheetCount(); ++i) {
        xls::Sheet *s = book->sheet(i);
        if (!s) {
            all = false;
            continue;
        }
        for (const auto &[r, row] : s->rows)
            for (int c = 0; c < static_cast<int>(row.size()); ++c)
                (void)book->value(*s, r, c);
    }
    if (!all)
        return 0;
    const QByteArray again = book->toStream();
    auto back = xls::Workbook::fromStream(again, &error);
    if (!back || back->sheetCount() != book->sheetCount() || !back->loadAllSheets())
        std::abort(); // what the library writes must always read back
    return 0;
}
