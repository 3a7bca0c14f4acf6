// Template documents: new, open, save, save as, print and the questions a
// changed document asks before it closes.
#include "tests/Report/editor/main_fixture.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>

#include <sys/stat.h>
#include <unistd.h>

using namespace raxo;
using raxotest::MainWindow;

namespace {

// Tests here follow documents from New or opening to their files on disk. The fixture's
// openAnswers and saveAnswers stand for what the file dialogs return, while opens, saves and
// proposedNames record that they were asked.
class Documents : public MainWindow {
protected:
    QString sample(const QString &name = QStringLiteral("评估报告.rtf"))
    {
        return writeTemplate(name, raxotest::templateRtf(QStringLiteral("委托方："), QStringLiteral("委托方"),
                                                         QStringLiteral("。")));
    }
    // Types a word at the caret, as the user does.
    static void type(frmChild *c, const QString &text)
    {
        // The caret goes to the end first, so the new text replaces no selection and stays clear
        // of the marker. A failing ASSERT_TRUE leaves only this helper; the calling test goes on,
        // which is why the helper returns void.
        c->document()->setSelStart(c->document()->length());
        ASSERT_TRUE(c->document()->setSelText(text));
    }
    // The third status panel holds a picture while there are unsaved changes and none otherwise;
    // the tests compare it with IsChange.
    bool modifiedShown() const { return !w->StatusPanels[2]->pixmap().isNull(); }
};

} // namespace

// A new document's number starts at the count of open windows plus one and goes up while that name
// is taken. After number 3 is closed two are open, so 3 comes again; after number 1 is closed 2
// and 3 remain, so 3 is tried, found in use, and 4 is taken.
TEST_F(Documents, NewNumbersByTheWindowsOpen)
{
    frmMain &m = make();
    m.mnuFileSub_Click(0);
    ASSERT_NE(m.ActiveChild(), nullptr);
    EXPECT_EQ(m.ActiveChild()->OpenFile, QStringLiteral("无标题1.rtf"));
    EXPECT_EQ(m.ActiveChild()->caption(), QStringLiteral("无标题1.rtf"));
    EXPECT_TRUE(m.ActiveChild()->IsNewForm);
    EXPECT_FALSE(m.ActiveChild()->IsChange);
    m.mnuFileSub_Click(0);
    m.mnuFileSub_Click(0);
    EXPECT_EQ(m.ActiveChild()->caption(), QStringLiteral("无标题3.rtf"));
    // with one closed, two are open: the next is number 3 again
    m.ActiveChild()->close();
    m.mnuFileSub_Click(0);
    EXPECT_EQ(m.ActiveChild()->caption(), QStringLiteral("无标题3.rtf"));
    EXPECT_TRUE(m.mnuEdit->menuAction()->isVisible());
    EXPECT_TRUE(m.mnuFileSub[4]->isEnabled());
    // with the first one closed, number 3 is still shown: the new one is 4
    for (frmChild *c : m.Children())
        if (c->caption() == QStringLiteral("无标题1.rtf"))
            c->close();
    m.mnuFileSub_Click(0);
    EXPECT_EQ(m.ActiveChild()->caption(), QStringLiteral("无标题4.rtf"));
    QStringList names;
    for (frmChild *c : m.Children())
        names.append(c->caption());
    EXPECT_EQ(names, (QStringList{"无标题2.rtf", "无标题3.rtf", "无标题4.rtf"}));
}

TEST_F(Documents, OpenedTemplateCountsAsUnchanged)
{
    frmMain &m = make();
    frmChild *c = open(sample());
    ASSERT_NE(c, nullptr);
    // Loading fills the same document that reports changes, yet it must not mark the file as
    // changed by the user.
    EXPECT_FALSE(c->IsChange);
    EXPECT_FALSE(c->IsNewForm);
    EXPECT_FALSE(modifiedShown());
    EXPECT_EQ(c->document()->text(), QStringLiteral("委托方： {_委托方_} 。\n"));
    c->document()->select(4, 9);
    EXPECT_EQ(c->document()->selProtected(), true);
    type(c, QStringLiteral("完"));
    EXPECT_TRUE(c->IsChange);
    EXPECT_TRUE(modifiedShown());
    // a format alone is a change as well
    ASSERT_TRUE(m.FileSave());
    // The save has cleared the mark left by the typing, so the bold below must set it by itself.
    EXPECT_FALSE(c->IsChange);
    c->document()->select(0, 2);
    m.mnuFormatSub_Click(2);
    EXPECT_TRUE(c->IsChange);
}

TEST_F(Documents, OpenRefusals)
{
    frmMain &m = make();
    const QString path = sample();
    ASSERT_NE(open(path), nullptr);
    prompter.clear();

    // the same file under another spelling is open already; Retry asks again
    openAnswers = {folder + "/./" + QFileInfo(path).fileName(), QString()};
    // Retry brings the file dialog back, and the empty second answer counts as cancelled. That
    // makes three dialogs: one for open() above, one with the /./ spelling and one after Retry.
    prompter.queue(win::Answer::Retry);
    QString p;
    EXPECT_FALSE(m.OpenRtfFile(p, 0));
    EXPECT_EQ(opens, 3);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, QStringLiteral("文件已打开，请重新选择！"));
    EXPECT_EQ(prompter.messages()[0].buttons, win::Buttons::RetryCancel);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("提示信息"));
    EXPECT_EQ(m.Children().size(), 1);

    prompter.clear();
    // With 1 as the second argument the given path is used and no dialog is shown, so the message
    // does not ask for another choice.
    QString listed = path;
    EXPECT_FALSE(m.OpenRtfFile(listed, 1));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("文件已打开！")});

    prompter.clear();
    QString gone = folder + "/gone.rtf";
    EXPECT_FALSE(m.OpenRtfFile(gone, 1));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("文件不存在！")});

    // a file that is not rich text: Retry and Cancel, then no window
    prompter.clear();
    const QString bad = writeTemplate("bad.rtf", "plain words");
    openAnswers = {bad};
    EXPECT_FALSE(m.OpenRtfFile(p, 0));
    EXPECT_EQ(prompter.texts(), QStringList{"打开文件" + bad + "发生错误！"});
    EXPECT_EQ(prompter.messages()[0].buttons, win::Buttons::RetryCancel);
    EXPECT_EQ(m.Children().size(), 1);
}

TEST_F(Documents, FormatSaveAndReopenKeepsEverything)
{
    frmMain &m = make();
    const QString path = sample();
    frmChild *c = open(path);
    ASSERT_NE(c, nullptr);
    richedit::RichDocument *d = c->document();

    // the first three characters: a font of the list, 12 points, bold, centred
    d->select(0, 3);
    ASSERT_GT(m.ComboFont->count(), 0);
    const QString face = m.ComboFont->itemText(m.ComboFont->count() - 1);
    m.ComboFont->setCurrentIndex(m.ComboFont->count() - 1);
    m.ComboFont_Click();
    SetComboText(m.ComboSize, "12");
    m.ComboSize_Click();
    m.ToolbarFont_ButtonClick("SelBld");
    m.mnuFormatSub_Click(7);
    EXPECT_TRUE(m.Buttons.value("SelBld")->isChecked());
    EXPECT_TRUE(m.Buttons.value("SelCnt")->isChecked());
    EXPECT_TRUE(m.mnuFormatSub[7]->isChecked());
    // the marker takes bold too and stays a marker
    d->select(4, 9);
    m.mnuFormatSub_Click(2);
    EXPECT_TRUE(prompter.messages().empty()) << prompter.texts().join('|').toStdString();

    ASSERT_TRUE(m.FileSave());
    EXPECT_FALSE(c->IsChange);
    // Closed first, because a path that is still open is refused; the second open() therefore has
    // to take the formats from the file.
    c->close();
    ASSERT_TRUE(m.Children().isEmpty());

    frmChild *again = open(path);
    ASSERT_NE(again, nullptr);
    richedit::RichDocument *e = again->document();
    EXPECT_EQ(e->text(), QStringLiteral("委托方： {_委托方_} 。\n"));
    e->select(0, 3);
    EXPECT_EQ(e->selFontName(), face);
    EXPECT_EQ(e->selFontSize(), 12.0);
    EXPECT_EQ(e->selBold(), true);
    EXPECT_EQ(e->selAlignment(), richedit::Alignment::Center);
    e->select(4, 9);
    EXPECT_EQ(e->selProtected(), true);
    EXPECT_EQ(e->selBold(), true);
    EXPECT_EQ(e->selColor(), richedit::CharColor::of(128, 128, 128));
    // Position 3 lies between the two bold stretches, so this shows that neither of them spread to
    // its neighbour.
    e->select(3, 1);
    EXPECT_EQ(e->selBold(), false);
}

TEST_F(Documents, RefusedFormatIsTold)
{
    frmMain &m = make();
    frmChild *c = open(sample());
    ASSERT_NE(c, nullptr);
    c->document()->select(0, 3);
    const auto before = c->document()->selFontSize();
    // a size beyond what the box can show
    m.ComboSize->addItem("2000");
    m.ComboSize->setCurrentIndex(m.ComboSize->count() - 1);
    m.ComboSize_Click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("提示信息"));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Information);
    EXPECT_FALSE(prompter.messages()[0].text.isEmpty());
    EXPECT_EQ(c->document()->selFontSize(), before);
}

TEST_F(Documents, SaveOfANewDocumentAsksForANameAndAddsTheExtension)
{
    frmMain &m = make();
    m.mnuFileSub_Click(0);
    frmChild *c = m.ActiveChild();
    type(c, QStringLiteral("评估"));
    // The name has no extension, so .rtf is added before the file is written, and the caption and
    // the recent list carry the full name.
    saveAnswers = {folder + "/报告"};
    // A plain save of a document that has no file yet goes to the save dialog, with its untitled
    // name as the proposal.
    m.mnuFileSub_Click(4);
    EXPECT_EQ(proposedNames, QStringList{QStringLiteral("无标题1.rtf")});
    const QString saved = folder + "/报告.rtf";
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(c->OpenFile, saved);
    EXPECT_EQ(c->caption(), saved);
    EXPECT_FALSE(c->IsNewForm);
    EXPECT_FALSE(c->IsChange);
    EXPECT_EQ(m.RecentPath(0), saved);
    EXPECT_FALSE(modifiedShown());

    // a name with an extension of any case keeps it
    saveAnswers = {folder + "/Upper.RTF"};
    // The check for an extension ignores case, so the result is not Upper.RTF.rtf.
    m.mnuFileSub_Click(5);
    EXPECT_EQ(c->OpenFile, folder + "/Upper.RTF");
    EXPECT_TRUE(QFileInfo::exists(folder + "/Upper.RTF"));
    EXPECT_EQ(kRtfFilter, QStringLiteral("RTF Files (*.rtf *.RTF)"));
}

TEST_F(Documents, FailedSaveAsKeepsTheDocumentsPath)
{
    frmMain &m = make();
    const QString path = sample();
    frmChild *c = open(path);
    ASSERT_NE(c, nullptr);
    type(c, QStringLiteral("改"));
    const QString nowhere = folder + "/no such folder/x.rtf";
    saveAnswers = {nowhere};
    prompter.queue(win::Answer::Cancel);
    EXPECT_FALSE(m.FileSaveAs());
    EXPECT_EQ(prompter.texts(), QStringList{"保存文件 " + nowhere + " 发生错误！"});
    EXPECT_EQ(prompter.messages()[0].buttons, win::Buttons::RetryCancel);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
    // OpenFile changes only once the write has succeeded. Taking over the new path earlier would
    // send the later save to a folder that does not exist.
    EXPECT_EQ(c->OpenFile, path);
    EXPECT_EQ(c->caption(), path);
    EXPECT_TRUE(c->IsChange);
    // a later save still writes where the document came from
    ASSERT_TRUE(m.FileSave());
    // A separate document reads the file from disk, so the check does not depend on what the
    // window holds in memory.
    richedit::RichDocument back;
    ASSERT_TRUE(back.loadFile(path));
    EXPECT_TRUE(back.text().contains(QStringLiteral("改")));
}

TEST_F(Documents, FailingWriteLeavesTheOldFileWhole)
{
    frmMain &m = make();
    const QString path = sample();
    const QByteArray old = testenv::readFile(path);
    frmChild *c = open(path);
    ASSERT_NE(c, nullptr);
    // Makes the saved file far larger than the 100 bytes of growth that the limit below allows, so
    // the write cannot finish.
    type(c, QString(4000, QChar(u'字')));
    {
        // The limit ends with this block, which lets the save further down succeed. Within it
        // Retry causes a second failing attempt and Cancel gives up, hence two messages.
        testenv::FileSizeLimit limit(old.size() + 100);
        prompter.queue(win::Answer::Retry);
        prompter.queue(win::Answer::Cancel);
        EXPECT_FALSE(m.FileSave());
    }
    EXPECT_EQ(prompter.texts(), (QStringList{"保存文件 " + path + " 发生错误！", "保存文件 " + path + " 发生错误！"}));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::None);
    EXPECT_EQ(testenv::readFile(path), old);
    EXPECT_TRUE(c->IsChange);
    EXPECT_TRUE(modifiedShown());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "no temporary file is left behind";
    ASSERT_TRUE(m.FileSave());
    EXPECT_NE(testenv::readFile(path), old);
}

TEST_F(Documents, SaveIntoAReadOnlyFolderLeavesTheOldFileWhole)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "as root a folder without write permission still takes files";
    frmMain &m = make();
    const QString path = sample();
    const QByteArray old = testenv::readFile(path);
    frmChild *c = open(path);
    ASSERT_NE(c, nullptr);
    type(c, QStringLiteral("新的文字"));
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    prompter.queue(win::Answer::Cancel);
    // The folder has lost its write permission, the file has not, so the save fails because it
    // needs to make a new file beside the old one. The result is kept and checked after the
    // permission is back, so the folder is usable again whatever the outcome.
    const bool saved = m.FileSave();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_FALSE(saved);
    EXPECT_EQ(prompter.texts(), QStringList{"保存文件 " + path + " 发生错误！"});
    EXPECT_EQ(testenv::readFile(path), old);
    EXPECT_TRUE(c->IsChange);
}

TEST_F(Documents, PrintPrintsTheWholeDocumentAndKeepsTheSelection)
{
    frmMain &m = make();
    frmChild *c = open(sample());
    ASSERT_NE(c, nullptr);
    const QString pdf = testenv::freshDir("print") + "/out.pdf";
    int selectionWhilePrinting = -1;
    raxo::FileDialogs d;
    // Stands in for the print dialog: returning true goes ahead with the printer as set here,
    // false cancels. Writing to a PDF file gives the test something to look at without a real
    // printer.
    d.print = [&](QWidget *, QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        selectionWhilePrinting = c->document()->selLength();
        return true;
    };
    m.setFileDialogs(d);
    c->document()->select(1, 2);
    m.ToolbarFun_ButtonClick("SelPrint");
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_EQ(c->document()->selStart(), 1);
    EXPECT_EQ(c->document()->selLength(), 2);
    // a cancelled print dialog prints nothing
    d.print = [](QWidget *, QPrinter *) { return false; };
    m.setFileDialogs(d);
    // The file of the first print has to go, or its presence would look like a second print.
    QFile::remove(pdf);
    m.mnuFileSub_Click(7);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// The question of a changed document in its three forms.
TEST_F(Documents, CloseQuestions)
{
    // A document can be closed by its own close box, by entry 2 of the File menu or by leaving the
    // program. The first two offer Cancel, which keeps the document open and unsaved; leaving
    // offers just Yes and No, so the table has six rows for the former and two for the latter.
    enum class Way { OwnBox, FileClose, Exit };
    const struct {
        Way way;
        win::Answer answer;
        win::Buttons buttons;
        bool staysOpen;
        bool written;
    } cases[] = {
        {Way::OwnBox, win::Answer::Yes, win::Buttons::YesNoCancel, false, true},
        {Way::OwnBox, win::Answer::No, win::Buttons::YesNoCancel, false, false},
        {Way::OwnBox, win::Answer::Cancel, win::Buttons::YesNoCancel, true, false},
        {Way::FileClose, win::Answer::Yes, win::Buttons::YesNoCancel, false, true},
        {Way::FileClose, win::Answer::No, win::Buttons::YesNoCancel, false, false},
        {Way::FileClose, win::Answer::Cancel, win::Buttons::YesNoCancel, true, false},
        {Way::Exit, win::Answer::Yes, win::Buttons::YesNo, false, true},
        {Way::Exit, win::Answer::No, win::Buttons::YesNo, false, false},
    };
    int n = 0;
    for (const auto &k : cases) {
        // The trace takes the value of n now; n is raised further down, where it also gives each
        // case its own file.
        SCOPED_TRACE(n);
        // Each case gets a new main window, as the last two close it, and the count of documents
        // starts from none.
        make();
        const QString path = sample(QStringLiteral("doc%1.rtf").arg(n++));
        const QByteArray old = testenv::readFile(path);
        frmChild *c = open(path);
        ASSERT_NE(c, nullptr);
        type(c, QStringLiteral("改"));
        prompter.clear();
        prompter.queue(k.answer);
        bool mainClosed = false;
        if (k.way == Way::OwnBox)
            c->close();
        else if (k.way == Way::FileClose)
            w->mnuFileSub_Click(2);
        else
            mainClosed = w->close();
        // Lets events still queued by the close run before messages and windows are counted.
        QCoreApplication::processEvents();
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.messages()[0].text, "保存文件 " + path + " 的修改吗？");
        EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("提示信息"));
        EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Information);
        EXPECT_EQ(prompter.messages()[0].buttons, k.buttons);
        EXPECT_EQ(w->Children().size(), k.staysOpen ? 1 : 0);
        // Yes is the one answer that changes the file; No and Cancel must leave its bytes as they
        // were.
        EXPECT_EQ(testenv::readFile(path) != old, k.written);
        if (k.way == Way::Exit) {
            EXPECT_TRUE(mainClosed);
        }
        if (!k.staysOpen && k.way != Way::Exit) {
            EXPECT_FALSE(w->mnuEdit->menuAction()->isVisible());
            EXPECT_FALSE(w->mnuFileSub[4]->isEnabled());
        }
    }
}

TEST_F(Documents, ExitStopsWhereADocumentStaysOpen)
{
    frmMain &m = make();
    frmChild *first = open(sample(QStringLiteral("a.rtf")));
    ASSERT_NE(first, nullptr);
    type(first, QStringLiteral("改"));
    m.mnuFileSub_Click(0);
    frmChild *fresh = m.ActiveChild();
    type(fresh, QStringLiteral("新"));
    // the first: No; the new one: Yes, and its save dialog is cancelled
    prompter.queue(win::Answer::No);
    prompter.queue(win::Answer::Yes);
    // Exit asks the documents in turn. No closes the first without saving; Yes for the second
    // opens the save dialog, which has no answer waiting and so counts as cancelled. That stops
    // the exit, but the first document is already closed and does not come back.
    m.mnuFileSub_Click(14);
    EXPECT_FALSE(m.isHidden());
    EXPECT_EQ(saves, 1);
    ASSERT_EQ(m.Children().size(), 1);
    EXPECT_EQ(m.Children()[0], fresh);
    EXPECT_TRUE(fresh->IsChange);
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.messages()[0].text, "保存文件 " + folder + "/a.rtf 的修改吗？");
    EXPECT_EQ(prompter.messages()[1].text, QStringLiteral("保存文件 无标题2.rtf 的修改吗？"));
    EXPECT_EQ(prompter.messages()[1].buttons, win::Buttons::YesNo);
    EXPECT_EQ(proposedNames, QStringList{QStringLiteral("无标题2.rtf")});
    EXPECT_EQ(ReadSetting("File List", "0"), QString()) << "the shutdown did not run";
    // the same with a refused save of the later one: the program goes on
    saveAnswers = {folder + "/fresh.rtf"};
    prompter.clear();
    prompter.queue(win::Answer::Yes);
    // This time the dialog returns a name, so the save succeeds, the last document closes and the
    // main window with it. The shutdown then stores the recent list, with the file just saved at
    // key 0.
    m.mnuFileSub_Click(14);
    EXPECT_TRUE(m.isHidden());
    EXPECT_EQ(ReadSetting("File List", "0"), folder + "/fresh.rtf");
}

// A new document takes the line width and the default font of the store.
TEST_F(Documents, NewDocumentTakesTheStoredSettings)
{
    // The flags are true for the exact spelling True: the second row stores true for italic and
    // gets no italic. A width that is not a number refuses the settings as a whole, so the third
    // row ends without bold though True is stored for it, with one message and a right margin of
    // 0.
    const struct {
        const char *width, *bold, *italic, *underline, *size;
        int margin;       // -1: the settings were refused
        bool b, i, u;
        double points;
    } cases[] = {
        {"9639", "False", "False", "False", "9", 9639, false, false, false, 9},
        {"7000", "True", "true", "True", "10.5", 7000, true, false, true, 10.5},
        {"wide", "True", "True", "True", "12", -1, false, false, false, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.width);
        // The window is made before the settings are written, so the right values show that they
        // are read when New is chosen and not at the start.
        make();
        WriteSetting("Page Size", "Size Value", k.width);
        WriteSetting("Default Font", "Is Bld", k.bold);
        WriteSetting("Default Font", "Is Itl", k.italic);
        WriteSetting("Default Font", "Is Undrln", k.underline);
        WriteSetting("Default Font", "Font Size", k.size);
        w->mnuFileSub_Click(0);
        frmChild *c = w->ActiveChild();
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->IsChange);
        if (k.margin < 0) {
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
            EXPECT_EQ(c->document()->rightMargin(), 0);
            EXPECT_FALSE(c->document()->baseFont().bold());
            continue;
        }
        EXPECT_TRUE(prompter.messages().empty());
        EXPECT_EQ(c->document()->rightMargin(), k.margin);
        const QFont f = c->document()->baseFont();
        EXPECT_EQ(f.bold(), k.b);
        EXPECT_EQ(f.italic(), k.i);
        EXPECT_EQ(f.underline(), k.u);
        EXPECT_EQ(f.pointSizeF(), k.points);
        // The caret in the still empty document already reports the stored size, so typing starts
        // with it.
        EXPECT_EQ(c->document()->selFontSize(), k.points);
        // what is typed takes the size
        ASSERT_TRUE(c->document()->setSelText(QStringLiteral("字")));
        c->document()->select(0, 1);
        EXPECT_EQ(c->document()->selFontSize(), k.points);
        EXPECT_EQ(w->ComboSize->currentText(), QString::fromLatin1(k.size));
    }
}
