// Reading BIFF8 and BIFF5/7 records of a worksheet into the model, one
// function per record kind. Every length, offset and index taken from the
// file is checked before use: a record too short for its fields reads as
// nothing. Not for use outside platform/xlscrt (and its tests).
#pragma once

#include "platform/xlscrt/biff.h"
#include "platform/xlscrt/records.h"

#include <cstring>
#include <optional>
#include <vector>

namespace xls {

// One record of the stream; its data stay in the stream.
struct Record {
    uint16_t id = 0;
    const uint8_t *data = nullptr;
    uint32_t len = 0;
    uint32_t at = 0; // stream offset of the record header

    // Kept inline: the record loops call these for every cell. Past the end
    // of the record they give 0.
    [[gnu::always_inline]] bool has(uint32_t off, uint32_t n) const { return off <= len && n <= len - off; }
    [[gnu::always_inline]] unsigned u8(uint32_t off) const { return has(off, 1) ? data[off] : 0; }
    [[gnu::always_inline]] unsigned u16(uint32_t off) const { return has(off, 2) ? unsigned(data[off] | (data[off + 1] << 8)) : 0; }
    [[gnu::always_inline]] uint32_t u32(uint32_t off) const
    {
        return has(off, 4) ? uint32_t(data[off]) | (uint32_t(data[off + 1]) << 8) | (uint32_t(data[off + 2]) << 16)
                                 | (uint32_t(data[off + 3]) << 24)
                           : 0;
    }
    [[gnu::always_inline]] double f64(uint32_t off) const
    {
        if (!has(off, 8))
            return 0;
        uint64_t bits = uint64_t(u32(off)) | (uint64_t(u32(off + 4)) << 32);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
};

// Reads the records of one worksheet's part into the sheet: cells, rows,
// columns and page settings into the model; what the model does not hold
// is kept as read (BIFF8) or, when it cannot be written back, noted in the
// sheet's keepProblem.
class SheetReader {
public:
    enum class Step { More, End, Dialog };

    SheetReader(Workbook &book, BookSource &src, Sheet &sheet);

    // Reads the record after the sheet's BOF; End after the sheet's EOF,
    // Dialog when the sheet turns out to be a dialog sheet.
    Step read(const Record &r);
    // Places the shared formulas once the whole part has been read.
    void finish();
    // The book's cell budget is spent: the sheet cannot be read.
    bool overBudget() const { return overBudget_; }

private:
    // One function per record kind; read() dispatches to them.
    void readWsBool(const Record &r);      // WSBOOL: sheet options; a dialog sheet is no worksheet
    void readHeader(const Record &r);      // HEADER
    void readFooter(const Record &r);      // FOOTER
    void readMargin(const Record &r);      // LEFTMARGIN, RIGHTMARGIN, TOPMARGIN, BOTTOMMARGIN
    void readSetup(const Record &r);       // SETUP: paper, scale, fitting, header margins
    void readDefColWidth(const Record &r); // DEFCOLWIDTH
    void readColInfo(const Record &r);     // COLINFO: width and flags of columns
    void readRow(const Record &r);         // ROW: height, hidden, outline level of a row
    void readNumber(const Record &r);      // NUMBER
    void readRk(const Record &r);          // RK: a number in 30 bits
    void readMulRk(const Record &r);       // MULRK: numbers of cells side by side
    void readLabelSst(const Record &r);    // LABELSST: text from the shared strings
    void readLabel(const Record &r);       // LABEL and RSTRING: text in the record
    void readBlank(const Record &r);       // BLANK: a formatted empty cell
    void readMulBlank(const Record &r);    // MULBLANK: formatted empty cells side by side
    void readBoolErr(const Record &r);     // BOOLERR: a boolean or an error value
    void readFormula(const Record &r);     // FORMULA: tokens and the stored result
    void readString(const Record &r);      // STRING: text result of the formula before
    void readShrFmla(const Record &r);     // SHRFMLA: tokens shared by a range of cells
    void readKept(const Record &r);        // a record carried through as read (page breaks, drawing, window, ...); others are passed over
    void refuse(const QString &why);       // a record that cannot be written back (array formulas, ...)

    struct SharedUse {
        int row, col, hostRow, hostCol;
    };
    struct Shared {
        int row1, row2, col1, col2;
        QByteArray tokens, extra;
    };

    Step readEmbedded(const Record &r);
    uint16_t fmt(unsigned xf) const { return xf < src_.xfToFormat.size() ? src_.xfToFormat[xf] : 0; }
    Cell *place(unsigned row, unsigned col);
    void setValueCell(unsigned row, unsigned col, unsigned xf, const Value &v);
    void setNumberCell(unsigned row, unsigned col, unsigned xf, double v);
    std::optional<QString> headerText(const Record &r) const;
    bool readText(const Record &r, uint32_t off, bool longLength5, QString *out) const;
    void keep(const Record &r, QByteArray *into);

    Workbook &book_;
    BookSource &src_;
    Sheet &sheet_;
    const int biff_;
    int cachedRow_ = -1;
    std::vector<Cell> *cachedCells_ = nullptr;
    bool overBudget_ = false;
    bool dialog_ = false;
    int depth_ = 0;                   // inside embedded parts (charts)
    QByteArray *continues_ = nullptr; // where a CONTINUE record goes
    // A formula whose text result follows in a STRING record.
    int pendingRow_ = -1, pendingCol_ = -1;
    std::vector<SharedUse> sharedUses_;
    std::vector<Shared> shared_;
};

} // namespace xls
