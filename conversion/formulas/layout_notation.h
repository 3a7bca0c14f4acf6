// Short names for writing the layout tables: one line of a table reads
// {first row, last row, row code, item name}.
#pragma once

#include "conversion/formulas/row_layouts.h"

namespace lirvane::layout_notation {

// Positions: a fixed index of G_Tables, or the layout row plus k.
constexpr TablePosition at(int p) { return {p, false}; }
constexpr TablePosition rowPlus(int k) { return {k, true}; }

// Row codes.
constexpr RowCodeRule number() { return {RowCodeRule::RowNumber, "", 0}; }
constexpr RowCodeRule none() { return {RowCodeRule::None, "", 0}; }
constexpr RowCodeRule code(const char *c) { return {RowCodeRule::Fixed, c, 0}; }
// head followed by the decimal of (row + offset).
constexpr RowCodeRule running(const char *head, int offset) { return {RowCodeRule::Running, head, offset}; }

// Item names.
constexpr ItemRule text(int indent, const char *t) { return {indent, t, ItemRule::Plain, {}, 0, ""}; }
constexpr ItemRule text(const char *t) { return text(0, t); }
constexpr ItemRule titled(int indent, const char *prefix, ItemRule::Source s, TablePosition p, const char *suffix = "")
{
    return {indent, prefix, s, p, 0, suffix};
}
constexpr ItemRule cap1(int indent, TablePosition p, const char *suffix = "")
{
    return titled(indent, "", ItemRule::FirstPart, p, suffix);
}
constexpr ItemRule cap1(TablePosition p, const char *suffix = "") { return cap1(0, p, suffix); }
constexpr ItemRule cap3(int indent, const char *prefix, TablePosition p)
{
    return titled(indent, prefix, ItemRule::SecondPart, p);
}
constexpr ItemRule child(TablePosition p) { return titled(0, "", ItemRule::FullTitle, p); }
// The finished item of an earlier layout row, then suffix.
constexpr ItemRule earlier(int row, const char *suffix) { return {0, "", ItemRule::EarlierRow, {}, row, suffix}; }

} // namespace lirvane::layout_notation
