// The lines of the summary-table layouts, as written (layout_lines.cpp).
#pragma once

#include <span>

namespace lirvane {

std::span<const char *const> LayoutLines();

} // namespace lirvane
