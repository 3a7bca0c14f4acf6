// In-memory model of a spreadsheet workbook: sheets of cells, fonts, cell
// formats, column widths, row heights, page set-up and the small set of
// formulas the library understands. It is read from and written to .xls
// files (BIFF8 inside an OLE2 compound file; BIFF5/7 is read too).
#pragma once

#include "platform/win/cellref.h"
#include "platform/xlscrt/formula.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace xls {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr int kMaxSheetNameLength = 31;
constexpr int kMaxTextLength = 32767;

enum class CellType : uint8_t { Empty, Number, Text, Bool, Error, Formula };

enum class HAlign : uint8_t { General = 0, Left = 1, Centre = 2, Right = 3, Fill = 4, Justify = 5, CentreAcross = 6 };
enum class VAlign : uint8_t { Top = 0, Centre = 1, Bottom = 2, Justify = 3 };

// Palette index of "automatic" (the window text colour).
constexpr uint16_t kAutoColour = 0x7FFF;

struct Font {
    QString name = QStringLiteral("Arial");
    uint16_t height = 200; // twips (1/20 point)
    bool bold = false;
    bool italic = false;
    bool strike = false;
    uint8_t underline = 0; // 0 none, 1 single, 2 double, 0x21/0x22 accounting
    uint16_t colour = kAutoColour;
    uint8_t family = 0;
    uint8_t charset = 0;
    bool operator==(const Font &o) const;
};

struct Border {
    uint8_t style = 0;  // 0 none ... 7 hair ... 13
    uint8_t colour = 0; // palette index
    bool operator==(const Border &o) const { return style == o.style && colour == o.colour; }
};

struct Format {
    uint16_t font = 0;               // index into Workbook::fonts()
    QString numberFormat = QStringLiteral("General");
    HAlign horizontal = HAlign::General;
    VAlign vertical = VAlign::Bottom;
    bool wrap = false;
    bool shrink = false;
    bool locked = true;
    bool hidden = false;
    uint8_t indent = 0;
    uint8_t rotation = 0;
    Border top, bottom, left, right;
    uint8_t pattern = 0;             // fill pattern, 0 none
    uint8_t patternColour = 64;
    uint8_t backColour = 65;
    bool operator==(const Format &o) const;
};

// A value as a cell or a formula result holds it.
struct Value {
    CellType type = CellType::Empty; // never Formula
    double number = 0;               // Number; Bool: 0/1
    QString text;                    // Text
    uint8_t error = 0;               // Error: the file's error code (0x07 #DIV/0! ...)
};

struct Cell {
    CellType type = CellType::Empty;
    uint8_t flag = 0;    // Bool: 0/1; Error: code
    uint16_t format = 0; // index into Workbook::formats()
    uint32_t index = 0;  // Text: string pool index; Formula: index into Sheet::formulas
    double number = 0;
};

struct FormulaCell {
    Formula formula; // Kind::Kept: the tokens as read, not computed here
    Value result; // as last computed (or as read)
};

struct ColumnInfo {
    std::optional<uint16_t> width; // 1/256 of a character
    bool hidden = false;
    uint16_t format = 0;
    uint8_t outlineLevel = 0; // 0-7: depth in the sheet's outline
    bool collapsed = false;
};

struct RowInfo {
    std::optional<uint16_t> height; // twips
    bool hidden = false;
    uint8_t outlineLevel = 0; // 0-7: depth in the sheet's outline
    bool collapsed = false;
};

struct PageSetup {
    bool present = false;  // a set-up was read or set
    std::optional<QString> header, footer; // header and footer texts, with their & codes
    uint16_t paper = 9;    // 9 = A4
    uint16_t scale = 100;  // per cent
    uint16_t fitWidth = 1, fitHeight = 1; // pages, when the sheet's options fit it to pages
    bool portrait = true;
    double headerMargin = 0.5; // inches
    double footerMargin = 0.5;
    std::optional<double> left, right, top, bottom; // inches
};

class Workbook;

// What a sheet of the book is. Only worksheets hold cells here; the others
// read as empty and are written back as they were read.
enum class SheetKind : uint8_t { Worksheet, Chart, Dialog, Macro, Module };

// Records of a sheet that the model does not hold, as read (headers and
// lengths included), carried through when a BIFF8 book is written again.
struct KeptRecords {
    QByteArray beforeCells; // page breaks, centring, print options, protection
    QByteArray drawing;     // drawing objects, comments, embedded charts
    QByteArray window;      // the sheet's window (frozen panes, zoom, selection)
    QByteArray afterWindow; // merged cells, conditional formats, hyperlinks, validation
    bool empty() const { return beforeCells.isEmpty() && drawing.isEmpty() && window.isEmpty() && afterWindow.isEmpty(); }
};

class Sheet {
public:
    QString name;
    SheetKind kind = SheetKind::Worksheet;
    uint8_t visibility = 0; // 0 shown, 1 hidden, 2 very hidden
    // Only rows that hold cells are stored, by their number.
    std::map<int, std::vector<Cell>> rows;
    std::map<int, ColumnInfo> columns;
    std::map<int, RowInfo> rowInfo;
    std::vector<FormulaCell> formulas;
    PageSetup page;
    uint16_t defaultColumnWidth = 8; // characters
    // The sheet's options as read (fit to pages, outline summaries, ...).
    std::optional<uint16_t> options;
    KeptRecords kept;
    // A sheet that is no worksheet: its whole part of the file as read (BIFF8).
    QByteArray substream;
    // Why the sheet cannot be written back without losing something it
    // holds; empty when it can.
    QString keepProblem;

    // The cell, or nullptr when it was never written.
    const Cell *cell(int row, int col) const;
    // The cell, created empty when missing. row/col must be in range.
    Cell &touch(int row, int col);
    int lastRow() const { return rows.empty() ? -1 : rows.rbegin()->first; }

private:
    // The row last used (calls go along a row cell after cell) and every row
    // met so far by its number (a walk down a column finds each row without
    // a search). Rows are never taken out of the map, so the pointers stay
    // good; a copy starts without them.
    struct RowCache {
        int row = -1;
        std::vector<Cell> *cells = nullptr;
        std::vector<std::vector<Cell> *> byNumber;
        RowCache() = default;
        RowCache(const RowCache &) {}
        RowCache &operator=(const RowCache &)
        {
            row = -1;
            cells = nullptr;
            byNumber.clear();
            return *this;
        }
    };
    mutable RowCache rowCache_;
    // Makes the row (held in the map) the cached one.
    void cacheRow(int row, std::vector<Cell> *cells) const;
};

using cellref::CellPos;
using cellref::CellRange;
using cellref::cellName;
using cellref::columnLetters;

// "A1" or "A1:C3" (case aside, no blanks); false when it is not a reference
// inside the sheet's limits. A range's corners are put in order.
inline bool parseReference(const QString &text, CellRange *range)
{
    return cellref::parseReference(text, kMaxRows, kMaxColumns, range);
}

// The number as a cell shows it in general format, without trailing zeros.
QString numberText(double v);

class BookSource; // a read file whose sheets are parsed on first use

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // Loads a workbook file; on failure returns nullptr and sets *error.
    static std::unique_ptr<Workbook> load(const QString &path, QString *error);
    // Same, from the bytes of a whole file, or of a bare BIFF stream.
    static std::unique_ptr<Workbook> fromFileBytes(const QByteArray &bytes, QString *error);
    static std::unique_ptr<Workbook> fromStream(const QByteArray &stream, QString *error);

    // Computes every formula and writes the workbook as BIFF8 in a compound
    // file: a temporary file beside the target, renamed over it. A book that
    // cannot be written back whole (keepProblem()) is not written.
    bool save(const QString &path, QString *error);
    // The BIFF8 workbook stream and the whole file, in memory.
    QByteArray toStream();
    QByteArray toFileBytes(QString *error);

    int sheetCount() const { return static_cast<int>(sheets_.size()); }
    // The sheet, parsed from the file when first used; nullptr when out of
    // range or when its part of the file cannot be read.
    Sheet *sheet(int index);
    QString sheetName(int index) const;
    int addSheet(const QString &name = QString());
    // Empty, too long, with a character a sheet name cannot hold, or used by
    // another sheet (case aside): refused.
    bool renameSheet(int index, const QString &name, QString *error = nullptr);
    bool sheetNameUsable(int index, const QString &name, QString *error) const;

    bool date1904() const { return date1904_; }
    void setDate1904(bool on) { date1904_ = on; }
    int codePage() const { return codePage_; }
    int biffVersion() const { return biffVersion_; } // 8 or 5 as read; 8 for a new book

    const std::vector<Font> &fonts() const { return fonts_; }
    const std::vector<Format> &formats() const { return formats_; }
    uint16_t internFont(const Font &f);
    uint16_t internFormat(const Format &f);
    // Font 0 is the book's default font.
    void setDefaultFont(const Font &f);

    const QString &string(uint32_t index) const { return strings_[index]; }
    uint32_t internString(const QString &s);
    uint32_t stringCount() const { return static_cast<uint32_t>(strings_.size()); }

    // Cell access on a loaded sheet.
    Value value(const Sheet &sheet, int row, int col) const;
    void setNumber(Sheet &sheet, int row, int col, double v);
    void setText(Sheet &sheet, int row, int col, const QString &text);
    void setFormula(Sheet &sheet, int row, int col, const Formula &f);
    void setValue(Sheet &sheet, int row, int col, const Value &v);

    // Computes every formula of every sheet and stores the results.
    void recalculate();
    // Parses every sheet not parsed yet; false when one cannot be read.
    bool loadAllSheets();
    // Why the book cannot be written back without losing or changing part
    // of what it holds; empty when it can. Parses every sheet.
    QString keepProblem();
    // Why the sheet could not be read (after sheet() gave nullptr).
    QString sheetError(int index) const;

private:
    friend struct BiffIo;
    struct SheetSlot {
        QString name;
        std::unique_ptr<Sheet> sheet; // null until parsed
        uint32_t offset = 0;          // its BOF in the stream
        bool failed = false;
        QString error;
    };
    std::vector<SheetSlot> sheets_;
    std::vector<QString> strings_;
    QHash<QString, uint32_t> stringIndex_;
    std::vector<Font> fonts_;
    std::vector<Format> formats_;
    QHash<QByteArray, uint16_t> fontIndex_;
    QHash<QByteArray, uint16_t> formatIndex_;
    bool date1904_ = false;
    int codePage_ = 1200;
    int biffVersion_ = 8;
    std::unique_ptr<BookSource> source_;
};

} // namespace xls
