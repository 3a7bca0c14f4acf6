// Lirvane's main window: modes, kinds, the list, the action and its dispatch
// to the run drivers, the window during a run, the menus, and the program's
// single running copy.
#include "conversion/shell/frmMain.h"

#include "conversion/shell/clsEnviron.h"
#include "conversion/shell/frmEnvison.h"
#include "conversion/shell/frmGauge.h"
#include "platform/dao/dao.h"
#include "platform/win/instance.h"
#include "platform/win/prompter.h"
#include "platform/win/registry.h"
#include "tests/support/test_env.h"
#include "tools/projects/project_maker.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMenu>
#include <QProcess>
#include <QFileInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

using namespace lirvane;

namespace {

const QString kGeneralStamp = QStringLiteral("NUSK-WELB-1.00a");
const QString kSecondStamp = QStringLiteral("NUSK-WELB-1.00a_A");

// A sample project of the general chart (chart code 0) or the second (1).
void makeSampleProject(const QString &path, int chart)
{
    const QString description = testenv::sourceDir() + (chart == 0 ? QStringLiteral("/tools/projects/general.txt")
                                                                    : QStringLiteral("/tools/projects/second.txt"));
    const QString error = tools::makeProject(description, path, true);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

// Workbooks written by another program (xlwt): five sheets, the cover
// (sheet 3) holding the stamp in A1, the kind in C1 and the project's name
// in C6. books: path -> [stamp, kind, project].
void makeWorkbooks(const QJsonObject &books)
{
    const char *script = R"PY(
import json, sys, xlwt
books = json.loads(sys.argv[1])
for path, (stamp, kind, project) in books.items():
    wb = xlwt.Workbook(encoding='utf-8')
    for i in range(5):
        ws = wb.add_sheet('S%d' % i)
        if i == 3:
            ws.write(0, 0, stamp)
            ws.write(0, 2, kind)
            ws.write(5, 2, project)
        if i == 4:
            ws.write(0, 0, u'目录')
    wb.save(path)
)PY";
    QByteArray out, err;
    const int rc = testenv::runPython(QString::fromLatin1(script),
                                      {QString::fromUtf8(QJsonDocument(books).toJson(QJsonDocument::Compact))}, &out,
                                      &err);
    ASSERT_EQ(0, rc) << err.toStdString();
}

QJsonArray book(const QString &stamp, const QString &kind, const QString &project)
{
    return QJsonArray{stamp, kind, project};
}

// What a driver was called with.
struct Call {
    int driver = -1;
    QString name;
    bool inprocess = false;
    bool brk = true;
    bool finished = true;
    qint16 mode = 0;
    qint16 kind = -1;
    qint32 chart = -1;
    qint16 selectIndex = 0;
    RunFolders folders;
    QString project;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString name =
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace(u'/', u'_');
        data = testenv::freshDir(name + QStringLiteral("-data")) + u'/';
        books = testenv::freshDir(name + QStringLiteral("-books")) + u'/';
        setFolders(data, books);
    }
    void TearDown() override
    {
        window.reset();
        win::regDeleteKey(win::HKEY_CURRENT_USER, EnvironKey());
    }

    static void setFolders(const QString &d, const QString &b)
    {
        win::regSetString(win::HKEY_CURRENT_USER, EnvironKey(), kSourceDataValue, d);
        win::regSetString(win::HKEY_CURRENT_USER, EnvironKey(), kDestinationDataValue, b);
    }

    // The window, its drivers recording their calls (each run ends as a
    // run that finished: Inprocess cleared). during, when set, runs inside
    // every driver.
    frmMain &open()
    {
        window.reset();
        window = std::make_unique<frmMain>();
        for (int d = 0; d < 5; ++d) {
            window->Drivers[size_t(d)] = [this, d](RunContext &ctx, frmGauge &, const QString &n) {
                Call c;
                c.driver = d;
                c.name = n;
                c.inprocess = ctx.Inprocess;
                c.brk = ctx.Break;
                c.finished = ctx.Finished;
                c.mode = ctx.SelectFlag;
                c.kind = ctx.SaveExcelType;
                c.chart = ctx.G_ChartCode;
                c.selectIndex = ctx.SelectIndex;
                c.folders = ctx.Folders;
                c.project = ctx.Project.ProjectName;
                calls.push_back(c);
                if (during)
                    during(ctx);
                ctx.Inprocess = false;
                return true;
            };
        }
        return *window;
    }

    QStringList lineNames() const
    {
        QStringList out;
        for (int i = 0; i < window->ListView1->topLevelItemCount(); ++i)
            out << window->ListView1->topLevelItem(i)->text(0);
        out.sort();
        return out;
    }

    // Selects the list line named name.
    void selectLine(const QString &name)
    {
        for (int i = 0; i < window->ListView1->topLevelItemCount(); ++i)
            if (window->ListView1->topLevelItem(i)->text(0) == name) {
                window->ListView1->setCurrentItem(window->ListView1->topLevelItem(i));
                return;
            }
        FAIL() << "no line " << name.toStdString();
    }

    win::ScriptedPrompter prompter;
    QString data;
    QString books;
    std::unique_ptr<frmMain> window;
    std::vector<Call> calls;
    std::function<void(RunContext &)> during;
};

// ---------------------------------------------------------------- start

TEST_F(MainWindowTest, StartsWithoutModeEmptyListAndActionDisabled)
{
    makeSampleProject(data + "a.mdb", 0);
    frmMain &w = open();
    EXPECT_EQ(QStringLiteral("Lirvane"), w.windowTitle());
    EXPECT_EQ(0, w.SelectFlag());
    EXPECT_EQ(0, w.SaveExcelType());
    EXPECT_FALSE(w.Context().Inprocess);
    EXPECT_EQ(0, w.ListView1->topLevelItemCount());
    EXPECT_EQ(QStringLiteral("目录"), w.lblTitle->text());
    EXPECT_EQ(QStringLiteral("执行"), w.cmdOkCancel[0]->text());
    EXPECT_FALSE(w.cmdOkCancel[0]->isEnabled());
    EXPECT_EQ(QStringLiteral("退出"), w.cmdOkCancel[1]->text());
    EXPECT_TRUE(w.optTable[0]->isChecked());
    EXPECT_FALSE(w.FileSub[0]->isChecked());
    EXPECT_FALSE(w.FileSub[1]->isChecked());
    EXPECT_EQ(0, w.lstSheetList->count());
    EXPECT_TRUE(w.lstSheetList->isHidden());
    for (QListWidget *aux : w.lstAux)
        EXPECT_TRUE(aux->isHidden());
    ASSERT_TRUE(G_Environ);
    EXPECT_EQ(data, G_Environ->Environment(1));

    // The action does nothing: no mode, no line.
    w.cmdOkCancel_Click(0);
    w.ListView1_DblClick();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(MainWindowTest, TextsOfMenusOptionsAndListColumns)
{
    frmMain &w = open();
    EXPECT_EQ(QStringLiteral("文件(&F)"), w.mnuFile->title());
    EXPECT_EQ(QStringLiteral("设置(&S)"), w.mnuOther->title());
    EXPECT_EQ(QStringLiteral("帮助(&H)"), w.mnuHelp->title());
    EXPECT_EQ(QStringLiteral("生成Excel表(&E)"), w.FileSub[0]->text());
    EXPECT_EQ(QStringLiteral("Excel表读入(&I)"), w.FileSub[1]->text());
    EXPECT_TRUE(w.FileSub[2]->isSeparator());
    EXPECT_EQ(QStringLiteral("退出 (&X)"), w.FileSub[3]->text());
    EXPECT_EQ(QStringLiteral("路径设定(&P)"), w.OtherSub[0]->text());
    EXPECT_EQ(QStringLiteral("关于...(&A)"), w.HelpSub[0]->text());
    EXPECT_EQ(QStringLiteral("清查评估申报表"), w.optTable[0]->text());
    EXPECT_EQ(QStringLiteral("清查评估明细表"), w.optTable[1]->text());
    EXPECT_EQ(QStringLiteral("清查评估上报表"), w.optTable[2]->text());

    const struct {
        const char16_t *caption;
        int pixels;
    } columns[] = {{u"文件名", 66}, {u"项目名称", 333}, {u"委托单位", 333}, {u"资产占有单位", 333}, {u"评估基准日", 133}};
    ASSERT_EQ(5, w.ListView1->columnCount());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(QString::fromUtf16(columns[i].caption), w.ListView1->headerItem()->text(i)) << i;
        EXPECT_EQ(columns[i].pixels, w.ListView1->columnWidth(i)) << i;
    }
    EXPECT_FALSE(w.ListView1->isSortingEnabled());
    EXPECT_EQ(QAbstractItemView::SingleSelection, w.ListView1->selectionMode());
}

// ---------------------------------------------------------------- modes

TEST_F(MainWindowTest, ExportModeListsTheProjects)
{
    makeSampleProject(data + "b.mdb", 1);
    makeSampleProject(data + "a.mdb", 0);
    frmMain &w = open();
    w.FileSub[0]->trigger();
    EXPECT_EQ(1, w.SelectFlag());
    EXPECT_TRUE(w.FileSub[0]->isChecked());
    EXPECT_FALSE(w.FileSub[1]->isChecked());
    EXPECT_EQ(QStringList({"a", "b"}), lineNames());
    EXPECT_EQ(QStringLiteral("数据目录: ") + data, w.lblTitle->text());
    EXPECT_EQ(QStringLiteral("生成"), w.cmdOkCancel[0]->text());
    EXPECT_TRUE(w.cmdOkCancel[0]->isEnabled());
    ASSERT_EQ(1, w.ListView1->selectedItems().size());
    EXPECT_EQ(w.ListView1->topLevelItem(0), w.ListView1->selectedItems().front());
    // Each line shows its header: the list's lines are the window's lines.
    ASSERT_EQ(2u, w.Lines().size());
    for (int i = 0; i < 2; ++i) {
        const ProjectLine &l = w.Lines()[size_t(i)];
        const QTreeWidgetItem *item = w.ListView1->topLevelItem(i);
        EXPECT_EQ(QStringList({l.Name, l.ProjectName, l.Client, l.Holder, l.BaseDate}),
                  QStringList({item->text(0), item->text(1), item->text(2), item->text(3), item->text(4)}));
    }
    const int b = w.Lines()[0].Name == QStringLiteral("b") ? 0 : 1;
    EXPECT_EQ(QStringLiteral("2004年12月31日"), w.ListView1->topLevelItem(b)->text(4));

    // A second choice of the mode lists afresh, without doubling the lines.
    w.FileSub[0]->trigger();
    EXPECT_EQ(QStringList({"a", "b"}), lineNames());
    EXPECT_TRUE(w.FileSub[0]->isChecked());
}

// The sample folder as the sample maker fills it: at the list's default
// column widths (the file-name column shows about four letters) the
// file-name column tells every sample apart.
TEST_F(MainWindowTest, TheSampleProjectsAreToldApartAtTheDefaultWidths)
{
    const QDir descriptions(testenv::sourceDir() + QStringLiteral("/tools/projects"));
    const QStringList files = descriptions.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    ASSERT_EQ(4, files.size());
    for (const QString &f : files) {
        const QString error = tools::makeProject(descriptions.filePath(f),
                                                 data + QFileInfo(f).completeBaseName() + QStringLiteral(".mdb"), true);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    frmMain &w = open();
    w.show();
    w.FileSub[0]->trigger();
    ASSERT_EQ(4, w.ListView1->topLevelItemCount());
    const int margin = w.ListView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.ListView1) + 1;
    std::set<QString> shown;
    for (int i = 0; i < 4; ++i) {
        const QTreeWidgetItem *item = w.ListView1->topLevelItem(i);
        const int room = w.ListView1->visualRect(w.ListView1->indexFromItem(item, 0)).width() - 2 * margin;
        const QString text = QFontMetrics(w.ListView1->font()).elidedText(item->text(0), Qt::ElideRight, room);
        EXPECT_TRUE(shown.insert(text).second) << text.toStdString() << " in " << room << " pixels";
    }
}

TEST_F(MainWindowTest, AnEmptyDataFolderLeavesTheActionDisabled)
{
    frmMain &w = open();
    w.FileSub[0]->trigger();
    EXPECT_EQ(1, w.SelectFlag());
    EXPECT_EQ(0, w.ListView1->topLevelItemCount());
    EXPECT_EQ(QStringLiteral("目录"), w.lblTitle->text());
    EXPECT_EQ(QStringLiteral("执行"), w.cmdOkCancel[0]->text());
    EXPECT_FALSE(w.cmdOkCancel[0]->isEnabled());
    EXPECT_FALSE(w.FileSub[0]->isChecked());
}

TEST_F(MainWindowTest, ImportModeListsTheWorkbooksOfTheChosenKind)
{
    makeWorkbooks(QJsonObject{{books + "decl.xls", book(kGeneralStamp, "0", "申报项目")},
                              {books + "detail.xls", book(kSecondStamp, "1", "明细项目")},
                              {books + "other.xls", book("NUSK-WELB-1.00b", "0", "别的")}});
    frmMain &w = open();
    w.FileSub[1]->trigger();
    EXPECT_EQ(2, w.SelectFlag());
    EXPECT_FALSE(w.FileSub[0]->isChecked());
    EXPECT_TRUE(w.FileSub[1]->isChecked());
    EXPECT_EQ(QStringList({"decl"}), lineNames());
    EXPECT_EQ(QStringLiteral("申报项目"), w.ListView1->topLevelItem(0)->text(1));
    EXPECT_EQ(QStringLiteral("EXCEL目录: ") + books, w.lblTitle->text());
    EXPECT_EQ(QStringLiteral("读入"), w.cmdOkCancel[0]->text());
    EXPECT_TRUE(w.cmdOkCancel[0]->isEnabled());

    // Another kind rebuilds the list in import mode...
    w.optTable[1]->click();
    EXPECT_EQ(1, w.SaveExcelType());
    EXPECT_EQ(QStringList({"detail"}), lineNames());
    w.optTable[0]->click();
    EXPECT_EQ(0, w.SaveExcelType());
    EXPECT_EQ(QStringList({"decl"}), lineNames());

    // ...and not in export mode.
    makeSampleProject(data + "p.mdb", 0);
    w.FileSub[0]->trigger();
    EXPECT_EQ(QStringList({"p"}), lineNames());
    w.optTable[1]->click();
    EXPECT_EQ(1, w.SaveExcelType());
    EXPECT_EQ(QStringList({"p"}), lineNames());
}

// A long folder's title stays clear of the kind options; the label holds the
// whole title.
TEST_F(MainWindowTest, ALongFolderTitleStaysClearOfTheKindOptions)
{
    const QString deep = testenv::freshDir(QStringLiteral("a-folder-with-a-rather-long-name-for-the-title")) + u'/';
    setFolders(deep, books);
    makeSampleProject(deep + "a.mdb", 0);
    frmMain &w = open();
    const int shortWidth = w.lblTitle->width();
    w.FileSub[0]->trigger();
    EXPECT_EQ(QStringLiteral("数据目录: ") + deep, w.lblTitle->text());
    EXPECT_GT(w.lblTitle->width(), shortWidth);
    EXPECT_LT(w.lblTitle->geometry().right(), w.optTable[0]->geometry().left());
    EXPECT_GE(w.lblTitle->height(), w.lblTitle->sizeHint().height());
}

TEST_F(MainWindowTest, ImportModeTakesTheReportKindAwayAndExportGivesItBack)
{
    frmMain &w = open();
    w.FileSub[0]->trigger();
    w.optTable[2]->click();
    EXPECT_EQ(2, w.SaveExcelType());
    w.FileSub[1]->trigger();
    EXPECT_FALSE(w.optTable[2]->isEnabled());
    EXPECT_FALSE(w.optTable[2]->isChecked());
    EXPECT_TRUE(w.optTable[0]->isChecked());
    EXPECT_EQ(0, w.SaveExcelType());
    w.FileSub[0]->trigger();
    EXPECT_TRUE(w.optTable[2]->isEnabled());
    EXPECT_TRUE(w.optTable[0]->isChecked());

    // With the detail kind checked, import mode keeps it.
    w.optTable[1]->click();
    w.FileSub[1]->trigger();
    EXPECT_TRUE(w.optTable[1]->isChecked());
    EXPECT_EQ(1, w.SaveExcelType());
}

// Choosing import mode with the report kind checked lists the workbooks
// once: a missing workbook folder is reported once, not twice.
TEST_F(MainWindowTest, ImportModeFromTheReportKindListsTheWorkbooksOnce)
{
    setFolders(data, books + "missing/");
    frmMain &w = open();
    w.FileSub[0]->trigger();
    w.optTable[2]->click();
    prompter.clear();
    w.FileSub[1]->trigger();
    EXPECT_EQ(0, w.SaveExcelType());
    EXPECT_TRUE(w.FileSub[1]->isChecked());
    EXPECT_EQ(1, prompter.texts().filter(QStringLiteral("路径不存在")).size()) << prompter.texts().join("|").toStdString();
}

// ---------------------------------------------------------------- action

// Which driver each mode and kind starts, and what the run context holds
// when it starts.
TEST_F(MainWindowTest, TheActionCallsTheDriverOfModeAndKind)
{
    makeSampleProject(data + "gen.mdb", 0);
    makeSampleProject(data + "sec.mdb", 1);
    makeWorkbooks(QJsonObject{{books + "gen.xls", book(kGeneralStamp, "0", "x")},
                              {books + "sec.xls", book(kSecondStamp, "1", "y")}});
    const struct {
        int menu;
        int kind;
        const char *line;
        int driver;
        qint32 chart;
    } cases[] = {
        {0, 0, "gen", frmMain::kExportDeclaration, 0}, {0, 1, "sec", frmMain::kExportDetail, 1},
        {0, 2, "sec", frmMain::kExportReport, 1},      {1, 0, "gen", frmMain::kImportDeclaration, 0},
        {1, 1, "sec", frmMain::kImportDetail, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.driver);
        calls.clear();
        frmMain &w = open();
        w.optTable[size_t(c.kind)]->click();
        w.FileSub[size_t(c.menu)]->trigger();
        selectLine(QString::fromLatin1(c.line));
        const int row = w.ListView1->indexOfTopLevelItem(w.ListView1->currentItem());
        w.cmdOkCancel[0]->click();
        ASSERT_EQ(1u, calls.size());
        const Call &call = calls[0];
        EXPECT_EQ(c.driver, call.driver);
        EXPECT_EQ(QString::fromLatin1(c.line), call.name);
        EXPECT_TRUE(call.inprocess);
        EXPECT_FALSE(call.brk);
        EXPECT_FALSE(call.finished);
        EXPECT_EQ(c.menu + 1, call.mode);
        EXPECT_EQ(c.kind, call.kind);
        EXPECT_EQ(c.chart, call.chart);
        EXPECT_EQ(row + 1, call.selectIndex);
        EXPECT_EQ(data, call.folders.Data);
        EXPECT_EQ(books, call.folders.Workbook);
        EXPECT_EQ(w.Lines()[size_t(row)].ProjectName, call.project);
        EXPECT_TRUE(prompter.messages().empty()) << prompter.texts().join(u'|').toStdString();
        EXPECT_FALSE(w.Running());
    }
}

// The button, a double click on a line and Enter in the list all start the
// action, once.
TEST_F(MainWindowTest, ButtonDoubleClickAndEnterStartTheAction)
{
    makeSampleProject(data + "a.mdb", 0);
    const std::function<void(frmMain &)> triggers[] = {
        [](frmMain &w) { QTest::mouseClick(w.cmdOkCancel[0], Qt::LeftButton); },
        [](frmMain &w) {
            const QRect r = w.ListView1->visualItemRect(w.ListView1->topLevelItem(0));
            // A double click follows the press and release of its first click.
            QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(w.ListView1->viewport(), Qt::LeftButton, {}, r.center());
        },
        [](frmMain &w) { QTest::keyClick(w.ListView1, Qt::Key_Return); },
        [](frmMain &w) { QTest::keyClick(w.cmdOkCancel[0], Qt::Key_Return); },
    };
    int i = 0;
    for (const auto &trigger : triggers) {
        SCOPED_TRACE(i++);
        calls.clear();
        frmMain &w = open();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.FileSub[0]->trigger();
        trigger(w);
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(QStringLiteral("a"), calls[0].name);
    }
}

TEST_F(MainWindowTest, TheActionWithoutASelectedLineDoesNothing)
{
    makeSampleProject(data + "a.mdb", 0);
    frmMain &w = open();
    w.FileSub[0]->trigger();
    w.ListView1->clearSelection();
    w.cmdOkCancel[0]->click();
    w.ListView1_DblClick();
    w.lstSheetList_DblClick();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_FALSE(w.Context().Inprocess);
}

TEST_F(MainWindowTest, TheActionWhileInprocessIsSetIsRefused)
{
    makeSampleProject(data + "a.mdb", 0);
    makeWorkbooks(QJsonObject{{books + "a.xls", book(kGeneralStamp, "0", "x")}});
    for (int menu : {0, 1}) {
        SCOPED_TRACE(menu);
        prompter.clear();
        frmMain &w = open();
        w.FileSub[size_t(menu)]->trigger();
        w.setInprocess(true);
        w.cmdOkCancel[0]->click();
        EXPECT_TRUE(calls.empty());
        ASSERT_EQ(1u, prompter.messages().size());
        EXPECT_EQ(QStringLiteral("没有选择数据!"), prompter.messages()[0].text);
        EXPECT_EQ(QStringLiteral("Lirvane"), prompter.messages()[0].title);
        EXPECT_EQ(win::Icon::Information, prompter.messages()[0].icon);
        // Choosing a mode clears it.
        w.FileSub[size_t(menu)]->trigger();
        EXPECT_FALSE(w.Context().Inprocess);
        w.cmdOkCancel[0]->click();
        EXPECT_EQ(1u, calls.size());
        calls.clear();
    }
}

// An import whose workbook names another chart than the project, or whose
// stamp can no longer be read, starts no run and leaves Inprocess alone.
TEST_F(MainWindowTest, AnImportOfAnotherChartIsRefused)
{
    const struct {
        const char *name;
        int projectChart;
        bool removeBook;
    } cases[] = {{"other", 0, false}, {"gone", 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        const QString n = QString::fromLatin1(c.name);
        makeSampleProject(data + n + ".mdb", c.projectChart);
        makeWorkbooks(QJsonObject{{books + n + ".xls", book(kSecondStamp, "0", "x")}});
        frmMain &w = open();
        w.FileSub[1]->trigger();
        selectLine(n);
        if (c.removeBook) {
            ASSERT_TRUE(QFile::remove(books + n + ".xls"));
        }
        w.cmdOkCancel[0]->click();
        EXPECT_TRUE(calls.empty());
        ASSERT_EQ(1u, prompter.messages().size());
        EXPECT_EQ(QStringLiteral("数据格式不匹配或数据格式无法确认!"), prompter.messages()[0].text);
        EXPECT_EQ(win::Icon::Information, prompter.messages()[0].icon);
        EXPECT_FALSE(w.Context().Inprocess);
        QFile::remove(books + n + ".xls");
        QFile::remove(data + n + ".mdb");
    }
}

// A workbook without its project database: the chart code reads as 0, and
// the driver (which tells the user the database is missing) is called;
// nothing is made in the data folder.
TEST_F(MainWindowTest, AnImportWithoutItsProjectDatabaseLeavesTheDataFolderAlone)
{
    makeWorkbooks(QJsonObject{{books + "lone.xls", book(kGeneralStamp, "0", "x")}});
    frmMain &w = open();
    w.FileSub[1]->trigger();
    selectLine("lone");
    w.cmdOkCancel[0]->click();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(frmMain::kImportDeclaration, calls[0].driver);
    EXPECT_EQ(0, calls[0].chart);
    EXPECT_FALSE(QFile::exists(data + "lone.mdb"));
    EXPECT_TRUE(QDir(data).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

// A project another user holds locked is named once, when its chart code
// is read; no run starts and nothing more is said (no "no tables" after it,
// no chart mismatch).
TEST_F(MainWindowTest, ALockedProjectIsToldOnce)
{
    makeSampleProject(data + "gen.mdb", 0);
    makeWorkbooks(QJsonObject{{books + "gen.xls", book(kGeneralStamp, "1", "gen")}});
    const int before = dao::defaultWorkspace().busyTimeout();
    dao::defaultWorkspace().setBusyTimeout(30);
    for (int menu : {0, 1}) {
        SCOPED_TRACE(menu);
        frmMain &w = open();
        w.FileSub[size_t(menu)]->trigger();
        w.optTable[1]->click();
        selectLine("gen");
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(data + "gen.mdb").constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        prompter.clear();
        calls.clear();
        w.cmdOkCancel[0]->click();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_TRUE(calls.empty());
        ASSERT_EQ(prompter.texts().size(), 1) << prompter.texts().join("|").toStdString();
        EXPECT_TRUE(prompter.texts()[0].contains(QStringLiteral("有用户正在使用")));
        EXPECT_FALSE(w.Running());
        // The next action is not refused as one during a run.
        prompter.clear();
        w.cmdOkCancel[0]->click();
        EXPECT_EQ(calls.size(), 1u);
    }
    dao::defaultWorkspace().setBusyTimeout(before);
}

TEST_F(MainWindowTest, AReportImportIsRefused)
{
    makeSampleProject(data + "a.mdb", 0);
    makeWorkbooks(QJsonObject{{books + "a.xls", book(kGeneralStamp, "2", "x")}});
    frmMain &w = open();
    w.FileSub[1]->trigger();
    // The report option is disabled in import mode; checked all the same.
    w.optTable[2]->setChecked(true);
    w.setSaveExcelType(2);
    ListWorkbooks(w);
    selectLine("a");
    w.cmdOkCancel[0]->click();
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(1u, prompter.messages().size());
    EXPECT_EQ(QStringLiteral("不支持导入上报表"), prompter.messages()[0].text);
    // No run was started, so none stays marked as in progress: the next
    // action runs instead of answering "没有选择数据!".
    EXPECT_FALSE(w.Context().Inprocess);
    makeWorkbooks(QJsonObject{{books + "a.xls", book(kGeneralStamp, "0", "x")}});
    w.optTable[0]->setChecked(true);
    w.setSaveExcelType(0);
    ListWorkbooks(w);
    selectLine("a");
    w.cmdOkCancel[0]->click();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(frmMain::kImportDeclaration, calls[0].driver);
    EXPECT_EQ(1u, prompter.messages().size());
}

// ---------------------------------------------------------------- a run

// During a run the buttons, menus and list are disabled and the kind options
// do nothing; the window cannot be closed; afterwards all works again.
TEST_F(MainWindowTest, TheWindowDuringARun)
{
    makeSampleProject(data + "a.mdb", 0);
    makeWorkbooks(QJsonObject{{books + "a.xls", book(kGeneralStamp, "0", "x")},
                              {books + "b.xls", book(kGeneralStamp, "1", "y")}});
    frmMain &w = open();
    w.show();
    w.FileSub[1]->trigger();
    const QStringList before = lineNames();
    bool checked = false;
    during = [&](RunContext &ctx) {
        ctx.EnableFormControls(false);
        EXPECT_TRUE(w.Running());
        EXPECT_FALSE(w.cmdOkCancel[0]->isEnabled());
        EXPECT_FALSE(w.cmdOkCancel[1]->isEnabled());
        EXPECT_FALSE(w.ListView1->isEnabled());
        EXPECT_FALSE(w.lstSheetList->isEnabled());
        EXPECT_FALSE(w.lstAux[0]->isEnabled());
        EXPECT_FALSE(w.mnuFile->menuAction()->isEnabled());
        EXPECT_FALSE(w.FileSub[1]->isEnabled());
        EXPECT_FALSE(w.OtherSub[0]->isEnabled());
        EXPECT_FALSE(w.HelpSub[0]->isEnabled());
        // The kind options stay enabled but keep the run's kind.
        EXPECT_TRUE(w.optTable[1]->isEnabled());
        EXPECT_TRUE(w.Frame1->isEnabled());
        w.optTable[1]->click();
        EXPECT_EQ(0, ctx.SaveExcelType);
        EXPECT_TRUE(w.optTable[0]->isChecked());
        EXPECT_FALSE(w.optTable[1]->isChecked());
        EXPECT_EQ(before, lineNames());
        // Closing the window is ignored; the folder settings stay.
        EXPECT_FALSE(w.close());
        QTest::keyClick(w.optTable[0], Qt::Key_Escape);
        w.cmdOkCancel_Click(1);
        w.FileSub_Click(3);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(G_Environ);
        // Menu commands that reach the window anyway change nothing.
        w.FileSub_Click(0);
        EXPECT_EQ(2, ctx.SelectFlag);
        w.OtherSub_Click(0);
        w.HelpSub_Click(0);
        EXPECT_EQ(0, prompter.dialogsRun());
        checked = true;
        ctx.EnableFormControls(true);
    };
    w.cmdOkCancel[0]->click();
    ASSERT_TRUE(checked);
    EXPECT_FALSE(w.Running());
    // After the run the kind options work again, and the window closes.
    w.optTable[1]->click();
    EXPECT_EQ(1, w.SaveExcelType());
    EXPECT_EQ(QStringList({"b"}), lineNames());
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(G_Environ);
}

// Esc on the progress window is its cancel request: the main window's own
// Esc (its exit button, disabled during a run) does not take the key while
// the progress window, a tool window of it, is the active one.
TEST_F(MainWindowTest, EscOnTheProgressWindowAsksToCancelTheRun)
{
    makeSampleProject(data + "a.mdb", 0);
    frmMain &w = open();
    w.show();
    w.FileSub[0]->trigger();
    selectLine("a");
    bool asked = false;
    w.Drivers[size_t(frmMain::kExportDeclaration)] = [&](RunContext &ctx, frmGauge &gauge, const QString &n) {
        EnableFormControls(&w, false);
        gauge.setFileName(n);
        gauge.DispGageMax("10");
        gauge.Show();
        QApplication::setActiveWindow(&gauge);
        prompter.queue(win::Answer::No);
        QTest::keyClick(&gauge, Qt::Key_Escape);
        asked = prompter.texts().contains(QStringLiteral("取消转换处理吗?"));
        EnableFormControls(&w, true);
        ctx.Inprocess = false;
        return true;
    };
    prompter.clear();
    w.cmdOkCancel[0]->click();
    EXPECT_TRUE(asked) << prompter.texts().join("|").toStdString();
    EXPECT_TRUE(w.isVisible());
}

// A run that ends without giving the controls back (or with an error that
// leaves its driver) leaves a usable window, and a backup this run made is
// put back.
TEST_F(MainWindowTest, ARunThatEndsAbruptlyLeavesTheWindowUsable)
{
    makeSampleProject(data + "a.mdb", 0);
    const QByteArray original = testenv::readFile(data + "a.mdb");
    frmMain &w = open();
    w.FileSub[0]->trigger();
    // Without an error: the controls stay disabled by the driver.
    during = [](RunContext &ctx) { ctx.EnableFormControls(false); };
    w.cmdOkCancel[0]->click();
    EXPECT_TRUE(w.cmdOkCancel[0]->isEnabled());
    EXPECT_TRUE(w.ListView1->isEnabled());
    EXPECT_TRUE(w.FileSub[0]->isEnabled());

    // With an error after the driver backed the database up and changed it.
    w.FileSub[1]->trigger();
    w.FileSub[0]->trigger();
    w.Drivers[frmMain::kExportDeclaration] = [&](RunContext &ctx, frmGauge &, const QString &) -> bool {
        ctx.SelectFlag = 2; // an import's backup: the project database
        ctx.EnableFormControls(false);
        const QString copy = data + "Temp.MDB";
        EXPECT_TRUE(QFile::copy(data + "a.mdb", copy));
        ctx.Backup = RunBackup{data + "a.mdb", copy};
        EXPECT_TRUE(testenv::writeFile(data + "a.mdb", "half written"));
        throw std::runtime_error("disk full");
    };
    w.cmdOkCancel[0]->click();
    EXPECT_EQ(original, testenv::readFile(data + "a.mdb"));
    EXPECT_FALSE(QFile::exists(data + "Temp.MDB"));
    EXPECT_FALSE(w.Context().Inprocess);
    EXPECT_TRUE(w.Context().Break);
    EXPECT_TRUE(w.cmdOkCancel[1]->isEnabled());
    EXPECT_FALSE(w.Running());
}

// A backup of an earlier run is never taken for the next run's.
TEST_F(MainWindowTest, EachRunStartsWithoutAnEarlierRunsBackup)
{
    makeSampleProject(data + "a.mdb", 0);
    frmMain &w = open();
    w.FileSub[0]->trigger();
    w.Context().Backup = RunBackup{data + "a.mdb", data + "Temp.XLS"};
    w.Context().Jobs.push_back(TableJob{});
    RunBackup seen{QStringLiteral("x"), QStringLiteral("y")};
    size_t jobs = 9;
    during = [&](RunContext &ctx) {
        seen = ctx.Backup;
        jobs = ctx.Jobs.size();
    };
    w.cmdOkCancel[0]->click();
    EXPECT_FALSE(seen.Made());
    EXPECT_TRUE(seen.Original.isEmpty());
    EXPECT_EQ(0u, jobs);
}

TEST_F(MainWindowTest, EnableFormControlsSwitchesButtonsMenusAndListsOnly)
{
    frmMain &w = open();
    auto *gauge = new frmGauge(w.Context(), &w);
    auto *other = new QPushButton(gauge);
    EnableFormControls(&w, false);
    for (QPushButton *b : w.cmdOkCancel)
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(w.ListView1->isEnabled());
    EXPECT_FALSE(w.lstSheetList->isEnabled());
    for (QListWidget *aux : w.lstAux)
        EXPECT_FALSE(aux->isEnabled());
    for (QMenu *m : {w.mnuFile, w.mnuOther, w.mnuHelp})
        EXPECT_FALSE(m->menuAction()->isEnabled());
    for (QAction *a : w.FileSub)
        EXPECT_FALSE(a->isEnabled());
    for (QRadioButton *o : w.optTable)
        EXPECT_TRUE(o->isEnabled());
    EXPECT_TRUE(w.Frame1->isEnabled());
    EXPECT_TRUE(w.lblTitle->isEnabled());
    // A window of its own that the form owns is no control of the form.
    EXPECT_TRUE(other->isEnabled());
    EnableFormControls(&w, true);
    EXPECT_TRUE(w.cmdOkCancel[0]->isEnabled());
    EXPECT_TRUE(w.FileSub[3]->isEnabled());
    EXPECT_TRUE(w.mnuHelp->menuAction()->isEnabled());
    delete gauge;
}

// ---------------------------------------------------------------- closing

TEST_F(MainWindowTest, ExitButtonEscAndFileExitCloseTheWindow)
{
    const std::function<void(frmMain &)> exits[] = {
        [](frmMain &w) { QTest::mouseClick(w.cmdOkCancel[1], Qt::LeftButton); },
        [](frmMain &w) { QTest::keyClick(w.ListView1, Qt::Key_Escape); },
        [](frmMain &w) { w.FileSub[3]->trigger(); },
    };
    int i = 0;
    for (const auto &exit : exits) {
        SCOPED_TRACE(i++);
        frmMain &w = open();
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.ListView1->setFocus();
        exit(w);
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(G_Environ);
    }
}

TEST_F(MainWindowTest, ClosingWritesChangedFoldersBack)
{
    frmMain &w = open();
    const QString other = testenv::freshDir("other") + u'/';
    G_Environ->SetEnvironment(2, other);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(G_Environ);
    const auto v = win::regQueryValue(win::HKEY_CURRENT_USER, EnvironKey(), kDestinationDataValue);
    ASSERT_TRUE(v);
    EXPECT_EQ(other, QString(v->text).remove(QChar(0)));
}

// The folder settings belong to the window that made them: a window that
// goes after a newer one has loaded leaves the newer one's settings alone.
TEST_F(MainWindowTest, AnOlderWindowLeavesTheNewerWindowsFolderSettings)
{
    auto older = std::make_unique<frmMain>();
    auto newer = std::make_unique<frmMain>();
    older.reset();
    ASSERT_TRUE(G_Environ);
    EXPECT_EQ(static_cast<ListWindow *>(newer.get()), G_Environ->MainWindow());
    EXPECT_EQ(data, G_Environ->Environment(1));
    newer.reset();
    EXPECT_FALSE(G_Environ);
}

// ---------------------------------------------------------------- menus

TEST_F(MainWindowTest, TheFolderSettingsMenuChangesTheFoldersAndTheList)
{
    makeSampleProject(data + "a.mdb", 0);
    const QString other = testenv::freshDir("otherdata") + u'/';
    makeSampleProject(other + "z.mdb", 1);
    frmMain &w = open();
    w.FileSub[0]->trigger();
    EXPECT_EQ(QStringList({"a"}), lineNames());
    bool shown = false;
    prompter.onDialog([&](QDialog *d) {
        auto *env = qobject_cast<frmEnvison *>(d);
        EXPECT_NE(nullptr, env);
        if (!env)
            return int(QDialog::Rejected);
        shown = true;
        EXPECT_EQ(data, env->txtFilePath[0]->text());
        EXPECT_EQ(books, env->txtFilePath[1]->text());
        env->txtFilePath[0]->setText(other);
        env->cmdButton[0]->click();
        return d->result();
    });
    w.OtherSub[0]->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(other, G_Environ->Environment(1));
    EXPECT_EQ(QStringList({"z"}), lineNames());
    const auto v = win::regQueryValue(win::HKEY_CURRENT_USER, EnvironKey(), kSourceDataValue);
    ASSERT_TRUE(v);
    EXPECT_EQ(other, QString(v->text).remove(QChar(0)));
}

TEST_F(MainWindowTest, TheAboutMenuShowsTheAboutWindowModal)
{
    frmMain &w = open();
    QString title;
    prompter.onDialog([&](QDialog *d) {
        title = d->windowTitle();
        return int(QDialog::Accepted);
    });
    w.HelpSub[0]->trigger();
    EXPECT_EQ(1, prompter.dialogsRun());
    EXPECT_EQ(QStringLiteral("关于Lirvane"), title);
}

// ---------------------------------------------------------------- program

// A second start while one copy runs ends at once, without a window; a
// first start keeps running and holds the program's lock.
TEST(LirvaneProgram, OneCopyRunsPerUser)
{
    const QString program = testenv::binaryDir() + QStringLiteral("/bin/Lirvane");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    {
        win::SingleInstance held(QStringLiteral("Lirvane"));
        ASSERT_TRUE(held.acquire());
        QProcess second;
        second.start(program, {});
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(QProcess::NormalExit, second.exitStatus());
        EXPECT_EQ(0, second.exitCode());
        EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    }
    QProcess first;
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(60000));
    // The lock file names the process that holds it.
    const QString lockFile = win::SingleInstance(QStringLiteral("Lirvane")).lockFile();
    bool heldByFirst = false;
    for (int i = 0; i < 600 && !heldByFirst && first.state() == QProcess::Running; ++i) {
        qint64 pid = 0;
        QString host, app;
        if (QLockFile(lockFile).getLockInfo(&pid, &host, &app) && pid == first.processId())
            heldByFirst = true;
        else
            first.waitForFinished(100);
    }
    EXPECT_TRUE(heldByFirst);
    EXPECT_EQ(QProcess::Running, first.state());
    first.kill();
    first.waitForFinished(60000);
}

} // namespace

namespace {

// The sample set-up points the folder settings at its folders where the
// user has none, and keeps a folder the user has chosen.
TEST(LirvaneSampleFolders, SetWhereMissingKeptWhereChosen)
{
    const QString tool = testenv::binaryDir() + QStringLiteral("/bin/nusk_lirvane_folders");
    ASSERT_TRUE(QFile::exists(tool)) << tool.toStdString();
    win::regDeleteKey(win::HKEY_CURRENT_USER, EnvironKey());
    const QString data = testenv::freshDir(QStringLiteral("sample-data"));
    const QString books = testenv::freshDir(QStringLiteral("sample-books"));
    const auto value = [](const QString &name) {
        const auto v = win::regQueryValue(win::HKEY_CURRENT_USER, EnvironKey(), name);
        return v ? QString(v->text).remove(QChar(0)) : QStringLiteral("(none)");
    };
    const auto run = [&] {
        QProcess p;
        p.start(tool, {data, books});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(0, p.exitCode()) << p.readAllStandardError().toStdString();
    };
    run();
    EXPECT_EQ(data + u'/', value(kSourceDataValue));
    EXPECT_EQ(books + u'/', value(kDestinationDataValue));

    // Lirvane reads them as its folders.
    {
        clsEnviron env;
        EXPECT_EQ(data + u'/', env.Environment(1));
        EXPECT_EQ(books + u'/', env.Environment(2));
    }

    // A folder chosen since is kept; a missing one is set again.
    const QString chosen = testenv::freshDir(QStringLiteral("chosen")) + u'/';
    win::regSetString(win::HKEY_CURRENT_USER, EnvironKey(), kSourceDataValue, chosen + QChar(0));
    win::regDeleteValue(win::HKEY_CURRENT_USER, EnvironKey(), kDestinationDataValue);
    run();
    EXPECT_EQ(chosen, value(kSourceDataValue));
    EXPECT_EQ(books + u'/', value(kDestinationDataValue));
    win::regDeleteKey(win::HKEY_CURRENT_USER, EnvironKey());
}

} // namespace
