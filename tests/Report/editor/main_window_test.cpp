// Raxo's main window: start-up and shutdown with the settings store, the
// menus and toolbars, the recent-file list, help and the Assist hooks.
#include "tests/Report/editor/main_fixture.h"

#include "Report/editor/frmPathSet.h"
#include "platform/win/files.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

using namespace raxo;
using raxotest::MainWindow;

namespace {

// Reads from the store rather than from the window, so a check through it shows what was really
// written.
QString stored(const QString &group, const QString &value) { return ReadSetting(group, value); }

// Lists separators as "-" and keeps hidden items too, so a position in the result is also the
// item's index in the window's Sub arrays: "保存(&S)" stands fifth in the File menu and is
// mnuFileSub[4].
QStringList captions(const QMenu *menu)
{
    QStringList list;
    for (QAction *a : menu->actions())
        list.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

// The window takes ownership of its viewer through a unique_ptr, so this one writes its calls to a
// list that the test owns and can still read afterwards.
class FakeHelp : public HelpViewer {
public:
    explicit FakeHelp(QStringList *calls) : calls_(calls) {}
    void showContents(QWidget *, const QString &file) override { calls_->append("contents " + file); }
    void showSearch(QWidget *, const QString &file) override { calls_->append("search " + file); }

private:
    // Not owned; the list has to outlive every call to the viewer.
    QStringList *calls_;
};

} // namespace

// SetUp removed the store file, so whatever is read here was written by the window's own start-up.
TEST_F(MainWindow, FirstStartWritesTheDefaultsAndShowsEveryBar)
{
    frmMain &m = make();
    EXPECT_EQ(m.windowTitle(), QStringLiteral("《Raxo》"));
    // Key and expected text in one table. 9639 goes with the two page values under it: it is the
    // writing width that WritingWidth gives for A4 in portrait.
    const std::pair<const char *, const char *> values[] = {
        {"File List/0", ""},           {"File List/3", ""},           {"Bar State/1", "True"},
        {"Bar State/2", "True"},       {"Bar State/3", "True"},       {"Bar State/4", "True"},
        {"Default Font/Font Name", "宋体"}, {"Default Font/Is Bld", "False"}, {"Default Font/Is Itl", "False"},
        {"Default Font/Is Undrln", "False"}, {"Default Font/Font Size", "9"}, {"Page Size/Size Value", "9639"},
        {"Page Size/Page Info", "A4 210 * 297 mm"}, {"Page Size/Page Orient", "0"},
    };
    // Each key is cut at "/" into group and value name, which works because no name in the table
    // holds a slash itself.
    for (const auto &[key, text] : values) {
        const QStringList parts = QString::fromUtf8(key).split('/');
        EXPECT_EQ(stored(parts[0], parts[1]), QString::fromUtf8(text)) << key;
    }
    // The template folder is checked twice, in the window and in the store, because a later start
    // reads only the stored one.
    EXPECT_EQ(m.RtfFilePath(), MakePath(ProgramFolder(), QStringLiteral("模板")));
    EXPECT_EQ(stored("File Path", "Rtf Path"), m.RtfFilePath());
    // Start-up must not create the search history; the key is absent until a search text is
    // written.
    EXPECT_FALSE(win::regKeyExists(win::HKEY_CURRENT_USER, SettingKey("Find List")));

    for (QToolBar *bar : {m.ToolbarFun, m.ToolbarVar, m.ToolbarFont})
        EXPECT_TRUE(bar->isVisible()) << bar->objectName().toStdString();
    EXPECT_TRUE(m.statusBar()->isVisible());
    for (QAction *item : m.mnuToolbarSub)
        EXPECT_TRUE(item->isChecked()) << item->text().toStdString();
    // Items 9 to 12 are the four recent files and 13 stands between them and Exit; with an empty
    // list all five are hidden.
    for (int i = 9; i <= 13; ++i)
        EXPECT_FALSE(m.mnuFileSub[i]->isVisible()) << i;
    EXPECT_EQ(m.ComboSize->currentText(), QStringLiteral("9"));
    // The machine that runs the tests may lack this face. Then the list has no such entry and the
    // box has to be empty instead of showing some other font.
    EXPECT_EQ(m.ComboFont->currentText(), m.ComboFont->findText(QStringLiteral("宋体")) >= 0 ? QStringLiteral("宋体") : QString());
    EXPECT_EQ(m.StatusPanels[1]->text(), QStringLiteral("插入"));
    EXPECT_EQ(m.HelpFile(), MakePath(ProgramFolder(), QStringLiteral("report.chm")));
    // no document: the document menus are hidden, File, Assist and Help shown
    EXPECT_FALSE(m.mnuEdit->menuAction()->isVisible());
    EXPECT_FALSE(m.mnuFormat->menuAction()->isVisible());
    EXPECT_FALSE(m.mnuWindow->menuAction()->isVisible());
    EXPECT_TRUE(m.mnuFile->menuAction()->isVisible());
    EXPECT_TRUE(m.mnuAssist->menuAction()->isVisible());
    EXPECT_TRUE(m.mnuHelp->menuAction()->isVisible());
}

TEST_F(MainWindow, MenusCarryTheirCaptionsAndKeys)
{
    frmMain &m = make();
    // Only the nine fixed items are compared as a run. The recent-file items follow from index 9,
    // so Exit is looked up by its own index, 14.
    EXPECT_EQ(captions(m.mnuFile).mid(0, 9),
              (QStringList{"新建(&N)", "打开(&O)...", "关闭(&C)", "-", "保存(&S)", "另存为(&A)...", "-", "打印(&P)...", "-"}));
    EXPECT_EQ(m.mnuFileSub[14]->text(), QStringLiteral("退出(&X)"));
    // The paste caption carries its key after a tab. Qt shows such text in the key column but
    // binds nothing to it, which is why the table of keys below expects an empty shortcut for
    // mnuEditSub[7].
    EXPECT_EQ(captions(m.mnuEdit), (QStringList{"工具栏(&T)", "-", "参照变量添加(&A)...", "参照变量删除(&D)", "-",
                                                "剪切(&T)", "复制(&C)", "粘贴(&P)\tCtrl+V", "-", "查找(&F)..."}));
    EXPECT_EQ(captions(m.mnuToolbar), (QStringList{"常用", "参照变量", "格式", "状态条"}));
    EXPECT_EQ(captions(m.mnuFormat), (QStringList{"字体(&F)...", "-", "粗体(&B)", "斜体(&I)", "下划线(&U)   ", "-",
                                                  "左对齐(&L)", "居中(&C)", "右对齐(&R)"}));
    EXPECT_EQ(captions(m.mnuAssist), (QStringList{"环境设定(&D)...", "参照变量设定(&S)...", "报告生成(&H)..."}));
    EXPECT_EQ(captions(m.mnuWindow), (QStringList{"水平排列(&H)", "垂直排列(&V)", "层叠排列(&C)", "排列图标(&A)"}));
    EXPECT_EQ(captions(m.mnuHelp), (QStringList{"内容(&C)...", "搜索(&S)...", "-", "关于(&A)..."}));
    EXPECT_EQ(m.mnuFile->title(), QStringLiteral("文件(&F)"));
    EXPECT_EQ(m.mnuEdit->title(), QStringLiteral("编辑(&E)"));
    EXPECT_EQ(m.mnuFormat->title(), QStringLiteral("格式(&O)"));
    EXPECT_EQ(m.mnuAssist->title(), QStringLiteral("辅助(&A)"));
    EXPECT_EQ(m.mnuWindow->title(), QStringLiteral("窗口(&W)"));
    EXPECT_EQ(m.mnuHelp->title(), QStringLiteral("帮助(&H)"));

    // Indices count the separators: in the Edit menu Find is the tenth entry, so its action is
    // mnuEditSub[9]. An empty text means that the action has no shortcut of its own.
    const std::pair<QAction *, const char *> keys[] = {
        {m.mnuFileSub[0], "Ctrl+N"},   {m.mnuFileSub[1], "Ctrl+O"},   {m.mnuFileSub[4], "Ctrl+S"},
        {m.mnuFileSub[7], "Ctrl+P"},   {m.mnuEditSub[5], "Ctrl+X"},   {m.mnuEditSub[6], "Ctrl+C"},
        {m.mnuEditSub[7], ""},         {m.mnuEditSub[9], "Ctrl+F"},   {m.mnuFormatSub[2], "Ctrl+B"},
        {m.mnuFormatSub[3], "Ctrl+I"}, {m.mnuFormatSub[4], "Ctrl+U"}, {m.mnuFormatSub[6], "Ctrl+L"},
        {m.mnuFormatSub[7], "Ctrl+M"}, {m.mnuFormatSub[8], "Ctrl+R"}, {m.mnuFileSub[2], ""},
    };
    // toString() gives the portable form by default, so "Ctrl+N" compares equal on any platform
    // and in any language.
    for (const auto &[action, key] : keys)
        EXPECT_EQ(action->shortcut().toString(), QString::fromLatin1(key)) << action->text().toStdString();

    // the toolbars: buttons by key with their tips, the lists on their rows
    const std::pair<const char *, const char *> tips[] = {
        {"SelNew", "新建"},   {"SelOpen", "打开"}, {"SelSave", "保存"},   {"SelPrint", "打印"},
        {"SelFind", "查找"},  {"SelCut", "剪切"},  {"SelCopy", "复制"},   {"SelPaste", "粘贴"},
        {"SelAddVar", "添加"}, {"SelDelVar", "删除"}, {"SelBld", "粗体"}, {"SelItl", "斜体"},
        {"SelUndrln", "下划线"}, {"SelLft", "左对齐"}, {"SelCnt", "居中"}, {"SelRt", "右对齐"},
    };
    for (const auto &[key, tip] : tips) {
        // Stops the test on an unknown key, since value() would return a null button and the next
        // line would call through it.
        ASSERT_TRUE(m.Buttons.contains(key)) << key;
        EXPECT_EQ(m.Buttons.value(key)->toolTip(), QString::fromUtf8(tip)) << key;
    }
    EXPECT_EQ(m.ComboVar->toolTip(), QStringLiteral("变量"));
    EXPECT_EQ(m.ComboFont->toolTip(), QStringLiteral("字体"));
    EXPECT_EQ(m.ComboSize->toolTip(), QStringLiteral("大小"));
    // A break before a bar starts a new row: the font bar opens one, while the variable bar stays
    // on the row of the bar before it.
    EXPECT_EQ(m.toolBarBreak(m.ToolbarFont), true);
    EXPECT_EQ(m.toolBarBreak(m.ToolbarVar), false);
    QStringList sizes;
    for (int i = 0; i < m.ComboSize->count(); ++i)
        sizes.append(m.ComboSize->itemText(i));
    // Compares the box with the list the program itself uses; the check of the fourth entry at the
    // end pins that list to a known text.
    EXPECT_EQ(sizes, FontSizeTexts());
    // the font list: every face the system reported, in alphabetical order
    QStringList faces, expected = FontNameList.mid(0, FontNameList.size() - 1);
    for (int i = 0; i < m.ComboFont->count(); ++i)
        faces.append(m.ComboFont->itemText(i));
    // The box ignores case when it sorts, so the expected names are sorted the same way. The empty
    // last entry of FontNameList was cut off above and must not show up as a face.
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(faces, expected);
    EXPECT_TRUE(FontNameList.last().isEmpty());
    // Counting from 0 the sizes run 8, 9, 10, 10.5, so the one with a fraction has index 3 and
    // keeps its decimal point.
    EXPECT_EQ(sizes.value(3), QStringLiteral("10.5"));
}

// Bar State values count from 1 and the submenu from 0: value "2" belongs to mnuToolbarSub[1] and
// the variable bar, value "4" to mnuToolbarSub[3] and the status bar.
TEST_F(MainWindow, StoredBarStateHidesAndTheSubmenuBringsBack)
{
    // Written before make(), because the window takes the bar states from the store while it
    // starts.
    WriteSetting("Bar State", "2", "False");
    WriteSetting("Bar State", "4", "true"); // only exactly "True" is set
    frmMain &m = make();
    EXPECT_FALSE(m.ToolbarVar->isVisible());
    EXPECT_FALSE(m.mnuToolbarSub[1]->isChecked());
    EXPECT_FALSE(m.statusBar()->isVisible());
    EXPECT_FALSE(m.mnuToolbarSub[3]->isChecked());
    EXPECT_TRUE(m.ToolbarFun->isVisible());

    // Opens a new document first: the toolbar submenu belongs to the Edit menu, which is hidden as
    // long as there is none.
    m.mnuFileSub_Click(0);
    m.mnuToolbarSub[1]->trigger();
    EXPECT_TRUE(m.ToolbarVar->isVisible());
    EXPECT_TRUE(m.mnuToolbarSub[1]->isChecked());
    m.mnuToolbarSub[2]->trigger();
    EXPECT_FALSE(m.ToolbarFont->isVisible());
    EXPECT_FALSE(m.mnuToolbarSub[2]->isChecked());
    // The store is compared after closing. Value "4" went in as "true", counted as off, and comes
    // back in the exact spelling "False".
    ASSERT_TRUE(m.close());
    EXPECT_EQ(stored("Bar State", "2"), "True");
    EXPECT_EQ(stored("Bar State", "3"), "False");
    EXPECT_EQ(stored("Bar State", "4"), "False");
}

// A stored font or size without an entry must select nothing, not the nearest one: "13" falls
// between the entries 12 and 14.
TEST_F(MainWindow, StoredFontThatIsNoEntryLeavesTheListsEmpty)
{
    WriteSetting("Default Font", "Font Name", "No Such Face 1");
    WriteSetting("Default Font", "Font Size", "13");
    frmMain &m = make();
    EXPECT_EQ(m.ComboFont->currentIndex(), -1);
    EXPECT_EQ(m.ComboSize->currentIndex(), -1);
    WriteSetting("Default Font", "Font Size", "10.5");
    // The second make() replaces the first window, which ends the life of the object m refers to;
    // from here on the window is reached through w.
    make();
    EXPECT_EQ(w->ComboSize->currentText(), QStringLiteral("10.5"));
}

// Stored entry i appears as menu item 9 + i with the caption number i + 1. An empty text and one
// of blanks both count as no entry, so only the first item shows.
TEST_F(MainWindow, RecentFilesFromTheStore)
{
    WriteSetting("File List", "0", "/data/a.rtf");
    WriteSetting("File List", "1", "");
    WriteSetting("File List", "2", "  ");
    frmMain &m = make();
    EXPECT_TRUE(m.mnuFileSub[9]->isVisible());
    EXPECT_EQ(m.mnuFileSub[9]->text(), QStringLiteral("&1./data/a.rtf"));
    for (int i = 10; i <= 12; ++i)
        EXPECT_FALSE(m.mnuFileSub[i]->isVisible()) << i;
    // One entry is enough to bring back the item between the list and Exit.
    EXPECT_TRUE(m.mnuFileSub[13]->isVisible());
    EXPECT_TRUE(m.mnuFileSub[14]->isVisible());

    // the file is gone: said so, and the entry stays
    m.mnuFileSub[9]->trigger();
    // make() cleared the prompter after start-up, so this one message comes from the click.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("文件不存在！")});
    EXPECT_EQ(m.RecentPath(0), QStringLiteral("/data/a.rtf"));
    EXPECT_TRUE(m.Children().isEmpty());
}

// The list has four places. Opening files 1 to 5 leaves 5, 4, 3, 2, and the first file drops out.
TEST_F(MainWindow, FiveFilesKeepTheLastFourMostRecentFirst)
{
    frmMain &m = make();
    QStringList paths;
    for (int i = 1; i <= 5; ++i)
        paths.append(writeTemplate(QStringLiteral("t%1.rtf").arg(i), raxotest::templateRtf("a", "v", "b")));
    for (const QString &p : paths)
        ASSERT_NE(open(p), nullptr) << p.toStdString();
    EXPECT_EQ((QStringList{m.RecentPath(0), m.RecentPath(1), m.RecentPath(2), m.RecentPath(3)}),
              (QStringList{paths[4], paths[3], paths[2], paths[1]}));
    // The file opened fourth is now at index 1, so its caption begins with "&2.".
    EXPECT_EQ(m.mnuFileSub[10]->text(), "&2." + paths[3]);

    // opening one of them again moves it to the top, the others keep order
    m.ActiveChild()->close();
    for (frmChild *c : m.Children())
        if (c->OpenFile == paths[2])
            c->close();
    // Mode 1 opens the path it is given, whereas the fixture's open() passes an empty path with
    // mode 0 and the name comes from the dialog's queue.
    QString again = paths[2];
    ASSERT_TRUE(m.OpenRtfFile(again, 1));
    // The list was 5, 4, 3, 2. File 3 is taken out of its place and put in front, giving 3, 5, 4,
    // 2: no duplicate arises and file 2 is not pushed out.
    EXPECT_EQ((QStringList{m.RecentPath(0), m.RecentPath(1), m.RecentPath(2), m.RecentPath(3)}),
              (QStringList{paths[2], paths[4], paths[3], paths[1]}));

    ASSERT_TRUE(m.close());
    // The window is closed but not destroyed, as the fixture still holds it, so its list can be
    // compared with the stored one entry by entry.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stored("File List", QString::number(i)), m.RecentPath(i)) << i;
}

// Qt reads a single "&" in a menu text as the mark of an access key, so the caption needs "R&&D"
// to show "R&D". The path used for opening and storing has to keep the single one.
TEST_F(MainWindow, RecentPathWithAmpersandShowsAndReopensAsWritten)
{
    frmMain &m = make();
    const QString path = writeTemplate(QStringLiteral("R&D 报告.rtf"), raxotest::templateRtf("a", "v", "b"));
    ASSERT_NE(open(path), nullptr);
    // replace() changes the string it is called on, hence the temporary copy; path itself is
    // needed unchanged below.
    EXPECT_EQ(m.mnuFileSub[9]->text(), "&1." + QString(path).replace("&", "&&"));
    EXPECT_EQ(m.RecentPath(0), path);
    // With the document closed first, an active child after the click can only come from the menu
    // item.
    m.ActiveChild()->close();
    m.mnuFileSub[9]->trigger();
    ASSERT_NE(m.ActiveChild(), nullptr);
    EXPECT_EQ(m.ActiveChild()->OpenFile, path);
    // A path with doubled ampersands would name no file and bring up the message that it does not
    // exist.
    EXPECT_TRUE(prompter.messages().empty()) << prompter.texts().join('|').toStdString();
    ASSERT_TRUE(m.close());
    EXPECT_EQ(stored("File List", "0"), path);
}

TEST_F(MainWindow, ShutdownDropsTheFindHistories)
{
    frmMain &m = make();
    // Written after start-up, so that their removal can only be the work of the shutdown. The
    // checks ask for the keys, not the values: the whole group has to go.
    WriteSetting("Find List", "0", "abc");
    WriteSetting("Replace List", "0", "xyz");
    WriteSetting("Replace List", "1", "uvw");
    ASSERT_TRUE(m.close());
    EXPECT_FALSE(win::regKeyExists(win::HKEY_CURRENT_USER, SettingKey("Find List")));
    EXPECT_FALSE(win::regKeyExists(win::HKEY_CURRENT_USER, SettingKey("Replace List")));
}

TEST_F(MainWindow, VariableNamesAndTheirFailure)
{
    int tables = 0;
    RaxoHooks hooks;
    // A reader fills the names and returns whether it succeeded; its second argument takes the
    // error text. The blanks around the first name are there to be trimmed.
    hooks.readVarNames = [](QStringList &names, QString *) {
        names = {" 评估基准日 ", "委托方"};
        return true;
    };
    hooks.buildTableTitleList = [&tables](QString *) {
        ++tables;
        return true;
    };
    frmMain &m = make(hooks);
    EXPECT_EQ(m.ComboVar->count(), 2);
    EXPECT_EQ(m.ComboVar->itemText(0), QStringLiteral("评估基准日"));
    // The table titles are built once, after the names were read successfully.
    EXPECT_EQ(tables, 1);

    // a refill (after the catalogue is saved) shows the names it is given
    // and no current choice, also when the chosen name is still there
    SetComboText(m.ComboVar, QStringLiteral("委托方"));
    // The name chosen just before is in the new list as well, so a refill that tried to keep the
    // choice would be noticed.
    m.SetVarNames({"委托方", " 项目名称 "});
    EXPECT_EQ(m.ComboVar->count(), 2);
    EXPECT_EQ(m.ComboVar->itemText(1), QStringLiteral("项目名称"));
    // QComboBox selects the first item by itself when an empty box is filled, so having no choice
    // takes an explicit reset after the refill.
    EXPECT_EQ(m.ComboVar->currentIndex(), -1);
    EXPECT_EQ(m.ComboVar->currentText(), QString());
    m.SetVarNames({"项目名称"});
    EXPECT_EQ(m.ComboVar->currentIndex(), -1);

    // a failing read is told once under "错误信息" and ends the start-up
    hooks.readVarNames = [](QStringList &names, QString *error) {
        // Leaves a name behind although the read fails; the count of 0 below shows that such a
        // partial result is thrown away.
        names = {"部分"};
        *error = QStringLiteral("找不到文件 raxo.mst");
        return false;
    };
    // Back to zero, so that the later check shows the table titles are not built after a failed
    // read.
    tables = 0;
    // Built directly, because make() clears the prompter after construction and would wipe out the
    // message this part is about.
    w = std::make_unique<frmMain>(hooks);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, QStringLiteral("找不到文件 raxo.mst"));
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    EXPECT_EQ(w->ComboVar->count(), 0);
    EXPECT_EQ(tables, 0);
    // This window was never shown, so isVisible() would be false in any case. isVisibleTo() asks
    // whether the bar would appear together with its window, which holds even though the start-up
    // ended early.
    EXPECT_TRUE(w->ToolbarFont->isVisibleTo(w.get()));
}

TEST_F(MainWindow, HelpGoesToTheViewerAndAMissingFileIsTold)
{
    frmMain &m = make();
    QStringList calls;
    m.setHelpViewer(std::make_unique<FakeHelp>(&calls));
    m.mnuHelpSub[0]->trigger();
    m.mnuHelpSub[1]->trigger();
    // Both calls get the full path of the help file, not its bare name.
    EXPECT_EQ(calls, (QStringList{"contents " + m.HelpFile(), "search " + m.HelpFile()}));

    // the standard viewer finds no help file: it says so, never silently
    m.setHelpViewer(StandardHelpViewer());
    m.mnuHelpSub[0]->trigger();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("report.chm")));
    // (the program joins the file to its folder with "\"; the message shows
    // the platform's separator)
    EXPECT_EQ(prompter.messages()[0].text,
              QStringLiteral("找不到帮助文件 %1。").arg(QDir::toNativeSeparators(win::toNativeSeparators(m.HelpFile()))));
}

TEST_F(MainWindow, AssistItemsRunTheirWindows)
{
    QStringList calls;
    RaxoHooks hooks;
    hooks.showVarSet = [&calls](QWidget *) { calls.append("varset"); };
    hooks.showNewReport = [&calls](QWidget *) { calls.append("report"); };
    frmMain &m = make(hooks);
    m.mnuAssistSub[1]->trigger();
    m.mnuAssistSub[2]->trigger();
    EXPECT_EQ(calls, (QStringList{"varset", "report"}));

    // the settings dialog: OK with a new template folder sets RtfFilePath
    const QString other = testenv::freshDir("other templates");
    // The handler plays the user while the modal dialog runs, so it has to be in place before the
    // menu item is triggered.
    prompter.onDialog([&other](QDialog *d) {
        // For a dialog of another class the handler changes nothing, and the folder comparison
        // below then fails instead of the test crashing.
        auto *dlg = qobject_cast<frmPathSet *>(d);
        if (!dlg)
            return d->result();
        dlg->txtPath[0]->setText(other);
        dlg->cmdOk[0]->click();
        return d->result();
    });
    m.mnuAssistSub[0]->trigger();
    EXPECT_EQ(prompter.dialogsRun(), 1);
    // Both sides are cleaned, so a different way of writing the same folder does not count as a
    // difference.
    EXPECT_EQ(QDir::cleanPath(m.RtfFilePath()), QDir::cleanPath(other));

    // Help > About shows the about window, modal
    QString shown;
    prompter.onDialog([&shown](QDialog *d) {
        // The class is recognised by its meta-object name, which includes the namespace.
        shown = QString::fromLatin1(d->metaObject()->className());
        d->reject();
        return d->result();
    });
    m.mnuHelpSub[3]->trigger();
    // The count goes on from the settings dialog: one before, one now.
    EXPECT_EQ(prompter.dialogsRun(), 2);
    EXPECT_EQ(shown, QStringLiteral("raxo::frmAbout"));
}

TEST_F(MainWindow, FunctionButtonsWithoutADocumentDoNothing)
{
    int finds = 0;
    RaxoHooks hooks;
    hooks.showFind = [&finds] { ++finds; };
    frmMain &m = make(hooks);
    // Gives Paste something to insert, and gives Cut and Copy something they would overwrite if
    // they acted.
    QApplication::clipboard()->setText(QStringLiteral("x"));
    // Every key goes to both handlers, so each also gets keys of the other bar and one that no bar
    // has; all of them must be ignored.
    for (const char *key : {"SelSave", "SelPrint", "SelFind", "SelCut", "SelCopy", "SelPaste", "SelBld", "NoSuchKey"}) {
        m.ToolbarFun_ButtonClick(QString::fromLatin1(key));
        m.ToolbarFont_ButtonClick(QString::fromLatin1(key));
    }
    m.ToolbarVar_ButtonClick("SelAddVar");
    m.ToolbarVar_ButtonClick("SelDelVar");
    // Close, Save, Save As and Print, the File items that need a document.
    for (int i : {2, 4, 5, 7})
        m.mnuFileSub_Click(i);
    // The counters start at 0 and only go up, so a sum of 0 proves that each of them is 0.
    EXPECT_EQ(saves + prints + finds, 0);
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_TRUE(m.Children().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("x"));

    // No answer is queued, so the dialog returns an empty name, as on Cancel. It was asked once,
    // started in the template folder, and opened nothing: the single child counted below comes
    // from SelNew.
    m.ToolbarFun_ButtonClick("SelOpen");
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(openStart, m.RtfFilePath());
    m.ToolbarFun_ButtonClick("SelNew");
    EXPECT_EQ(m.Children().size(), 1);
    // The same key that did nothing above now reaches the hook, so it was the lack of a document
    // that held it back.
    m.ToolbarFun_ButtonClick("SelFind");
    EXPECT_EQ(finds, 1);
}
