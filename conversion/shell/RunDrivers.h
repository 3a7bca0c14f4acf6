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
//
// Whichever way a driver returns, no run is left in progress: Inprocess is
// cleared, the main window's controls are enabled and its timer stopped,
// the progress window is unloaded and the pointer is the normal one.
//
// A driver changes the user's file only with a backup of it in hand: the
// export copies an existing workbook to "Temp.XLS" in the workbook folder
// before it replaces it, the import copies the project database to
// "Temp.MDB" in the data folder before it reads anything into it. The copy
// is recorded in ctx.Backup by its exact path; a cancelled or failed run
// puts back that copy and no other, a finished run deletes it. A file of the
// backup's name that an earlier run left behind is never replaced: the run
// does not start, and the user is told where it lies.
bool ExportDeclarationTables(RunContext &ctx, frmGauge &gauge, const QString &n);
bool ExportDetailTables(RunContext &ctx, frmGauge &gauge, const QString &n);
bool ExportReportTables(RunContext &ctx, frmGauge &gauge, const QString &n);
bool ImportDeclarationTables(RunContext &ctx, frmGauge &gauge, const QString &n);
bool ImportDetailTables(RunContext &ctx, frmGauge &gauge, const QString &n);

// Ends what is left of a run when it goes out of scope: the progress window
// (if any) unloaded, the main window's controls enabled, its timer stopped,
// Inprocess cleared and the normal pointer back. Every driver holds one for
// its whole length; the main window may hold one around an action it
// refuses after it has set Inprocess.
class RunGuard {
public:
    explicit RunGuard(RunContext &ctx, frmGauge *gauge = nullptr);
    ~RunGuard();
    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

private:
    RunContext &ctx_;
    frmGauge *gauge_;
};

} // namespace lirvane
