// bench_lirvane [rows]: in a fresh folder, makes a general-chart project
// whose inventory detail table "Table03-10" (12 columns: texts, a date, a
// quantity and amounts with decimals) holds `rows` records (30,000 unless
// given), then times
//   1. the detail export of that table: open the export workbook, append
//      the job's sheet, read the column layout, write the detail sheet,
//      close and save;
//   2. its import back: open the workbook read-only, read the import
//      layout, read the detail sheet into the project database, close;
//   3. the same export and import through the program as a user runs them
//      (offscreen): the main window's action on the project's line, the
//      question before the workbook is replaced, the table choice (that
//      table alone), the run driver and its progress window;
//   4. the declaration export of every table of the project, with the
//      formula sheet after the last one.
// Section timers go to stderr; the last line on stdout is
//   detail_export_rows_per_s=N detail_import_rows_per_s=N declaration_export_ms=N peak_rss_mb=N
//   gui_detail_export_rows_per_s=N gui_detail_import_rows_per_s=N gui_ratio=R
// where R is the smaller of the two ratios program rate / windowless rate
// (export and import), i.e. that of the run the window slows most.
// BENCH_LIRVANE_KEEP=1 keeps the folder (its path goes to stderr).
#include "conversion/formulas/formula_sheet.h"
#include "conversion/formulas/row_layouts.h"
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/RunDrivers.h"
#include "conversion/shell/basReadWrite.h"
#include "conversion/shell/clsEnviron.h"
#include "conversion/shell/clsTable.h"
#include "conversion/shell/frmChoice.h"
#include "conversion/shell/frmMain.h"
#include "conversion/workbook/ConversionSteps.h"
#include "conversion/workbook/ColumnLayout.h"
#include "conversion/workbook/DeclarationSheet.h"
#include "conversion/workbook/DetailSheet.h"
#include "conversion/workbook/SheetReaders.h"
#include "conversion/workbook/SummarySheet.h"
#include "conversion/workbook/run_context.h"
#include "conversion/workbook/workbook_lifecycle.h"
#include "platform/win/prompter.h"
#include "platform/win/registry.h"
#include "tools/projects/project_maker.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <sys/resource.h>
#include <time.h>

using namespace lirvane;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of this thread: less disturbed than the wall clock when
// the machine is busy with other work.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024; // kilobytes on Linux
}

[[noreturn]] void die(const QString &why)
{
    std::fprintf(stderr, "bench_lirvane: %s\n", why.toLocal8Bit().constData());
    std::exit(1);
}

const QString kDetailTable = QStringLiteral("Table03-10");
constexpr qint16 kDeclarationKind = 0;
constexpr qint16 kDetailKind = 1;

// The records of the inventory table, in the order of its fields: name and
// specification, unit, date of entry, quantity, unit price, book value,
// adjusted book value, appraised unit price, appraised value, difference,
// rate of change, remarks.
QStringList inventoryRows(int rows)
{
    static const char *const names[] = {"Y160型电动机", "齿轮箱JZQ-500", "联轴器", "滚动轴承6208",
                                        "液压泵CB-B25", "不锈钢板304", "焊丝ER50-6", "密封圈O型"};
    static const char *const units[] = {"台", "套", "个", "件", "吨", "千克"};
    static const char *const notes[] = {"", "畅销", "待处理", "", "积压", ""};
    QStringList values;
    values.reserve(rows * 12);
    for (int i = 0; i < rows; ++i) {
        const int qty = 1 + (i * 37) % 900;
        const double price = 12.5 + (i * 7919 % 100000) / 100.0;
        const double book = qty * price;
        const double newPrice = price * (1.0 + ((i % 21) - 10) / 100.0);
        const double appraised = std::round(qty * newPrice * 100.0) / 100.0;
        values << QString::fromUtf8(names[i % 8]) + QString::number(i + 1)
               << QString::fromUtf8(units[i % 6])
               << QDate(1995, 1, 1).addDays(i % 3000).toString(QStringLiteral("yyyy-MM-dd"))
               << QString::number(qty) << QString::number(price, 'f', 2) << QString::number(book, 'f', 2)
               << QString::number(book, 'f', 2) << QString::number(newPrice, 'f', 2)
               << QString::number(appraised, 'f', 2) << QString::number(appraised - book, 'f', 2)
               << QString::number((appraised - book) / book * 100.0, 'f', 2) << QString::fromUtf8(notes[i % 6]);
    }
    return values;
}

// The project of the detail runs: the small general-chart sample with `rows`
// records in its inventory table instead of its three.
void makeProject(const QString &dataDir, const QString &dbFile, int rows)
{
    const QString description = QStringLiteral(NUSK_PROGRAM_DIR "/projects/general.txt");
    const QString error = tools::makeProject(description, dataDir + dbFile, true);
    if (!error.isEmpty())
        die(QStringLiteral("project: ") + error);
    DbHandle db;
    if (!OpenDbFile(db, dataDir, dbFile))
        die(QStringLiteral("project does not open"));
    const QStringList fields = {"MC", "DW", "RKRQ", "SL", "DJ", "ZMJZ", "TZHZ", "PGDJ", "PGJZ", "ZJZ", "ZZL", "BZ"};
    const int written = WriteTableRows(TableRequest{db, kDetailTable, "[" + kDetailTable + "]", fields},
                                       inventoryRows(rows));
    CloseDbFile(db);
    if (written != rows)
        die(QStringLiteral("wrote %1 of %2 records").arg(written).arg(rows));
}

// The jobs of a declaration run: every table of the array from entry 2 on,
// in order (job k is entry k + 2).
std::vector<TableJob> declarationJobs()
{
    std::vector<TableJob> jobs;
    for (size_t p = 2; p < G_Tables.size(); ++p) {
        const clsTable &t = TableAt(int(p));
        TableJob job;
        job.TableName = t.TableName();
        job.SheetName = t.szCaption(0);
        for (int i = 1; i <= 4; ++i)
            job.Title += t.szCaption(i);
        job.TableType = t.TableType();
        job.CalcMode = t.CalcMode();
        jobs.push_back(job);
    }
    return jobs;
}

// The drivers' loop: one step per pass until the run ends.
template <class Step> void runSteps(RunContext &ctx, Step step)
{
    while (!ctx.Break && !ctx.Finished)
        step();
}

void setUpRun(RunContext &ctx, const QString &root, qint16 kind)
{
    ctx.Folders = RunFolders{root + "/data\\", root + "/books\\", QStringLiteral(NUSK_PROGRAM_DIR)};
    ctx.Project = ProjectLine{"P1", QStringLiteral("华夏机械厂整体资产评估"), QStringLiteral("华夏集团"),
                              QStringLiteral("华夏机械厂"), "2003-06-30"};
    ctx.Inprocess = true;
    ctx.SaveExcelType = kind;
}

// The user's choice in a table choice dialog: the line of the table alone.
void chooseTable(win::ScriptedPrompter &prompter, const QString &code)
{
    prompter.onDialog([code](QDialog *d) {
        auto *dialog = static_cast<frmChoice *>(d);
        const QStringList codes = dialog->Model().lstData[1];
        dialog->Press(frmChoice::ClearAll);
        for (int i = 0; i < codes.size(); ++i)
            if (codes[i] == code)
                dialog->lstData0->item(i)->setSelected(true);
        dialog->Press(frmChoice::Execute);
        return int(QDialog::Accepted);
    });
}

// The main window's list line of the project, selected.
void selectLine(frmMain &w, const QString &name)
{
    for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
        if (w.ListView1->topLevelItem(i)->text(0) == name) {
            w.ListView1->setCurrentItem(w.ListView1->topLevelItem(i));
            return;
        }
    die(QStringLiteral("no list line ") + name);
}

// The detail export and import of the project's table through the main
// window, as a user starts them; their times in milliseconds.
struct GuiTimes {
    double exportMs = 0;
    double importMs = 0;
    double exportCpuMs = 0;
    double importCpuMs = 0;
};
GuiTimes runThroughTheWindow(win::ScriptedPrompter &prompter, const QString &root)
{
    win::regSetString(win::HKEY_CURRENT_USER, EnvironKey(), kSourceDataValue, root + "/data/");
    win::regSetString(win::HKEY_CURRENT_USER, EnvironKey(), kDestinationDataValue, root + "/books/");
    frmMain w;
    // The templates lie in the program folder of the build, not beside
    // this benchmark.
    for (int d : {frmMain::kExportDetail, frmMain::kImportDetail}) {
        const frmMain::Driver driver = w.Drivers[size_t(d)];
        w.Drivers[size_t(d)] = [driver](RunContext &ctx, frmGauge &gauge, const QString &n) {
            ctx.Folders.Program = QStringLiteral(NUSK_PROGRAM_DIR);
            return driver(ctx, gauge, n);
        };
    }
    w.show();
    QApplication::processEvents();
    GuiTimes t;

    w.FileSub[0]->trigger();
    w.optTable[1]->click();
    selectLine(w, "P1");
    prompter.clear();
    prompter.queue(win::Answer::Yes); // the workbook of the windowless run is replaced
    chooseTable(prompter, kDetailTable);
    auto t0 = Clock::now();
    double c0 = cpuMs();
    w.cmdOkCancel[0]->click();
    t.exportMs = msSince(t0);
    t.exportCpuMs = cpuMs() - c0;
    if (prompter.messages().size() != 1 || prompter.dialogsRun() != 1)
        die(QStringLiteral("the export through the window asked: ") + prompter.texts().join(QStringLiteral(" / ")));

    w.FileSub[1]->trigger();
    w.optTable[1]->click();
    selectLine(w, "P1");
    prompter.clear();
    prompter.queue(win::Answer::Yes); // the warning before the data is replaced
    chooseTable(prompter, kDetailTable);
    t0 = Clock::now();
    c0 = cpuMs();
    w.cmdOkCancel[0]->click();
    t.importMs = msSince(t0);
    t.importCpuMs = cpuMs() - c0;
    if (prompter.messages().size() != 1 || prompter.dialogsRun() != 1)
        die(QStringLiteral("the import through the window asked: ") + prompter.texts().join(QStringLiteral(" / ")));
    prompter.clear();
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    // The folder settings of the runs through the window are the
    // benchmark's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 30000;
    if (rows < 1 || rows > 32760)
        die(QStringLiteral("rows must lie between 1 and 32760"));
    QTemporaryDir tmp;
    tmp.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_LIRVANE_KEEP"));
    const QString root = tmp.path();
    if (!tmp.isValid() || !QDir().mkpath(root + "/data") || !QDir().mkpath(root + "/books"))
        die(QStringLiteral("no temporary folder"));
    if (!qEnvironmentVariableIsEmpty("BENCH_LIRVANE_KEEP"))
        std::fprintf(stderr, "folder: %s\n", qPrintable(root));
    const QString dataDir = root + "/data/";
    SetDataFolderSource([dataDir] { return dataDir; });
    win::ScriptedPrompter prompter; // no run may ask anything
    const QString dbFile = QStringLiteral("P1.mdb");

    makeProject(dataDir, dbFile, rows);
    G_ChartCode = 0;
    InstallCaptionFillers();

    const TableJob detailJob{kDetailTable, QStringLiteral("存货产成品清查评估明细表"), QStringLiteral("表3-10"), 2, 0, 0};

    // 1. Detail export.
    RunContext exportRun;
    RunContext &ctx = exportRun;
    setUpRun(ctx, root, kDetailKind);
    ctx.Jobs = {detailJob};
    auto t0 = Clock::now();
    double c0 = cpuMs();
    ctx.SaveChoice.ListCount = 1;
    FillSaveChoiceList(ctx.Jobs, ctx.SaveChoice);
    ctx.SaveChoice.Choose({0});
    if (!OpenExportWorkbook(ctx, "P1.xls", 1, kDetailKind))
        die(QStringLiteral("the detail workbook did not open"));
    runSteps(ctx, [&] { ExportStepDetail(ctx, dbFile); });
    const double exportMs = msSince(t0);
    const double exportCpuMs = cpuMs() - c0;
    double recordsReadMs = 0;
    {
        // The records alone, as the writer reads them (not part of the figures).
        ColumnLayout layout;
        ReadColumnLayout(kDetailTable, dbFile, layout, detailJob.TableType, kDetailKind);
        QStringList values;
        const auto t = Clock::now();
        ReadTableData(dbFile, layout, values);
        recordsReadMs = msSince(t);
    }

    // 2. Detail import of the workbook just written.
    RunContext importRun;
    setUpRun(importRun, root, kDetailKind);
    importRun.Jobs = {detailJob};
    importRun.Jobs[0].SheetNo = kFirstJobSheet;
    importRun.ReadChoice.ListCount = 1;
    FillReadChoiceList(importRun.Jobs, importRun.ReadChoice, kDetailKind);
    importRun.ReadChoice.Choose({0});
    t0 = Clock::now();
    c0 = cpuMs();
    if (!OpenImportWorkbook(importRun, "P1.xls", 1))
        die(QStringLiteral("the detail workbook did not open for reading"));
    runSteps(importRun, [&] { ImportStepDetail(importRun, DataFolder(), dbFile, QStringLiteral("P1.xls")); });
    const double importMs = msSince(t0);
    const double importCpuMs = cpuMs() - c0;
    // What came back must be what went out.
    const auto expectAllRowsBack = [&](const QString &how) {
        DbHandle db;
        QStringList values;
        OpenDbFile(db, dataDir, dbFile);
        const int back = ReadTableRows(TableRequest{db, kDetailTable, QString(), {"MC"}}, values);
        CloseDbFile(db);
        if (back != rows)
            die(QStringLiteral("the import%1 gave %2 of %3 records").arg(how).arg(back).arg(rows));
    };
    expectAllRowsBack(QString());

    // 3. The same export and import through the main window.
    const GuiTimes gui = runThroughTheWindow(prompter, root);
    SetDataFolderSource([dataDir] { return dataDir; }); // the window's was its settings'
    expectAllRowsBack(QStringLiteral(" through the window"));

    // 4. Declaration export of every table of the full general-chart sample.
    const QString fullDb = QStringLiteral("P2.mdb");
    const QString fullError =
        tools::makeProject(QStringLiteral(NUSK_PROGRAM_DIR "/projects/g-full.txt"), dataDir + fullDb, true);
    if (!fullError.isEmpty())
        die(QStringLiteral("full project: ") + fullError);
    if (LoadTables(fullDb) <= 0)
        die(QStringLiteral("the table catalogue was not read"));
    RunContext declarationRun;
    setUpRun(declarationRun, root, kDeclarationKind);
    declarationRun.Jobs = declarationJobs();
    t0 = Clock::now();
    if (!OpenExportWorkbook(declarationRun, "P1D.xls", qint16(declarationRun.Jobs.size()), kDeclarationKind))
        die(QStringLiteral("the declaration workbook did not open"));
    WriteCoverSheet(declarationRun);
    runSteps(declarationRun, [&] { ExportStepDeclaration(declarationRun, fullDb); });
    const double declarationMs = msSince(t0);

    if (!prompter.messages().empty())
        die(QStringLiteral("a run asked: ") + prompter.texts().join(QStringLiteral(" / ")));

    const double exportRate = rows / (exportMs / 1000.0);
    const double importRate = rows / (importMs / 1000.0);
    const double guiExportRate = rows / (gui.exportMs / 1000.0);
    const double guiImportRate = rows / (gui.importMs / 1000.0);
    const double ratio = std::min(guiExportRate / exportRate, guiImportRate / importRate);
    std::fprintf(stderr,
                 "rows=%d detail_export_ms=%.1f (cpu %.1f; of which the records read %.1f) detail_import_ms=%.1f "
                 "(cpu %.1f) gui_detail_export_ms=%.1f (cpu %.1f) gui_detail_import_ms=%.1f (cpu %.1f) "
                 "declaration_tables=%zu\n",
                 rows, exportMs, exportCpuMs, recordsReadMs, importMs, importCpuMs, gui.exportMs, gui.exportCpuMs,
                 gui.importMs, gui.importCpuMs, declarationRun.Jobs.size());
    std::printf("detail_export_rows_per_s=%lld detail_import_rows_per_s=%lld declaration_export_ms=%lld "
                "peak_rss_mb=%ld gui_detail_export_rows_per_s=%lld gui_detail_import_rows_per_s=%lld "
                "gui_ratio=%.2f\n",
                llround(exportRate), llround(importRate), llround(declarationMs), peakRssMb(),
                llround(guiExportRate), llround(guiImportRate), ratio);
    return 0;
}
