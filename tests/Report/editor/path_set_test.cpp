/*
 * Drives the settings dialog as a user would: the tests seed the settings store, let Load() fill
 * the boxes, work the boxes and buttons, and read the store back. The fixture begins with the
 * defaults and three existing folders, since OK checks the folders before it writes. Its prompter
 * collects the messages and plays the user in the folder picker. Stored values have to be written
 * before Load(), and the dialog's changes reach the store only through an accepted OK. The paper
 * widths are also checked on their own, because OK stores them as "Size Value".
 */
#include "Report/editor/basProduce.h"
#include "Report/editor/basRegister.h"
#include "Report/editor/frmLocate.h"
#include "Report/editor/frmPathSet.h"

#include "platform/win/prompter.h"
#include "platform/win/registry.h"
#include "tests/support/test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace raxo;

namespace {

// Ends in a backslash, so a group name can be appended directly.
const QString kRoot = QStringLiteral("Software\\Nusk\\Welb\\Raxo\\");

class PathSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(win::userStoreFile());
        templates = testenv::freshDir("templates");
        data = testenv::freshDir("data");
        reports = testenv::freshDir("reports");
        // The defaults come first and the test's own folders after them, so that the folders are
        // what stands in the store.
        WriteSettingDefaults(testenv::freshDir("program"));
        WriteSetting("File Path", "Rtf Path", templates);
        WriteSetting("File Path", "Data Path", data);
        WriteSetting("File Path", "Report Path", reports);
        // A short fixed list in place of the machine's fonts. It ends in an empty entry as the
        // real list does, and the dialog has to leave that entry out.
        FontNameList = QStringList{"宋体", "Arial", "黑体", QString()};
    }

    // Every stored value of the settings, to see what a step changed.
    QMap<QString, QString> store()
    {
        // Keys have the form "group/value", so two snapshots compare with == and reveal a changed,
        // added or removed value alike.
        QMap<QString, QString> all;
        for (const QString &g : win::regSubKeys(win::HKEY_CURRENT_USER, kRoot))
            for (const QString &v : win::regValueNames(win::HKEY_CURRENT_USER, kRoot + g))
                all[g + "/" + v] = win::regQueryValue(win::HKEY_CURRENT_USER, kRoot + g, v)->text;
        return all;
    }

    QString templates, data, reports;
    win::ScriptedPrompter prompter;
};

// The next widget that Tab reaches.
QWidget *nextTab(QWidget *w)
{
    // The focus chain is a ring that also holds labels and other widgets Tab passes over. The loop
    // skips those and stops at w itself if nothing else takes the focus.
    QWidget *n = w->nextInFocusChain();
    while (n != w && !(n->focusPolicy() & Qt::TabFocus))
        n = n->nextInFocusChain();
    return n;
}

} // namespace

TEST_F(PathSet, TextsAndControls)
{
    // Load() is not called: captions, tips and the style, size and paper lists are there from
    // construction.
    frmPathSet dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("环境设定"));
    const char *labels[] = {"模板文件路径：", "项目数据路径：", "报告文件路径："};
    const char *tips[] = {"模板文件的路径", "项目数据的路径", "报告文件的路径"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dlg.Label1[i]->text(), QString::fromUtf8(labels[i]));
        EXPECT_EQ(dlg.txtPath[i]->toolTip(), QString::fromUtf8(tips[i]));
    }
    QStringList styles, sizes, papers;
    for (int i = 0; i < dlg.cboFontInfo[1]->count(); ++i)
        styles << dlg.cboFontInfo[1]->itemText(i);
    for (int i = 0; i < dlg.cboFontInfo[2]->count(); ++i)
        sizes << dlg.cboFontInfo[2]->itemText(i);
    for (int i = 0; i < dlg.cboPageSize->count(); ++i)
        papers << dlg.cboPageSize->itemText(i);
    EXPECT_EQ(styles, QStringList({"常规", "粗体", "斜体", "粗体 斜体"}));
    EXPECT_EQ(sizes, QStringList({"8", "9", "10", "10.5", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28",
                                  "36", "48"}));
    EXPECT_EQ(papers, QStringList({"A3 297 * 420 mm", "A4 210 * 297 mm", "A5 148 * 210 mm", "B4 257 * 364 mm",
                                   "B5 182 * 257 mm"}));
    EXPECT_EQ(dlg.chkUndrln->text(), QStringLiteral("下划线"));
    EXPECT_EQ(dlg.optOrient[0]->text(), QStringLiteral("纵向"));
    EXPECT_EQ(dlg.optOrient[1]->text(), QStringLiteral("横向"));
    EXPECT_EQ(dlg.cmdOk[0]->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(dlg.cmdOk[1]->text(), QStringLiteral("取消(&C)"));
    EXPECT_TRUE(dlg.cmdOk[0]->isDefault());
    // Tab goes from a folder box to its browse button, then to the next box.
    EXPECT_EQ(nextTab(dlg.txtPath[0]), dlg.cmdLocate[0]);
    EXPECT_EQ(nextTab(dlg.cmdLocate[0]), dlg.txtPath[1]);
    // The last folder's browse button leads on to the font name box, the first of the three font
    // boxes.
    EXPECT_EQ(nextTab(dlg.cmdLocate[2]), dlg.cboFontInfo[0]);
    EXPECT_EQ(nextTab(dlg.cmdOk[0]), dlg.cmdOk[1]);
}

TEST_F(PathSet, WritingWidthsOfThePapers)
{
    // paper is an index into PaperTable(), in the same order as the paper box: 1 is A4 and gives
    // 9639 in portrait, 4 is B5 and gives 12304 in landscape. The tests of OK expect these same
    // two numbers in the store.
    struct Case { int paper; bool landscape; int width; } cases[] = {
        {1, false, 9639}, {4, true, 12304}, {0, false, 14572}, {0, true, 21546}, {2, false, 6124},
        {3, true, 18371},
    };
    for (const Case &c : cases) {
        const Paper &p = PaperTable()[std::size_t(c.paper)];
        EXPECT_EQ(WritingWidth(c.landscape ? p.landscapeWidth : p.portraitWidth), c.width) << c.paper;
    }
}

TEST_F(PathSet, OpensOnTheStoredValues)
{
    WriteSetting("Default Font", "Font Name", "Arial");
    WriteSetting("Default Font", "Is Bld", "True");
    WriteSetting("Default Font", "Is Itl", "true"); // not exactly "True": not italic
    WriteSetting("Default Font", "Is Undrln", "True");
    WriteSetting("Default Font", "Font Size", "13"); // not in the size list
    WriteSetting("Page Size", "Page Info", "B5 182 * 257 mm");
    WriteSetting("Page Size", "Page Orient", "2"); // anything but "0" is landscape
    frmPathSet dlg;
    dlg.Load();
    EXPECT_EQ(dlg.txtPath[0]->text(), templates);
    EXPECT_EQ(dlg.txtPath[1]->text(), data);
    EXPECT_EQ(dlg.txtPath[2]->text(), reports);
    QStringList names;
    for (int i = 0; i < dlg.cboFontInfo[0]->count(); ++i)
        names << dlg.cboFontInfo[0]->itemText(i);
    EXPECT_EQ(names.size(), 3); // the empty last entry of the list is not offered
    EXPECT_TRUE(names.contains("Arial") && names.contains(QStringLiteral("宋体")));
    EXPECT_EQ(dlg.cboFontInfo[0]->currentText(), "Arial");
    // Bold is set and "true" does not count as italic, so the style is the second entry and not
    // the combined one.
    EXPECT_EQ(dlg.cboFontInfo[1]->currentText(), QStringLiteral("粗体"));
    // The size box has no entry for 13 and stays empty, while the working font keeps 13. OK takes
    // the size from there, so opening and confirming the dialog does not lose it.
    EXPECT_EQ(dlg.cboFontInfo[2]->currentIndex(), -1);
    EXPECT_EQ(dlg.WorkingFont().size, 13.0f);
    EXPECT_TRUE(dlg.chkUndrln->isChecked());
    EXPECT_EQ(dlg.cboPageSize->currentText(), "B5 182 * 257 mm");
    EXPECT_TRUE(dlg.optOrient[1]->isChecked());

    // OK writes the size the box could not show back unchanged.
    dlg.cmdOk[0]->click();
    EXPECT_EQ(ReadSetting("Default Font", "Font Size"), "13");
    // Loose spellings are stored in exact form: "true" was read as off and becomes "False", and
    // the orientation "2" was read as landscape and becomes "1".
    EXPECT_EQ(ReadSetting("Default Font", "Is Itl"), "False");
    EXPECT_EQ(ReadSetting("Page Size", "Page Orient"), "1");
    // Worked out anew from B5 in landscape; the store held the width from the defaults until now.
    EXPECT_EQ(ReadSetting("Page Size", "Size Value"), "12304");
}

TEST_F(PathSet, OkWritesEveryValue)
{
    frmPathSet dlg;
    QString rtf;
    // Connected before OK is clicked, so the signal can be compared with the path that was stored.
    QObject::connect(&dlg, &frmPathSet::RtfFilePathChanged, [&](const QString &f) { rtf = f; });
    dlg.Load();
    // The blanks are there to be trimmed; the backslash at the end belongs to the path and has to
    // survive.
    dlg.txtPath[0]->setText("  " + templates + "\\  ");
    dlg.cboFontInfo[0]->setCurrentText(QStringLiteral("黑体"));
    // Qt sends activated() only for a choice made by the user, not for one set in code, so the
    // test sends it itself after each change of a font box.
    emit dlg.cboFontInfo[0]->activated(dlg.cboFontInfo[0]->currentIndex());
    // Entry 3 is "粗体 斜体", so this one choice has to turn on both "Is Bld" and "Is Itl".
    dlg.cboFontInfo[1]->setCurrentIndex(3);
    emit dlg.cboFontInfo[1]->activated(3);
    // Entry 3 of the size box is "10.5", stored with its decimal point.
    dlg.cboFontInfo[2]->setCurrentIndex(3);
    emit dlg.cboFontInfo[2]->activated(3);
    dlg.chkUndrln->setChecked(true);
    // B5, and with landscape below it the width to be stored is 12304.
    dlg.cboPageSize->setCurrentIndex(4);
    dlg.optOrient[1]->setChecked(true);
    dlg.cmdOk[0]->click();

    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(ReadSetting("File Path", "Rtf Path"), templates + "\\"); // trimmed, as typed
    EXPECT_EQ(rtf, templates + "\\");
    // A null text stands for the data folder, whose path is known only at run time.
    struct Value { const char *group, *value, *text; } values[] = {
        {"File Path", "Data Path", nullptr},
        {"Default Font", "Font Name", "黑体"},
        {"Default Font", "Is Bld", "True"},
        {"Default Font", "Is Itl", "True"},
        {"Default Font", "Is Undrln", "True"},
        {"Default Font", "Font Size", "10.5"},
        {"Page Size", "Page Info", "B5 182 * 257 mm"},
        {"Page Size", "Page Orient", "1"},
        {"Page Size", "Size Value", "12304"},
    };
    for (const Value &v : values)
        EXPECT_EQ(ReadSetting(v.group, v.value), v.text ? QString::fromUtf8(v.text) : data) << v.value;
}

TEST_F(PathSet, WrongFoldersStopOkInOrderAndWriteNothing)
{
    const QString file = templates + "/a.rtf";
    ASSERT_TRUE(testenv::writeFile(file, "x"));
    // box is the folder box where OK has to stop. The first wrong one in order wins: the second
    // case has three bad folders but is told only about the templates, and the third stops at the
    // data path although the report folder is wrong too. An existing file does not pass as a
    // folder.
    struct Case { QString rtf, dataPath, report; int box; const char *message; } cases[] = {
        {"  ", data, reports, 0, "请输入正确的模板文件路径"},
        {templates + "/missing", "", "", 0, "请输入正确的模板文件路径"},
        {templates, file, reports + "/missing", 1, "请输入正确的项目数据路径"},
        {templates, data, "", 2, "请输入正确的报告文件路径"},
        {templates, data, file, 2, "请输入正确的报告文件路径"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        prompter.clear();
        frmPathSet dlg;
        // Shown, because the test later asks whether the dialog is still visible after the refused
        // OK.
        dlg.show();
        dlg.Load();
        // Makes the page differ from the stored one, so that a write before the folder check would
        // change the store.
        dlg.cboPageSize->setCurrentIndex(0);
        const QMap<QString, QString> before = store();
        dlg.txtPath[0]->setText(c.rtf);
        dlg.txtPath[1]->setText(c.dataPath);
        dlg.txtPath[2]->setText(c.report);
        dlg.cmdOk[0]->click();
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.messages()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("提示信息"));
        EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Information);
        // The result is still 0 and the dialog stays open, with the focus in the box to be
        // corrected.
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.focusWidget(), dlg.txtPath[c.box]);
        EXPECT_EQ(store(), before);
    }
}

TEST_F(PathSet, CancelWritesNothing)
{
    const QMap<QString, QString> before = store();
    frmPathSet dlg;
    // Takes the place of the system's font dialog: it changes name and size and returns true, as
    // when the user confirms.
    dlg.SetFontDialog([](DefaultFontInfo &f) {
        f.name = "Arial";
        f.size = 20;
        return true;
    });
    dlg.Load();
    // The fourth button opens the font dialog. Its choice shows in the boxes at once, yet it is
    // only a working value that Cancel has to drop.
    dlg.cmdLocate[3]->click();
    EXPECT_EQ(dlg.cboFontInfo[0]->currentText(), "Arial");
    EXPECT_EQ(dlg.cboFontInfo[2]->currentText(), "20");
    dlg.txtPath[0]->setText(data);
    dlg.cboPageSize->setCurrentIndex(0);
    dlg.cmdOk[1]->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(store(), before);

    // Esc is the cancel button.
    frmPathSet esc;
    esc.Load();
    esc.show();
    // One changed box is enough: had Esc acted as OK, the new folder would be in the store.
    esc.txtPath[0]->setText(data);
    QTest::keyClick(&esc, Qt::Key_Escape);
    EXPECT_EQ(esc.result(), QDialog::Rejected);
    EXPECT_EQ(store(), before);
}

TEST_F(PathSet, StoredPaperThatIsNoneOfTheListKeepsThePageValues)
{
    WriteSetting("Page Size", "Page Info", "Letter 216 * 279 mm");
    WriteSetting("Page Size", "Page Orient", "1");
    // A made-up width, so that a recalculated one would be noticed.
    WriteSetting("Page Size", "Size Value", "10000");
    {
        frmPathSet dlg;
        dlg.Load();
        // Without a matching entry there is no paper to take a width from, so OK has to leave all
        // three page values alone.
        EXPECT_EQ(dlg.cboPageSize->currentIndex(), -1);
        // Changes the orientation on purpose: "Page Orient" must still be "1" afterwards, since
        // orientation and width are stored only together with a paper.
        dlg.optOrient[0]->setChecked(true);
        dlg.cmdOk[0]->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(prompter.messages().empty());
    }
    EXPECT_EQ(ReadSetting("Page Size", "Page Info"), "Letter 216 * 279 mm");
    EXPECT_EQ(ReadSetting("Page Size", "Page Orient"), "1");
    EXPECT_EQ(ReadSetting("Page Size", "Size Value"), "10000");
    EXPECT_EQ(ReadSetting("Default Font", "Font Name"), QStringLiteral("宋体")); // the rest was written

    // A paper the user chooses is written with its width.
    frmPathSet dlg;
    dlg.Load();
    // Entry 1 is A4; in portrait its width is 9639, and now all three page values are replaced
    // together.
    dlg.cboPageSize->setCurrentIndex(1);
    dlg.optOrient[0]->setChecked(true);
    dlg.cmdOk[0]->click();
    EXPECT_EQ(ReadSetting("Page Size", "Page Info"), "A4 210 * 297 mm");
    EXPECT_EQ(ReadSetting("Page Size", "Page Orient"), "0");
    EXPECT_EQ(ReadSetting("Page Size", "Size Value"), "9639");
}

TEST_F(PathSet, BrowseHandsTheFolderToThePickerAndTakesItsChoice)
{
    const QString sub = templates + "/Sub";
    ASSERT_TRUE(QDir().mkpath(sub));
    // Declared before the dialog that is given its address, so it is destroyed after it.
    frmLocate picker;
    frmPathSet dlg(nullptr, &picker);
    dlg.Load();
    dlg.txtPath[0]->setText("  " + templates + "  ");
    QString handed;
    prompter.onDialog([&](QDialog *d) {
        // Read before the picker is moved to another folder, so it holds what the dialog handed
        // over.
        handed = picker.SelPath;
        EXPECT_EQ(d, &picker);
        EXPECT_TRUE(picker.dirSelect->SetPath(sub));
        picker.cmdOk[0]->click();
        return d->result();
    });
    dlg.cmdLocate[0]->click();
    // The box text is trimmed and gets a closing backslash on its way to the picker; the box
    // itself takes the chosen folder just as the picker returns it, without one.
    EXPECT_EQ(handed, templates + "\\");
    EXPECT_EQ(dlg.txtPath[0]->text(), sub);

    // Cancel in the picker leaves the box as it was.
    prompter.onDialog([&](QDialog *d) {
        // The second button is Cancel; the data path, handed over by the second browse button,
        // must stay in its box.
        picker.cmdOk[1]->click();
        return d->result();
    });
    dlg.cmdLocate[1]->click();
    EXPECT_EQ(dlg.txtPath[1]->text(), data);
}
