#include "conversion/shell/RunDrivers.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/basMisc.h"
#include "conversion/shell/clsTable.h"
#include "conversion/shell/frmChoice.h"
#include "conversion/shell/frmGauge.h"
#include "conversion/workbook/ConversionSteps.h"
#include "conversion/workbook/basConvertFun.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "conversion/workbook/workbook_lifecycle.h"
#include "platform/dao/catalogue.h"
#include "platform/dao/dao.h"
#include "platform/win/files.h"
#include "platform/win/prompter.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <exception>
#include <functional>
#include <optional>

namespace lirvane {

namespace {

const QString kTitle = QStringLiteral("Lirvane");
const QString kWorkbookBackup = QStringLiteral("Temp.XLS");
const QString kDatabaseBackup = QStringLiteral("Temp.MDB");
const QString kEndExport = QStringLiteral(",终止Excel表生成!");
const QString kEndImport = QStringLiteral(",终止Excel表读入!");
// Ten units of the progress bar per table.
constexpr int kProgressPerTable = 10;
// The first sheet the detail import's scan looks at: the contents sheet,
// whose A1 holds a text that is no table code.
constexpr int kFirstScannedSheet = 4;

enum class RunKind { Export, Import };

// The names of one run, from the list line's base name.
struct RunNames {
    QString n;
    QString dbFile;   // n + ".mdb", in the data folder
    QString bookFile; // n + ".xls", in the workbook folder
    QString dbPath;
    QString bookPath;

    RunNames(const RunContext &ctx, const QString &name)
        : n(name), dbFile(name + QStringLiteral(".mdb")), bookFile(name + QStringLiteral(".xls")),
          dbPath(ctx.Folders.Data + dbFile), bookPath(ctx.Folders.Workbook + bookFile)
    {
    }
};

// How often the work of a step lets pending window events run
// (milliseconds): the progress window moves, and a cancel is answered while
// a long table is being written.
constexpr int kEventsMs = 30;

// The steps' progress goes to the run's progress window, and also to the
// sink the run context held before the run, when it had one of its own.
// Between two reports that come less than a moment apart no events run.
class GaugeProgress : public ProgressSink {
public:
    GaugeProgress(RunContext &ctx, frmGauge &gauge, ProgressSink *also)
        : ctx_(ctx), gauge_(gauge), also_(also == &gauge ? nullptr : also)
    {
        sinceEvents_.start();
    }
    void SetText(const QString &text) override
    {
        gauge_.SetText(text);
        if (also_)
            also_->SetText(text);
    }
    void SetValue(int value) override
    {
        gauge_.SetValue(value);
        if (also_)
            also_->SetValue(value);
        if (sinceEvents_.elapsed() >= kEventsMs)
            PumpEvents();
    }
    void SetMaximum(int value) override
    {
        gauge_.SetMaximum(value);
        if (also_)
            also_->SetMaximum(value);
    }
    bool Stopped() const override { return ctx_.Break; }

    void PumpEvents()
    {
        win::pumpEvents();
        sinceEvents_.start();
    }

private:
    RunContext &ctx_;
    frmGauge &gauge_;
    ProgressSink *also_;
    QElapsedTimer sinceEvents_;
};

void PutBackupBack(RunContext &ctx, RunKind kind)
{
    if (kind == RunKind::Export)
        RestoreWorkbookBackup(ctx);
    else
        RestoreDatabaseBackup(ctx);
}

// What a driver holds for its whole length: the guard that ends the run
// whichever way the driver returns, the progress window as the steps'
// progress sink, the run loop, and the messages that end the run, shown
// once the progress window is gone.
class DriverScope {
public:
    DriverScope(RunContext &ctx, frmGauge &gauge, RunKind kind)
        : ctx_(ctx), gauge_(gauge), kind_(kind), previous_(ctx.Progress), progress_(ctx, gauge, ctx.Progress)
    {
        guard_.emplace(ctx, &gauge);
        ctx.Progress = &progress_;
        // This run puts back only what it backs up itself.
        ctx.Backup = RunBackup{};
        ctx.Jobs.clear();
        ctx.TablesRead.clear();
        ctx.EndMessages.clear();
        ctx.HoldEndMessages = true;
        // A confirmed cancel puts back this run's backup, whatever the mode
        // of the main window. Asked for while a step is at work, it waits
        // until the step has seen Break and returned: the step's workbook
        // and database stay its own until then.
        gauge.CancelRun = [this] {
            ctx_.Break = true;
            if (inStep_)
                cancelPending_ = true;
            else
                PutBackupBack(ctx_, kind_);
        };
    }
    ~DriverScope()
    {
        gauge_.CancelRun = nullptr;
        ctx_.Progress = previous_;
        try {
            if (cancelPending_)
                PutBackupBack(ctx_, kind_);
        } catch (...) {
        }
        // The run is over (progress window unloaded, controls enabled)
        // before its last messages appear.
        guard_.reset();
        ctx_.HoldEndMessages = false;
        std::vector<win::Message> messages;
        messages.swap(ctx_.EndMessages);
        try {
            for (const win::Message &m : messages)
                ctx_.ask(m.text, m.title, m.buttons, m.icon);
        } catch (...) {
        }
    }
    DriverScope(const DriverScope &) = delete;
    DriverScope &operator=(const DriverScope &) = delete;

    // The run: pending window events first, then one step, as long as the
    // run is neither finished nor broken.
    void RunLoop(const std::function<void()> &step)
    {
        while (!ctx_.Finished && !ctx_.Break) {
            progress_.PumpEvents();
            {
                inStep_ = true;
                struct StepEnd {
                    bool &inStep;
                    ~StepEnd() { inStep = false; }
                } end{inStep_};
                step();
            }
            if (cancelPending_) {
                cancelPending_ = false;
                PutBackupBack(ctx_, kind_);
            }
        }
    }

private:
    RunContext &ctx_;
    frmGauge &gauge_;
    RunKind kind_;
    std::optional<RunGuard> guard_;
    ProgressSink *previous_;
    GaugeProgress progress_;
    bool inStep_ = false;
    bool cancelPending_ = false;
};

win::Answer tell(const RunContext &ctx, const QString &text, win::Buttons buttons = win::Buttons::Ok,
                 win::Icon icon = win::Icon::None)
{
    return ctx.ask(text, kTitle, buttons, icon);
}

QString errorText(const std::exception &e)
{
    if (const auto *d = dynamic_cast<const dao::Error *>(&e))
        return d->description();
    return QString::fromLocal8Bit(e.what());
}

// Copies the file at original to the backup name in its folder and records
// the copy in ctx.Backup by the exact paths on disk. False, after telling
// the user why, when no backup could be made; the original is then as it was.
bool MakeBackup(RunContext &ctx, const QString &original, const QString &folder, const QString &backupName,
                const QString &refusal, const QString &end)
{
    const QString source = win::resolvePath(original);
    const QString copy = folder + backupName;
    win::FileError e;
    if (win::resolvePath(copy) == source) {
        // A file that is itself named like the backup cannot be its own
        // backup: deleting the "backup" afterwards would delete the file.
        e = win::FileError{win::ErrFileAlreadyExists, QStringLiteral("备份文件与该文件同名")};
    } else if (win::fileExists(copy)) {
        // A backup that a run before this one left behind (it ended
        // abnormally, or its backup could not be put back) may be the only
        // good copy of another file: it is not replaced.
        tell(ctx,
             QStringLiteral("上次处理留下的备份文件") + copy + QStringLiteral("仍然存在,请先将其恢复或移走") + end,
             win::Buttons::Ok, win::Icon::Exclamation);
        return false;
    } else {
        e = win::copyFile(original, copy);
    }
    if (e) {
        tell(ctx, refusal + QStringLiteral("无法备份到") + copy + end + u'\r' + e.description, win::Buttons::Ok,
             win::Icon::Exclamation);
        return false;
    }
    ctx.Backup = RunBackup{source, win::resolvePath(copy)};
    return true;
}

// Deletes the backup of a run that has finished: its changes stay. A run
// that was cancelled or failed has put its backup back already, or kept it
// on purpose because it could not; it is left alone.
void DropBackup(RunContext &ctx)
{
    if (!ctx.Finished || ctx.Break || !ctx.Backup.Made())
        return;
    if (win::fileExists(ctx.Backup.Copy))
        win::deleteFile(ctx.Backup.Copy);
    ctx.Backup = RunBackup{};
}

// The table array could not give the run any table: the user is told
// (once: a database that did not open has been named by the open) and no
// run starts.
bool TablesLoaded(const RunContext &ctx, int count, bool opened, const RunNames &names, RunKind kind)
{
    if (count > 0)
        return true;
    if (!opened)
        return false; // the open has told why (missing, locked, no database of ours)
    const QString why = count < 0 ? QStringLiteral("的表格目录无法读取") : QStringLiteral("中没有可处理的表格");
    tell(ctx, QStringLiteral("项目数据库") + names.dbPath + why + (kind == RunKind::Export ? kEndExport : kEndImport),
         win::Buttons::Ok, win::Icon::Information);
    return false;
}

TableJob JobOf(const clsTable &t, bool withCalcMode)
{
    TableJob job;
    job.TableName = t.TableName();
    job.Title = t.szCaption(1) + t.szCaption(2) + t.szCaption(3) + t.szCaption(4);
    job.SheetName = t.szCaption(0);
    job.TableType = t.TableType();
    job.CalcMode = withCalcMode ? t.CalcMode() : qint16(0);
    return job;
}

// The work list of the tables at positions first .. first + count - 1.
std::vector<TableJob> WorkList(int first, int count, bool withCalcMode)
{
    std::vector<TableJob> jobs;
    for (int k = 0; k < count; ++k)
        jobs.push_back(JobOf(TableAt(first + k), withCalcMode));
    return jobs;
}

// The export's question before an existing workbook is replaced. False when
// the user keeps it.
bool MayOverwrite(const RunContext &ctx, const RunNames &names, bool *exists)
{
    // Any file of that name counts, also one that cannot be read: it is
    // never replaced without the question and a backup.
    *exists = QFileInfo(names.bookPath).exists() || win::fileExists(names.bookPath);
    if (!*exists)
        return true;
    return tell(ctx, names.bookPath + QStringLiteral("已经存在,要覆盖吗?"), win::Buttons::YesNo) ==
           win::Answer::Yes;
}

// Backs up the workbook the export is about to replace, then deletes it.
// False (nothing changed) when no backup could be made.
bool BackUpWorkbook(RunContext &ctx, const RunNames &names)
{
    if (!MakeBackup(ctx, names.bookPath, ctx.Folders.Workbook, kWorkbookBackup,
                    QStringLiteral("文件") + names.bookPath, kEndExport))
        return false;
    win::deleteFile(names.bookPath);
    return true;
}

// The import's warning that the old data will be replaced, and the check
// that the project database is there. False when the run must not start.
bool MayImport(const RunContext &ctx, const RunNames &names, const QString &whatIsReplaced)
{
    const QString warning = QStringLiteral("源数据文件") + names.dbPath + whatIsReplaced + QStringLiteral("\n\n") +
                            QStringLiteral("将被全部删除! 是否继续?");
    if (tell(ctx, warning, win::Buttons::YesNo, win::Icon::Exclamation) != win::Answer::Yes)
        return false;
    if (!FileExists(names.dbPath)) {
        tell(ctx, QStringLiteral("源数据文件") + names.dbPath + QStringLiteral("不存在,终止Excel表读入!"));
        return false;
    }
    // A project file carrying triggers would run code of its own on the
    // rows read in: nothing is read into it. One that cannot be opened is
    // left to the run, which says why.
    bool triggers = false;
    try {
        dao::Database db = dao::defaultWorkspace().openDatabase(names.dbPath, false, true);
        triggers = db.holdsTriggers();
    } catch (const dao::Error &) {
    }
    if (triggers) {
        tell(ctx, QStringLiteral("源数据文件") + names.dbPath + QStringLiteral("中含有触发器") + kEndImport,
             win::Buttons::Ok, win::Icon::Exclamation);
        return false;
    }
    return true;
}

bool BackUpDatabase(RunContext &ctx, const RunNames &names)
{
    return MakeBackup(ctx, names.dbPath, ctx.Folders.Data, kDatabaseBackup,
                      QStringLiteral("源数据文件") + names.dbPath, kEndImport);
}

void StartTimer(const RunContext &ctx)
{
    if (ctx.StartTimer)
        ctx.StartTimer();
}

// An error ended the run: it ends as a cancel does, and the user is told.
void EndRunOnError(RunContext &ctx, frmGauge &gauge, RunKind kind, const QString &why)
{
    gauge.Unload();
    ctx.Break = true;
    PutBackupBack(ctx, kind);
    tell(ctx,
         (kind == RunKind::Export ? QStringLiteral("Excel表生成时出错,生成未完成:")
                                  : QStringLiteral("Excel表读入时出错,读入未完成:")) +
             u'\r' + why,
         win::Buttons::Ok, win::Icon::Exclamation);
}

// Runs body; an error that escapes it ends the run as a cancel does.
bool Guarded(RunContext &ctx, frmGauge &gauge, RunKind kind, const std::function<bool()> &body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        EndRunOnError(ctx, gauge, kind, errorText(e));
    } catch (...) {
        EndRunOnError(ctx, gauge, kind, QString());
    }
    return false;
}

// The declaration and report exports: every table of the array from first on.
bool ExportAllTables(RunContext &ctx, frmGauge &gauge, const QString &n, bool report)
{
    DriverScope scope(ctx, gauge, RunKind::Export);
    return Guarded(ctx, gauge, RunKind::Export, [&] {
        win::setWaitCursor(false);
        const RunNames names(ctx, n);
        bool exists = false;
        if (!MayOverwrite(ctx, names, &exists))
            return false;
        win::setWaitCursor(true);
        bool opened = false;
        const int count = report ? LoadTablesAll(names.dbFile, &opened) : LoadTables(names.dbFile, &opened);
        if (!TablesLoaded(ctx, count, opened, names, RunKind::Export))
            return false;
        ctx.Jobs = WorkList(report ? 1 : 2, count, true);
        if (exists && !BackUpWorkbook(ctx, names))
            return false;

        gauge.setFileName(n);
        gauge.DispGageMax(QString::number(count * kProgressPerTable)); // loads it: the run's flags reset
        win::setWaitCursor(true);
        if (ctx.EnableFormControls)
            ctx.EnableFormControls(false);
        if (OpenExportWorkbook(ctx, names.bookFile, qint16(count), ctx.SaveExcelType))
            StartTimer(ctx);
        else
            RestoreWorkbookBackup(ctx);
        gauge.Show();
        WriteCoverSheet(ctx);
        WriteContentsSheet(ctx);
        scope.RunLoop([&] {
            if (report)
                ExportStepReport(ctx, names.dbFile);
            else
                ExportStepDeclaration(ctx, names.dbFile);
        });
        gauge.Unload();
        DropBackup(ctx);
        return true;
    });
}

// Scans the workbook open for the detail import: from the contents sheet on,
// each sheet whose A1 holds the code of a table of the array gives an entry,
// up to the first sheet with an empty A1 (or the last sheet). An error ends
// the scan with the entries found so far.
std::vector<TableJob> ScanTableSheets()
{
    std::vector<TableJob> jobs;
    try {
        for (int s = kFirstScannedSheet; XlsSheetNo(s) == 1; ++s) {
            const QString code = GetCellStr(CELL(QStringLiteral("A1"), 0, 0));
            if (code.isEmpty())
                break;
            for (size_t p = 2; p < G_Tables.size(); ++p) {
                const clsTable *t = G_Tables[p].get();
                if (t && t->TableName() == code) {
                    TableJob job = JobOf(*t, false);
                    job.SheetNo = qint16(s);
                    jobs.push_back(job);
                    break;
                }
            }
        }
    } catch (...) {
    }
    return jobs;
}

// The codes a finished detail import read, in the order of the choice, each
// once.
QStringList CodesRead(const RunContext &ctx)
{
    QStringList codes;
    for (int i = 0; i < ctx.ReadChoice.SelectedCount(); ++i) {
        const QString code = ctx.ReadChoice.SelectedTable(i);
        if (ctx.TablesRead.contains(code) && !codes.contains(code))
            codes << code;
    }
    return codes;
}

// TableExcel of the project then lists the tables the import read. Nothing
// changes when none was read. The tables read stay read when the list
// cannot be written.
void RecordTablesRead(RunContext &ctx, const RunNames &names)
{
    const QStringList codes = CodesRead(ctx);
    if (codes.isEmpty())
        return;
    DbHandle db;
    int written = -1;
    try {
        if (!OpenDbFile(db, ctx.Folders.Data, names.dbFile))
            return; // the open has told why
        const TableRequest request{db, catalogue::TableExcel,
                                   QStringLiteral("[") + catalogue::TableExcel + QStringLiteral("]"),
                                   QStringList{catalogue::fieldName(catalogue::Excel::Code)}};
        written = WriteTableRows(request, codes);
    } catch (...) {
        written = -1;
    }
    CloseDbFile(db);
    if (written != codes.size())
        tell(ctx,
             QStringLiteral("读入的表格代码未能记入") + catalogue::TableExcel + QStringLiteral(",表格数据已读入。"),
             win::Buttons::Ok, win::Icon::Exclamation);
}

} // namespace

RunGuard::RunGuard(RunContext &ctx, frmGauge *gauge) : ctx_(ctx), gauge_(gauge) {}

RunGuard::~RunGuard()
{
    if (gauge_)
        gauge_->Unload();
    if (ctx_.EnableFormControls)
        ctx_.EnableFormControls(true);
    if (ctx_.StopTimer)
        ctx_.StopTimer();
    ctx_.Inprocess = false;
    win::setWaitCursor(false);
}

bool ExportDeclarationTables(RunContext &ctx, frmGauge &gauge, const QString &n)
{
    return ExportAllTables(ctx, gauge, n, false);
}

bool ExportReportTables(RunContext &ctx, frmGauge &gauge, const QString &n)
{
    return ExportAllTables(ctx, gauge, n, true);
}

bool ExportDetailTables(RunContext &ctx, frmGauge &gauge, const QString &n)
{
    DriverScope scope(ctx, gauge, RunKind::Export);
    return Guarded(ctx, gauge, RunKind::Export, [&] {
        win::setWaitCursor(false);
        const RunNames names(ctx, n);
        bool exists = false;
        if (!MayOverwrite(ctx, names, &exists))
            return false;
        win::setWaitCursor(true);
        bool opened = false;
        const int count = LoadTables(names.dbFile, &opened);
        if (!TablesLoaded(ctx, count, opened, names, RunKind::Export))
            return false;
        // The tables with free rows, numbered without gaps.
        ctx.Jobs.clear();
        for (int k = 0; k < count; ++k) {
            const clsTable &t = TableAt(k + 2);
            if (t.TableType() <= 2)
                ctx.Jobs.push_back(JobOf(t, true));
        }
        const qint16 jobs = qint16(ctx.Jobs.size());
        ctx.SaveChoice.ListCount = jobs;
        FillSaveChoiceList(ctx.Jobs, ctx.SaveChoice);
        win::setWaitCursor(false);
        {
            frmSaveChoice dialog(ctx.SaveChoice, gauge.parentWidget());
            ShowChoice(dialog);
        }
        gauge.setFileName(n);
        if (!ctx.SaveChoice.DoRead || ctx.SaveChoice.SelectedCount() <= 0)
            return true; // nothing chosen: the workbook was not touched

        // The old workbook goes only now that a run will replace it.
        if (exists && !BackUpWorkbook(ctx, names))
            return false;
        win::setWaitCursor(true);
        if (ctx.EnableFormControls)
            ctx.EnableFormControls(false);
        gauge.Load(); // the run's flags reset; the detail writer sets the bar's maximum
        if (OpenExportWorkbook(ctx, names.bookFile, jobs, ctx.SaveExcelType)) {
            StartTimer(ctx);
            gauge.Show();
            WriteCoverSheet(ctx);
        } else {
            RestoreWorkbookBackup(ctx);
        }
        scope.RunLoop([&] { ExportStepDetail(ctx, names.dbFile); });
        gauge.Unload();
        DropBackup(ctx);
        return true;
    });
}

bool ImportDeclarationTables(RunContext &ctx, frmGauge &gauge, const QString &n)
{
    DriverScope scope(ctx, gauge, RunKind::Import);
    return Guarded(ctx, gauge, RunKind::Import, [&] {
        win::setWaitCursor(false);
        const RunNames names(ctx, n);
        if (!MayImport(ctx, names, QStringLiteral("中的原有数据")))
            return false;
        win::setWaitCursor(true);
        bool opened = false;
        const int count = LoadTables(names.dbFile, &opened);
        if (!TablesLoaded(ctx, count, opened, names, RunKind::Import))
            return false;
        ctx.Jobs = WorkList(2, count, false);
        if (!BackUpDatabase(ctx, names))
            return false;

        gauge.setFileName(n);
        gauge.DispGageMax(QString::number(count * kProgressPerTable)); // loads it: the run's flags reset
        win::setWaitCursor(true);
        if (ctx.EnableFormControls)
            ctx.EnableFormControls(false);
        if (OpenImportWorkbook(ctx, names.bookFile, qint16(count)))
            StartTimer(ctx);
        else
            RestoreDatabaseBackup(ctx);
        gauge.Show();
        scope.RunLoop([&] { ImportStepDeclaration(ctx, ctx.Folders.Data, names.dbFile, names.bookFile); });
        gauge.Unload();
        DropBackup(ctx);
        return true;
    });
}

bool ImportDetailTables(RunContext &ctx, frmGauge &gauge, const QString &n)
{
    DriverScope scope(ctx, gauge, RunKind::Import);
    return Guarded(ctx, gauge, RunKind::Import, [&] {
        win::setWaitCursor(false);
        const RunNames names(ctx, n);
        if (!MayImport(ctx, names, QStringLiteral("中对应表的原有数据")))
            return false;
        win::setWaitCursor(true);
        bool opened = false;
        const int count = LoadTables(names.dbFile, &opened);
        if (!TablesLoaded(ctx, count, opened, names, RunKind::Import))
            return false;

        // The sheets of the workbook that carry a table code. A workbook
        // that cannot be opened gives an empty list (the open has told why).
        ctx.Jobs.clear();
        if (OpenImportWorkbook(ctx, names.bookFile, 0)) {
            ctx.Jobs = ScanTableSheets();
            ctx.Finished = true;
            CloseImportWorkbook(ctx, true);
        }
        const qint16 jobs = qint16(ctx.Jobs.size());
        ctx.ReadChoice.ListCount = jobs;
        FillReadChoiceList(ctx.Jobs, ctx.ReadChoice, ctx.SaveExcelType);
        win::setWaitCursor(false);
        {
            frmReadChoice dialog(ctx.ReadChoice, gauge.parentWidget());
            ShowChoice(dialog);
        }
        gauge.setFileName(n);
        const qint16 chosen = ctx.ReadChoice.SelectedCount();
        if (!ctx.ReadChoice.DoRead || chosen <= 0)
            return true; // nothing chosen: the database was not touched

        // The database is copied only now that a run will change it.
        if (!BackUpDatabase(ctx, names))
            return false;
        win::setWaitCursor(true);
        gauge.DispGageMax(QString::number(chosen * kProgressPerTable)); // loads it: the run's flags reset
        if (ctx.EnableFormControls)
            ctx.EnableFormControls(false);
        if (OpenImportWorkbook(ctx, names.bookFile, jobs))
            StartTimer(ctx);
        else
            RestoreDatabaseBackup(ctx);
        gauge.Show();
        scope.RunLoop([&] { ImportStepDetail(ctx, ctx.Folders.Data, names.dbFile, names.bookFile); });
        gauge.Unload();
        if (ctx.Finished && !ctx.Break)
            RecordTablesRead(ctx, names);
        DropBackup(ctx);
        return true;
    });
}

} // namespace lirvane
