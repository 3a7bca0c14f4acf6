// The lines of the formula cells of the summary tables, as written
// (formula_lines.cpp).
#pragma once

#include <span>

namespace lirvane {

std::span<const char *const> FormulaLines();

} // namespace lirvane
