// What the user reads and sees while the main window works on files: paths
// with the platform's separators in titles, lists and messages, and the wait
// cursor while a template is read or written, gone before any message.
#include "tests/Report/editor/main_fixture.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QMdiArea>

#include <vector>

using namespace raxo;
using raxotest::MainWindow;

namespace {

// Every change of the wait cursor, with what the test looked at then.
struct CursorLog {
    struct Step {
        bool on;
        QString seen;
    };
    explicit CursorLog(std::function<QString()> look)
    {
        win::setWaitCursorWatcher([this, look](bool on) {
            const QCursor *c = QApplication::overrideCursor();
            EXPECT_EQ(on, c && c->shape() == Qt::WaitCursor);
            steps.push_back({on, look()});
        });
    }
    ~CursorLog() { win::setWaitCursorWatcher(nullptr); }
    std::vector<Step> steps;
};

class BusyAndPaths : public MainWindow {
protected:
    QString sample(const QString &name)
    {
        return writeTemplate(name, raxotest::templateRtf(QStringLiteral("委托方："), QStringLiteral("委托方"),
                                                         QStringLiteral("。")));
    }
    // The texts of the documents of the window, loaded or not yet shown.
    QString documentTexts() const
    {
        QStringList texts;
        for (frmChild *c : w->mdiArea->findChildren<frmChild *>())
            texts << c->document()->text();
        return texts.join(u'|');
    }
    static bool noWaitCursor()
    {
        const QCursor *c = QApplication::overrideCursor();
        return !(c && c->shape() == Qt::WaitCursor) && !win::waitCursorShown();
    }

    win::ScriptedPrompter messages;
};

} // namespace

// A folder and a name joined with "\" (as the program joins them) show with
// the platform's separators in the title, the recent list, the window list
// and every message that names the file.
TEST_F(BusyAndPaths, PathsShowWithThePlatformsSeparators)
{
    frmMain &m = make();
    sample(QStringLiteral("评估报告.rtf"));
    const QString joined = folder + QStringLiteral("\\评估报告.rtf");
    const QString shown = QDir::toNativeSeparators(folder + QStringLiteral("/评估报告.rtf"));

    frmChild *c = open(joined);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->OpenFile, joined) << "the path itself stays as the program joined it";
    EXPECT_EQ(c->caption(), shown);
    EXPECT_EQ(m.mnuFileSub[9]->text(), QStringLiteral("&1.") + shown);
    EXPECT_EQ(m.RecentPath(0), joined);

    // The same file again, by either spelling, is open already.
    QString again = joined;
    EXPECT_FALSE(m.OpenRtfFile(again, 1));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("文件已打开！")});
    messages.clear();

    // Save as into a folder that is not there; the close question.
    ASSERT_TRUE(c->document()->setSelText(QStringLiteral("改")));
    const QString nowhere = folder + QStringLiteral("\\没有的文件夹\\x.rtf");
    saveAnswers = {nowhere};
    messages.queue(win::Answer::Cancel);
    EXPECT_FALSE(m.FileSaveAs());
    messages.queue(win::Answer::Cancel);
    c->close();
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("保存文件 ") + QDir::toNativeSeparators(folder + "/没有的文件夹/x.rtf") +
                               QStringLiteral(" 发生错误！"),
                           QStringLiteral("保存文件 ") + shown + QStringLiteral(" 的修改吗？")}));
    for (const QString &t : messages.texts())
        EXPECT_FALSE(t.contains(u'\\')) << t.toStdString();

    // A file that holds no rich text: the message names it the same way.
    messages.clear();
    writeTemplate(QStringLiteral("plain.rtf"), "plain words");
    QString plain = folder + QStringLiteral("\\plain.rtf");
    EXPECT_FALSE(m.OpenRtfFile(plain, 1));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("打开文件") +
                                            QDir::toNativeSeparators(folder + "/plain.rtf") +
                                            QStringLiteral("发生错误！")});
}

// Opening and saving show the wait cursor while the file is read or
// written, and never while a message is up; it is gone when they end.
TEST_F(BusyAndPaths, OpenAndSaveShowTheWaitCursorOnlyWhileTheyWork)
{
    frmMain &m = make();
    const QString path = sample(QStringLiteral("大模板.rtf"));
    {
        CursorLog log([this] { return documentTexts(); });
        ASSERT_NE(open(path), nullptr);
        ASSERT_EQ(log.steps.size(), 2u);
        EXPECT_TRUE(log.steps[0].on);
        EXPECT_FALSE(log.steps[0].seen.contains(QStringLiteral("委托方：")))
            << "the cursor shows before the file is read";
        EXPECT_FALSE(log.steps[1].on);
        EXPECT_TRUE(log.steps[1].seen.contains(QStringLiteral("委托方：")));
        EXPECT_TRUE(noWaitCursor());
    }

    // A failing save: each attempt under the wait cursor, each message
    // without it.
    frmChild *c = m.ActiveChild();
    ASSERT_TRUE(c->document()->setSelText(QString(4000, QChar(u'字'))));
    const QByteArray old = testenv::readFile(path);
    {
        CursorLog log([] { return QString(); });
        testenv::FileSizeLimit limit(old.size() + 100);
        messages.queue(win::Answer::Retry);
        messages.queue(win::Answer::Cancel);
        EXPECT_FALSE(m.FileSave());
        EXPECT_EQ(log.steps.size(), 4u);
        for (size_t i = 0; i < log.steps.size(); ++i)
            EXPECT_EQ(log.steps[i].on, i % 2 == 0) << i;
    }
    EXPECT_EQ(messages.waitCursorAtMessages(), (std::vector<bool>{false, false}));
    EXPECT_TRUE(noWaitCursor());

    // A save that goes through: written while the cursor shows.
    {
        CursorLog log([&path] { return QString::number(testenv::readFile(path).size()); });
        ASSERT_TRUE(m.FileSave());
        ASSERT_EQ(log.steps.size(), 2u);
        EXPECT_EQ(log.steps[0].seen, QString::number(old.size()));
        EXPECT_NE(log.steps[1].seen, QString::number(old.size()));
        EXPECT_TRUE(noWaitCursor());
    }

    // A file that cannot be read as rich text: the message comes without
    // the wait cursor; Retry works under it again.
    messages.clear();
        const QString bad = writeTemplate(QStringLiteral("bad.rtf"), "plain words");
    {
        CursorLog log([] { return QString(); });
        messages.queue(win::Answer::Retry);
        messages.queue(win::Answer::Cancel);
        QString p = bad;
        EXPECT_FALSE(m.OpenRtfFile(p, 1));
        EXPECT_EQ(log.steps.size(), 4u);
    }
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.waitCursorAtMessages(), (std::vector<bool>{false, false}));
    EXPECT_TRUE(noWaitCursor());
}
