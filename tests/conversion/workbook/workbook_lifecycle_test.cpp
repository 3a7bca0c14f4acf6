// The workbook of a run: template choice, the open with its checks, the
// cover, one sheet per export job, the close and the backups put back.
#include "conversion/shell/basReadIni.h"
#include "conversion/workbook/basConvertFun.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "conversion/workbook/workbook_lifecycle.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "tests/platform/xlscrt/xlrd_dump.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>


using namespace lirvane;

namespace {

QString programDir() { return testenv::binaryDir() + "/bin"; }

// A run over a fresh data folder and workbook folder (both ending in "\"),
// with the templates of the build.
struct TestRun {
    explicit TestRun(const QString &name)
    {
        root = testenv::freshDir(name);
        QDir().mkpath(root + "/data");
        QDir().mkpath(root + "/books");
        ctx.Folders = RunFolders{root + "/data\\", root + "/books\\", programDir()};
        ctx.Inprocess = true;
        ctx.EnableFormControls = [this](bool on) { controlsEnabled = on; };
        ctx.StopTimer = [this] { timerStopped = true; };
        ctx.Project = ProjectLine{"P1", QStringLiteral("甲公司整体资产评估"), QStringLiteral("乙集团"),
                                  QStringLiteral("甲公司"), "2001-05-31"};
    }
    QString book(const QString &name = "P1.xls") const { return root + "/books/" + name; }
    QString data(const QString &name) const { return root + "/data/" + name; }

    // The driver's part before the open: the old workbook to Temp.XLS.
    void backUpBook(const QString &name = "P1.xls")
    {
        ASSERT_FALSE(win::copyFile(book(name), book("Temp.XLS")));
        ctx.Backup = RunBackup{ctx.Folders.Workbook + name, ctx.Folders.Workbook + "Temp.XLS"};
    }

    QString root;
    RunContext ctx;
    bool controlsEnabled = false;
    bool timerStopped = false;
    win::ScriptedPrompter prompter;
};

// A small workbook of the user's: one sheet with one text.
QByteArray writeOldBook(const QString &path)
{
    int32_t h;
    EXPECT_EQ(1, XlsOpenBook(path, 1, h));
    XlsPutStr(QStringLiteral("用户的数据"), "A1");
    EXPECT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));
    return testenv::readFile(path);
}

using testenv::FileSizeLimit;

// The permissions of the user running the tests, whoever owns the file.
const QFile::Permissions kUser = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

} // namespace

TEST(WorkbookTemplates, ChosenByKindAndChart)
{
    const struct {
        qint16 kind;
        qint32 chart;
        const char *file;
    } cases[] = {
        {0, 0, "Template.MST"}, {1, 0, "Template.MST"}, {0, 1, "TemplatA.MST"}, {1, 1, "TemplatA.MST"},
        {2, 0, "TempB1.MST"},   {2, 1, "TempB2.MST"},   {0, 2, "Template.MST"}, {2, 2, "TempB2.MST"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.file, TemplateName(c.kind, c.chart)) << c.kind << " " << c.chart;
}

// An export open copies the template and opens it; the cover carries the
// project line, the firm's name, "1" and the run's kind.
TEST(ExportWorkbook, OpensTheTemplateCopyAndWritesTheCover)
{
    const QString datFile = GetWindowsDir().chopped(1) + "/NUSK.DAT";
    const struct {
        qint16 kind;
        qint32 chart;
        const char *stamp;
        QString firm; // empty: no NUSK.DAT
    } cases[] = {
        {1, 1, "NUSK-WELB-1.00a_A", QStringLiteral("丙评估事务所")},
        {2, 0, "NUSK-WELB-1.00a", QString()},
    };
    for (const auto &c : cases) {
        TestRun run("cover");
        QFile::remove(datFile);
        if (!c.firm.isEmpty()) {
            ASSERT_TRUE(testenv::writeFile(datFile, win::toGbk(QStringLiteral("[Welb]\r\n评估机构=") + c.firm + "\r\n")));
        }
        run.ctx.G_ChartCode = c.chart;
        run.ctx.SaveExcelType = c.kind;
        ASSERT_TRUE(OpenExportWorkbook(run.ctx, "P1.xls", 3, c.kind));
        EXPECT_FALSE(run.ctx.Break);
        EXPECT_EQ(0, run.ctx.G_StepIndex);
        EXPECT_EQ(3, run.ctx.G_StepCount);
        EXPECT_EQ(QDir(run.root + "/books").canonicalPath(), QDir::currentPath());
        WriteCoverSheet(run.ctx);
        // The contents sheet: as many items as the first list holds, from the second.
        run.ctx.lstAux[0] = QStringList{"a", "b"};
        run.ctx.lstAux[1] = QStringList{QStringLiteral("表2"), QStringLiteral("表3"), QStringLiteral("表4")};
        WriteContentsSheet(run.ctx);
        ASSERT_TRUE(CloseExportWorkbook(run.ctx, true));
        EXPECT_TRUE(run.controlsEnabled);
        EXPECT_TRUE(run.timerStopped);
        EXPECT_FALSE(run.ctx.Inprocess);
        EXPECT_TRUE(run.prompter.texts().isEmpty()) << run.prompter.texts().join("|").toStdString();

        const QJsonObject d = xlstest::dump(run.book());
        ASSERT_EQ(5, d.value("sheets").toArray().size());
        EXPECT_EQ(c.stamp, xlstest::cell(d, 3, "A1").value("v").toString());
        EXPECT_EQ("1", xlstest::cell(d, 3, "B1").value("v").toString());
        EXPECT_EQ(QString::number(c.kind), xlstest::cell(d, 3, "C1").value("v").toString());
        const struct {
            const char *cell;
            QString text;
        } texts[] = {
            {"A6", QStringLiteral("项目名称:甲公司整体资产评估")}, {"A9", QStringLiteral("委托人:乙集团")},
            {"A12", QStringLiteral("资产占有单位:甲公司")},        {"A15", QStringLiteral("评估基准日:2001-05-31")},
            {"A18", QStringLiteral("评估单位:") + c.firm},
        };
        for (const auto &t : texts) {
            const QJsonObject cell = xlstest::cell(d, 3, t.cell);
            EXPECT_EQ(t.text, cell.value("v").toString()) << t.cell;
            EXPECT_EQ(QStringLiteral("宋体"), cell.value("font").toString()) << t.cell;
            EXPECT_TRUE(cell.value("bold").toBool()) << t.cell;
            EXPECT_EQ(18.0, cell.value("size").toDouble()) << t.cell;
        }
        EXPECT_FALSE(xlstest::cell(d, 3, "B1").value("bold").toBool());
        EXPECT_EQ(QStringLiteral("甲公司整体资产评估"), xlstest::cell(d, 3, "C6").value("v").toString());
        EXPECT_EQ(QStringLiteral("表2"), xlstest::cell(d, 4, "D3").value("v").toString());
        EXPECT_EQ(QStringLiteral("表3"), xlstest::cell(d, 4, "D4").value("v").toString());
        EXPECT_TRUE(xlstest::cell(d, 4, "D5").isEmpty());
    }
    QFile::remove(datFile);
}

// Every way the open refuses leaves the run broken, the workbook folder as
// it was, and says why.
TEST(ExportWorkbook, RefusedOpensLeaveTheFolderAsItWas)
{
    {   // No template.
        TestRun run("notemplate");
        run.ctx.Folders.Program = run.root + "/none";
        EXPECT_FALSE(OpenExportWorkbook(run.ctx, "P1.xls", 1, 0));
        EXPECT_TRUE(run.ctx.Break);
        EXPECT_EQ(QStringList(QStringLiteral("文件") + run.root + "/none\\Template.MST" + QStringLiteral("没有找到！")),
                  run.prompter.texts());
        EXPECT_EQ(win::Icon::Exclamation, run.prompter.messages().at(0).icon);
        EXPECT_TRUE(QDir(run.root + "/books").isEmpty());
        WriteCoverSheet(run.ctx); // writes nothing, opens nothing
        EXPECT_EQ(0, xlscrt::openBookCount());
    }
    {   // No data folder.
        TestRun run("nofolder");
        run.ctx.Folders.Data = run.root + "/gone\\";
        EXPECT_FALSE(OpenExportWorkbook(run.ctx, "P1.xls", 1, 0));
        EXPECT_TRUE(run.ctx.Break);
        ASSERT_EQ(1u, run.prompter.messages().size());
        const win::Message &m = run.prompter.messages()[0];
        EXPECT_EQ(QStringLiteral("检测路径") + run.root + "/gone\\", m.title);
        EXPECT_EQ(win::Icon::Critical, m.icon);
        EXPECT_TRUE(m.text.startsWith("Error Number : 76\r")) << m.text.toStdString();
        EXPECT_TRUE(QDir(run.root + "/books").isEmpty());
    }
}

// A read-only workbook: No keeps it untouched; Yes clears only the owner's
// missing write permission and replaces it by the template copy.
TEST(ExportWorkbook, ReadOnlyWorkbookAsksFirst)
{
    for (const win::Answer answer : {win::Answer::No, win::Answer::Yes}) {
        TestRun run("readonly");
        const QByteArray old = writeOldBook(run.book());
        const QFile::Permissions ro = QFile::ReadOwner | QFile::ReadGroup | QFile::WriteGroup;
        ASSERT_TRUE(QFile::setPermissions(run.book(), ro));
        run.prompter.queue(answer);
        const bool opened = OpenExportWorkbook(run.ctx, "P1.xls", 1, 0);
        ASSERT_EQ(1u, run.prompter.messages().size());
        EXPECT_EQ(run.ctx.Folders.Workbook + "P1.xls" + QStringLiteral("是只读文件，按Yes继续操作，按No退出"),
                  run.prompter.messages()[0].text);
        EXPECT_EQ(win::Buttons::YesNo, run.prompter.messages()[0].buttons);
        if (answer == win::Answer::No) {
            EXPECT_FALSE(opened);
            EXPECT_TRUE(run.ctx.Break);
            EXPECT_EQ(old, testenv::readFile(run.book()));
            EXPECT_EQ(ro, QFile::permissions(run.book()) & ~kUser);
        } else {
            ASSERT_TRUE(opened);
            EXPECT_TRUE(CloseExportWorkbook(run.ctx, true));
            EXPECT_EQ(ro | QFile::WriteOwner, QFile::permissions(run.book()) & ~kUser);
            EXPECT_EQ("NUSK-WELB-1.00a", xlstest::cell(xlstest::dump(run.book()), 3, "A1").value("v").toString());
        }
    }
    TestRun fresh("nobook");
    EXPECT_TRUE(ConfirmReadOnlyFile(fresh.ctx, fresh.book()));
    EXPECT_TRUE(fresh.prompter.texts().isEmpty());
}

// When the template cannot be copied over an old workbook, the open fails
// and says why: the run must not go on with whatever the file holds.
TEST(ExportWorkbook, FailedTemplateCopyIsAFailedOpen)
{
    TestRun run("copyfails");
    writeOldBook(run.book());
    bool opened;
    {
        FileSizeLimit limit(0); // a full disk
        opened = OpenExportWorkbook(run.ctx, "P1.xls", 1, 0);
    }
    if (opened)
        CloseExportWorkbook(run.ctx, true);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(run.ctx.Break);
    EXPECT_EQ(0, xlscrt::openBookCount());
    EXPECT_EQ(QStringList(QStringLiteral("无法打开") + run.ctx.Folders.Workbook + "P1.xls" + u'\r'
                          + win::fileErrorText(win::ErrDiskFull)),
              run.prompter.texts());
}

// A workbook that cannot be saved at the end of the run is reported, the run
// ends broken and the user's old workbook comes back from the backup.
TEST(ExportWorkbook, FailedSaveAtTheCloseRestoresTheBackup)
{
    TestRun run("savefails");
    const QByteArray old = writeOldBook(run.book());
    run.backUpBook();
    ASSERT_TRUE(OpenExportWorkbook(run.ctx, "P1.xls", 1, 0));
    WriteCoverSheet(run.ctx);
    ASSERT_EQ(kFirstJobSheet, AddJobSheet(run.ctx, TableJob{"Table02", "T", QStringLiteral("表2"), 2, 0, 0}));
    for (int r = 1; r <= 400; ++r)
        XlsPutStr(QStringLiteral("第%1行的数据").arg(r), QStringLiteral("B%1").arg(r));
    bool saved;
    {
        // Room for the old workbook, not for the new one.
        FileSizeLimit limit(old.size() * 2);
        saved = CloseExportWorkbook(run.ctx, true);
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(run.ctx.Break);
    EXPECT_FALSE(run.ctx.Inprocess);
    EXPECT_TRUE(run.controlsEnabled);
    ASSERT_EQ(1, run.prompter.texts().size());
    EXPECT_TRUE(run.prompter.texts()[0].startsWith(QStringLiteral("无法保存") + run.ctx.Folders.Workbook + "P1.xls"));
    EXPECT_EQ(old, testenv::readFile(run.book()));
    EXPECT_FALSE(QFile::exists(run.book("Temp.XLS")));
    EXPECT_FALSE(run.ctx.Backup.Made());
}

// A cancel puts back the backup this run made, and only that one.
TEST(ExportWorkbook, RestoreBackupPutsBackThisRunsBackup)
{
    {
        TestRun run("restore");
        const QByteArray old = writeOldBook(run.book());
        run.backUpBook();
        ASSERT_TRUE(OpenExportWorkbook(run.ctx, "P1.xls", 2, 0));
        run.ctx.Break = true; // the progress window's cancel
        RestoreWorkbookBackup(run.ctx);
        EXPECT_EQ(old, testenv::readFile(run.book()));
        EXPECT_FALSE(QFile::exists(run.book("Temp.XLS")));
        EXPECT_FALSE(run.ctx.Inprocess);
        EXPECT_EQ(0, xlscrt::openBookCount());
    }
    {   // A backup that cannot be copied back is kept, and the user told.
        TestRun run("restorefails");
        const QByteArray old = writeOldBook(run.book());
        run.backUpBook();
        ASSERT_TRUE(OpenExportWorkbook(run.ctx, "P1.xls", 2, 0));
        {
            FileSizeLimit limit(0);
            RestoreWorkbookBackup(run.ctx);
        }
        EXPECT_EQ(old, testenv::readFile(run.book("Temp.XLS")));
        const QString told = QStringLiteral("备份文件") + run.ctx.Folders.Workbook + "Temp.XLS"
                             + QStringLiteral("无法恢复到") + run.ctx.Folders.Workbook + "P1.xls";
        EXPECT_EQ(1, run.prompter.texts().filter(told).size()) << run.prompter.texts().join("|").toStdString();
        EXPECT_TRUE(run.ctx.Backup.Made());
        EXPECT_FALSE(run.ctx.Inprocess);
    }
    {   // A "Temp.XLS" left by another workbook's run is no backup of this one.
        TestRun run("stale");
        const QByteArray other = writeOldBook(run.book("Temp.XLS"));
        ASSERT_TRUE(OpenExportWorkbook(run.ctx, "P1.xls", 2, 0));
        RestoreWorkbookBackup(run.ctx);
        EXPECT_EQ("NUSK-WELB-1.00a", xlstest::cell(xlstest::dump(run.book()), 3, "A1").value("v").toString());
        EXPECT_EQ(other, testenv::readFile(run.book("Temp.XLS")));
    }
}

// Each export job appends exactly one sheet, also a job that writes nothing
// or whose sheet name the library refuses, so later jobs keep their sheets.
TEST(ExportWorkbook, EveryJobAddsItsOwnSheet)
{
    TestRun run("jobsheets");
    const struct {
        TableJob job;
        bool writes;       // false: the job's layout could not be read
        QString sheetName; // the name its sheet gets
    } jobs[] = {
        {{"Table02", "T", QStringLiteral("表2"), 3, 0, 0}, true, QStringLiteral("表2")},
        {{"Table03", "T", QStringLiteral("表3"), 2, 0, 0}, false, QStringLiteral("表3")},
        {{"Table03-01", "T", QStringLiteral("表2"), 2, 0, 0}, true, "Table03-01"},  // name used
        {{"Table03-02", "T", "a/b", 2, 0, 0}, false, "Table03-02"},                  // name refused
        {{"Table04", "T", QStringLiteral("表4"), 2, 0, 0}, true, QStringLiteral("表4")},
    };
    ASSERT_TRUE(OpenExportWorkbook(run.ctx, "P1.xls", qint16(std::size(jobs)), 0));
    for (const auto &j : jobs) {
        const int s = AddJobSheet(run.ctx, j.job);
        EXPECT_EQ(run.ctx.G_StepIndex + kFirstJobSheet, s);
        if (j.writes)
            XlsPutStr(j.job.TableName, "A1");
        ++run.ctx.G_StepIndex;
    }
    ASSERT_TRUE(CloseExportWorkbook(run.ctx, true));
    const QJsonObject d = xlstest::dump(run.book());
    ASSERT_EQ(int(5 + std::size(jobs)), d.value("sheets").toArray().size());
    for (int k = 0; k < int(std::size(jobs)); ++k) {
        EXPECT_EQ(jobs[k].sheetName, xlstest::sheet(d, k + 5).value("name").toString()) << k;
        EXPECT_EQ(jobs[k].writes ? jobs[k].job.TableName : QString(),
                  xlstest::cell(d, k + 5, "A1").value("v").toString())
            << k;
    }
}

TEST(ImportWorkbook, UnreadableWorkbookBreaksTheRun)
{
    TestRun run("import");
    ASSERT_TRUE(testenv::writeFile(run.book(), "no workbook"));
    EXPECT_FALSE(OpenImportWorkbook(run.ctx, "P1.xls", 2));
    EXPECT_TRUE(run.ctx.Break);
    EXPECT_EQ(QStringList(QStringLiteral("无法打开") + run.ctx.Folders.Workbook + "P1.xls"), run.prompter.texts());
    EXPECT_EQ(2, run.ctx.G_StepCount);

    writeOldBook(run.book());
    run.ctx.Break = false;
    ASSERT_TRUE(OpenImportWorkbook(run.ctx, "P1.xls", 2));
    EXPECT_FALSE(run.ctx.Break);
    EXPECT_EQ(QStringLiteral("用户的数据"), GetCellStr("A1"));
    CloseImportWorkbook(run.ctx, true);
    EXPECT_EQ(0, xlscrt::openBookCount());
    EXPECT_FALSE(run.ctx.Inprocess);
}

// The database backup goes back over the exact file the run copied, after
// the run's connection to it is closed, even while that connection holds
// uncommitted changes.
TEST(ImportWorkbook, DatabaseBackupGoesBackOverTheRunsDatabase)
{
    TestRun run("dbrestore");
    const QStringList fields = {"F1"};
    auto makeDb = [&](const QString &name, const QString &value) {
        {
            dao::Database db = dao::defaultWorkspace().createDatabase(run.data(name));
            dao::TableDef t;
            t.name = "TableExcel";
            dao::FieldDef f;
            f.name = "F1";
            f.type = dao::FieldType::Text;
            t.fields.append(f);
            db.createTable(t);
        }
        DbHandle h;
        ASSERT_TRUE(OpenDbFile(h, run.ctx.Folders.Data, name));
        ASSERT_EQ(1, WriteTableRows(TableRequest{h, "TableExcel", "[TableExcel]", fields}, {value}));
        CloseDbFile(h);
    };
    makeDb("P1.mdb", "before");
    const QByteArray other = "another project's file";
    ASSERT_TRUE(testenv::writeFile(run.data("P1.MDB"), other));
    ASSERT_FALSE(win::copyFile(run.data("P1.mdb"), run.data("Temp.MDB")));
    const QByteArray before = testenv::readFile(run.data("P1.mdb"));
    run.ctx.Backup = RunBackup{run.ctx.Folders.Data + "P1.mdb", run.ctx.Folders.Data + "Temp.MDB"};

    // The run changes the database and holds a transaction open on it.
    ASSERT_TRUE(OpenDbFile(run.ctx.ProjectDb, run.ctx.Folders.Data, "P1.mdb"));
    ASSERT_EQ(2, WriteTableRows(TableRequest{run.ctx.ProjectDb, "TableExcel", "[TableExcel]", fields}, {"x", "y"}));
    int n = 0;
    ASSERT_GE(run.ctx.ProjectDb->dbTableOpen(n, "TableExcel", clsDbFunc::OpenDynaset), 0);
    ASSERT_TRUE(run.ctx.ProjectDb->dbEditRecord(true));
    ASSERT_TRUE(run.ctx.ProjectDb->dbSetData("F1", "uncommitted"));
    ASSERT_TRUE(run.ctx.ProjectDb->dbUpdateRecord());

    RestoreDatabaseBackup(run.ctx);
    EXPECT_FALSE(run.ctx.ProjectDb);
    EXPECT_FALSE(QFile::exists(run.data("Temp.MDB")));
    EXPECT_EQ(other, testenv::readFile(run.data("P1.MDB")));
    EXPECT_EQ(before, testenv::readFile(run.data("P1.mdb")));
    EXPECT_TRUE(run.prompter.texts().isEmpty());

    DbHandle h;
    ASSERT_TRUE(OpenDbFile(h, run.ctx.Folders.Data, "P1.mdb"));
    QStringList values;
    EXPECT_EQ(1, ReadTableRows(TableRequest{h, "TableExcel", QString(), fields}, values));
    EXPECT_EQ(QStringList{"before"}, values);
    CloseDbFile(h);
    EXPECT_EQ(before, testenv::readFile(run.data("P1.mdb")));
}
