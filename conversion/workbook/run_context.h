// What one export or import run works with: its flags, its work list, the
// user's choices, the project line it started on, the folders, the backup it
// made, its workbook and its project database, and where its progress and
// its questions go. The main window and the run drivers fill it; the
// conversion steps read and change it instead of reaching into windows.
#pragma once

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/basReadWrite.h"
#include "conversion/shell/clsTable.h"
#include "conversion/workbook/choice_model.h"
#include "platform/win/prompter.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lirvane {

// One entry of a run's work list.
struct TableJob {
    QString TableName;    // the table's code, e.g. "Table03-02"
    QString Title;        // caption parts 1 to 4 joined without separators
    QString SheetName;    // caption part 0
    qint16 TableType = 0; // 2 or less: free rows; above 2: a summary table
    qint16 CalcMode = 0;  // filled by the export drivers only
    qint16 SheetNo = 0;   // the sheet a detail import found the table on
};

// Where a run reports its progress: a label text, the bar's value and maximum.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void SetText(const QString &text) = 0;
    virtual void SetValue(int value) = 0;
    // The bar's maximum; a sink without a bar of its own ignores it.
    virtual void SetMaximum(int) {}
    // True once the run has been cancelled: work that reports its progress
    // row by row stops at the next row.
    virtual bool Stopped() const { return false; }
};

// The project line the run started on, as the main window's list shows it.
struct ProjectLine {
    QString Name;        // base name of the project database and workbook
    QString ProjectName; // "项目名称"
    QString Client;      // "委托单位"
    QString Holder;      // "资产占有单位"
    QString BaseDate;    // "评估基准日"
};

// The folders of a run; Data and Workbook end in a separator, file names
// are appended to them directly. Program holds the templates.
struct RunFolders {
    QString Data;
    QString Workbook;
    QString Program;
};

// The backup a run made before changing a file: the exact path of the file
// it copied and of the copy. Both empty when the run made none.
struct RunBackup {
    QString Original;
    QString Copy;
    bool Made() const { return !Copy.isEmpty(); }
};

struct RunContext {
    // Run flags of the main window.
    bool Inprocess = false;
    bool Break = false;
    bool Finished = false;
    qint16 SelectFlag = 0;    // 0 none, 1 export mode, 2 import mode
    qint16 SaveExcelType = 0; // 0 declaration, 1 detail, 2 report tables
    qint16 SelectIndex = 0;   // the list line the run started on

    // The chart of accounts and the table array of the run (the shell's own).
    qint32 &G_ChartCode = lirvane::G_ChartCode;
    std::vector<std::unique_ptr<clsTable>> &G_Tables = lirvane::G_Tables;

    // The work list and, for detail runs, the choice dialogs' lines and the
    // user's choice: the work-list index of each chosen line and (imports)
    // the sheet it was found on.
    std::vector<TableJob> Jobs;
    ChoiceModel SaveChoice;
    ChoiceModel ReadChoice;

    ProjectLine Project;
    RunFolders Folders;
    RunBackup Backup;

    // The run's workbook: its handle, the next job and the number of jobs,
    // its path, and whether it is open (for changing in an export).
    int32_t G_BookHandle = 0;
    qint16 G_StepIndex = 0;
    qint16 G_StepCount = 0;
    QString BookPath;
    bool BookOpen = false;
    bool BookForChanging = false;

    // The project database connection the run's steps hold, if any.
    DbHandle ProjectDb;

    // The hidden auxiliary lists of the main window read by the contents sheet.
    std::array<QStringList, 3> lstAux;

    // What the run could not do, told to the user in one message when its
    // last step ends it: a line per table not written or not read (sheet
    // name, title and why), and a line per part left out of a table that
    // was (fields its data table lacks, formula cells not listed).
    QStringList TablesNotDone;
    QStringList PartsLeftOut;
    // The codes of the tables an import's steps read, in the order read.
    QStringList TablesRead;

    ProgressSink *Progress = nullptr;
    win::Prompter *Prompter = nullptr; // nullptr: the prompter in force

    // While a driver holds the messages that end its run (what could not be
    // done, a workbook that could not be saved or put back), they wait here
    // and are shown once the progress window is gone, so that nothing
    // covers them.
    bool HoldEndMessages = false;
    std::vector<win::Message> EndMessages;

    // The main window's part at the end of a run: its controls enabled again
    // (EnableFormControls) and its timer stopped. Either may be empty.
    std::function<void(bool)> EnableFormControls;
    std::function<void()> StopTimer;
    // Starts the main window's timer once the run's workbook is open; may be empty.
    std::function<void()> StartTimer;

    win::Prompter &prompter() const { return Prompter ? *Prompter : win::prompter(); }
    win::Answer ask(const QString &text, const QString &title, win::Buttons buttons = win::Buttons::Ok,
                    win::Icon icon = win::Icon::None) const
    {
        return prompter().ask(nullptr, win::Message{text, title, buttons, icon});
    }
    // A message that ends the run: shown now, or held for the driver.
    void tellAtEnd(const QString &text, const QString &title, win::Buttons buttons, win::Icon icon)
    {
        if (HoldEndMessages)
            EndMessages.push_back(win::Message{text, title, buttons, icon});
        else
            ask(text, title, buttons, icon);
    }
    void SetProgressText(const QString &text) const
    {
        if (Progress)
            Progress->SetText(text);
    }
    void SetProgressValue(int value) const
    {
        if (Progress)
            Progress->SetValue(value);
    }
};

} // namespace lirvane
