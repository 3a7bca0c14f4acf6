// The fixed row layouts of the summary tables of both charts of accounts:
// every layout is a list of lines (a range of layout rows with the rule of
// their row code and of their item name), read from the written lines of
// layout_lines.cpp, and one interpreter writes them into a table's
// row-layout grid.
#pragma once

#include "conversion/shell/clsTable.h"

#include <QString>

#include <span>
#include <string>
#include <vector>

namespace lirvane {

// A table of the run's table array G_Tables, by its index there: either a
// fixed index, or the layout row plus an offset.
struct TablePosition {
    int value = 0;
    bool fromRow = false;
    int At(int row) const { return fromRow ? row + value : value; }
};

// The row code of a layout row.
struct RowCodeRule {
    enum Kind { None, RowNumber, Fixed, Running };
    Kind kind = None;
    QString head;     // Fixed: the code; Running: the text before the number
    int offset = 0;   // Running: the number is the layout row plus this
    QString tail;     // Running: the text after the number
};

// The item name of a layout row: indent blanks, a prefix, a part of a child
// table's title (or the finished item of an earlier row of the layout), a
// suffix.
struct ItemRule {
    enum Source {
        Plain,        // no title: indent + prefix + suffix
        FirstPart,    // the child's first title part
        SecondPart,   // the child's second title part
        FullTitle,    // first part, separator, second part
        EarlierRow,   // the item of the layout row `row`
    };
    int indent = 0;
    QString prefix;
    Source source = Plain;
    TablePosition position{};
    int row = 0;
    QString suffix;
};

// One line of a layout: rows first..last share the two rules.
struct LayoutLine {
    int first = 0;
    int last = 0;
    RowCodeRule code{};
    ItemRule item{};
};

// The layout of one table code: its lines in the order written; the row
// count is the last row of its last line.
struct RowLayout {
    std::string tableCode;
    int rows = 0;
    std::vector<LayoutLine> lines;
};

// The layouts of the general chart (with the expense rows of "Table07-01")
// and of the second chart, in the order written. A line that does not read
// as the notation of layout_lines.cpp throws std::logic_error.
const std::vector<RowLayout> &GeneralChartLayouts();
const std::vector<RowLayout> &SecondChartLayouts();

// Reads written lines ("chart | table | rows | code | item") of one chart.
std::vector<RowLayout> ReadLayoutLines(std::span<const char *const> lines, const QString &chart);

// The layout of code among layouts (exact, case-sensitive), or nullptr.
const RowLayout *FindLayout(const std::vector<RowLayout> &layouts, const QString &code);

// Writes the layout into grid: slots 0..rows, row r in slot r - 1, code in
// column 1 and item in column 2. Title parts are read from G_Tables at the
// moment each row is filled; a position outside the array or without a
// table gives empty title parts.
void FillLayout(const RowLayout &layout, CaptionGrid &grid);

// The fillers InitTableCaption calls: the layout of the code, or the grid
// left as it came when the chart has none for it.
void FillCaptionGeneral(const QString &tableCode, CaptionGrid &grid);
void FillCaptionFinance(const QString &tableCode, CaptionGrid &grid);

// Hands the two fillers to the table model (clsTable::InitTableCaption).
void InstallCaptionFillers();

} // namespace lirvane
