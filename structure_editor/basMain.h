// The column-definition grid: its layout, the load of a table's TableColInf
// rows with their display conversions and cell locks, the read-back and
// rewrite of the rows, the completion of inserted rows and the table kind.
#pragma once

#include "structure_editor/basDataAccess.h"

#include <QString>

#include <vector>

namespace spread {
class Grid;
}

namespace quarno {

constexpr int kGridRows = 50;
constexpr int kGridCols = 21;

// The columns of the grid, each holding one TableColInf field: nine shown,
// then twelve hidden ones that carry the other fields through an edit.
enum GridColumn : int {
    colCaption = 1,        // Field3, the column's caption
    colType = 2,           // Field4, the column type ("文本", "整数", "小数", "日期")
    colInputWidth = 3,     // Field5, input width in bytes
    colDecimals = 4,       // Field6, decimals of a decimal column
    colDisplayWidth = 5,   // Field7, display width (shown in tenths of a millimetre)
    colTotal = 6,          // Field9, totalled or not
    colPrintWidth = 7,     // Field14, print width
    colPrintPosition = 8,  // Field15, print position
    colPrintCaption = 9,   // Field20, print caption
    colTableCode = 10,     // Field1, the table code (hidden from here on)
    colColumnNumber = 11,  // Field2, the column's number, its row in the grid
    colFieldFormat = 12,   // Field8, field format
    colFieldName = 13,     // Field10, name of the field in the data table
    colFieldType = 14,     // Field11, type of that field
    colFieldWidth = 15,    // Field12, width of that field
    colFieldDecimals = 16, // Field13, decimals of that field
    colPassword = 17,      // Field16, a flag, "1" on user-added columns
    colNonPassword = 18,   // Field17, a flag, "0" on user-added columns
    colRole = 19,          // Field18, "-1" on a column the user added
    colTrialMark = 20,     // Field19, "1" or "2" on the trial-calculation columns
    colDefaultWidth = 21,  // Field21, default width, a copy of the print width
};
static_assert(colDefaultWidth == kGridCols);

// Cells as the binding reads and writes them: the grid itself, or a copy of
// it on which a save is planned before the grid takes the result.
class Sheet {
public:
    virtual ~Sheet() = default;
    virtual int maxRows() const = 0;
    virtual QString text(int col, int row) const = 0;
    virtual void setText(int col, int row, const QString &text) = 0;
    virtual void lock(int col, int row, bool on) = 0;
    virtual bool isLocked(int col, int row) const = 0;
    // True when the cell holds text.
    bool getText(int col, int row, QString &value) const
    {
        value = text(col, row);
        return !value.isEmpty();
    }
};

class GridSheet : public Sheet {
public:
    explicit GridSheet(spread::Grid *grid) : grid_(grid) {}
    int maxRows() const override;
    QString text(int col, int row) const override;
    void setText(int col, int row, const QString &text) override;
    void lock(int col, int row, bool on) override;
    bool isLocked(int col, int row) const override;

private:
    spread::Grid *grid_;
};

class SheetCopy : public Sheet {
public:
    // A sheet of the grid's size, every cell empty and locked, as the grid is
    // once laid out.
    SheetCopy(int cols = kGridCols, int rows = kGridRows);
    explicit SheetCopy(const spread::Grid *grid);
    int maxRows() const override { return rows_; }
    QString text(int col, int row) const override;
    void setText(int col, int row, const QString &text) override;
    void lock(int col, int row, bool on) override;
    bool isLocked(int col, int row) const override;
    // Writes every text and lock into the grid.
    void writeTo(spread::Grid *grid) const;

private:
    bool valid(int col, int row) const { return col >= 1 && col <= cols_ && row >= 1 && row <= rows_; }
    size_t at(int col, int row) const { return size_t(row - 1) * size_t(cols_) + size_t(col - 1); }
    int cols_ = 0;
    int rows_ = 0;
    std::vector<QString> texts_;
    std::vector<bool> locks_;
};

// The TableColInf field number (1..21) of a grid column, and back.
int FieldOfColumn(int col);
int ColumnOfField(int field);

// Display conversions.
QString TypeText(const QString &code);      // "8" -> "文本"; "" for others
QString TypeCode(const QString &text);      // "文本" -> "8"; others as given
QString TotalText(const QString &code);     // "0"/"1" -> "不合计", "2" -> "合计"
QString TotalCode(const QString &text);
QString PositionText(const QString &code);  // "0" -> "居左" ...
QString PositionCode(const QString &text);
// Stored inches to tenths of a millimetre (capped at 1016); false when the
// value is no number or leaves the 16-bit range.
bool DisplayWidthShown(const QString &stored, int *shown);
// Tenths of a millimetre to inches in the form "#0.0000"; an empty or
// non-numeric cell is kept as it is.
QString DisplayWidthStored(const QString &shown);

void InitColumnGrid(spread::Grid *grid);
// Shows the rows of CurrentTableCode. False when the table could not be
// read; the grid is then empty and locked.
bool LoadColumnDefinitions(spread::Grid *grid);
void FillColumnGrid(spread::Grid *grid, const TableValues &rows);
// Writes the rows, their codes shown as texts, into the sheet from row 1.
void FillColumnSheet(Sheet &sheet, const TableValues &rows);
// The rows of the sheet from row 1 to the last used row.
void ReadColumnGrid(const Sheet &sheet, TableValues &rows);
// Read-back and rewrite of the TableColInf rows of CurrentTableCode.
bool SaveColumnDefinitions(const Sheet &sheet);
void InitNewColumnRows(Sheet &sheet, const std::vector<int> &rows, int lastRow);
// The caption cell of the row holds text.
bool IsRowFilled(const Sheet &sheet, int row);
// The last row that holds text in any column; 0 when none does. Every
// column definition of the table lies within it.
int LastUsedRow(const Sheet &sheet);
// -1 unreadable, 1 summary, 2 special, 0 ordinary.
int GetTableKind();
// The first row whose Field19 is "1" or "2" (trimmed); 0 when none.
int FirstTrialRow(const Sheet &sheet);

} // namespace quarno
