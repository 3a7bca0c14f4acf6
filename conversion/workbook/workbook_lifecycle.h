// The workbook of a run: opened from its template (export) or read-only
// (import), its cover and contents sheets, one appended sheet per export job,
// its close, and the backups put back when a run cannot start, is cancelled
// or cannot save its workbook.
//
// Sheets of every workbook: 0-2 the template's own, 3 the cover (stamp in
// A1), 4 the contents, job k of an export on sheet k + 5.
#pragma once

#include "conversion/workbook/run_context.h"

#include <QString>

namespace lirvane {

// The first sheet a job is written to.
constexpr int kFirstJobSheet = 5;
constexpr int kCoverSheet = 3;
constexpr int kContentsSheet = 4;

// The template file for a run's kind (0 declaration, 1 detail, 2 report) and
// chart code: "Template.MST"/"TemplatA.MST" for kinds 0 and 1 (chart 1 the
// latter, any other code the former), "TempB1.MST"/"TempB2.MST" for kind 2
// (chart 0 the former, any other code the latter).
QString TemplateName(qint16 kind, qint32 chartCode);

// Copies the template of the kind and the run's chart over the workbook
// folder + fileName and opens it for changing. True when the workbook is open
// and current, StepIndex 0, StepCount count and Break cleared; false (Break
// set) after a message, with the workbook folder left as it was when the
// template is missing, a folder cannot be entered, the user keeps a
// read-only workbook, or the template cannot be copied over it.
bool OpenExportWorkbook(RunContext &ctx, const QString &fileName, qint16 count, qint16 kind);
// Opens the workbook folder + fileName read-only. True when open (StepIndex
// 0, StepCount count); false with Break set after a message.
bool OpenImportWorkbook(RunContext &ctx, const QString &fileName, qint16 count);

// Closes the run's workbook (an export's is saved), enables the main window's
// controls, clears Inprocess and stops its timer; flag false does nothing.
// When an export's workbook cannot be saved, the failure is shown, Break is
// set and the run's backup put back. Returns false only for such a failure.
bool CloseExportWorkbook(RunContext &ctx, bool flag);
void CloseImportWorkbook(RunContext &ctx, bool flag);

// Ends the run (CloseExportWorkbook) and copies the workbook backup this run
// made back over the workbook it was taken from, then deletes the backup.
void RestoreWorkbookBackup(RunContext &ctx);
// Ends the run (CloseImportWorkbook), closes the run's project database
// connection and copies the database backup this run made back over the
// exact file it was taken from, then deletes the backup. A backup that
// cannot be copied back is kept, and the user told where it lies.
void RestoreDatabaseBackup(RunContext &ctx);

// The cover's particulars (A6, A9, A12, A15, A18: project line and the firm's
// name in bold 18-point "宋体"), "1" in B1 and the kind in C1; nothing while
// Break is set.
void WriteCoverSheet(RunContext &ctx);
// Items of lstAux[1] into D3, D4, ... (as many as lstAux[0] holds); nothing
// while Break is set.
void WriteContentsSheet(RunContext &ctx);

// Makes path the current directory; false after a message when it cannot.
bool CheckFolder(RunContext &ctx, const QString &path);
// True when the file may be written: it is missing or writable, or the user
// agreed to clear its read-only mark (then cleared, other permissions kept).
bool ConfirmReadOnlyFile(RunContext &ctx, const QString &path);

// Appends the sheet of the run's current job (sheet StepIndex + 5), names it
// and makes it current; the sheet number, or -1 when nothing was appended.
// Every export job calls it exactly once before it reads its layout, so a job
// that writes nothing still keeps the later jobs on their sheets. The sheet
// is named job.SheetName; when the library refuses that name (empty, too
// long, a character it forbids, or already used) it is named after the
// table's code, and when that is refused too it keeps the library's name.
int AddJobSheet(RunContext &ctx, const TableJob &job);

} // namespace lirvane
