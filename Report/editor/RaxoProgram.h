// Raxo as the user starts it: the main window with the catalogue, report
// production, the variable picker, the find window and the font dialog
// hooked in.
#pragma once

#include "Report/editor/frmMain.h"

#include <memory>

namespace raxo {

std::unique_ptr<frmMain> MakeMainWindow(QWidget *parent = nullptr);

} // namespace raxo
