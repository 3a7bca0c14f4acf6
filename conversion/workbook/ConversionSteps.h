// The steps of Lirvane's runs. A run driver calls the step of its kind once
// per pass of its loop; a step converts one job of the run's work list (one
// sheet), advances the step index, and the step that handles the last job
// marks the run finished, closes the workbook and tells the user, in one
// message, what the run could not do. A step called while the run is broken
// does nothing.
#pragma once

#include "conversion/workbook/choice_model.h"
#include "conversion/workbook/run_context.h"

#include <QString>

#include <vector>

namespace lirvane {

// Export steps: job k of the work list (for the detail export the k-th
// chosen line of SaveChoice) on sheet k + 5 of the run's workbook. Every job
// appends its sheet, also one whose table cannot be written (that sheet then
// says so in A1), so that later jobs and the formula sheet keep their sheet
// numbers. Errors are not trapped: they reach the driver.
void ExportStepDeclaration(RunContext &ctx, const QString &dbFile);
void ExportStepDetail(RunContext &ctx, const QString &dbFile);
void ExportStepReport(RunContext &ctx, const QString &dbFile);

// Import steps: the declaration import reads job k from sheet k + 5, the
// detail import the k-th chosen line of ReadChoice from the sheet it was
// found on. A table that is not read keeps its rows. An error leaves the
// step index where it was, so the next pass tries the same job again.
// wbFile is not used.
void ImportStepDeclaration(RunContext &ctx, const QString &dataFolder, const QString &dbFile, const QString &wbFile);
void ImportStepDetail(RunContext &ctx, const QString &dataFolder, const QString &dbFile, const QString &wbFile);

// The lines of the detail export's choice: the first choice.ListCount jobs,
// each as its sheet name fitted to 10 bytes and its title (list 0) and its
// code (list 1); list 2 stays empty.
void FillSaveChoiceList(const std::vector<TableJob> &jobs, ChoiceModel &choice);
// As FillSaveChoiceList for the detail import, with the sheet number of each
// job in list 2; the caption gets the kind of tables of the run
// ("【清查评估申报表】" for kind 0, "【清查评估明细表】" otherwise).
void FillReadChoiceList(const std::vector<TableJob> &jobs, ChoiceModel &choice, qint16 saveExcelType);

// Tells the user, in one message, the tables the run did not write
// (imports: did not read) and what it left out, then forgets them; nothing
// when there is nothing to tell.
void TellRunShortfalls(RunContext &ctx, bool import);

} // namespace lirvane
