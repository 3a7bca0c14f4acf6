// Lirvane's lists of project databases and workbooks, its folder settings,
// their window and the folder picker.
#include "conversion/shell/ProjectLists.h"
#include "conversion/shell/basRegister.h"
#include "conversion/shell/clsEnviron.h"
#include "conversion/shell/frmEnvison.h"
#include "conversion/shell/frmSelectFolder.h"
#include "conversion/workbook/basXlsControlDeclare.h"
#include "platform/dao/catalogue.h"
#include "platform/dao/dao.h"
#include "platform/win/files.h"
#include "platform/win/prompter.h"
#include "platform/win/registry.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <deque>
#include <map>
#include <functional>

using namespace lirvane;

namespace {

// ---------------------------------------------------------------- fixtures

// A project database at path whose header holds the rows given (project,
// client, holder, year, month, day).
struct Header {
    // The fields are text, the date parts included, because makeProject hands them to setValue as
    // strings. Rows are filled by position, so {"P", "C", "H", "2001", "6", "30"} means project P,
    // client C, holder H and 30 June 2001.
    const char *project, *client, *holder, *year, *month, *day;
};

// Adds one record per row to a new table of the catalogue's environment definition. An empty rows
// list still leaves the table in the file but with no record, which is how the tests make a
// database that is found but gives no line.
void makeProject(const QString &path, const std::vector<Header> &rows)
{
    using catalogue::Env;
    dao::Database db = dao::defaultWorkspace().createDatabase(path);
    db.createTable(catalogue::tableEnvironDef());
    auto rs = db.openRecordset(catalogue::TableEnviron);
    for (const Header &h : rows) {
        rs.addNew();
        rs.setValue(catalogue::fieldName(Env::ProjectName), QString::fromUtf8(h.project));
        rs.setValue(catalogue::fieldName(Env::Client), QString::fromUtf8(h.client));
        rs.setValue(catalogue::fieldName(Env::Holder), QString::fromUtf8(h.holder));
        rs.setValue(catalogue::fieldName(Env::BaseYear), QString::fromUtf8(h.year));
        rs.setValue(catalogue::fieldName(Env::BaseMonth), QString::fromUtf8(h.month));
        rs.setValue(catalogue::fieldName(Env::BaseDay), QString::fromUtf8(h.day));
        rs.update();
    }
    // The recordset and then the database are closed before the return, so a test can list the
    // file, or lock it through a second connection, without meeting this one.
    rs.close();
    db.close();
}

// Workbooks written by another program (xlwt): sheets of text cells.
// books: file path -> list of sheets, each an object {"A1": "text", ...}.
void makeWorkbooks(const QJsonObject &books)
{
    // Sheets are named S0, S1 and so on in list order. A cell reference is one column letter and a
    // row number from 1: "C15" gives column 67 - 65 = 2 and row 14, so columns beyond Z cannot be
    // written.
    const char *script = R"PY(
import json, sys, xlwt
books = json.loads(sys.argv[1])
for path, sheets in books.items():
    wb = xlwt.Workbook(encoding='utf-8')
    for i, cells in enumerate(sheets):
        ws = wb.add_sheet('S%d' % i)
        for ref, value in cells.items():
            col = ord(ref[0]) - 65
            row = int(ref[1:]) - 1
            ws.write(row, col, value)
    wb.save(path)
)PY";
    QByteArray out, err;
    // The whole description travels as one compact JSON argument, with the file paths as its keys.
    // The standard error text is kept so that a failing script explains itself in the assertion
    // below.
    const int rc = testenv::runPython(QString::fromLatin1(script),
                                      {QString::fromUtf8(QJsonDocument(books).toJson(QJsonDocument::Compact))}, &out,
                                      &err);
    // A fatal assertion needs a function that returns void. It leaves this helper and marks the
    // running test as failed, but does not itself end the test that called.
    ASSERT_EQ(0, rc) << err.toStdString();
}

// Five sheets, the cover (sheet 3) holding the cells given.
QJsonArray stampedBook(const QJsonObject &cover)
{
    // Sheets count from 0, so the cover is the fourth in the book. A book with three sheets, like
    // short.xls further down, has no cover to read.
    return QJsonArray{QJsonObject{}, QJsonObject{}, QJsonObject{}, cover, QJsonObject{{"A1", "目录"}}};
}

// A1 carries the stamp and C1 the kind, which the tests set apart from each other. A6 holds a text
// different from C6, so a listing that read the wrong cell would show. With name "甲" the cover
// says "甲项目" and "甲委托"; without a name it says just "项目" and "委托".
QJsonObject cover(const QString &stamp, const QString &kind, const QString &name = QString())
{
    return QJsonObject{{"A1", stamp},
                       {"C1", kind},
                       {"A6", "项目名称:写入的"},
                       {"C6", name + "项目"},
                       {"C9", name + "委托"},
                       {"C15", "2001-06-30"}};
}

// Keeps the order of the lines, so comparing with a list checks the sorting as well as the
// contents.
QStringList names(const ListWindowState &w)
{
    QStringList out;
    for (const ProjectLine &l : w.Lines)
        out << l.Name;
    return out;
}

// A prompter that answers each message from a list of actions, which may
// also change the world before answering (a drive made ready, a folder
// made). Without actions left it answers as a closed box.
class ActingPrompter : public win::ScriptedPrompter {
public:
    // Used from the front, one action for each message.
    std::deque<std::function<win::Answer()>> actions;
    // The base class is asked first in either case, so the message is recorded even when an action
    // supplies the answer. The answer the base class gives is then dropped in favour of the
    // action's.
    win::Answer ask(QWidget *owner, const win::Message &m) override
    {
        const win::Answer queued = ScriptedPrompter::ask(owner, m);
        if (actions.empty())
            return queued;
        // The action is taken off the queue before it runs, so a message raised from inside it
        // would meet the next action and not the same one again.
        auto a = std::move(actions.front());
        actions.pop_front();
        return a();
    }
};

class ListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prompter = std::make_unique<ActingPrompter>();
        // Each test works in a folder named after itself. The final slash is part of dir, so dir +
        // "a.mdb" is already a full path, and the titles expected below contain the slash too.
        dir = testenv::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()))
              + u'/';
    }
    // A test may have installed functions that point into a FaultyFileSystem on its own stack.
    // That object is gone by now, so the functions have to be replaced before another test lists
    // anything.
    void TearDown() override { SetListFileSystem({}); }

    std::unique_ptr<ActingPrompter> prompter;
    QString dir;
    ListWindowState w;
};

// A file system whose calls fail with the errors queued for them, then work.
struct FaultyFileSystem {
    // One number is used up by each listing call, whatever the folder. A queue of one therefore
    // fails once and lets the retry through.
    std::deque<int> listErrors;
    // The key is the name without its folder and with its letters as the caller spells them, such
    // as "W1.XLS".
    std::map<QString, std::deque<int>> probeErrors; // by file name
    // The functions keep a pointer to this object and read its queues when they are called. Errors
    // can thus be queued after the functions are installed, but the object has to outlive their
    // use.
    ListFileSystem make()
    {
        ListFileSystem fs;
        // A queued error is reported through e together with an empty result, so the caller must
        // look at e to tell a fault from an empty folder. With no error queued the real folder is
        // read.
        fs.List = [this](const QString &folder, const QString &pattern, win::FileError *e) {
            if (!listErrors.empty()) {
                *e = win::fileError(listErrors.front());
                listErrors.pop_front();
                return QStringList();
            }
            return win::listFiles(folder, pattern, e);
        };
        // Does not touch the disk: a name with nothing queued gets a default FileError, which
        // stands for no fault. Looking up an unknown name adds an empty queue for it, which does
        // no harm.
        fs.Probe = [this](const QString &path) {
            auto &q = probeErrors[QFileInfo(path).fileName()];
            if (q.empty())
                return win::FileError{};
            const int n = q.front();
            q.pop_front();
            return win::fileError(n);
        };
        return fs;
    }
};

// ---------------------------------------------------------------- project list

TEST_F(ListsTest, EmptyDataFolderShowsNoFiles)
{
    // The window is filled with leftovers of an earlier listing, since the checks below would pass
    // on a fresh one without the listing clearing anything.
    w.Lines.push_back({QStringLiteral("old"), {}, {}, {}, {}});
    w.SheetList << QStringLiteral("sheet");
    w.Title = QStringLiteral("数据目录: elsewhere");
    w.ActionCaption = QStringLiteral("生成");
    w.ActionEnabled = true;
    // The first flag belongs to the project list and the second to the workbook list.
    w.ModeChecked = {true, false};
    // Nothing made here may count as a database: a file with another extension, a folder whose
    // name ends in .mdb, and a file whose name starts with a dot.
    testenv::writeFile(dir + "notes.txt", "x");
    QDir().mkpath(dir + "folder.mdb"); // a folder is no database
    testenv::writeFile(dir + ".hidden.mdb", "x");

    ListProjects(w, dir);
    EXPECT_TRUE(w.Lines.empty());
    EXPECT_TRUE(w.SheetList.isEmpty());
    // With no files the title and caption fall back to neutral texts and the mode is unchecked.
    // The mode stays checked when files were found but gave no line, as a later test shows.
    EXPECT_EQ(QStringLiteral("目录"), w.Title);
    EXPECT_EQ(QStringLiteral("执行"), w.ActionCaption);
    EXPECT_FALSE(w.ActionEnabled);
    EXPECT_FALSE(w.ModeChecked[0]);
    // An empty folder is an ordinary result and not a fault, so the user sees no box.
    EXPECT_TRUE(prompter->messages().empty());
    EXPECT_FALSE(win::waitCursorShown());
}

TEST_F(ListsTest, ProjectsOfEveryExtensionCaseAreListedByTheirHeader)
{
    // Two header rows, of which the line must show the first: the checks below expect "P" and not
    // "P2".
    makeProject(dir + "a.mdb", {{"P", "C", "H", "2001", "6", "30"}, {"P2", "C2", "H2", "2002", "1", "1"}});
    // A name with an inner dot loses just its last part, so the line is called "b.x".
    makeProject(dir + "b.x.mdb", {{"项目乙", "委托乙", "占有乙", "2003", "12", "31"}});
    makeProject(dir + "C.MDB", {{"PC", "", "", "2004", "2", "29"}});
    makeProject(dir + "d.Mdb", {{"PD", "", "", "2005", "3", "1"}});
    makeProject(dir + "e.mdb", {}); // no header row: left out silently
    w.ModeChecked = {true, false};

    ListProjects(w, dir);
    // The order ignores case. By character code "C" would come before "a", but here it stands
    // between "b.x" and "d".
    ASSERT_EQ((QStringList{"a", "b.x", "C", "d"}), names(w));
    const ProjectLine &a = w.Lines[0];
    EXPECT_EQ("P", a.ProjectName);
    EXPECT_EQ("C", a.Client);
    EXPECT_EQ("H", a.Holder);
    // The date is put together from the three stored parts without leading zeros, so "2001", "6"
    // and "30" become 2001年6月30日.
    EXPECT_EQ(QStringLiteral("2001年6月30日"), a.BaseDate);
    EXPECT_EQ(QStringLiteral("项目乙"), w.Lines[1].ProjectName);
    EXPECT_EQ(QStringLiteral("2003年12月31日"), w.Lines[1].BaseDate);
    EXPECT_EQ(QStringLiteral("数据目录: ") + dir, w.Title);
    EXPECT_EQ(QStringLiteral("生成"), w.ActionCaption);
    EXPECT_TRUE(w.ActionEnabled);
    EXPECT_EQ(0, w.SelectedLine);
    EXPECT_TRUE(w.ListFocused);
    EXPECT_TRUE(w.ModeChecked[0]);
    EXPECT_TRUE(prompter->messages().empty());

    // A run builds its file name from the line: it must be the very file
    // the line was read from.
    for (const ProjectLine &l : w.Lines) {
        // The extension is added in small letters although two of the files are C.MDB and d.Mdb,
        // so the lookup has to find a file regardless of case.
        EXPECT_TRUE(win::fileExists(dir + l.Name + ".mdb")) << l.Name.toStdString();
        DbHandle db;
        ASSERT_TRUE(OpenDbFile(db, dir, l.Name + ".mdb"));
        TableRequest r;
        MakeEnvironRequest(db, r);
        QStringList v;
        // At least one row and not exactly one, because a.mdb holds two. The first value read must
        // be the project name the line shows.
        ASSERT_GE(ReadTableRows(r, v), 1);
        EXPECT_EQ(l.ProjectName, v.at(0));
        CloseDbFile(db);
    }
}

TEST_F(ListsTest, DatabasesThatCannotBeOpenedAreReportedAndPassedOver)
{
    testenv::writeFile(dir + "a_bad.mdb", "this is no database at all, only text");
    makeProject(dir + "b_locked.mdb", {{"L", "", "", "2001", "1", "1"}});
    makeProject(dir + "c_good.mdb", {{"G", "", "", "2001", "1", "1"}});

    // A second connection holds an exclusive transaction on b_locked.mdb, which makes the file a
    // valid database that is in use. It must stay open until the listing is over.
    sqlite3 *other = nullptr;
    sqlite3_open(QFile::encodeName(dir + "b_locked.mdb").constData(), &other);
    sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    // The workspace is shared by the whole test program, so the old timeout is kept and put back
    // afterwards. The short one makes the listing give up on the locked file quickly.
    const int before = dao::defaultWorkspace().busyTimeout();
    dao::defaultWorkspace().setBusyTimeout(30);

    ListProjects(w, dir);

    dao::defaultWorkspace().setBusyTimeout(before);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // c_good sorts after both bad files, so its line proves that the listing carried on past them.
    EXPECT_EQ(QStringList{"c_good"}, names(w));
    // The two failures have different texts: one file cannot be opened, the other is in use by
    // somebody. The messages come in the order of the files.
    EXPECT_EQ((QStringList{QStringLiteral("文件 ") + dir + QStringLiteral("a_bad.mdb 不能被打开."),
                           QStringLiteral("文件 ") + dir + QStringLiteral("b_locked.mdb 不能被打开, 有用户正在使用.")}),
              prompter->texts());
}

// Files found but none listed: nothing may go on naming the folder or the
// mode of an earlier listing, nor offer the action; the mode stays checked.
TEST_F(ListsTest, FilesFoundButNoneListedLeaveNoStaleTitleOrAction)
{
    // The file has the header table but no record in it, so it is found and then yields no line.
    makeProject(dir + "empty.mdb", {});
    w.Title = QStringLiteral("EXCEL目录: /somewhere/");
    w.ActionCaption = QStringLiteral("读入");
    w.ActionEnabled = true;
    w.ModeChecked = {true, false};
    ListProjects(w, dir);
    EXPECT_TRUE(w.Lines.empty());
    EXPECT_EQ(QStringLiteral("目录"), w.Title);
    EXPECT_EQ(QStringLiteral("执行"), w.ActionCaption);
    EXPECT_FALSE(w.ActionEnabled);
    // This is the difference from an empty folder, where the same listing unchecks the mode.
    EXPECT_TRUE(w.ModeChecked[0]);
    EXPECT_TRUE(prompter->messages().empty());
}

TEST_F(ListsTest, MissingFolderAsksRetryAndListsOnceItIsThere)
{
    const QString folder = dir + "later/";
    // Cancel: nothing listed, the window's title left as it was.
    w.Title = QStringLiteral("before");
    // No action and no answer is queued, so the box counts as closed, which has the effect of
    // Cancel.
    ListProjects(w, folder);
    ASSERT_EQ(1u, prompter->messages().size());
    const win::Message m = prompter->messages()[0];
    EXPECT_EQ(QStringLiteral("路径不存在"), m.text);
    EXPECT_EQ(QStringLiteral("Lirvane"), m.title);
    EXPECT_EQ(win::Buttons::RetryCancel, m.buttons);
    EXPECT_EQ(win::Icon::Exclamation, m.icon);
    EXPECT_TRUE(w.Lines.empty());
    // Giving up on the folder empties the lines but does not reset the title to "目录", unlike a
    // listing that found the folder empty.
    EXPECT_EQ(QStringLiteral("before"), w.Title);
    EXPECT_FALSE(win::waitCursorShown());

    // Retry after the folder was made: the listing goes on from there.
    prompter->clear();
    // The folder and its database are made while the box is open, so they exist by the time Retry
    // repeats the listing.
    prompter->actions.push_back([&] {
        QDir().mkpath(folder);
        makeProject(folder + "p.mdb", {{"P", "", "", "2001", "1", "1"}});
        return win::Answer::Retry;
    });
    ListProjects(w, folder);
    // The count starts from the clear above: the repeated listing raised no second box.
    EXPECT_EQ(1u, prompter->messages().size());
    EXPECT_EQ(QStringList{"p"}, names(w));
}

// Device and path faults while listing: the box of each, Retry repeats the
// call that failed and goes on, Cancel ends with what was listed so far.
TEST_F(ListsTest, DeviceFaultsAskRetryOrCancel)
{
    makeProject(dir + "a.mdb", {{"A", "", "", "2001", "1", "1"}});
    makeProject(dir + "b.mdb", {{"B", "", "", "2001", "1", "1"}});
    // The box depends on the error number, and two numbers share a text: a path access fault and a
    // refused permission both say "路径或文件读写错误".
    const struct {
        int number;
        const char *text;
    } cases[] = {
        {win::ErrDeviceUnavailable, "设备未准备好"},
        {win::ErrDiskNotReady, "驱动器没有准备好"},
        {win::ErrPathFileAccess, "路径或文件读写错误"},
        {win::ErrPathNotFound, "路径不存在"},
        {win::ErrPermissionDenied, "路径或文件读写错误"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        FaultyFileSystem fs;
        // The functions refer to the fs of this round. The next round installs its own before
        // listing, and TearDown replaces the last ones.
        SetListFileSystem(fs.make());

        // The folder listing fails once; Retry lists it.
        fs.listErrors = {c.number};
        prompter->clear();
        prompter->queue(win::Answer::Retry);
        ListProjects(w, dir);
        ASSERT_EQ(1u, prompter->messages().size());
        EXPECT_EQ(QString::fromUtf8(c.text), prompter->messages()[0].text);
        EXPECT_EQ(win::Buttons::RetryCancel, prompter->messages()[0].buttons);
        // One fault and one Retry give the complete list, since the queue is empty at the second
        // call.
        EXPECT_EQ((QStringList{"a", "b"}), names(w));

        // The second file fails; Cancel keeps the first line.
        fs.probeErrors["b.mdb"] = {c.number};
        // Only b.mdb has an error queued, so a.mdb is already a line when the box appears. After
        // Retry, in the next part, the queue is used up and the second probe of b.mdb succeeds.
        prompter->clear();
        prompter->queue(win::Answer::Cancel);
        ListProjects(w, dir);
        EXPECT_EQ(1u, prompter->messages().size());
        EXPECT_EQ(QStringList{"a"}, names(w));

        // The same with Retry: the file is read after all.
        fs.probeErrors["b.mdb"] = {c.number};
        prompter->clear();
        prompter->queue(win::Answer::Retry);
        ListProjects(w, dir);
        EXPECT_EQ((QStringList{"a", "b"}), names(w));
        // The wait cursor must be gone whichever way the box was answered, or the window would
        // look busy for good.
        EXPECT_FALSE(win::waitCursorShown());
    }
}

TEST_F(ListsTest, OtherErrorsAreShownWithTheirNumberAndEndTheListing)
{
    makeProject(dir + "a.mdb", {{"A", "", "", "2001", "1", "1"}});
    FaultyFileSystem fs;
    SetListFileSystem(fs.make());
    // A full disk is not one of the faults above that offer Retry, so it takes the general path
    // with a single OK button.
    fs.listErrors = {win::ErrDiskFull};
    ListProjects(w, dir);
    ASSERT_EQ(1u, prompter->messages().size());
    const win::Message m = prompter->messages()[0];
    // The number comes first and the system's text follows after a carriage return. Here
    // ErrDiskFull is 61.
    EXPECT_EQ(QStringLiteral("Error Number : 61\r") + win::fileErrorText(win::ErrDiskFull), m.text);
    EXPECT_EQ(win::Buttons::Ok, m.buttons);
    EXPECT_EQ(win::Icon::Critical, m.icon);
    EXPECT_EQ(QStringLiteral("Lirvane"), m.title);
    // a.mdb is there and readable, but the fault struck while the folder was being listed, so no
    // file was reached.
    EXPECT_TRUE(w.Lines.empty());
}

// ---------------------------------------------------------------- workbook list

class WorkbookListTest : public ListsTest {
protected:
    void SetUp() override
    {
        // The base class makes dir, which the file names below are built from, so it has to run
        // first.
        ListsTest::SetUp();
        // Each book differs in one respect: w0 and W1 have different stamps and kinds, blank has
        // spaces after its stamp, lower has the stamp in small letters, two.parts pairs the second
        // stamp with kind "0", and short has too few sheets for a cover.
        makeWorkbooks(QJsonObject{
            {dir + "w0.xls", stampedBook(cover(kStampChart0, "0", "甲"))},
            {dir + "W1.XLS", stampedBook(cover(kStampChart1, "1", "乙"))},
            {dir + "blank.Xls", stampedBook(cover(kStampChart0 + "  ", "0", "丙"))},
            {dir + "lower.xls", stampedBook(cover(kStampChart0.toLower(), "0"))},
            {dir + "two.parts.xls", stampedBook(cover(kStampChart1, "0", "丁"))},
            {dir + "short.xls", QJsonArray{QJsonObject{}, QJsonObject{}, QJsonObject{}}},
        });
        // Has the right extension but is no workbook, so it is found by name and has to be passed
        // over when it is opened.
        testenv::writeFile(dir + "garbage.xls", "not a workbook");
    }
};

TEST_F(WorkbookListTest, StampedWorkbooksOfTheChosenKindAreListed)
{
    // Kind is left at its initial value, which has to select the covers with "0" in C1.
    w.ModeChecked = {false, true};
    ListWorkbooks(w, dir);
    // two.parts is listed with the others although its stamp is the second one, so the kind is
    // taken from C1 and not from the stamp. Spaces after a stamp are forgiven, small letters are
    // not: lower.xls also has "0" in C1 and is missing here.
    ASSERT_EQ((QStringList{"blank", "two.parts", "w0"}), names(w));
    const ProjectLine &l = w.Lines[2];
    EXPECT_EQ(QStringLiteral("甲项目"), l.ProjectName); // C6, not the A6 an export writes
    EXPECT_EQ(QStringLiteral("甲委托"), l.Client);
    // A workbook line has no holder, and its date below is the text of C15 unchanged, not one
    // composed as for a project.
    EXPECT_EQ(QString(), l.Holder);
    EXPECT_EQ("2001-06-30", l.BaseDate);
    EXPECT_EQ(QStringLiteral("EXCEL目录: ") + dir, w.Title);
    EXPECT_EQ(QStringLiteral("读入"), w.ActionCaption);
    EXPECT_TRUE(w.ActionEnabled);
    EXPECT_EQ(0, w.SelectedLine);
    // Unlike a broken database, a file that is no workbook or has no cover is left out without a
    // message.
    EXPECT_TRUE(prompter->messages().empty());
    for (const ProjectLine &line : w.Lines)
        EXPECT_TRUE(win::fileExists(dir + line.Name + ".xls")) << line.Name.toStdString();

    w.Kind = 1;
    // The same window is listed again with another kind, so the three lines from before must be
    // replaced and not added to.
    ListWorkbooks(w, dir);
    EXPECT_EQ(QStringList{"W1"}, names(w));
    EXPECT_EQ(QStringLiteral("乙项目"), w.Lines[0].ProjectName);

    // No workbook of kind 2: nothing listed, no action offered, the mode
    // stays checked.
    w.Kind = 2;
    ListWorkbooks(w, dir);
    EXPECT_TRUE(w.Lines.empty());
    EXPECT_EQ(QStringLiteral("目录"), w.Title);
    EXPECT_FALSE(w.ActionEnabled);
    EXPECT_TRUE(w.ModeChecked[1]);
    EXPECT_TRUE(prompter->messages().empty());
    // Each book opened for its cover has to be closed again, the refused ones included.
    EXPECT_EQ(0, xlscrt::openBookCount());
}

TEST_F(WorkbookListTest, ChartCodeComesFromTheCoverStamp)
{
    // The code is that of the stamp in A1, and -1 stands for a file without a usable one.
    // lower.xls shows that the kind does not matter: it has "0" in C1 and still gives -1.
    const struct {
        const char *file;
        qint32 code;
    } cases[] = {
        {"w0.xls", 0},     {"W1.XLS", 1},      {"w1.xls", 1}, // found ignoring case
        {"blank.Xls", 0},  {"lower.xls", -1},  {"short.xls", -1},
        {"garbage.xls", -1}, {"missing.xls", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.code, ReadWorkbookChartCode(dir, QString::fromLatin1(c.file))) << c.file;
    // Unreadable and missing files are answered with -1 alone; a box appears just for device
    // faults, as in the next test.
    EXPECT_TRUE(prompter->messages().empty());
    EXPECT_EQ(0, xlscrt::openBookCount());
    EXPECT_FALSE(win::waitCursorShown());
}

// A drive that is not ready while the stamp is read: Cancel gives -1,
// Retry reads the stamp.
TEST_F(WorkbookListTest, ChartCodeReadAsksRetryOnADeviceFault)
{
    FaultyFileSystem fs;
    SetListFileSystem(fs.make());
    fs.probeErrors["W1.XLS"] = {win::ErrDiskNotReady};
    // With no answer queued the box counts as cancelled, so the fault ends in the same -1 as a
    // book without a stamp.
    EXPECT_EQ(-1, ReadWorkbookChartCode(dir, "W1.XLS"));
    ASSERT_EQ(1u, prompter->messages().size());
    EXPECT_EQ(QStringLiteral("驱动器没有准备好"), prompter->messages()[0].text);
    EXPECT_EQ(win::Buttons::RetryCancel, prompter->messages()[0].buttons);

    // The first call used up the queued error, so it is queued anew for the second.
    fs.probeErrors["W1.XLS"] = {win::ErrDiskNotReady};
    prompter->queue(win::Answer::Retry);
    EXPECT_EQ(1, ReadWorkbookChartCode(dir, "W1.XLS"));
    // The prompter was not cleared in between, so the two boxes are one from each call.
    EXPECT_EQ(2u, prompter->messages().size());
    EXPECT_FALSE(win::waitCursorShown());
}

TEST_F(ListsTest, EmptyWorkbookFolderShowsNoFiles)
{
    // A project database in the folder does not count as a workbook, so the folder is empty as far
    // as this list is concerned.
    makeProject(dir + "p.mdb", {{"P", "", "", "2001", "1", "1"}});
    w.ModeChecked = {false, true};
    w.ActionEnabled = true;
    ListWorkbooks(w, dir);
    EXPECT_EQ(QStringLiteral("目录"), w.Title);
    EXPECT_EQ(QStringLiteral("执行"), w.ActionCaption);
    EXPECT_FALSE(w.ActionEnabled);
    // As with the project list, finding no file unchecks the list's own mode.
    EXPECT_FALSE(w.ModeChecked[1]);
}

// Workbooks saved by other spreadsheet programs keep 0 (or an empty text)
// as the result of the cover's formulas: the list shows the texts after the
// colons of A6, A9 and A15 in their place. A C6 that holds a text is shown
// as it is.
TEST_F(ListsTest, CoverFormulasWithoutATextShowTheLabelsTexts)
{
    // Two books with the same cover are written. For the first, xlwt's formula record is replaced
    // by one that stores 0.0 as the cached result, and put back after the save; the second keeps
    // what xlwt stores by itself. The formulas cut off the label: "项目名称:" has five characters, so
    // MID starts at the sixth.
    const char *script = R"PY(
import struct, sys, xlwt
import xlwt.BIFFRecords as records
def cached_zero(self, row, col, xf_index, rpn, calc_flags=0):
    self._rec_data = struct.pack('<3HdHL', row, col, xf_index, 0.0, calc_flags & 3, 0) + rpn
for path, zero in ((sys.argv[1], True), (sys.argv[2], False)):
    if zero:
        saved = records.FormulaRecord.__init__
        records.FormulaRecord.__init__ = cached_zero
    wb = xlwt.Workbook(encoding='utf-8')
    for i in range(5):
        ws = wb.add_sheet('S%d' % i)
        if i == 3:
            ws.write(0, 0, 'NUSK-WELB-1.00a'); ws.write(0, 2, '1')
            ws.write(5, 0, u'项目名称:甲公司整体资产评估'); ws.write(5, 2, xlwt.Formula('MID(A6,6,100)'))
            ws.write(8, 0, u'委托人: 乙集团'); ws.write(8, 2, xlwt.Formula('MID(A9,5,100)'))
            ws.write(14, 0, u'评估基准日:2001年5月31日'); ws.write(14, 2, xlwt.Formula('MID(A15,7,100)'))
        if i == 4:
            ws.write(0, 0, u'目录')
    wb.save(path)
    if zero:
        records.FormulaRecord.__init__ = saved
)PY";
    QByteArray out, err;
    // The script contains Chinese text and is therefore read as UTF-8, whereas the one in
    // makeWorkbooks is plain ASCII.
    ASSERT_EQ(0, testenv::runPython(QString::fromUtf8(script), {dir + "lo.xls", dir + "xw.xls"}, &out, &err))
        << err.toStdString();
    // The comparison case has a real text in C6 and a different one after the colon of A6.
    makeWorkbooks(QJsonObject{{dir + "text.xls", stampedBook(cover(kStampChart0, "1", "丙"))}});
    w.Kind = 1;
    ListWorkbooks(w, dir);
    ASSERT_EQ((QStringList{"lo", "text", "xw"}), names(w));
    // The first and last lines are the two books with formulas. In A9 a space follows the colon,
    // and the client expected here does not have it.
    for (const ProjectLine &l : {w.Lines[0], w.Lines[2]}) {
        SCOPED_TRACE(l.Name.toStdString());
        EXPECT_EQ(QStringLiteral("甲公司整体资产评估"), l.ProjectName);
        EXPECT_EQ(QStringLiteral("乙集团"), l.Client);
        EXPECT_EQ(QStringLiteral("2001年5月31日"), l.BaseDate);
    }
    // The text in C6 wins over the label's, which would have given "写入的".
    EXPECT_EQ(QStringLiteral("丙项目"), w.Lines[1].ProjectName);
    EXPECT_EQ(QStringLiteral("2001-06-30"), w.Lines[1].BaseDate);
}

// A workbook an export made from the program's template: the cover's C6,
// C9 and C15 show the particulars written into A6, A9 and A15.
TEST_F(ListsTest, ExportedWorkbookShowsItsCoverParticulars)
{
    const QString path = dir + "P1.xls";
    // The test needs the program's template in the bin folder beside the built files. It works on
    // a copy, so the template itself stays unchanged.
    ASSERT_TRUE(QFile::copy(testenv::binaryDir() + "/bin/TemplatA.MST", path));
    int32_t h = 0;
    ASSERT_EQ(1, XlsOpenBook(path, XLS_OPEN_EXISTING, h));
    // Selects the cover, and the XlsPutStr calls below write to the sheet selected here. It must
    // come after the book is opened and before the first text.
    XlsSheetNo(3);
    XlsPutStr(QStringLiteral("项目名称:甲公司整体资产评估"), "A6");
    XlsPutStr(QStringLiteral("委托人:乙集团"), "A9");
    XlsPutStr(QStringLiteral("评估基准日:2001年5月31日"), "A15");
    // A1 is not written here and stays as the template has it. C1 gives the kind that the listing
    // below asks for.
    XlsPutStr("1", "B1");
    XlsPutStr("1", "C1");
    // The book has to be closed before the listing, which opens the file afresh from the disk.
    ASSERT_EQ(1, XlsCloseBook(XLS_CURRENT_BOOK));

    w.Kind = 1;
    ListWorkbooks(w, dir);
    ASSERT_EQ(QStringList{"P1"}, names(w));
    EXPECT_EQ(QStringLiteral("甲公司整体资产评估"), w.Lines[0].ProjectName);
    EXPECT_EQ(QStringLiteral("乙集团"), w.Lines[0].Client);
    EXPECT_EQ(QStringLiteral("2001年5月31日"), w.Lines[0].BaseDate);
    EXPECT_EQ(1, ReadWorkbookChartCode(dir, "P1.xls"));
}

TEST_F(ListsTest, ClearSheetListKeepsTheLines)
{
    w.Lines.push_back({QStringLiteral("a"), {}, {}, {}, {}});
    w.SheetList << "x" << "y";
    w.Title = QStringLiteral("t");
    // Touches nothing but the sheet names: the lines and the title stay for the user to go on
    // with.
    ClearSheetList(w);
    EXPECT_TRUE(w.SheetList.isEmpty());
    EXPECT_EQ(1u, w.Lines.size());
    EXPECT_EQ(QStringLiteral("t"), w.Title);
}

TEST(ListLineNameTest, DropsOnlyTheExtension)
{
    // The name is cut at the last dot, so "2001.6.xls" keeps its inner dot, and a name without a
    // dot is returned whole.
    const struct {
        const char *file, *name;
    } cases[] = {{"a.mdb", "a"}, {"b.x.mdb", "b.x"}, {"C.MDB", "C"}, {"noext", "noext"}, {"2001.6.xls", "2001.6"}};
    for (const auto &c : cases)
        EXPECT_EQ(QString::fromLatin1(c.name), ListLineName(QString::fromLatin1(c.file))) << c.file;
}

// ---------------------------------------------------------------- folders

class EnvironTest : public ListsTest {
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        // Folders left in the registry by an earlier run would be loaded as the stored ones. The
        // key removed here is the top one, with the values several levels below it.
        win::regDeleteKey(win::HKEY_CURRENT_USER, QStringLiteral("SoftWare\\Nusk"));
    }
    void TearDown() override
    {
        // Releasing a changed set of folders saves it, so this has to come before the key is
        // deleted or the key would be written again. The object may also point to w, which is a
        // member of this fixture and must still exist.
        G_Environ.reset();
        win::regDeleteKey(win::HKEY_CURRENT_USER, QStringLiteral("SoftWare\\Nusk"));
        ListsTest::TearDown();
    }
    // Empty when the value does not exist, which the tests use to show that nothing was saved. The
    // text comes back with the NUL it was stored with.
    static std::optional<win::RegValue> stored(const QString &name)
    {
        return win::regQueryValue(win::HKEY_CURRENT_USER, QStringLiteral("SoftWare\\Nusk\\Welb\\Lirvane\\Parameter"),
                                  name);
    }
    // Writes past clsEnviron, so a test can set up values in forms the class itself would not
    // write, such as a folder without its separator.
    static void store(const QString &name, const QString &text)
    {
        ASSERT_TRUE(win::regSetString(win::HKEY_CURRENT_USER,
                                      QStringLiteral("SoftWare\\Nusk\\Welb\\Lirvane\\Parameter"), name, text));
    }
};

TEST_F(EnvironTest, FirstStartUsesTheProgramFolderAndWritesNothing)
{
    const QString program = QCoreApplication::applicationDirPath();
    {
        // The inner block ends the object's life before the registry is looked at, because saving
        // happens on release.
        clsEnviron env;
        EXPECT_EQ(program + "/", env.Environment(1));
        EXPECT_EQ(program + "/", env.Environment(2));
        EXPECT_FALSE(env.Changed());
    }
    EXPECT_FALSE(win::regKeyExists(win::HKEY_CURRENT_USER, QStringLiteral("SoftWare\\Nusk")));
}

TEST_F(EnvironTest, StoredFoldersLoadWithAFinalSeparator)
{
    // The separator added matches the path: "C:\data" gets a backslash and "/srv/data" a slash,
    // and a path that has one already gets no second. NUL characters are dropped wherever they
    // stand, so "E:\a", NUL, "b" loads as "E:\ab\".
    const struct {
        QString stored, loaded;
    } cases[] = {
        {QStringLiteral("C:\\data"), QStringLiteral("C:\\data\\")},
        {QStringLiteral("C:\\data\\"), QStringLiteral("C:\\data\\")},
        {QStringLiteral("/srv/data"), QStringLiteral("/srv/data/")},
        {QStringLiteral("/srv/data/"), QStringLiteral("/srv/data/")},
        {QStringLiteral("D:\\项目") + QChar(0), QStringLiteral("D:\\项目\\")},
        {QStringLiteral("E:\\a") + QChar(0) + QStringLiteral("b"), QStringLiteral("E:\\ab\\")},
    };
    for (const auto &c : cases) {
        store(kSourceDataValue, c.stored);
        store(kDestinationDataValue, c.stored);
        // The folders are read when the object is built, so each case needs a new one after its
        // values are stored.
        const clsEnviron env;
        EXPECT_EQ(c.loaded, env.Environment(1)) << c.stored.toStdString();
        EXPECT_EQ(c.loaded, env.Environment(2)) << c.stored.toStdString();
    }
}

TEST_F(EnvironTest, OnlyFoldersOneAndTwoAreKeptAndOnlyDifferencesMarkAChange)
{
    store(kSourceDataValue, QStringLiteral("C:\\Data\\"));
    clsEnviron env;
    EXPECT_EQ(QString(), env.Environment(0));
    EXPECT_EQ(QString(), env.Environment(3));
    // Numbers other than 1 and 2 are ignored: nothing is kept for them and they do not count as a
    // change.
    env.SetEnvironment(0, QStringLiteral("X:\\"));
    env.SetEnvironment(3, QStringLiteral("X:\\"));
    EXPECT_EQ(QString(), env.Environment(3));
    EXPECT_FALSE(env.Changed());
    // Setting the very text that was loaded is no change, so releasing the object would not write
    // anything for it.
    env.SetEnvironment(1, QStringLiteral("C:\\Data\\"));
    EXPECT_FALSE(env.Changed());
    env.SetEnvironment(1, QStringLiteral("C:\\data\\")); // case counts
    EXPECT_TRUE(env.Changed());
    EXPECT_EQ(QStringLiteral("C:\\data\\"), env.Environment(1));
    // Going back to the loaded text does not undo the mark: the object remembers that a change
    // took place, not whether the folders differ now.
    env.SetEnvironment(1, QStringLiteral("C:\\Data\\"));
    EXPECT_TRUE(env.Changed()); // never cleared
}

TEST_F(EnvironTest, SaveWritesBothFoldersAndRebuildsTheListOfTheMode)
{
    // One folder holds both a database and a workbook, so the line that appears tells which of the
    // two lists was rebuilt.
    makeProject(dir + "p.mdb", {{"P", "", "", "2001", "1", "1"}});
    makeWorkbooks(QJsonObject{{dir + "w.xls", stampedBook(cover(kStampChart0, "0"))}});

    // Mode 1 rebuilds the project list and mode 2 the workbook list. Mode 0 has no list to
    // rebuild, so the old line stays.
    const struct {
        qint16 mode;
        QStringList lines;
    } cases[] = {{1, {"p"}}, {2, {"w"}}, {0, {"kept"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Without this the second round would load dir from the first one's save. Setting dir
        // would then be no change, nothing would be saved and no list rebuilt.
        win::regDeleteKey(win::HKEY_CURRENT_USER, QStringLiteral("SoftWare\\Nusk"));
        w.Mode = c.mode;
        w.Lines = {ProjectLine{QStringLiteral("kept"), {}, {}, {}, {}}};
        w.SheetList = QStringList{"s"};
        {
            clsEnviron env(&w);
            env.SetEnvironment(1, dir);
            env.SetEnvironment(2, dir);
        } // released: changed folders are saved
        EXPECT_EQ(c.lines, names(w));
        // The sheet names go in each mode, even in mode 0 where the lines are kept.
        EXPECT_TRUE(w.SheetList.isEmpty());
        // A second object, built after the save, shows that what was written can be loaded again.
        const clsEnviron again;
        EXPECT_EQ(dir, again.Environment(1));
        EXPECT_EQ(dir, again.Environment(2));
        // Stored as text with its terminating NUL.
        ASSERT_TRUE(stored(kSourceDataValue).has_value());
        EXPECT_EQ(dir + QChar(0), stored(kSourceDataValue)->text);
    }
}

TEST_F(EnvironTest, ReleasingTheProgramsFoldersSavesThemOnlyWhenChanged)
{
    G_Environ = std::make_unique<clsEnviron>(&w);
    EXPECT_EQ(QCoreApplication::applicationDirPath() + "/", EnvironFolder(1));
    // The folders came from the program folder and were not set, so the release leaves the
    // registry without a value.
    G_Environ.reset();
    EXPECT_FALSE(stored(kSourceDataValue).has_value());
    // With no object in place the function returns an empty text instead of failing.
    EXPECT_EQ(QString(), EnvironFolder(1));

    G_Environ = std::make_unique<clsEnviron>(&w);
    G_Environ->SetEnvironment(2, dir);
    G_Environ.reset();
    ASSERT_TRUE(stored(kDestinationDataValue).has_value());
    EXPECT_EQ(dir + QChar(0), stored(kDestinationDataValue)->text);

    // The lists without a folder argument read G_Environ's folders.
    makeProject(dir + "p.mdb", {{"P", "", "", "2001", "1", "1"}});
    G_Environ = std::make_unique<clsEnviron>(&w);
    // The new folder is in use as soon as it is set, with no save needed first. ListProjects takes
    // folder 1.
    G_Environ->SetEnvironment(1, dir);
    ListProjects(w);
    EXPECT_EQ(QStringList{"p"}, names(w));
}

// ---------------------------------------------------------------- settings window

// Runs the settings window of env through a handler that works it.
class SettingsWindowTest : public EnvironTest {
protected:
    void SetUp() override
    {
        EnvironTest::SetUp();
        // Stored after the base SetUp, which deletes the key. Both texts already end in a
        // separator, so saving the window untouched compares equal with what was loaded.
        store(kSourceDataValue, QStringLiteral("C:\\data\\"));
        store(kDestinationDataValue, QStringLiteral("C:\\books\\"));
    }
    // InputEnvrion opens the window, and the prompter passes it to the handler given here, which
    // does what a user would and returns the result. By the time run returns, the window has
    // closed and any saving is done.
    void run(clsEnviron &env, std::function<void(frmEnvison *)> work)
    {
        prompter->onDialog([work](QDialog *d) {
            auto *f = qobject_cast<frmEnvison *>(d);
            EXPECT_NE(nullptr, f);
            // The lambda returns a number, so a fatal assertion cannot be used here; a window of
            // another type is reported and then rejected by hand.
            if (!f)
                return int(QDialog::Rejected);
            f->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
            work(f);
            // If work left the window open it is rejected, as if closed by the user. Otherwise the
            // result set by the button or key that closed it is passed on.
            const int r = f->isVisible() ? (f->reject(), int(QDialog::Rejected)) : f->result();
            return r;
        });
        env.InputEnvrion();
    }
};

TEST_F(SettingsWindowTest, ShowsTheFoldersAndSavesNothingWhenUnchanged)
{
    clsEnviron env(&w);
    QString shown[2];
    QString title;
    run(env, [&](frmEnvison *f) {
        // The text boxes count from 0 and the folders from 1, so box 0 shows folder 1 and box 1
        // shows folder 2.
        shown[0] = f->txtFilePath[0]->text();
        shown[1] = f->txtFilePath[1]->text();
        title = f->windowTitle();
        EXPECT_EQ(QStringLiteral("路径设定"), f->Frame1->title());
        EXPECT_EQ(QStringLiteral("保存"), f->cmdButton[0]->text());
        EXPECT_EQ(QStringLiteral("关闭"), f->cmdButton[1]->text());
        EXPECT_EQ(QStringLiteral("浏览..."), f->cmdSetPath[1]->text());
        // Save closes the window even when nothing was edited, and the equal texts leave the set
        // unchanged.
        f->cmdButton[0]->click();
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_EQ(QStringLiteral("C:\\data\\"), shown[0]);
    EXPECT_EQ(QStringLiteral("C:\\books\\"), shown[1]);
    EXPECT_EQ(QStringLiteral("路径设定"), title);
    EXPECT_FALSE(env.Changed());
}

TEST_F(SettingsWindowTest, SaveAddsTheSeparatorAndRefusesABlankFolder)
{
    clsEnviron env(&w);
    run(env, [&](frmEnvison *f) {
        // One valid and one blank folder: spaces count as blank, so Save keeps the window open and
        // moves the focus to the box that needs a text.
        f->txtFilePath[0]->setText(QStringLiteral("D:\\new"));
        f->txtFilePath[1]->setText(QStringLiteral("   "));
        f->cmdButton[0]->click();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->txtFilePath[1], f->focusWidget());
        f->txtFilePath[1]->setText(QStringLiteral("/srv/books"));
        f->cmdButton[0]->click();
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_TRUE(env.Changed());
    EXPECT_EQ(QStringLiteral("D:\\new\\"), env.Environment(1));
    EXPECT_EQ(QStringLiteral("/srv/books/"), env.Environment(2));
    // env still exists at this point, so the values were written when the window closed and not by
    // the object's release.
    ASSERT_TRUE(stored(kSourceDataValue).has_value()); // saved after the window closed
    EXPECT_EQ(QStringLiteral("D:\\new\\") + QChar(0), stored(kSourceDataValue)->text);
}

TEST_F(SettingsWindowTest, CloseStoresNothingButAChangedSetIsSavedAgain)
{
    makeProject(dir + "p.mdb", {{"P", "", "", "2001", "1", "1"}});
    clsEnviron env(&w);
    run(env, [&](frmEnvison *f) {
        f->txtFilePath[0]->setText(dir);
        f->cmdButton[1]->click();
    });
    // The folder typed before pressing the second button is dropped, so the set is unchanged and
    // the registry keeps the old text.
    EXPECT_FALSE(env.Changed());
    ASSERT_TRUE(stored(kSourceDataValue).has_value());
    EXPECT_EQ(QStringLiteral("C:\\data\\"), stored(kSourceDataValue)->text); // as it was

    run(env, [&](frmEnvison *f) {
        f->txtFilePath[0]->setText(dir);
        f->cmdButton[0]->click();
    });
    ASSERT_TRUE(env.Changed());
    // The key is removed so that finding the values again can only come from a new save.
    win::regDeleteKey(win::HKEY_CURRENT_USER, QStringLiteral("SoftWare\\Nusk"));
    w.Mode = 1;
    w.Lines.clear();
    // Nothing is edited and the window is just closed. The mark from the earlier change is still
    // set, so the folders are saved once more and the list of mode 1 is rebuilt from dir.
    run(env, [&](frmEnvison *f) { f->cmdButton[1]->click(); });
    EXPECT_TRUE(stored(kSourceDataValue).has_value());
    EXPECT_TRUE(stored(kDestinationDataValue).has_value());
    EXPECT_EQ(QStringList{"p"}, names(w));
}

TEST_F(SettingsWindowTest, EnterSavesAndEscClosesWithoutStoring)
{
    clsEnviron env(&w);
    run(env, [&](frmEnvison *f) {
        // The window is made active first so that the focus and the keys below behave as they do
        // for a user.
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        f->txtFilePath[0]->setFocus();
        // Selecting the old text makes the typed one replace it; otherwise the two would be
        // joined.
        f->txtFilePath[0]->selectAll();
        QTest::keyClicks(f->txtFilePath[0], QStringLiteral("/typed"));
        // Return in a text box works the default button, which is Save, and so the window ends as
        // accepted.
        QTest::keyClick(f->txtFilePath[0], Qt::Key_Return);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(QDialog::Accepted, f->result());
    });
    EXPECT_EQ(QStringLiteral("/typed/"), env.Environment(1));

    run(env, [&](frmEnvison *f) {
        f->txtFilePath[1]->setText(QStringLiteral("/other"));
        QTest::keyClick(f->txtFilePath[1], Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(QDialog::Rejected, f->result());
    });
    // Folder 2 still has its loaded value: the text typed before Esc was not taken over.
    EXPECT_EQ(QStringLiteral("C:\\books\\"), env.Environment(2));
}

TEST_F(SettingsWindowTest, TabOrderFollowsTheRows)
{
    clsEnviron env(&w);
    run(env, [&](frmEnvison *f) {
        QWidget *const expected[] = {f->txtFilePath[0], f->cmdSetPath[0], f->txtFilePath[1],
                                     f->cmdSetPath[1], f->cmdButton[0],   f->cmdButton[1]};
        QWidget *at = expected[0];
        for (QWidget *e : expected) {
            EXPECT_EQ(e, at);
            // The focus chain also runs through widgets that Tab does not stop at, so those are
            // stepped over. The chain is a ring, so the step after the last button comes round to
            // the start again.
            do
                at = at->nextInFocusChain();
            while (!(at->focusPolicy() & Qt::TabFocus));
        }
        EXPECT_TRUE(f->cmdButton[0]->isDefault());
    });
}

// "浏览..." and the picker closed with "取消": the text box gets the start
// folder with its separator, or stays empty.
TEST_F(SettingsWindowTest, BrowseThenCancelGivesBackTheStartFolder)
{
    // An empty start stays empty and a root is not given a second slash. The others get the
    // separator that fits them, though the user cancelled.
    const struct {
        QString typed, after;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("C:\\data"), QStringLiteral("C:\\data\\")},
        {QStringLiteral("C:\\data\\"), QStringLiteral("C:\\data\\")},
        {QStringLiteral("/srv/x"), QStringLiteral("/srv/x/")},
        {QStringLiteral("/"), QStringLiteral("/")},
    };
    clsEnviron env(&w);
    for (const auto &c : cases) {
        // A text that no case expects, so a handler that was not run cannot pass for an empty
        // result.
        QString after = QStringLiteral("<not run>");
        QString startText;
        run(env, [&](frmEnvison *f) {
            f->txtFilePath[0]->setText(c.typed);
            // Installed from inside the first handler, because the picker opens while the settings
            // window is still being worked. The Browse click returns after the picker has closed,
            // so the text box can be read straight after it.
            prompter->onDialog([&](QDialog *d) {
                auto *p = qobject_cast<frmSelectFolder *>(d);
                startText = p->txtFolder->text();
                p->cmdOkCancel[2]->click();
                EXPECT_FALSE(p->G_ReturnCode);
                return int(QDialog::Rejected);
            });
            f->cmdSetPath[0]->click();
            after = f->txtFilePath[0]->text();
        });
        EXPECT_EQ(c.after, after) << c.typed.toStdString();
        // A start folder that is not there shows the folder list's folder.
        if (!c.typed.isEmpty() && c.typed != "/") {
            // The picker shows the current folder here, yet the text box gets the start folder
            // back. What is shown in the picker and the path it returns are therefore two things
            // until OK is pressed.
            EXPECT_EQ(QDir::currentPath(), startText);
        }
    }
}

// ---------------------------------------------------------------- folder picker

class PickerTest : public ListsTest {
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        // The file beside the two subfolders is there to be left out of the folder list and
        // refused as a choice.
        QDir().mkpath(dir + "Data/Sub");
        QDir().mkpath(dir + "Data/Other");
        testenv::writeFile(dir + "Data/file.txt", "x");
        picker = std::make_unique<frmSelectFolder>();
    }
    // Loads the picker at start and shows it.
    void open(const QString &start)
    {
        // The path has to be set before Load, which starts the folder list and the text box from
        // it.
        picker->SetPath(start);
        picker->Load();
        picker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    }
    std::unique_ptr<frmSelectFolder> picker;
};

TEST_F(PickerTest, PathKeepsItsSeparator)
{
    picker->SetPath(QString());
    EXPECT_EQ(QString(), picker->Path());
    picker->SetPath(QStringLiteral("C:\\a"));
    // A missing separator is added in the style of the path, and an empty path stays empty, so it
    // cannot turn into the root.
    EXPECT_EQ(QStringLiteral("C:\\a\\"), picker->Path());
    picker->SetPath(QStringLiteral("/a/"));
    EXPECT_EQ(QStringLiteral("/a/"), picker->Path());
}

TEST_F(PickerTest, StartsAtAnExistingPathAndShowsItsFolders)
{
    open(dir + "Data");
    EXPECT_EQ(dir + "Data/", picker->txtFolder->text());
    // The folder list reports its path without a final separator while the text box shows one, so
    // the two are compared with different texts.
    EXPECT_EQ(QDir(dir + "Data").absolutePath(), picker->Dir1->Path());
    // The entries are trimmed because the list may indent them.
    QStringList shown;
    for (int i = 0; i < picker->Dir1->count(); ++i)
        shown << picker->Dir1->item(i)->text().trimmed();
    EXPECT_EQ("/", shown.first());
    // The list runs from the root down to the open folder and then shows its subfolders in order
    // of name, so the last three are Data itself and its two children.
    EXPECT_EQ((QStringList{"Data", "Other", "Sub"}), shown.mid(shown.size() - 3));
    EXPECT_FALSE(shown.contains("file.txt"));
    EXPECT_EQ(QStringLiteral("路径选择"), picker->windowTitle());
    EXPECT_EQ(QStringLiteral("确定"), picker->cmdOkCancel[1]->text());
    EXPECT_EQ(QStringLiteral("取消"), picker->cmdOkCancel[2]->text());
    EXPECT_TRUE(picker->cmdOkCancel[1]->isDefault());
    EXPECT_FALSE(picker->G_ReturnCode);
    EXPECT_TRUE(prompter->messages().empty());
}

// Only an existing folder is taken: a file or a missing folder is refused
// with a message and the picker stays open with its start path.
TEST_F(PickerTest, OkRefusesAFileAndAMissingFolder)
{
    // A file is refused with or without a slash after it, and a text of spaces is treated like a
    // missing folder.
    const QString refused[] = {dir + "Data/file.txt", dir + "Data/none", dir + "Data/file.txt/", QStringLiteral("   ")};
    for (const QString &typed : refused) {
        SCOPED_TRACE(typed.toStdString());
        prompter->clear();
        // The same picker is opened again in each round, which also puts the start text back after
        // the refused one.
        open(dir + "Data");
        picker->txtFolder->setText(typed);
        picker->cmdOkCancel[1]->click();
        ASSERT_EQ(1u, prompter->messages().size());
        EXPECT_EQ(QStringLiteral("指定路径不存在!"), prompter->messages()[0].text);
        EXPECT_EQ(QStringLiteral("路径选择"), prompter->messages()[0].title);
        EXPECT_EQ(win::Icon::Exclamation, prompter->messages()[0].icon);
        EXPECT_TRUE(picker->isVisible());
        EXPECT_FALSE(picker->G_ReturnCode);
        // The refused text must not reach the path, which a caller would otherwise receive after a
        // cancel.
        EXPECT_EQ(dir + "Data/", picker->Path());
        EXPECT_EQ(picker->txtFolder, picker->focusWidget());
    }
}

TEST_F(PickerTest, OkTakesAnExistingFolder)
{
    const QString cwd = QDir::currentPath();
    // The relative case "Data" depends on the current folder. This setting belongs to the whole
    // process, so the old one is put back after the loop.
    QDir::setCurrent(dir);
    // Apart from the relative one, a path is kept as typed with a separator added: "data/sub" is
    // accepted for Data/Sub but not respelt, and the one written with "\" ends in "\".
    const struct {
        QString typed, path;
    } cases[] = {
        {dir + "Data/Sub", dir + "Data/Sub/"},
        {dir + "data/sub", dir + "data/sub/"},        // letters matched ignoring case
        {dir + "Data\\Other", dir + "Data\\Other\\"}, // "\" as separator
        {QStringLiteral("Data"), dir + "Data/"},        // relative: kept as absolute
    };
    for (const auto &c : cases) {
        open(dir);
        picker->txtFolder->setText(c.typed);
        picker->cmdOkCancel[1]->click();
        EXPECT_FALSE(picker->isVisible()) << c.typed.toStdString();
        EXPECT_TRUE(picker->G_ReturnCode);
        EXPECT_EQ(c.path, picker->Path()) << c.typed.toStdString();
    }
    QDir::setCurrent(cwd);
    EXPECT_TRUE(prompter->messages().empty());
}

TEST_F(PickerTest, FolderListAndKeyboard)
{
    open(dir + "Data");
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    // Enter on another folder opens it and shows it in the text box.
    picker->Dir1->setFocus();
    // The row is looked up by its text, since its position depends on how many folders lie above
    // dir.
    for (int i = 0; i < picker->Dir1->count(); ++i)
        if (picker->Dir1->item(i)->text().trimmed() == "Sub")
            picker->Dir1->setCurrentRow(i);
    QTest::keyClick(picker->Dir1, Qt::Key_Return);
    // Return in the folder list opens a folder and must not also press the default OK button.
    EXPECT_TRUE(picker->isVisible());
    // A folder reached through the list appears without a final separator; it is added when the
    // folder is taken, as the path checked further down shows.
    EXPECT_EQ(QDir(dir + "Data/Sub").absolutePath(), picker->txtFolder->text());

    // Alt+V: the volume list; Alt+N: the text box, its text selected.
    QTest::keyClick(picker.get(), Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(picker->Drive1, QApplication::focusWidget());
    QTest::keyClick(picker.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(picker->txtFolder, QApplication::focusWidget());
    // Pending events are let run before the selection is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->txtFolder->text(), picker->txtFolder->selectedText());

    // Enter takes the folder shown.
    QTest::keyClick(picker->txtFolder, Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_TRUE(picker->G_ReturnCode);
    EXPECT_EQ(QDir(dir + "Data/Sub").absolutePath() + "/", picker->Path());

    // Esc leaves the path as it was.
    open(dir + "Data");
    // The picker was accepted just before, so the checks below also show that the return code is
    // false again after a reopened picker is left with Esc.
    picker->txtFolder->setText(dir + "Data/Sub");
    QTest::keyClick(picker->txtFolder, Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(picker->G_ReturnCode);
    EXPECT_EQ(dir + "Data/", picker->Path());
}

TEST_F(PickerTest, AVolumeThatCannotBeReadAsksRetryOrCancel)
{
    open(dir + "Data");
    // Stands in for a volume: the folder does not exist yet, so choosing it fails in the same way
    // as a drive that is not there.
    const QString gone = dir + "unmounted";
    picker->Drive1->SetDrives({QStringLiteral("/"), gone});
    // Chooses the volume a path lies on, here "/", so that switching to the other one is a real
    // change of selection.
    picker->Drive1->SetDriveOf(dir + "Data");
    ASSERT_EQ(QStringLiteral("/"), picker->Drive1->Drive());

    // Retry once the volume is there: the folder list moves to it.
    prompter->actions.push_back([&] {
        QDir().mkpath(gone);
        return win::Answer::Retry;
    });
    // Changing the selection is what makes the picker read the volume. The call returns after the
    // box is answered, so the results can be checked at once.
    picker->Drive1->setCurrentIndex(picker->Drive1->findData(gone));
    ASSERT_EQ(1u, prompter->messages().size());
    EXPECT_EQ(QStringLiteral("不能读取驱动盘 ") + gone, prompter->messages()[0].text);
    EXPECT_EQ(win::Buttons::RetryCancel, prompter->messages()[0].buttons);
    EXPECT_EQ(QStringLiteral("路径选择"), prompter->messages()[0].title);
    EXPECT_EQ(QDir(gone).absolutePath(), picker->Dir1->Path());
    EXPECT_EQ(QDir(gone).absolutePath(), picker->txtFolder->text());

    // Cancel: the volume list goes back to the folder list's volume.
    picker->Drive1->SetDriveOf(dir + "Data");
    // The volume list and the folder list are both put back on Data first, so the Cancel case has
    // a definite place to return to.
    picker->Dir1->SetPath(dir + "Data");
    // The folder is removed again, or the volume would be readable and no box would appear.
    QDir(gone).removeRecursively();
    prompter->clear();
    picker->Drive1->setCurrentIndex(picker->Drive1->findData(gone));
    // No answer is queued, so the box counts as cancelled. Setting the volume list back to "/"
    // must not raise a second box.
    EXPECT_EQ(1u, prompter->messages().size());
    EXPECT_EQ(QStringLiteral("/"), picker->Drive1->Drive());
    EXPECT_EQ(QDir(dir + "Data").absolutePath(), picker->Dir1->Path());
}

} // namespace
