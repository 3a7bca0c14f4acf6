// The five runs of Lirvane: three exports (declaration, detail and report
// workbooks) and two imports (declaration and detail workbooks back into the
// project database). Each driver checks and backs up what it will change,
// builds the work list, shows the progress window and calls the conversion
// step of its kind once per pass until the run is finished or cancelled.
#pragma once

#include "conversion/workbook/run_context.h"

#include <QString>

namespace lirvane {

class frmGauge;

// n is the base name of the project (the list line's name): the database
// n + ".mdb" in the data folder, the workbook n + ".xls" in the workbook
// folder. ctx is the main window's run context, its flags, chart code, kind
// and folders set; gauge the progress window of the run. False when the user
// declined, a file is missing or an error ended the run; true otherwise
// (also after a cancel or when the table choice was left).
bool ExportDeclarationTables(RunContext &ctx, frmGauge &gauge, const QString &n);
bool ExportDetailTables(RunContext &ctx, frmGauge &gauge, const QString &n);
bool ExportReportTables(RunContext &ctx, frmGauge &gauge, const QString &n);
bool ImportDeclarationTables(RunContext &ctx, frmGauge &gauge, const QString &n);
bool ImportDetailTables(RunContext &ctx, frmGauge &gauge, const QString &n);

} // namespace lirvane
