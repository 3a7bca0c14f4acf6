// The column-definition grid: its layout, the load of a table's TableColInf
// rows with their display conversions and cell locks, the read-back and
// rewrite of the rows, the completion of inserted rows and the table kind.
//
// Grid columns: 1 caption (Field3), 2 type (Field4), 3 input width (Field5),
// 4 decimals (Field6), 5 display width (Field7), 6 total (Field9), 7 print
// width (Field14), 8 print position (Field15), 9 print caption (Field20);
// hidden: 10 Field1, 11 Field2, 12 Field8, 13 Field10, 14 Field11, 15 Field12,
// 16 Field13, 17 Field16, 18 Field17, 19 Field18, 20 Field19, 21 Field21.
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
