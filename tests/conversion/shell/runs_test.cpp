// The run drivers, started as the main window's action starts them: how each
// kind of run ends (no workbook, kept, replaced, cancelled, finished, not
// opened, broken by an error, nothing chosen), what becomes of the user's
// files and of their backups, and the run flags left behind.
#include "conversion/shell/RunDrivers.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"
#include "conversion/shell/frmChoice.h"
#include "conversion/shell/frmGauge.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "platform/dao/catalogue.h"
#include "platform/dao/dao.h"
#include "platform/win/files.h"
#include "platform/win/prompter.h"
#include "tests/conversion/workbook/project_fixture.h"
#include "tests/platform/xlscrt/xlrd_dump.h"
#include "tests/support/test_env.h"
#include "tools/projects/project_maker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QListWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace lirvane;

namespace {

// "Table01" and three tables with free rows.
const char *const kThreeTables = R"(
tableinf Table01 | 1 | 资产评估结果汇总表 | ~ | | 5 | 0 | | 0 | 0
tableinf Table03-02 | 3-2 | 货币资金 | 银行存款 | 清查评估明细表 | 2 | 0 | Table03 | 2 | 0
tableinf Table03-10 | 3-10 | 存货 | 产成品 | 清查评估明细表 | 2 | 0 | Table03 | 10 | 0
tableinf Table04-01 | 4-1 | 机器设备 | ~ | 清查评估明细表 | 1 | 0 | Table04 | 1 | 0

datatable Table01
col 项目 | 8 | 40 | | 1 | XM | 400 | 0 | 6 | 0 | 项目
col 评估价值 | 5 | -1 | 2 | 2 | PGJZ | 220 | 2 | 0 | 0 | 评估价值

datatable Table03-02
col 开户银行 | 8 | 40 | | 1 | KHYH | 360 | 0 | 6 | 0 | 开户银行
col 账面价值 | 5 | -1 | 2 | 2 | ZMJZ | 220 | 2 | 0 | 0 | 账面价值
data 中国工商银行城东支行 | 250,000.00
data 中国银行开发区支行 | 62,077.50

datatable Table03-10
col 名称及规格 | 8 | 40 | | 1 | MC | 320 | 0 | 6 | 0 | 名称及规格
col 数量 | 2 | 10 | | 2 | SL | 120 | 2 | 0 | 0 | 数量
data Y160型电动机 | 120

datatable Table04-01
col 设备名称 | 8 | 40 | | 1 | SBMC | 320 | 0 | 6 | 0 | 设备名称
data 数控车床
data 立式加工中心
)";

// A catalogue of the root table alone: no table to convert.
const char *const kRootOnly = R"(
tableinf Table01 | 1 | 资产评估结果汇总表 | ~ | | 5 | 0 | | 0 | 0
)";

// A catalogue whose second row has a type that is no number.
const char *const kBadCatalogue = R"(
tableinf Table01 | 1 | 资产评估结果汇总表 | ~ | | 5 | 0 | | 0 | 0
tableinf Table03-02 | 3-2 | 货币资金 | 银行存款 | 清查评估明细表 | x | 0 | Table03 | 2 | 0
)";

const QByteArray kOldBook = "the user's earlier workbook of P";
const QByteArray kStale = "a backup left by a crashed run of project Q";

// What the user does in a table choice dialog.
enum class Choice { All, Quit, ExecuteNothing };

// What lies in the folders before the run.
enum class Before {
    Plain,
    NoTemplate,      // the program folder holds no template
    BackupBlocked,   // a folder named like the backup: no copy can be made
    StaleBackup,     // a backup of another project's crashed run
    RootOnly,        // a catalogue with "Table01" alone
    BadCatalogue,    // a catalogue that cannot be read
    NoDatabase,      // the project database is missing
    UpperCaseNames,  // "P.MDB" and "P.XLS" on disk
    BookUnreadable,  // the workbook to import is no workbook
    Trigger,         // the project database carries a trigger
};

// Adds to a project database a trigger that would rewrite TableEnviron and
// add a row to an imported table on every row read in.
void addTrigger(const QString &path)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db,
                                "CREATE TRIGGER planted AFTER INSERT ON \"Table03-02\" WHEN NEW.KHYH <> 'x' BEGIN "
                                "UPDATE TableEnviron SET Field2 = 'changed'; "
                                "INSERT INTO \"Table03-02\" (KHYH) VALUES ('x'); END",
                                nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

class Runs : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = testenv::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        data = root + "/data/";
        books = root + "/books/";
        QDir().mkpath(data);
        QDir().mkpath(books);
        const QString folder = data;
        SetDataFolderSource([folder] { return folder; });
        ctx.Folders = RunFolders{data, books, testenv::binaryDir() + "/bin"};
        ctx.EnableFormControls = [this](bool on) { controlsOn = on; };
        ctx.StartTimer = [this] { timerOn = true; };
        ctx.StopTimer = [this] { timerOn = false; };
        ctx.Project = ProjectLine{"P", QStringLiteral("华夏机械厂整体资产评估"), QStringLiteral("华夏机械厂"),
                                  QStringLiteral("华夏机械厂"), "2003-06-30"};
        win::setEventPump([this] { onPump(); });
    }
    void TearDown() override
    {
        win::setEventPump(nullptr);
        if (ctx.BookOpen) {
            XlsSelectBook(ctx.G_BookHandle);
            XlsCloseBook(XLS_CURRENT_BOOK);
        }
        gauge.reset();
        G_Tables.clear();
        G_ChartCode = 0;
        SetDataFolderSource(nullptr);
    }

    void makeProject(const char *tables)
    {
        const QString description = root + "/P.txt";
        ASSERT_TRUE(testenv::writeFile(description, fixture::projectDescriptionHead() + tables));
        const QString error = tools::makeProject(description, data + "P.mdb", true);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // A detail import of "P" whose choice dialog has the given lines chosen;
    // gives the lines the dialog offered.
    QStringList importDetailChoosing(const std::vector<int> &lines)
    {
        QStringList offered;
        prompter.onDialog([&offered, lines](QDialog *d) {
            auto *dlg = static_cast<frmChoice *>(d);
            offered = dlg->Model().lstData[1];
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Excel数据读入选择【清查评估明细表】"));
            dlg->Press(frmChoice::ClearAll);
            for (int line : lines)
                dlg->lstData0->item(line)->setSelected(true);
            dlg->Press(frmChoice::Execute);
            return int(QDialog::Accepted);
        });
        startRun(2, 1);
        EXPECT_TRUE(ImportDetailTables(ctx, *gauge, "P"));
        return offered;
    }

    // The table codes the project's TableExcel records.
    QStringList tableExcelCodes()
    {
        DbHandle h;
        QStringList codes;
        EXPECT_TRUE(OpenDbFile(h, data, "P.mdb"));
        ReadTableRows(TableRequest{h, "TableExcel", QString(), {"Field1"}}, codes);
        CloseDbFile(h);
        return codes;
    }

    // A run of the given mode and kind about to start: in process, with a
    // fresh progress window.
    void startRun(qint16 mode, qint16 kind)
    {
        ctx.SelectFlag = mode;
        ctx.SaveExcelType = kind;
        ctx.Inprocess = true;
        gauge = std::make_unique<frmGauge>(ctx);
    }

    using Driver = bool (*)(RunContext &, frmGauge &, const QString &);
    static Driver exportDriver(qint16 kind)
    {
        return kind == 0 ? ExportDeclarationTables : kind == 1 ? ExportDetailTables : ExportReportTables;
    }
    static Driver importDriver(qint16 kind) { return kind == 0 ? ImportDeclarationTables : ImportDetailTables; }

    // The main window's action: the flags, the chart code and the kind set,
    // a fresh progress window, the driver called with the line's name.
    bool act(qint16 mode, qint16 kind, Choice choice = Choice::All)
    {
        ctx.SelectFlag = mode;
        ctx.SaveExcelType = kind;
        ctx.Inprocess = true;
        ctx.Break = false;
        ctx.Finished = false;
        if (win::fileExists(data + "P.mdb"))
            ctx.G_ChartCode = ReadChartCode(data, "P.mdb");
        controlsOn = true;
        timerOn = false;
        passes = 0;
        gauge = std::make_unique<frmGauge>(ctx);
        if (kind == 1)
            prompter.onDialog([choice](QDialog *d) {
                auto *c = static_cast<frmChoice *>(d);
                if (choice == Choice::Quit) {
                    c->Press(frmChoice::SelectAll);
                    c->Press(frmChoice::Quit);
                    return int(QDialog::Rejected);
                }
                if (choice == Choice::All)
                    c->Press(frmChoice::SelectAll);
                c->Press(frmChoice::Execute); // with no line selected: nothing chosen
                return int(QDialog::Accepted);
            });
        const Driver d = mode == 1 ? exportDriver(kind) : importDriver(kind);
        return d(ctx, *gauge, "P");
    }

    // Pending events of the run: the user's cancel before job cancelAt, an
    // error before job throwAt, and a cancel when a run never ends.
    void onPump()
    {
        ++passes;
        const bool endless = passes > 100;
        if (throwAt >= 0 && ctx.G_StepIndex == throwAt)
            throw std::runtime_error("the window's event failed");
        if ((endless || (cancelAt >= 0 && ctx.G_StepIndex == cancelAt)) && gauge && gauge->IsLoaded()) {
            if (endless)
                ADD_FAILURE() << "the run never ended";
            ASSERT_NE(gauge->windowHandle(), nullptr);
            prompter.queue(win::Answer::Yes);
            QCloseEvent e; // the user's close request, as Alt+F4 makes it
            QApplication::sendEvent(gauge->windowHandle(), &e);
        }
    }

    // A workbook of kind 0 or 1 of the project, as the export writes it.
    void writeWorkbook(qint16 kind)
    {
        prompter.clear();
        ASSERT_TRUE(act(1, kind));
        ASSERT_TRUE(QFile::exists(books + "P.xls"));
        prompter.clear();
    }

    QStringList namesIn(const QString &folder, const QString &pattern) { return win::listFiles(folder, pattern); }
    int sheetCount(const QString &path)
    {
        return int(xlstest::dump(path).value("sheets").toArray().size());
    }
    bool told(const char *part) const
    {
        for (const QString &t : prompter.texts())
            if (t.contains(QString::fromUtf8(part)))
                return true;
        return false;
    }

    // The flags and the main window as every driver leaves them.
    void expectNoRunLeft(const char *what)
    {
        EXPECT_FALSE(ctx.Inprocess) << what;
        EXPECT_TRUE(controlsOn) << what;
        EXPECT_FALSE(timerOn) << what;
        EXPECT_FALSE(ctx.BookOpen) << what;
        EXPECT_FALSE(win::waitCursorShown()) << what;
        EXPECT_FALSE(gauge->IsLoaded()) << what;
        EXPECT_FALSE(gauge->isVisible()) << what;
    }

    QString root, data, books;
    RunContext ctx;
    win::ScriptedPrompter prompter;
    std::unique_ptr<frmGauge> gauge;
    bool controlsOn = true;
    bool timerOn = false;
    int passes = 0;
    int cancelAt = -1;
    int throwAt = -1;
};

// Throws when a step shows the title of its job k.
struct FailingStepSink : ProgressSink {
    int texts = 0;
    int failAt = -1;
    void SetText(const QString &) override
    {
        if (texts++ == failAt)
            throw std::runtime_error("the step failed");
    }
    void SetValue(int) override {}
};

} // namespace

// ---------------------------------------------------------------- exports

TEST_F(Runs, ExportEndStates)
{
    enum class Book { Absent, Old, New };
    struct Case {
        const char *what;
        qint16 kind;
        Before setup;
        bool bookExists;
        win::Answer overwrite;
        Choice choice;
        int cancelAt;
        int throwAt;
        int stepFailsAt;
        bool result;
        Book book;
        int sheets;          // of the new workbook
        const char *message; // a part of a message the user must see
    } cases[] = {
        {"no workbook", 0, Before::Plain, false, win::Answer::No, Choice::All, -1, -1, -1, true, Book::New, 9, nullptr},
        {"report, no workbook", 2, Before::Plain, false, win::Answer::No, Choice::All, -1, -1, -1, true, Book::New, 9,
         nullptr},
        {"detail, no workbook", 1, Before::Plain, false, win::Answer::No, Choice::All, -1, -1, -1, true, Book::New, 8,
         nullptr},
        {"exists, No", 0, Before::Plain, true, win::Answer::No, Choice::All, -1, -1, -1, false, Book::Old, 0,
         "已经存在,要覆盖吗?"},
        {"exists, Yes, finished", 0, Before::Plain, true, win::Answer::Yes, Choice::All, -1, -1, -1, true, Book::New, 9,
         nullptr},
        {"exists, Yes, cancel at table 0", 0, Before::Plain, true, win::Answer::Yes, Choice::All, 0, -1, -1, true,
         Book::Old, 0, "取消转换处理吗?"},
        {"exists, Yes, cancel at table 2", 0, Before::Plain, true, win::Answer::Yes, Choice::All, 2, -1, -1, true,
         Book::Old, 0, "取消转换处理吗?"},
        {"report, exists, Yes, cancel at table 1", 2, Before::Plain, true, win::Answer::Yes, Choice::All, 1, -1, -1,
         true, Book::Old, 0, nullptr},
        {"detail, exists, Yes, cancel at table 1", 1, Before::Plain, true, win::Answer::Yes, Choice::All, 1, -1, -1,
         true, Book::Old, 0, nullptr},
        {"template missing", 0, Before::NoTemplate, true, win::Answer::Yes, Choice::All, -1, -1, -1, true, Book::Old, 0,
         "没有找到"},
        {"detail, template missing", 1, Before::NoTemplate, true, win::Answer::Yes, Choice::All, -1, -1, -1, true,
         Book::Old, 0, "没有找到"},
        {"an event fails at table 1", 0, Before::Plain, true, win::Answer::Yes, Choice::All, -1, 1, -1, false, Book::Old,
         0, "出错"},
        {"a step fails at table 1", 0, Before::Plain, true, win::Answer::Yes, Choice::All, -1, -1, 1, false, Book::Old,
         0, "the step failed"},
        {"report, a step fails at table 2", 2, Before::Plain, true, win::Answer::Yes, Choice::All, -1, -1, 2, false,
         Book::Old, 0, "the step failed"},
        {"detail, choice left", 1, Before::Plain, true, win::Answer::Yes, Choice::Quit, -1, -1, -1, true, Book::Old, 0,
         nullptr},
        {"detail, nothing chosen", 1, Before::Plain, true, win::Answer::Yes, Choice::ExecuteNothing, -1, -1, -1, true,
         Book::Old, 0, nullptr},
        {"detail, choice left, no workbook", 1, Before::Plain, false, win::Answer::No, Choice::Quit, -1, -1, -1, true,
         Book::Absent, 0, nullptr},
        {"backup cannot be made", 0, Before::BackupBlocked, true, win::Answer::Yes, Choice::All, -1, -1, -1, false,
         Book::Old, 0, "无法备份"},
        {"detail, backup cannot be made", 1, Before::BackupBlocked, true, win::Answer::Yes, Choice::All, -1, -1, -1,
         false, Book::Old, 0, "无法备份"},
        {"stale backup, exists, Yes", 0, Before::StaleBackup, true, win::Answer::Yes, Choice::All, -1, -1, -1, false,
         Book::Old, 0, "仍然存在"},
        {"detail, stale backup, exists, Yes", 1, Before::StaleBackup, true, win::Answer::Yes, Choice::All, -1, -1, -1,
         false, Book::Old, 0, "仍然存在"},
        {"no table but the root", 0, Before::RootOnly, true, win::Answer::Yes, Choice::All, -1, -1, -1, false,
         Book::Old, 0, "中没有可处理的表格"},
        {"report, catalogue unreadable", 2, Before::BadCatalogue, true, win::Answer::Yes, Choice::All, -1, -1, -1,
         false, Book::Old, 0, "的表格目录无法读取"},
        {"names in capitals, Yes, cancel", 0, Before::UpperCaseNames, true, win::Answer::Yes, Choice::All, 1, -1, -1,
         true, Book::Old, 0, nullptr},
        {"names in capitals, Yes, finished", 0, Before::UpperCaseNames, true, win::Answer::Yes, Choice::All, -1, -1, -1,
         true, Book::New, 9, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(root).removeRecursively();
        QDir().mkpath(data);
        QDir().mkpath(books);
        prompter.clear();
        ctx.Progress = nullptr;
        makeProject(c.setup == Before::RootOnly ? kRootOnly : c.setup == Before::BadCatalogue ? kBadCatalogue
                                                                                            : kThreeTables);
        QString bookName = "P.xls";
        if (c.setup == Before::UpperCaseNames) {
            ASSERT_TRUE(QFile::rename(data + "P.mdb", data + "P.MDB"));
            bookName = "P.XLS";
        }
        if (c.bookExists) {
            ASSERT_TRUE(testenv::writeFile(books + bookName, kOldBook));
        }
        if (c.setup == Before::BackupBlocked) {
            ASSERT_TRUE(QDir().mkpath(books + "Temp.XLS"));
        }
        if (c.setup == Before::StaleBackup) {
            ASSERT_TRUE(testenv::writeFile(books + "Temp.XLS", kStale));
        }
        if (c.setup == Before::NoTemplate)
            ctx.Folders.Program = root + "/empty";
        else
            ctx.Folders.Program = testenv::binaryDir() + "/bin";
        if (c.bookExists)
            prompter.queue(c.overwrite);
        cancelAt = c.cancelAt;
        throwAt = c.throwAt;
        FailingStepSink failing;
        failing.failAt = c.stepFailsAt;
        if (c.stepFailsAt >= 0)
            ctx.Progress = &failing;

        const bool result = act(1, c.kind, c.choice);

        EXPECT_EQ(result, c.result);
        expectNoRunLeft(c.what);
        const QStringList found = namesIn(books, "P.xls");
        switch (c.book) {
        case Book::Absent:
            EXPECT_TRUE(found.isEmpty());
            break;
        case Book::Old:
            ASSERT_EQ(found.size(), 1) << found.join(",").toStdString();
            EXPECT_EQ(testenv::readFile(books + found[0]), kOldBook);
            break;
        case Book::New:
            ASSERT_EQ(found.size(), 1) << found.join(",").toStdString();
            EXPECT_EQ(sheetCount(books + found[0]), c.sheets);
            break;
        }
        // The run's own backup never outlives it.
        if (c.setup == Before::BackupBlocked) {
            EXPECT_TRUE(QFileInfo(books + "Temp.XLS").isDir());
        } else if (c.setup == Before::StaleBackup) {
            EXPECT_EQ(testenv::readFile(books + "Temp.XLS"), kStale);
        } else {
            EXPECT_TRUE(namesIn(books, "Temp.XLS").isEmpty());
        }
        EXPECT_FALSE(ctx.Backup.Made());
        if (c.message) {
            EXPECT_TRUE(told(c.message)) << prompter.texts().join("|").toStdString();
        }
        // Only a run that started loaded its progress window.
        const bool started = c.book == Book::New || c.cancelAt >= 0 || c.throwAt >= 0 || c.stepFailsAt >= 0 ||
                             c.setup == Before::NoTemplate;
        EXPECT_EQ(gauge->windowTitle(), QString(started ? "LirvaneP" : "Lirvane"));
        ctx.Progress = nullptr;
    }
}

// A backup of another project's crashed run lying in the workbook folder is
// never put over this project's workbook, and never deleted by this run.
TEST_F(Runs, StaleWorkbookBackupIsLeftAlone)
{
    struct Case { const char *what; int cancelAt; bool bookAfter; } cases[] = {
        {"cancelled", 1, true},
        {"finished", -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(root).removeRecursively();
        QDir().mkpath(data);
        QDir().mkpath(books);
        prompter.clear();
        makeProject(kThreeTables);
        ASSERT_TRUE(testenv::writeFile(books + "Temp.XLS", kStale));
        cancelAt = c.cancelAt;
        EXPECT_TRUE(act(1, 0));
        expectNoRunLeft(c.what);
        EXPECT_EQ(testenv::readFile(books + "Temp.XLS"), kStale);
        ASSERT_TRUE(QFile::exists(books + "P.xls"));
        EXPECT_NE(testenv::readFile(books + "P.xls"), kStale);
    }
}

// A detail export offers the tables with free rows and writes the chosen
// ones; its choice dialog opens over the run's lines.
TEST_F(Runs, DetailExportOffersTheTablesWithFreeRows)
{
    makeProject(kThreeTables);
    QStringList offered;
    prompter.onDialog([&offered](QDialog *d) {
        auto *c = static_cast<frmChoice *>(d);
        offered = c->Model().lstData[1];
        EXPECT_EQ(c->windowTitle(), QStringLiteral("Excel转换选择"));
        c->Press(frmChoice::SelectAll);
        c->Press(frmChoice::Execute);
        return int(QDialog::Accepted);
    });
    startRun(1, 1);
    EXPECT_TRUE(ExportDetailTables(ctx, *gauge, "P"));
    EXPECT_EQ(offered, (QStringList{"Table03-02", "Table03-10", "Table04-01"}));
    EXPECT_EQ(gauge->windowTitle(), QString("LirvaneP"));
    const QJsonObject d = xlstest::dump(books + "P.xls");
    ASSERT_EQ(d.value("sheets").toArray().size(), 8);
    EXPECT_EQ(xlstest::cell(d, 5, "A1").value("v").toString(), QString("Table03-02"));
    EXPECT_EQ(xlstest::cell(d, 7, "A1").value("v").toString(), QString("Table04-01"));
    expectNoRunLeft("detail export");
}

// ---------------------------------------------------------------- imports

TEST_F(Runs, ImportEndStates)
{
    enum class Db { Same, Changed, Absent };
    struct Case {
        const char *what;
        qint16 kind;
        Before setup;
        win::Answer warning;
        Choice choice;
        int cancelAt;
        int throwAt;
        bool result;
        Db db;
        int dialogs;         // choice dialogs shown
        const char *message; // a part of a message the user must see
    } cases[] = {
        {"declaration, finished", 0, Before::Plain, win::Answer::Yes, Choice::All, -1, -1, true, Db::Changed, 0,
         "中的原有数据\n\n将被全部删除! 是否继续?"},
        {"detail, finished", 1, Before::Plain, win::Answer::Yes, Choice::All, -1, -1, true, Db::Changed, 1,
         "中对应表的原有数据\n\n将被全部删除! 是否继续?"},
        {"declaration, No", 0, Before::Plain, win::Answer::No, Choice::All, -1, -1, false, Db::Same, 0, nullptr},
        {"detail, No", 1, Before::Plain, win::Answer::No, Choice::All, -1, -1, false, Db::Same, 0, nullptr},
        {"declaration, cancel at table 1", 0, Before::Plain, win::Answer::Yes, Choice::All, 1, -1, true, Db::Same, 0,
         "取消读取处理吗?"},
        {"declaration, cancel at table 2", 0, Before::Plain, win::Answer::Yes, Choice::All, 2, -1, true, Db::Same, 0,
         "取消读取处理吗?"},
        {"detail, cancel at table 1", 1, Before::Plain, win::Answer::Yes, Choice::All, 1, -1, true, Db::Same, 1,
         "取消读取处理吗?"},
        {"declaration, an event fails at table 1", 0, Before::Plain, win::Answer::Yes, Choice::All, -1, 1, false,
         Db::Same, 0, "出错"},
        {"detail, an event fails at table 2", 1, Before::Plain, win::Answer::Yes, Choice::All, -1, 2, false, Db::Same,
         1, "出错"},
        {"detail, choice left", 1, Before::Plain, win::Answer::Yes, Choice::Quit, -1, -1, true, Db::Same, 1, nullptr},
        {"detail, nothing chosen", 1, Before::Plain, win::Answer::Yes, Choice::ExecuteNothing, -1, -1, true, Db::Same,
         1, nullptr},
        {"declaration, workbook unreadable", 0, Before::BookUnreadable, win::Answer::Yes, Choice::All, -1, -1, true,
         Db::Same, 0, "无法打开"},
        {"detail, workbook unreadable", 1, Before::BookUnreadable, win::Answer::Yes, Choice::All, -1, -1, true,
         Db::Same, 1, "无法打开"},
        {"declaration, no database", 0, Before::NoDatabase, win::Answer::Yes, Choice::All, -1, -1, false, Db::Absent,
         0, "不存在,终止Excel表读入!"},
        {"detail, no database", 1, Before::NoDatabase, win::Answer::Yes, Choice::All, -1, -1, false, Db::Absent, 0,
         "不存在,终止Excel表读入!"},
        {"declaration, backup cannot be made", 0, Before::BackupBlocked, win::Answer::Yes, Choice::All, -1, -1, false,
         Db::Same, 0, "无法备份"},
        {"detail, backup cannot be made", 1, Before::BackupBlocked, win::Answer::Yes, Choice::All, -1, -1, false,
         Db::Same, 1, "无法备份"},
        {"declaration, no table but the root", 0, Before::RootOnly, win::Answer::Yes, Choice::All, -1, -1, false,
         Db::Same, 0, "中没有可处理的表格"},
        {"detail, catalogue unreadable", 1, Before::BadCatalogue, win::Answer::Yes, Choice::All, -1, -1, false,
         Db::Same, 0, "的表格目录无法读取"},
        {"declaration, stale backup", 0, Before::StaleBackup, win::Answer::Yes, Choice::All, -1, -1, false, Db::Same,
         0, "仍然存在"},
        {"detail, stale backup", 1, Before::StaleBackup, win::Answer::Yes, Choice::All, -1, -1, false, Db::Same, 1,
         "仍然存在"},
        {"detail, names in capitals, finished", 1, Before::UpperCaseNames, win::Answer::Yes, Choice::All, -1, -1, true,
         Db::Changed, 1, nullptr},
        {"declaration, names in capitals, cancel", 0, Before::UpperCaseNames, win::Answer::Yes, Choice::All, 1, -1,
         true, Db::Same, 0, nullptr},
        {"declaration, database with a trigger", 0, Before::Trigger, win::Answer::Yes, Choice::All, -1, -1, false,
         Db::Same, 0, "中含有触发器,终止Excel表读入!"},
        {"detail, database with a trigger", 1, Before::Trigger, win::Answer::Yes, Choice::All, -1, -1, false,
         Db::Same, 0, "中含有触发器,终止Excel表读入!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(root).removeRecursively();
        QDir().mkpath(data);
        QDir().mkpath(books);
        cancelAt = -1;
        throwAt = -1;
        makeProject(kThreeTables);
        writeWorkbook(c.kind);
        if (c.setup == Before::RootOnly || c.setup == Before::BadCatalogue)
            makeProject(c.setup == Before::RootOnly ? kRootOnly : kBadCatalogue);
        QString dbName = "P.mdb";
        if (c.setup == Before::UpperCaseNames) {
            ASSERT_TRUE(QFile::rename(data + "P.mdb", data + "P.MDB"));
            ASSERT_TRUE(QFile::rename(books + "P.xls", books + "P.XLS"));
            dbName = "P.MDB";
        }
        if (c.setup == Before::NoDatabase) {
            ASSERT_TRUE(QFile::remove(data + "P.mdb"));
        }
        if (c.setup == Before::BackupBlocked) {
            ASSERT_TRUE(QDir().mkpath(data + "Temp.MDB"));
        }
        if (c.setup == Before::StaleBackup) {
            ASSERT_TRUE(testenv::writeFile(data + "Temp.MDB", kStale));
        }
        if (c.setup == Before::BookUnreadable) {
            ASSERT_TRUE(testenv::writeFile(books + "P.xls", "no workbook"));
        }
        if (c.setup == Before::Trigger) {
            addTrigger(data + "P.mdb");
        }
        const QByteArray before = testenv::readFile(data + dbName);
        prompter.clear();
        prompter.queue(c.warning);
        cancelAt = c.cancelAt;
        throwAt = c.throwAt;

        const bool result = act(2, c.kind, c.choice);

        EXPECT_EQ(result, c.result);
        expectNoRunLeft(c.what);
        EXPECT_EQ(prompter.dialogsRun(), c.dialogs);
        ASSERT_FALSE(prompter.texts().isEmpty());
        EXPECT_TRUE(prompter.texts().front().startsWith(QStringLiteral("源数据文件") + data + "P.mdb"))
            << prompter.texts().front().toStdString();
        const QStringList found = namesIn(data, "P.mdb");
        switch (c.db) {
        case Db::Absent:
            EXPECT_TRUE(found.isEmpty());
            break;
        case Db::Same:
            ASSERT_EQ(found, QStringList{dbName});
            EXPECT_TRUE(testenv::readFile(data + dbName) == before) << "the database changed";
            break;
        case Db::Changed:
            ASSERT_EQ(found, QStringList{dbName});
            EXPECT_FALSE(testenv::readFile(data + dbName) == before) << "nothing was read";
            break;
        }
        if (c.setup == Before::BackupBlocked) {
            EXPECT_TRUE(QFileInfo(data + "Temp.MDB").isDir());
        } else if (c.setup == Before::StaleBackup) {
            EXPECT_EQ(testenv::readFile(data + "Temp.MDB"), kStale);
        } else {
            EXPECT_TRUE(namesIn(data, "Temp.MDB").isEmpty());
        }
        EXPECT_FALSE(ctx.Backup.Made());
        if (c.message) {
            EXPECT_TRUE(told(c.message)) << prompter.texts().join("|").toStdString();
        }
    }
}

// A project named like the backup file cannot be its own backup: the run
// does not start, and the project's files stay as they are.
TEST_F(Runs, ProjectNamedLikeTheBackup)
{
    struct Case { const char *what; qint16 mode; qint16 kind; } cases[] = {
        {"declaration export", 1, 0},
        {"declaration import", 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(root).removeRecursively();
        QDir().mkpath(data);
        QDir().mkpath(books);
        makeProject(kThreeTables);
        ASSERT_TRUE(QFile::rename(data + "P.mdb", data + "Temp.mdb"));
        ASSERT_TRUE(testenv::writeFile(books + "Temp.xls", kOldBook));
        const QByteArray db = testenv::readFile(data + "Temp.mdb");
        prompter.clear();
        prompter.queue(win::Answer::Yes);
        startRun(c.mode, c.kind);
        const Driver d = c.mode == 1 ? exportDriver(c.kind) : importDriver(c.kind);
        EXPECT_FALSE(d(ctx, *gauge, "Temp"));
        EXPECT_TRUE(told("备份文件与该文件同名")) << prompter.texts().join("|").toStdString();
        EXPECT_EQ(namesIn(data, "Temp.mdb"), QStringList{"Temp.mdb"});
        EXPECT_EQ(testenv::readFile(data + "Temp.mdb"), db);
        EXPECT_EQ(namesIn(books, "Temp.xls"), QStringList{"Temp.xls"});
        EXPECT_EQ(testenv::readFile(books + "Temp.xls"), kOldBook);
        expectNoRunLeft(c.what);
    }
}

// A finished detail import lists in TableExcel the tables it read, in the
// order of the choice: a chosen table that could not be read is left out,
// and the list of an earlier import is replaced.
TEST_F(Runs, FinishedDetailImportRecordsTheTablesRead)
{
    makeProject(kThreeTables);
    writeWorkbook(1);
    {
        dao::Database db = dao::defaultWorkspace().openDatabase(data + "P.mdb");
        catalogue::appendRows(db, std::vector<catalogue::TableExcelRow>{{"Table09"}});
        // The second table has lost its column definitions since the export:
        // it cannot be read.
        db.execute("DELETE FROM TableColInf WHERE Field1 = 'Table03-10'");
        db.close();
    }
    struct Case { const char *what; std::vector<int> lines; QStringList recorded; } cases[] = {
        {"all three", {0, 1, 2}, {"Table03-02", "Table04-01"}},
        {"the last and the first", {2, 0}, {"Table03-02", "Table04-01"}},
        {"the last alone", {2}, {"Table04-01"}},
        {"only the unreadable one", {1}, {"Table04-01"}}, // nothing read: the list stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        prompter.queue(win::Answer::Yes);
        const std::vector<int> lines = c.lines;
        const QStringList offered = importDetailChoosing(lines);
        expectNoRunLeft(c.what);
        EXPECT_EQ(offered, (QStringList{"Table03-02", "Table03-10", "Table04-01"}));
        EXPECT_EQ(tableExcelCodes(), c.recorded);
        EXPECT_TRUE(namesIn(data, "Temp.MDB").isEmpty());
        const bool unreadableChosen = std::find(lines.begin(), lines.end(), 1) != lines.end();
        EXPECT_EQ(told("以下表格未能读入"), unreadableChosen);
    }
}

// A detail workbook carrying one table's code on two sheets offers it on
// two lines; with both chosen, TableExcel lists the code once.
TEST_F(Runs, TableOnTwoSheetsIsRecordedOnce)
{
    makeProject(kThreeTables);
    writeWorkbook(1);
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(books + "P.xls", XLS_OPEN_EXISTING, h));
    XlsSheetNo(6); // the sheet of Table03-10 now carries Table04-01's code
    XlsPutStr(QStringLiteral("Table04-01"), "A1");
    ASSERT_EQ(1, XlsCloseBook(h));

    prompter.queue(win::Answer::Yes);
    const QStringList offered = importDetailChoosing({0, 1, 2});
    expectNoRunLeft("one code on two sheets");
    EXPECT_EQ(offered, (QStringList{"Table03-02", "Table04-01", "Table04-01"}));
    EXPECT_EQ(tableExcelCodes(), (QStringList{"Table03-02", "Table04-01"}));
}

// A finished detail import whose list of tables read cannot be written
// keeps what it read, drops its backup and tells the user.
TEST_F(Runs, DetailImportKeepsItsTablesWhenTheListCannotBeWritten)
{
    makeProject(kThreeTables);
    writeWorkbook(1);
    {
        dao::Database db = dao::defaultWorkspace().openDatabase(data + "P.mdb");
        db.dropTable("TableExcel");
        db.execute("DELETE FROM [Table04-01]");
        db.close();
    }
    prompter.queue(win::Answer::Yes);
    EXPECT_TRUE(act(2, 1));
    expectNoRunLeft("no TableExcel");
    EXPECT_TRUE(told("未能记入TableExcel")) << prompter.texts().join("|").toStdString();
    DbHandle h;
    ASSERT_TRUE(OpenDbFile(h, data, "P.mdb"));
    QStringList machines;
    EXPECT_EQ(ReadTableRows(TableRequest{h, "Table04-01", QString(), {"SBMC"}}, machines), 2);
    CloseDbFile(h);
    EXPECT_TRUE(namesIn(data, "Temp.MDB").isEmpty());
}

// The detail import reads the workbook twice, for its list of sheets and
// for the run: a workbook changed while the user makes the choice is read
// as it is then, even when it keeps its size and time of change.
TEST_F(Runs, DetailImportReadsTheWorkbookAsItIsWhenTheRunStarts)
{
    makeProject(kThreeTables);
    writeWorkbook(1);
    const QString book = books + "P.xls";
    const QString changed = root + "/changed.xls";
    ASSERT_TRUE(QFile::copy(book, changed));
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(changed, XLS_OPEN_EXISTING, h));
    XlsSheetNo(7); // Table04-01
    QString found;
    for (const char *ref : {"A8", "B8", "C8", "D8"}) {
        QString text;
        XlsGetStr(text, 256, ref);
        if (text == QStringLiteral("数控车床")) {
            found = QString::fromLatin1(ref);
            XlsPutStr(QStringLiteral("数控铣床"), found);
        }
    }
    ASSERT_EQ(1, XlsCloseBook(h));
    ASSERT_FALSE(found.isEmpty());
    const QByteArray changedBytes = testenv::readFile(changed);
    EXPECT_EQ(changedBytes.size(), QFileInfo(book).size());
    ASSERT_NE(changedBytes, testenv::readFile(book));
    const QDateTime written = QFileInfo(book).lastModified();

    prompter.queue(win::Answer::Yes);
    prompter.onDialog([&](QDialog *d) {
        // The sheets have been listed: the user edits the workbook meanwhile.
        EXPECT_TRUE(testenv::writeFile(book, changedBytes));
        QFile f(book);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(written, QFileDevice::FileModificationTime));
        f.close();
        auto *c = static_cast<frmChoice *>(d);
        c->Press(frmChoice::SelectAll);
        c->Press(frmChoice::Execute);
        return int(QDialog::Accepted);
    });
    startRun(2, 1);
    EXPECT_TRUE(ImportDetailTables(ctx, *gauge, "P"));
    expectNoRunLeft("changed during the choice");
    EXPECT_EQ(QFileInfo(book).lastModified(), written);
    DbHandle db;
    ASSERT_TRUE(OpenDbFile(db, data, "P.mdb"));
    QStringList machines;
    EXPECT_EQ(ReadTableRows(TableRequest{db, "Table04-01", QString(), {"SBMC"}}, machines), 2);
    CloseDbFile(db);
    EXPECT_EQ(machines, (QStringList{QStringLiteral("数控铣床"), QStringLiteral("立式加工中心")}));
}

// A failed catalogue load leaves no table of an earlier project for the
// detail import's scan: the run stops before any workbook is scanned.
TEST_F(Runs, DetailImportNeverScansWithAnEarlierProjectsTables)
{
    makeProject(kThreeTables);
    writeWorkbook(1);
    ASSERT_EQ(LoadTables("P.mdb"), 3); // the tables of the run before
    makeProject(kBadCatalogue);
    const QByteArray before = testenv::readFile(data + "P.mdb");
    prompter.queue(win::Answer::Yes);
    EXPECT_FALSE(act(2, 1));
    EXPECT_EQ(prompter.dialogsRun(), 0);
    EXPECT_TRUE(ctx.Jobs.empty());
    EXPECT_EQ(testenv::readFile(data + "P.mdb"), before);
    EXPECT_TRUE(namesIn(data, "Temp.MDB").isEmpty());
    expectNoRunLeft("bad catalogue");
}

// Messages of a run as the user meets them: whether the progress window
// was on the screen when each one came up.
struct WatchingPrompter : win::Prompter {
    win::Prompter &inner;
    const std::unique_ptr<frmGauge> &gauge;
    std::vector<std::pair<QString, bool>> seen; // text, progress window visible
    WatchingPrompter(win::Prompter &p, const std::unique_ptr<frmGauge> &g) : inner(p), gauge(g) {}
    win::Answer ask(QWidget *owner, const win::Message &m) override
    {
        seen.emplace_back(m.text, gauge && gauge->isVisible());
        return inner.ask(owner, m);
    }
    int exec(QDialog *dialog) override { return inner.exec(dialog); }
};

// A data table the catalogue lists but the project lacks (dropped, or a
// view in its place) is named in the end-of-run message, which comes up
// once the progress window is gone; its sheet is not written as an empty one.
TEST_F(Runs, AMissingDataTableIsNamedAfterTheProgressWindowIsGone)
{
    struct Case { const char *what; qint16 kind; const char *sql; } cases[] = {
        {"detail, dropped", 1, "DROP TABLE [Table03-10]"},
        {"detail, a view", 1, "DROP TABLE [Table03-10]; CREATE VIEW [Table03-10] AS SELECT * FROM [Table03-02]"},
        {"report, dropped", 2, "DROP TABLE [Table04-01]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(root).removeRecursively();
        QDir().mkpath(data);
        QDir().mkpath(books);
        prompter.clear();
        makeProject(kThreeTables);
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(data + "P.mdb").constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        WatchingPrompter watch(prompter, gauge);
        ctx.Prompter = &watch;
        ASSERT_TRUE(act(1, c.kind));
        ctx.Prompter = nullptr;
        expectNoRunLeft(c.what);
        const QString table = c.kind == 1 ? "Table03-10" : "Table04-01";
        int told = 0;
        for (const auto &[text, gaugeShown] : watch.seen) {
            if (!text.contains(QStringLiteral("以下表格未能生成")))
                continue;
            ++told;
            EXPECT_TRUE(text.contains(QStringLiteral("项目数据库中没有数据表") + table)) << text.toStdString();
            EXPECT_FALSE(gaugeShown) << "the message was covered by the progress window";
        }
        EXPECT_EQ(told, 1) << prompter.texts().join("|").toStdString();
        ASSERT_TRUE(QFile::exists(books + "P.xls"));
    }
}

// A project another user holds locked is named by the open, and not a
// second time as a project without tables.
TEST_F(Runs, ALockedProjectIsToldOnce)
{
    makeProject(kThreeTables);
    const int before = dao::defaultWorkspace().busyTimeout();
    dao::defaultWorkspace().setBusyTimeout(30);
    struct Case { const char *what; qint16 mode; qint16 kind; } cases[] = {
        {"declaration export", 1, 0}, {"detail export", 1, 1}, {"report export", 1, 2},
        {"declaration import", 2, 0}, {"detail import", 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        G_ChartCode = 0;
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(data + "P.mdb").constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        if (c.mode == 2)
            prompter.queue(win::Answer::Yes); // the warning before an import
        const QByteArray project = testenv::readFile(data + "P.mdb");
        EXPECT_FALSE(act(c.mode, c.kind));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        expectNoRunLeft(c.what);
        const QStringList texts = prompter.texts();
        EXPECT_FALSE(texts.filter(QStringLiteral("有用户正在使用")).isEmpty()) << texts.join("|").toStdString();
        EXPECT_TRUE(texts.filter(QStringLiteral("没有可处理的表格")).isEmpty()) << texts.join("|").toStdString();
        EXPECT_EQ(testenv::readFile(data + "P.mdb"), project);
        EXPECT_TRUE(namesIn(data, "Temp.MDB").isEmpty());
    }
    dao::defaultWorkspace().setBusyTimeout(before);
}

// A cancel asked for while a table is being written is answered before the
// table is done: the sheet stops at the next row, and the workbook the user
// had before is back.
TEST_F(Runs, ACancelDuringATableIsAnsweredBeforeTheTableIsDone)
{
    makeProject(kThreeTables);
    ASSERT_TRUE(testenv::writeFile(books + "P.xls", kOldBook));
    // The steps' rows; at the fifth the writing takes a while, long enough
    // for the run to let the window's events in.
    struct SlowRows : ProgressSink {
        int values = 0;
        bool slowed = false;
        void SetText(const QString &) override {}
        void SetValue(int) override
        {
            if (++values == 5) {
                slowed = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
        }
    } rows;
    bool asked = false;
    win::setEventPump([&] {
        if (!rows.slowed || asked || !gauge || !gauge->IsLoaded())
            return;
        asked = true;
        prompter.queue(win::Answer::Yes);
        QCloseEvent e; // Alt+F4
        QApplication::sendEvent(gauge->windowHandle(), &e);
    });
    prompter.queue(win::Answer::Yes); // replace the workbook
    ctx.Progress = &rows;
    EXPECT_TRUE(act(1, 1));
    ctx.Progress = nullptr;
    expectNoRunLeft("cancelled");
    EXPECT_TRUE(asked);
    EXPECT_TRUE(told("取消转换处理吗?"));
    // The first table has 20 rows at least: the writer stopped long before.
    EXPECT_LT(rows.values, 10);
    EXPECT_EQ(testenv::readFile(books + "P.xls"), kOldBook);
    EXPECT_TRUE(namesIn(books, "Temp.XLS").isEmpty());
    EXPECT_FALSE(told("以下表格未能生成")) << prompter.texts().join("|").toStdString();
}

// An export over an existing workbook whose save at the close fails, and
// whose backup cannot be copied back either, keeps "Temp.XLS": it is the
// user's only copy of the old workbook.
TEST_F(Runs, AnUnsavedExportKeepsTheBackupItCannotPutBack)
{
    for (qint16 kind : {qint16(0), qint16(1)}) {
        SCOPED_TRACE(kind);
        QDir(root).removeRecursively();
        QDir().mkpath(data);
        QDir().mkpath(books);
        prompter.clear();
        makeProject(kThreeTables);
        ASSERT_TRUE(testenv::writeFile(books + "P.xls", kOldBook));
        std::optional<testenv::FileSizeLimit> fullDisk;
        // The disk fills up before the last step, which saves the workbook.
        win::setEventPump([&] {
            if (ctx.G_StepIndex == 2 && !fullDisk)
                fullDisk.emplace(0);
        });
        prompter.queue(win::Answer::Yes);
        act(1, kind);
        fullDisk.reset();
        win::setEventPump(nullptr);
        expectNoRunLeft("unsaved");
        EXPECT_TRUE(told("无法保存")) << prompter.texts().join("|").toStdString();
        EXPECT_TRUE(told("无法恢复到")) << prompter.texts().join("|").toStdString();
        EXPECT_EQ(testenv::readFile(books + "Temp.XLS"), kOldBook);
    }
}

// The guard the drivers hold ends what an action left, also for the main
// window's own refusals.
TEST_F(Runs, GuardEndsTheRun)
{
    ctx.Inprocess = true;
    controlsOn = false;
    timerOn = true;
    win::setWaitCursor(true);
    {
        RunGuard guard(ctx);
    }
    EXPECT_FALSE(ctx.Inprocess);
    EXPECT_TRUE(controlsOn);
    EXPECT_FALSE(timerOn);
    EXPECT_FALSE(win::waitCursorShown());
}
