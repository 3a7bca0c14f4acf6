// The formulas the library understands, all on one sheet:
//   =A6                      a cell's value
//   =SUM(C8:C27)             sums over cells and ranges, in a list:
//   =SUM(C29,C57)            =SUM(B8:B10,D3)
//   =MID(A6,6,100)           part of a cell's text (start from 1, count)
// Anything else is refused when written; formulas of other shapes read from
// a file are kept as their last value.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace xls {

struct FormulaArea {
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0; // 0-based, in order
    bool single() const { return row1 == row2 && col1 == col2; }
};

struct Formula {
    // Kept: a formula of another shape read from a BIFF8 file, carried
    // through as its tokens (cce, rgce and the extra data), never computed.
    enum class Kind : uint8_t { Ref, Sum, Mid, Kept };
    Kind kind = Kind::Ref;
    QByteArray kept;
    std::vector<FormulaArea> areas; // Ref, Mid: one single cell; Sum: one or more
    int midStart = 1;
    int midCount = 0;
};

// Parses formula text (with its leading "="); false when it is not one of
// the shapes above or a reference lies outside the sheet.
bool parseFormula(const QString &text, Formula *f);
// The formula as text, with its leading "=".
QString formulaText(const Formula &f);
// BIFF8 parsed tokens (rgce) of the formula.
QByteArray compileFormula(const Formula &f);
// Reads tokens back; false for any token sequence not of the shapes above.
// biff is 8 or 5 (the reference tokens are laid out differently).
bool decompileFormula(const uint8_t *tokens, size_t size, int biff, Formula *f);

// The length of the BIFF8 token at t with its data (not the extra data
// after the tokens); 0 for a token not known here or cut short.
size_t formulaTokenSize(const uint8_t *t, size_t left);
// The tokens of a shared formula (relative references as offsets) as the
// cell at row, col holds them; false for tokens that cannot be placed.
bool sharedFormulaForCell(const uint8_t *tokens, size_t size, int row, int col, QByteArray *out);

} // namespace xls
