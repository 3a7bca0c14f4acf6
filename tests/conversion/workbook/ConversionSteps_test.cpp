// The steps of the runs, driven in a loop as the run drivers drive them:
// which job goes to which sheet, the progress, the end of a run, what the
// user is told about tables that were not written or read, and round trips
// of filled-in workbooks back into the project database.
#include "conversion/workbook/ConversionSteps.h"

#include "conversion/formulas/formula_sheet.h"
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"
#include "conversion/workbook/ColumnLayout.h"
#include "conversion/workbook/basConvertFun.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "conversion/workbook/workbook_lifecycle.h"
#include "platform/dao/catalogue.h"
#include "platform/dao/dao.h"
#include "tests/conversion/workbook/project_fixture.h"
#include "tests/platform/xlscrt/xlrd_dump.h"
#include "tests/support/test_env.h"
#include "tools/projects/project_maker.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace lirvane;

// Texts in failure messages as text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kDb = QStringLiteral("P.mdb");
const QString kBook = QStringLiteral("P.xls");

// Three tables with free rows: a key text, an amount, a date and a remark;
// a key, a quantity and an amount; a key alone. "Table01" lies before them
// (the report run's first table).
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
col 开户日期 | 7 | 10 | | 1 | KHRQ | 180 | 1 | 0 | 0 | 开户日期
col 备注 | 8 | 20 | | 1 | BZ | 200 | 0 | 0 | 0 | 备注
data 中国工商银行城东支行 | 250,000.00 | 2001-03-15 | 基本户
data 中国银行开发区支行 | 62,077.50 | 2002-11-05 | ~

datatable Table03-10
col 名称及规格 | 8 | 40 | | 1 | MC | 320 | 0 | 6 | 0 | 名称及规格
col 数量 | 2 | 10 | | 2 | SL | 120 | 2 | 0 | 0 | 数量
col 账面价值 | 5 | -1 | 2 | 2 | ZMJZ | 200 | 2 | 0 | 0 | 账面价值
data Y160型电动机 | 120 | 390,000.00
data 联轴器 | 300 | 10,377.75

datatable Table04-01
col 设备名称 | 8 | 40 | | 1 | SBMC | 320 | 0 | 6 | 0 | 设备名称
data 数控车床
data 立式加工中心
)";

const QStringList kBankFields{"KHYH", "ZMJZ", "KHRQ", "BZ"};
const QStringList kStockFields{"MC", "SL", "ZMJZ"};
const QStringList kMachineFields{"SBMC"};

// Where a run reports its progress, kept for the test.
struct RecordedProgress : ProgressSink {
    void SetText(const QString &text) override { texts << text; }
    void SetValue(int value) override { values.push_back(value); }
    QStringList texts;
    std::vector<int> values;
};

class Steps : public ::testing::Test {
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
        ctx.Prompter = &prompter;
        ctx.Progress = &progress;
        ctx.EnableFormControls = [this](bool on) { controlsEnabled = on; };
        ctx.Project = ProjectLine{"P", QStringLiteral("华夏机械厂整体资产评估"), QStringLiteral("华夏机械厂"),
                                  QStringLiteral("华夏机械厂"), "2003-06-30"};
    }
    void TearDown() override
    {
        if (ctx.BookOpen) {
            XlsSelectBook(ctx.G_BookHandle);
            XlsCloseBook(XLS_CURRENT_BOOK);
        }
        G_Tables.clear();
        G_ChartCode = 0;
        SetDataFolderSource(nullptr);
    }

    // The project database from the header and the tables' description.
    void makeProject(const QString &tables, int chart = 0)
    {
        const QString description = root + "/P.txt";
        ASSERT_TRUE(testenv::writeFile(description, fixture::projectDescriptionHead(chart) + tables.toUtf8()));
        const QString error = tools::makeProject(description, data + kDb, true);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    void makeProjectFrom(const QString &descriptionPath)
    {
        const QString error = tools::makeProject(descriptionPath, data + kDb, true);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    QString rows(const QString &code, const QStringList &fields)
    {
        return fixture::tableText(data, kDb, code, fields);
    }

    // The work list of the tables at positions first, first + 1, ... of
    // G_Tables; detailOnly keeps the tables with free rows.
    static std::vector<TableJob> workList(int first, bool detailOnly = false)
    {
        std::vector<TableJob> jobs;
        for (size_t p = size_t(first); p < G_Tables.size(); ++p) {
            const clsTable *t = G_Tables[p].get();
            if (!t || (detailOnly && t->TableType() > 2))
                continue;
            jobs.push_back(TableJob{t->TableName(), t->szCaption(1) + t->szCaption(2) + t->szCaption(3) + t->szCaption(4),
                                    t->szCaption(0), t->TableType(), t->CalcMode(), 0});
        }
        return jobs;
    }

    // The export drivers' part: the tables, the work list (a detail run the
    // lines chosen), the workbook from its template, the cover, the loop.
    void runExport(qint16 kind, std::vector<int> chosen = {})
    {
        ctx.SaveExcelType = kind;
        ctx.G_ChartCode = ReadChartCode(data, kDb);
        const int count = kind == 2 ? LoadTablesAll(kDb) : LoadTables(kDb);
        ASSERT_GT(count, 0);
        ctx.Jobs = workList(kind == 2 ? 1 : 2, kind == 1);
        qint16 jobs = qint16(ctx.Jobs.size());
        if (kind == 1) {
            ctx.SaveChoice.ListCount = jobs;
            FillSaveChoiceList(ctx.Jobs, ctx.SaveChoice);
            ctx.SaveChoice.Choose(chosen);
        }
        ctx.Inprocess = true;
        ASSERT_TRUE(OpenExportWorkbook(ctx, kBook, jobs, kind));
        WriteCoverSheet(ctx);
        loop([&] {
            if (kind == 0)
                ExportStepDeclaration(ctx, kDb);
            else if (kind == 1)
                ExportStepDetail(ctx, kDb);
            else
                ExportStepReport(ctx, kDb);
        });
    }

    // The declaration import driver's part.
    void runDeclarationImport()
    {
        ctx.SaveExcelType = 0;
        ctx.G_ChartCode = ReadChartCode(data, kDb);
        const int count = LoadTables(kDb);
        ASSERT_GT(count, 0);
        ctx.Jobs = workList(2);
        ctx.Inprocess = true;
        ASSERT_TRUE(OpenImportWorkbook(ctx, kBook, qint16(count)));
        loop([&] { ImportStepDeclaration(ctx, data, kDb, kBook); });
    }

    // The detail import driver's scan: from sheet 4 on, every sheet whose A1
    // holds a table code, up to the first sheet with an empty A1.
    std::vector<TableJob> scanDetailBook()
    {
        std::vector<TableJob> jobs;
        ctx.SaveExcelType = 1;
        ctx.G_ChartCode = ReadChartCode(data, kDb);
        EXPECT_GT(LoadTables(kDb), 0);
        EXPECT_TRUE(OpenImportWorkbook(ctx, kBook, 0));
        for (int s = 4; XlsSheetNo(s) == 1; ++s) {
            const QString code = GetCellStr(CELL("A1", 0, 0));
            if (code.isEmpty())
                break;
            for (TableJob &job : workList(2)) {
                if (job.TableName == code) {
                    job.SheetNo = qint16(s);
                    jobs.push_back(job);
                    break;
                }
            }
        }
        CloseImportWorkbook(ctx, true);
        return jobs;
    }

    void runDetailImport(const std::vector<TableJob> &jobs, std::vector<int> chosen)
    {
        ctx.Jobs = jobs;
        ctx.ReadChoice.ListCount = qint16(jobs.size());
        FillReadChoiceList(ctx.Jobs, ctx.ReadChoice, 1);
        ctx.ReadChoice.Choose(chosen);
        ctx.Finished = false;
        ctx.Inprocess = true;
        ASSERT_TRUE(OpenImportWorkbook(ctx, kBook, qint16(jobs.size())));
        loop([&] { ImportStepDetail(ctx, data, kDb, kBook); });
    }

    // The drivers' loop, with a bound in place of the user's patience.
    template <class Step> void loop(Step step)
    {
        for (int pass = 0; !ctx.Finished && !ctx.Break; ++pass) {
            ASSERT_LT(pass, 100) << "the run never ended";
            step();
        }
    }

    // Opens the run's workbook for changing, as a user who fills it in.
    void editBook(const std::function<void()> &edit)
    {
        int32_t h = 0;
        ASSERT_EQ(1, XlsOpenBook(books + kBook, XLS_OPEN_EXISTING, h));
        edit();
        ASSERT_EQ(1, XlsCloseBook(h));
    }

    QJsonObject dumpBook() { return xlstest::dump(books + kBook); }
    static int sheetCount(const QJsonObject &d) { return int(d.value("sheets").toArray().size()); }
    static QString a1(const QJsonObject &d, int sheet) { return xlstest::cell(d, sheet, "A1").value("v").toString(); }

    QString root, data, books;
    RunContext ctx;
    win::ScriptedPrompter prompter;
    RecordedProgress progress;
    bool controlsEnabled = false;
};

// ---------------------------------------------------------------- exports

// Three tables: three calls write sheets 5, 6 and 7, the third also the
// formula sheet 8, finishes the run and closes (saves) the workbook.
TEST_F(Steps, DeclarationExportOfThreeTables)
{
    makeProject(kThreeTables);
    ctx.SaveExcelType = 0;
    ctx.G_ChartCode = ReadChartCode(data, kDb);
    ASSERT_EQ(3, LoadTables(kDb));
    ctx.Jobs = workList(2);
    ASSERT_TRUE(OpenExportWorkbook(ctx, kBook, 3, 0));
    for (int call = 1; call <= 3; ++call) {
        ExportStepDeclaration(ctx, kDb);
        EXPECT_EQ(call, ctx.G_StepIndex);
        EXPECT_EQ(call == 3, ctx.Finished) << call;
        EXPECT_EQ(call != 3, ctx.BookOpen) << call;
    }
    EXPECT_TRUE(controlsEnabled);
    EXPECT_FALSE(ctx.Inprocess);
    EXPECT_EQ((std::vector<int>{0, 10, 20, 30}), progress.values);
    EXPECT_EQ((QStringList{QStringLiteral("正在生成货币资金--银行存款清查评估明细表"),
                           QStringLiteral("正在生成存货--产成品清查评估明细表"),
                           QStringLiteral("正在生成机器设备清查评估明细表"), QStringLiteral("正在设置计算公式")}),
              progress.texts);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();

    const QJsonObject d = dumpBook();
    ASSERT_EQ(9, sheetCount(d));
    const char *codes[] = {"Table03-02", "Table03-10", "Table04-01"};
    const char *names[] = {"3-2", "3-10", "4-1"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(codes[k], a1(d, k + 5)) << k;
        EXPECT_EQ(names[k], xlstest::sheet(d, k + 5).value("name").toString()) << k;
    }
    EXPECT_EQ(QStringLiteral("计算公式"), xlstest::sheet(d, 8).value("name").toString());
}

// A report run: its work list starts with "Table01", its table objects are
// the entries k + 1, and there is no formula sheet.
TEST_F(Steps, ReportExportWritesNoFormulaSheet)
{
    makeProject(kThreeTables);
    runExport(2);
    EXPECT_TRUE(ctx.Finished);
    EXPECT_FALSE(ctx.BookOpen);
    EXPECT_EQ(4, ctx.G_StepIndex);
    // Each table object got its own layout's last column (the leading number
    // column counted): Table01 2, Table03-02 4, Table03-10 3, Table04-01 1.
    const qint16 lastColumns[] = {2, 4, 3, 1};
    for (int p = 1; p <= 4; ++p)
        EXPECT_EQ(lastColumns[p - 1], TableAt(p).SumCol(2)) << p;
    EXPECT_LE(prompter.texts().size(), 1);

    const QJsonObject d = dumpBook();
    ASSERT_EQ(9, sheetCount(d));
    EXPECT_EQ(QStringLiteral("1"), xlstest::sheet(d, 5).value("name").toString());
    for (int s = 5; s < 9; ++s)
        EXPECT_NE(QStringLiteral("计算公式"), xlstest::sheet(d, s).value("name").toString()) << s;
}

// A detail run with lines 2 and 5 of 8 chosen: work-list entry 2 on sheet
// 5, entry 5 on sheet 6, and the second call ends the run.
TEST_F(Steps, DetailExportOfTheChosenLines)
{
    QString tables;
    for (int i = 1; i <= 8; ++i) {
        tables += QStringLiteral("tableinf Table03-0%1 | 3-%1 | 表%1 | ~ | 明细表 | 2 | 0 | Table03 | %1 | 0\n").arg(i);
        tables += QStringLiteral("datatable Table03-0%1\ncol 名称 | 8 | 20 | | 1 | MC | 300 | 0 | 6 | 0 | 名称\n"
                                 "data 第%1表的行\n")
                      .arg(i);
    }
    makeProject(tables);
    ctx.SaveExcelType = 1;
    ASSERT_EQ(8, LoadTables(kDb));
    ctx.Jobs = workList(2, true);
    ctx.SaveChoice.ListCount = 8;
    FillSaveChoiceList(ctx.Jobs, ctx.SaveChoice);
    ctx.SaveChoice.Choose({2, 5});
    ASSERT_TRUE(OpenExportWorkbook(ctx, kBook, 8, 1));

    ExportStepDetail(ctx, kDb);
    EXPECT_EQ(1, ctx.G_StepIndex);
    EXPECT_FALSE(ctx.Finished);
    ASSERT_FALSE(progress.values.empty());
    EXPECT_EQ(0, progress.values.front());
    EXPECT_EQ(QStringLiteral("正在生成表3明细表"), progress.texts.value(0));
    ExportStepDetail(ctx, kDb);
    EXPECT_TRUE(ctx.Finished);
    EXPECT_FALSE(ctx.BookOpen);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();

    const QJsonObject d = dumpBook();
    ASSERT_EQ(7, sheetCount(d));
    EXPECT_EQ("Table03-03", a1(d, 5));
    EXPECT_EQ("Table03-06", a1(d, 6));
    EXPECT_EQ(QStringLiteral("第6表的行"), xlstest::cell(d, 6, "B8").value("v").toString());
}

// The lists of the choice dialogs: the sheet name fitted to 10 bytes before
// the title, the code, and (imports) the sheet number; the import's caption
// gets the kind once, however often it is filled.
TEST(ChoiceLists, LinesOfTheWorkList)
{
    const std::vector<TableJob> jobs{
        {"Table03-02", QStringLiteral("银行存款明细表"), "3-2", 2, 0, 5},
        {"Table04-01", QStringLiteral("机器设备明细表"), QStringLiteral("表4-1"), 1, 0, 7},
        {"Table05", QStringLiteral("长期投资"), "5", 3, 0, 9},
    };
    ChoiceModel save;
    save.lstData[2] << "left over";
    save.ListCount = 2; // only the first two are offered
    FillSaveChoiceList(jobs, save);
    EXPECT_EQ((QStringList{QStringLiteral("3-2       银行存款明细表"), QStringLiteral("表4-1     机器设备明细表")}),
              save.lstData[0]);
    EXPECT_EQ((QStringList{"Table03-02", "Table04-01"}), save.lstData[1]);
    EXPECT_TRUE(save.lstData[2].isEmpty());

    ChoiceModel read;
    read.Caption = QStringLiteral("Excel数据读入选择");
    read.ListCount = 3;
    FillReadChoiceList(jobs, read, 1);
    FillReadChoiceList(jobs, read, 0);
    EXPECT_EQ(QStringLiteral("Excel数据读入选择【清查评估申报表】"), read.Caption);
    FillReadChoiceList(jobs, read, 1);
    EXPECT_EQ(QStringLiteral("Excel数据读入选择【清查评估明细表】"), read.Caption);
    EXPECT_EQ(3, read.lstData[0].size());
    EXPECT_EQ((QStringList{"5", "7", "9"}), read.lstData[2]);
    EXPECT_EQ(QStringLiteral("5         长期投资"), read.lstData[0].value(2));
}

// A step called after the user's cancel does nothing at all, whatever its
// kind: no job looked at (the work list is empty), no progress, the step
// index where it was.
TEST_F(Steps, StepAfterBreakDoesNothing)
{
    const struct {
        const char *name;
        std::function<void(RunContext &)> step;
    } cases[] = {
        {"declaration export", [](RunContext &c) { ExportStepDeclaration(c, kDb); }},
        {"detail export", [](RunContext &c) { ExportStepDetail(c, kDb); }},
        {"report export", [](RunContext &c) { ExportStepReport(c, kDb); }},
        {"declaration import", [this](RunContext &c) { ImportStepDeclaration(c, data, kDb, kBook); }},
        {"detail import", [this](RunContext &c) { ImportStepDetail(c, data, kDb, kBook); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunContext run;
        RecordedProgress p;
        run.Progress = &p;
        run.Prompter = &prompter;
        run.Break = true;
        run.G_StepIndex = 1;
        run.G_StepCount = 2;
        run.SaveChoice.Choose({0, 1});
        run.ReadChoice.Choose({0, 1});
        ASSERT_NO_THROW(c.step(run));
        EXPECT_EQ(1, run.G_StepIndex);
        EXPECT_FALSE(run.Finished);
        EXPECT_TRUE(p.texts.isEmpty());
        EXPECT_TRUE(p.values.empty());
    }
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// Jobs that write nothing (no column definitions; more columns than a form
// holds) still get their sheets, which say so in A1 and carry no table code,
// so the later tables and the formula sheet keep their numbers; the user is
// told at the end which tables were not written and why.
TEST_F(Steps, JobsThatWriteNothingKeepTheirSheetsAndAreTold)
{
    QString wide = QStringLiteral("tableinf Table03-06 | 3-6 | 宽表 | ~ | 明细表 | 2 | 0 | Table03 | 6 | 0\n"
                                  "datatable Table03-06\n");
    // 25 columns and the number column fill A to Z; the form's remarks
    // column would be the 27th.
    for (int i = 1; i <= 25; ++i)
        wide += QStringLiteral("col 列%1 | 8 | 10 | | 1 | C%1 | 100 | 0 | %2 | 0 | 列%1\n").arg(i).arg(i == 1 ? 6 : 0);
    makeProject(QStringLiteral("tableinf Table03-02 | 3-2 | 货币资金 | ~ | 明细表 | 2 | 0 | Table03 | 2 | 0\n"
                               "tableinf Table03-05 | 3-5 | 无列表 | ~ | 明细表 | 2 | 0 | Table03 | 5 | 0\n") +
                wide +
                QStringLiteral("tableinf Table03-10 | 3-10 | 存货 | ~ | 明细表 | 2 | 0 | Table03 | 10 | 0\n"
                               "datatable Table03-02\ncol 开户银行 | 8 | 40 | | 1 | KHYH | 360 | 0 | 6 | 0 | 开户银行\n"
                               "datatable Table03-10\ncol 名称 | 8 | 40 | | 1 | MC | 320 | 0 | 6 | 0 | 名称\n"));
    runExport(0);
    EXPECT_TRUE(ctx.Finished);

    const QJsonObject d = dumpBook();
    ASSERT_EQ(10, sheetCount(d));
    EXPECT_EQ("Table03-02", a1(d, 5));
    for (int s : {6, 7}) {
        EXPECT_TRUE(a1(d, s).startsWith(QStringLiteral("本表未能生成"))) << s << " " << a1(d, s).toStdString();
        EXPECT_FALSE(a1(d, s).startsWith("Table")) << s;
    }
    EXPECT_EQ(QStringLiteral("3-5"), xlstest::sheet(d, 6).value("name").toString());
    EXPECT_EQ("Table03-10", a1(d, 8));
    EXPECT_EQ(QStringLiteral("计算公式"), xlstest::sheet(d, 9).value("name").toString());

    ASSERT_EQ(1, prompter.texts().size());
    const QString told = prompter.texts().front();
    EXPECT_TRUE(told.startsWith(QStringLiteral("以下表格未能生成:"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("3-5 无列表明细表"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("3-6 宽表明细表"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("超出工作表的A到Z列"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("3-2 "))) << told.toStdString();
    EXPECT_TRUE(ctx.TablesNotDone.isEmpty());
}

// In a detail workbook the sheet of a table that could not be written does
// not end the import's scan: the tables after it are still offered, each on
// its own sheet.
TEST_F(Steps, DetailSheetNotWrittenDoesNotHideLaterTables)
{
    makeProject(QStringLiteral("tableinf Table03-02 | 3-2 | 货币资金 | ~ | 明细表 | 2 | 0 | Table03 | 2 | 0\n"
                               "tableinf Table03-05 | 3-5 | 无列表 | ~ | 明细表 | 2 | 0 | Table03 | 5 | 0\n"
                               "tableinf Table04-01 | 4-1 | 机器设备 | ~ | 明细表 | 1 | 0 | Table04 | 1 | 0\n"
                               "datatable Table03-02\ncol 开户银行 | 8 | 40 | | 1 | KHYH | 360 | 0 | 6 | 0 | 开户银行\n"
                               "data 工商银行\n"
                               "datatable Table04-01\ncol 设备名称 | 8 | 40 | | 1 | SBMC | 320 | 0 | 6 | 0 | 设备名称\n"
                               "data 数控车床\n"));
    runExport(1, {0, 1, 2});
    ASSERT_TRUE(ctx.Finished);
    ASSERT_EQ(1, prompter.texts().size());
    EXPECT_TRUE(prompter.texts().front().contains(QStringLiteral("3-5 无列表明细表"))) << prompter.texts().front().toStdString();

    const std::vector<TableJob> found = scanDetailBook();
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ("Table03-02", found[0].TableName);
    EXPECT_EQ(5, found[0].SheetNo);
    EXPECT_EQ("Table04-01", found[1].TableName);
    EXPECT_EQ(7, found[1].SheetNo);
}

// A project whose catalogue holds fewer tables than the formulas of its
// summary tables refer to: the export finishes, the formula sheet follows
// the table sheets, and the user is told which formula cells it does not
// list. Both charts.
class ShortCatalogue : public Steps, public ::testing::WithParamInterface<const char *> {};

TEST_P(ShortCatalogue, TellsWhatTheFormulaSheetLeavesOut)
{
    makeProjectFrom(testenv::sourceDir() + "/tests/conversion/workbook/" + GetParam());
    runExport(0);
    ASSERT_TRUE(ctx.Finished);
    const int count = ctx.G_StepCount;
    const QJsonObject d = dumpBook();
    ASSERT_EQ(count + 6, sheetCount(d));
    EXPECT_EQ(QStringLiteral("计算公式"), xlstest::sheet(d, count + 5).value("name").toString());
    ASSERT_EQ(1, prompter.texts().size());
    const QString told = prompter.texts().front();
    EXPECT_TRUE(told.contains(QStringLiteral("以下内容未能写入:\n计算公式表未列出工作表“2”中"))) << told.toStdString();
    // Cells of a column in a row after another are named as one range.
    if (QString::fromLatin1(GetParam()) == "short-general.txt") {
        EXPECT_TRUE(told.contains(QStringLiteral("工作表“2”中G25:G26、G28:G29、G32:G37、G39:G40、G42:G45、G47:G68、G70的公式")))
            << told.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Charts, ShortCatalogue, ::testing::Values("short-general.txt", "short-second.txt"));

// A declaration export of a whole sample project of each chart: every summary
// sheet shows its layout's codes and items, and the formula sheet lists every
// formula cell of the summary tables, row by row, with nothing left out.
class FullSample : public Steps, public ::testing::WithParamInterface<const char *> {};

TEST_P(FullSample, SummarySheetsAndFormulaSheet)
{
    makeProjectFrom(testenv::sourceDir() + "/tools/projects/" + GetParam());
    runExport(0);
    ASSERT_TRUE(ctx.Finished);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();
    const int count = ctx.G_StepCount;
    const QJsonObject d = dumpBook();
    ASSERT_EQ(count + 6, sheetCount(d));

    // The summary sheets: A1 the code, then one row per layout row.
    std::vector<QStringList> expectedFormulaRows;
    int summaries = 0;
    for (int k = 0; k < count; ++k) {
        const TableJob &job = ctx.Jobs[size_t(k)];
        SCOPED_TRACE(job.TableName.toStdString());
        EXPECT_EQ(job.TableName, a1(d, k + 5));
        EXPECT_EQ(job.SheetName, xlstest::sheet(d, k + 5).value("name").toString());
        const clsTable &t = *G_Tables[size_t(k) + 2];
        if (job.TableType <= 2)
            continue;
        ++summaries;
        ASSERT_GT(t.TableRow(), 0);
        for (int r = 1; r <= t.TableRow(); ++r) {
            const QString row = QString::number(r + 7);
            EXPECT_EQ(t.szCaptionData(1, r), xlstest::cell(d, k + 5, "A" + row).value("v").toString()) << r;
            EXPECT_EQ(t.szCaptionData(2, r), xlstest::cell(d, k + 5, "B" + row).value("v").toString()) << r;
        }
        EXPECT_TRUE(xlstest::cell(d, k + 5, "A" + QString::number(t.TableRow() + 8)).isEmpty());
        for (const FormulaCell &c : BuildFormulaCells(G_ChartCode, k + 2)) {
            if (!c.Formula.isEmpty())
                expectedFormulaRows.push_back({job.SheetName, ColumnLetter(c.Col) + QString::number(c.Row + 7),
                                               "\"" + c.Formula + "\""});
        }
    }
    EXPECT_EQ(G_ChartCode == 1 ? 10 : 9, summaries);

    // The formula sheet: the rows of every summary table, in order.
    const int f = count + 5;
    EXPECT_EQ(QStringLiteral("计算公式"), xlstest::sheet(d, f).value("name").toString());
    ASSERT_EQ(size_t(G_ChartCode == 1 ? 190 : 154), expectedFormulaRows.size());
    for (size_t i = 0; i < expectedFormulaRows.size(); ++i) {
        const QString row = QString::number(i + 1);
        const QStringList got = {xlstest::cell(d, f, "A" + row).value("v").toString(),
                                 xlstest::cell(d, f, "B" + row).value("v").toString(),
                                 xlstest::cell(d, f, "C" + row).value("v").toString()};
        ASSERT_EQ(expectedFormulaRows[i], got) << "formula sheet row " << row.toStdString();
    }
    EXPECT_TRUE(xlstest::cell(d, f, "A" + QString::number(expectedFormulaRows.size() + 1)).isEmpty());

    // Spot rows of every builder, as the formulas of the charts give them for
    // this sample (sheet, cell, formula).
    struct Spot {
        int chart;
        const char *sheet, *cell, *formula;
    };
    const Spot spots[] = {
        {0, "2", "D8", "'3'!D24"},
        {0, "2", "D70", "'11'!D15"},
        {0, "3", "D8", "SUM('3-1-1'!E29,'3-1-2'!G29,'3-1-3'!E29)"},
        {0, "3", "D24", "SUM(D8,D9,D10,D13,D14,D15,D16,D17,D18,D19,D20,D21,D22,D23)"},
        {0, "3-2", "D12", "D10-D11"},
        {0, "3-10", "D21", "D19-D20"},
        {0, "4", "D8", "'4-1'!F29"},
        {0, "5", "C8", "SUM(C9:C11)"},
        {0, "5", "D22", "SUM(D8,D12,D16,D17,D20,D21)"},
        {0, "9", "D22", "SUM(D8:D21)"},
        {0, "10", "D14", "SUM(D8:D13)"},
        {0, "11", "D15", "SUM(D8,D9,D10,D12,D14)"},
        {1, "2", "D9", "'3'!D8"},
        {1, "2", "D103", "SUM(D92,D102)"},
        {1, "3", "D31", "SUM(D8:D10)-D11+SUM(D12:D13)+SUM(D19:D30)"},
        {1, "3-3", "D11", "SUM(D8,D9,D10)"},
        {1, "4", "D11", "SUM(D8,D9)-D10"},
        {1, "6", "C8", "SUM(C9,C10,C11)"},
        {1, "8-3", "D14", "SUM(D8:D13)"},
        {1, "10", "D30", "SUM(D8:D29)"},
        {1, "11", "D18", "SUM(D8:D15)+D17"},
        {1, "11-8", "D10", "SUM(D8:D9)"},
        {1, "12", "D17", "SUM(D15:D16)+SUM(D8:D11)+D13"},
    };
    int spotsSeen = 0;
    for (const Spot &spot : spots) {
        if (spot.chart != G_ChartCode)
            continue;
        ++spotsSeen;
        const QStringList want = {QString::fromUtf8(spot.sheet), QString::fromUtf8(spot.cell),
                                  "\"" + QString::fromUtf8(spot.formula) + "\""};
        EXPECT_NE(expectedFormulaRows.end(), std::find(expectedFormulaRows.begin(), expectedFormulaRows.end(), want))
            << spot.sheet << "!" << spot.cell;
    }
    EXPECT_GT(spotsSeen, 10);
}

INSTANTIATE_TEST_SUITE_P(Samples, FullSample, ::testing::Values("g-full.txt", "s-full.txt"));

// A new user's first export of each kind on each sample project: every
// table the run writes has its column definitions, and the run ends without
// a warning.
class SampleExports : public Steps, public ::testing::WithParamInterface<const char *> {};

TEST_P(SampleExports, EachKindEndsWithoutAWarning)
{
    makeProjectFrom(testenv::sourceDir() + "/tools/projects/" + GetParam());
    for (qint16 kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        QFile::remove(books + kBook);
        prompter.clear();
        ctx.Finished = false;
        ctx.Break = false;
        ctx.SaveChoice = ChoiceModel{};
        std::vector<int> all;
        if (kind == 1) {
            ASSERT_GT(LoadTables(kDb), 0);
            for (size_t i = 0; i < workList(2, true).size(); ++i)
                all.push_back(int(i));
        }
        runExport(kind, all);
        ASSERT_TRUE(ctx.Finished);
        EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleExports,
                         ::testing::Values("general.txt", "second.txt", "g-full.txt", "s-full.txt"));

// ---------------------------------------------------------------- imports

// What a user types into the form of "Table03-02" (columns: A number, B
// bank, C amount, D date, E remark): a number, an amount typed as text with
// thousands separators, a date as a date and as text, a row without its
// key, a formula.
void fillBankForm()
{
    XlsSheetNo(5);
    XlsPutStr(QStringLiteral("工商银行"), "B8");
    XlsPutDouble(1234.5, "C8");
    XlsPutDouble(37802, "D8"); // 2003-06-30
    XlsPutStr(QStringLiteral("基本户"), "E8");
    XlsPutStr(QStringLiteral("建设银行"), "B9");
    XlsPutStr(QStringLiteral("1,234.50"), "C9");
    XlsPutStr(QStringLiteral("2003-07-01"), "D9");
    XlsPutDouble(99, "C10"); // no key: not read
    XlsPutStr(QStringLiteral("农业银行"), "B11");
    ASSERT_EQ(1, XlsPutFunc(QStringLiteral("=SUM(C8,C10)"), 0, "C11"));
    XlsPutStr(QStringLiteral("公式"), "E11");
}
const char *const kBankRead = "工商银行|1234.5|2003-06-30|基本户/建设银行|1234.5|2003-07-01|/农业银行|1333.5||公式";

// A declaration workbook exported, filled in and read back: the filled rows
// replace the table's rows; the tables whose forms stayed empty are emptied.
// Both charts.
class DeclarationRoundTrip : public Steps, public ::testing::WithParamInterface<int> {};

TEST_P(DeclarationRoundTrip, FilledFormsReadBack)
{
    {
        makeProject(kThreeTables, GetParam());
        runExport(0);
        ASSERT_TRUE(ctx.Finished);
        editBook([] {
            fillBankForm();
            XlsSheetNo(7);
            XlsPutStr(QStringLiteral("龙门铣床"), "B8");
        });
        ctx.Finished = false;
        progress = RecordedProgress{};
        runDeclarationImport();
        EXPECT_TRUE(ctx.Finished);
        EXPECT_FALSE(ctx.BookOpen);
        EXPECT_EQ((std::vector<int>{0, 10, 20}), progress.values);
        EXPECT_EQ(QStringLiteral("正在读取机器设备清查评估明细表"), progress.texts.value(2));
        EXPECT_EQ(QString::fromUtf8(kBankRead), rows("Table03-02", kBankFields));
        EXPECT_EQ(QString(), rows("Table03-10", kStockFields));
        EXPECT_EQ(QStringLiteral("龙门铣床"), rows("Table04-01", kMachineFields));
        EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Charts, DeclarationRoundTrip, ::testing::Values(0, 1));

// A sheet whose A1 does not hold its table's code is not read: that table
// keeps its rows. A field its data table lacks is left out of the rows
// written. The user is told both at the end of the run, in one message.
TEST_F(Steps, TablesNotReadKeepTheirRowsAndAreTold)
{
    makeProject(kThreeTables);
    runExport(0);
    editBook([] {
        fillBankForm();
        XlsSheetNo(6);
        XlsPutStr(QStringLiteral("Table09"), "A1");
        XlsPutStr(QStringLiteral("新产品"), "B8");
    });
    // A column added to the catalogue after the export, whose field the
    // data table does not have.
    {
        dao::Database db = dao::defaultWorkspace().openDatabase(data + kDb);
        catalogue::appendRows(db, std::vector<catalogue::TableColInfRow>{fixture::colRow(
                                      "Table03-02", 5, fixture::Col{"经办人", "8", "10", "", "", "JBR", ""})});
        db.close();
    }
    const QString stockBefore = rows("Table03-10", kStockFields);
    prompter.clear();
    ctx.Finished = false;
    runDeclarationImport();
    EXPECT_TRUE(ctx.Finished);
    EXPECT_EQ(stockBefore, rows("Table03-10", kStockFields));
    EXPECT_EQ(QString::fromUtf8(kBankRead), rows("Table03-02", kBankFields));
    // The tables read, for the driver's record of them; the one not read
    // is not among them.
    EXPECT_EQ((QStringList{"Table03-02", "Table04-01"}), ctx.TablesRead);

    ASSERT_EQ(1, prompter.texts().size());
    const QString told = prompter.texts().front();
    EXPECT_TRUE(told.startsWith(QStringLiteral("以下表格未能读入"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("3-10 存货--产成品清查评估明细表(第7张工作表的A1单元格不是该表的代码)")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("以下内容未能读入:\n3-2 货币资金--银行存款清查评估明细表:数据表中没有字段JBR")))
        << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("4-1"))) << told.toStdString();
}

// An error inside an import step leaves the step index where it was; the
// next pass does the same job again.
TEST_F(Steps, ImportStepRetriesAfterAnError)
{
    makeProject(kThreeTables);
    runExport(0);
    editBook([] { fillBankForm(); });
    ASSERT_EQ(3, LoadTables(kDb));
    ctx.Jobs = workList(2);
    ctx.Finished = false;
    ASSERT_TRUE(OpenImportWorkbook(ctx, kBook, 3));
    G_Tables.resize(2); // the job's table object is gone
    ImportStepDeclaration(ctx, data, kDb, kBook);
    EXPECT_EQ(0, ctx.G_StepIndex);
    EXPECT_FALSE(ctx.Finished);
    EXPECT_NE(QString::fromUtf8(kBankRead), rows("Table03-02", kBankFields));
    ASSERT_EQ(3, LoadTables(kDb));
    ImportStepDeclaration(ctx, data, kDb, kBook);
    EXPECT_EQ(1, ctx.G_StepIndex);
    EXPECT_EQ(QString::fromUtf8(kBankRead), rows("Table03-02", kBankFields));
}

// A detail workbook with a sheet of notes between two tables: the scan
// offers the tables on sheets 5 and 7, and choosing the second reads sheet
// 7, where that table was found; the other tables keep their rows.
TEST_F(Steps, DetailImportReadsTheSheetTheTableWasFoundOn)
{
    makeProject(kThreeTables);
    runExport(1, {0, 1, 2});
    ASSERT_TRUE(ctx.Finished);
    editBook([] {
        XlsSheetNo(6);
        XlsPutStr(QStringLiteral("说明"), "A1");
        XlsSheetNo(7);
        XlsPutStr(QStringLiteral("五轴加工中心"), "B9");
    });
    const QString bankBefore = rows("Table03-02", kBankFields);
    const QString stockBefore = rows("Table03-10", kStockFields);

    const std::vector<TableJob> found = scanDetailBook();
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ("Table03-02", found[0].TableName);
    EXPECT_EQ("Table04-01", found[1].TableName);
    ctx.ReadChoice.Caption = QStringLiteral("Excel数据读入选择");
    runDetailImport(found, {1});
    EXPECT_EQ((QStringList{"5", "7"}), ctx.ReadChoice.lstData[2]);
    EXPECT_EQ(QStringLiteral("Excel数据读入选择【清查评估明细表】"), ctx.ReadChoice.Caption);
    EXPECT_TRUE(ctx.Finished);
    EXPECT_EQ(QStringLiteral("数控车床/五轴加工中心"), rows("Table04-01", kMachineFields));
    EXPECT_EQ(bankBefore, rows("Table03-02", kBankFields));
    EXPECT_EQ(stockBefore, rows("Table03-10", kStockFields));
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();
}

// A detail workbook exported and read back unchanged gives the same rows;
// then the user's changes (an amount typed with separators, a formula, a
// row without its key, a row added below with B1 raised) are what is read.
TEST_F(Steps, DetailRoundTrip)
{
    makeProject(kThreeTables);
    const QString bankBefore = rows("Table03-02", kBankFields);
    const QString stockBefore = rows("Table03-10", kStockFields);
    runExport(1, {0, 1, 2});
    ASSERT_TRUE(ctx.Finished);
    runDetailImport(scanDetailBook(), {0, 1, 2});
    EXPECT_TRUE(ctx.Finished);
    EXPECT_EQ(bankBefore, rows("Table03-02", kBankFields));
    EXPECT_EQ(stockBefore, rows("Table03-10", kStockFields));
    EXPECT_EQ(QStringLiteral("数控车床/立式加工中心"), rows("Table04-01", kMachineFields));

    // Table03-10: columns A number, B name, C quantity, D amount.
    editBook([] {
        XlsSheetNo(6);
        XlsPutStr(QStringLiteral("1,234.50"), "D8");
        // The sum passes over the amount typed as text, as spreadsheets do.
        ASSERT_EQ(1, XlsPutFunc(QStringLiteral("=SUM(D8,D10)"), 0, "D9"));
        XlsPutStr(QStringLiteral("齿轮箱"), "B10");
        XlsPutStr(QStringLiteral("45"), "C10");
        XlsPutDouble(500, "D10");
        XlsPutStr(QStringLiteral("10"), "B1");
        XlsSheetNo(7);
        XlsPutStr(QString(), "B8");
    });
    ctx.Finished = false;
    runDetailImport(scanDetailBook(), {1, 2});
    EXPECT_EQ(QStringLiteral("Y160型电动机|120|1234.5/联轴器|300|500/齿轮箱|45|500"),
              rows("Table03-10", kStockFields));
    EXPECT_EQ(QStringLiteral("立式加工中心"), rows("Table04-01", kMachineFields));
    EXPECT_EQ(bankBefore, rows("Table03-02", kBankFields));
}

// The start of a python3-xlwt script that writes a workbook of ours of the
// given kind ('0' declaration, '1' detail): the sheets before the tables,
// the mark on the fourth and the contents sheet's caption, in "wb".
static QString xlwtBookHead(char kind)
{
    return QStringLiteral(R"(wb = xlwt.Workbook(encoding='utf-8')
for i in range(5):
    ws = wb.add_sheet('S%d' % i)
    if i == 3:
        ws.write(0, 0, 'NUSK-WELB-1.00a'); ws.write(0, 1, '1'); ws.write(0, 2, '%1')
    if i == 4:
        ws.write(0, 0, u'目录')
)").arg(QLatin1Char(kind));
}

// A declaration workbook of this layout written entirely by another
// program (python3-xlwt): numbers, dates with a date format, texts, a row
// without its key, the other tables' forms left empty, and the fixed rows of
// a summary table ("Table04", general chart: six rows, the last one its
// total, which is not read).
TEST_F(Steps, DeclarationWorkbookWrittenByXlwt)
{
    makeProject(QString::fromUtf8(kThreeTables) +
                QStringLiteral("tableinf Table04 | 4 | 固定资产 | | 清查评估汇总表 | 3 | 0 | Table02 | 2 | 0\n"
                               "datatable Table04\ncol 项目 | 8 | 40 | | 1 | XM | 400 | 0 | 6 | 0 | 项目\n"
                               "col 账面原值 | 5 | -1 | 2 | 2 | ZMYZ | 220 | 2 | 0 | 0 | 账面原值\n"
                               "data 旧的行 | 1.00\n"));
    const QString script = QStringLiteral(R"(
import sys, datetime, xlwt
)") + xlwtBookHead('0') + QStringLiteral(R"(date = xlwt.easyxf(num_format_str='yyyy-mm-dd')
amount = xlwt.easyxf(num_format_str='#,##0.00')
for code, name in (('Table03-02', '3-2'), ('Table03-10', '3-10'), ('Table04', '4'), ('Table04-01', '4-1')):
    ws = wb.add_sheet(name)
    ws.write(0, 0, code); ws.write(0, 1, '0' if code == 'Table04' else '1')
    for c in range(6):
        ws.write(1, c, chr(65 + c))
    if code == 'Table03-02':
        ws.write(7, 0, 1); ws.write(7, 1, u'招商银行'); ws.write(7, 2, 1234567.89, amount)
        ws.write(7, 3, datetime.date(2003, 6, 30), date); ws.write(7, 4, u'一般户')
        ws.write(8, 2, 5.0)
        ws.write(9, 1, u'  光大银行  '); ws.write(9, 2, u'1,234.50'); ws.write(9, 4, u'')
    if code == 'Table04':
        for r in range(6):
            ws.write(7 + r, 0, u'项目%d' % (r + 1)); ws.write(7 + r, 1, 100.0 * (r + 1))
wb.save(sys.argv[1])
)");
    QByteArray out, err;
    ASSERT_EQ(0, testenv::runPython(script, {books + kBook}, &out, &err)) << err.toStdString();
    runDeclarationImport();
    EXPECT_TRUE(ctx.Finished);
    EXPECT_EQ(QStringLiteral("招商银行|1234567.89|2003-06-30|一般户/光大银行|1234.5||"),
              rows("Table03-02", kBankFields));
    EXPECT_EQ(QString(), rows("Table03-10", kStockFields));
    EXPECT_EQ(QString(), rows("Table04-01", kMachineFields));
    EXPECT_EQ(QStringLiteral("项目1|100/项目2|200/项目3|300/项目4|400/项目5|500"), rows("Table04", {"XM", "ZMYZ"}));
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();
}

// A detail workbook written by another program (python3-xlwt) with a row
// typed below the last row its B1 names and texts longer than their fields:
// the rows up to B1 are read, the texts cut to their fields, and the end of
// the run tells both, naming the first row not read and the cut cells.
TEST_F(Steps, DetailImportTellsOfRowsBelowTheLastRowAndCutTexts)
{
    makeProject(kThreeTables);
    const QString script = QStringLiteral(R"(
import sys, xlwt
)") + xlwtBookHead('1') + QStringLiteral(R"(ws = wb.add_sheet('3-2')
ws.write(0, 0, 'Table03-02'); ws.write(0, 1, '9')
for c in range(5):
    ws.write(1, c, chr(65 + c))
ws.write(7, 0, '1'); ws.write(7, 1, u'招商银行'); ws.write(7, 2, 100.0)
ws.write(7, 4, u'备注写得比二十个字的字段还要长出好几个字来了')
ws.write(8, 0, '2'); ws.write(8, 1, u'光大银行'); ws.write(8, 2, 200.0)
ws.write(11, 1, u'中信银行'); ws.write(11, 2, 300.0)
wb.save(sys.argv[1])
)");
    QByteArray out, err;
    ASSERT_EQ(0, testenv::runPython(script, {books + kBook}, &out, &err)) << err.toStdString();
    const std::vector<TableJob> found = scanDetailBook();
    ASSERT_EQ(1u, found.size());
    runDetailImport(found, {0});
    EXPECT_TRUE(ctx.Finished);
    EXPECT_EQ(QStringLiteral("招商银行|100||备注写得比二十个字的字段还要长出好几个字/光大银行|200||"),
              rows("Table03-02", kBankFields));
    ASSERT_EQ(1, prompter.texts().size());
    const QString told = prompter.texts().front();
    EXPECT_TRUE(told.startsWith(QStringLiteral("以下内容未能读入:\n"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("3-2 货币资金--银行存款清查评估明细表:第10行以下的内容未读入")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("3-2 货币资金--银行存款清查评估明细表:以下列的文字超出字段长度,"
                                             "读入时被截断:“备注”(E8)")))
        << told.toStdString();
}

} // namespace
