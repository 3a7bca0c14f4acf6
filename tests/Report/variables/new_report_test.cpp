/*
 * Drives the report dialog through its own controls, as a user would. Load() fills the folder
 * boxes and the two lists from the settings; a choice in both lists enables the first button, and
 * its click joins template, project data and master catalogue into a report file. The fixture
 * therefore writes the folders to the settings before a dialog is made, and the master database
 * has to be there before Load() unless its absence is the subject. Message boxes and modal dialogs
 * go to the scripted prompter, whose records the tests read and clear between steps.
 */
#include "tests/Report/variables/report_fixture.h"

#include "Report/editor/basRegister.h"
#include "Report/editor/frmLocate.h"
#include "Report/variables/frmNewReport.h"
#include "platform/richedit/rich_text_box.h"
#include "platform/win/files.h"
#include "platform/win/prompter.h"
#include "platform/win/registry.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <cstdlib>
#include <optional>

using namespace reportfix;
using raxo::frmNewReport;

namespace {

// Returns the texts in the order shown, so a comparison with a list of names checks the sorting
// too.
QStringList entries(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Takes the text from the model behind the box, where lines are separated by '\n'.
QString summaryOf(const frmNewReport &dlg) { return dlg.rtfSummary->model()->text(); }

class NewReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings outlive a dialog in this file, so it is removed to keep values of an
        // earlier test out of this one.
        QFile::remove(win::userStoreFile());
        // The folder is named after the running test, so tests do not find each other's files.
        const QString base = testenv::freshDir(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        program = base + "/program";
        templates = base + "/templates";
        data = base + "/data";
        reports = base + "/reports";
        for (const QString &d : {program, templates, data, reports})
            ASSERT_TRUE(QDir().mkpath(d));
        raxo::SetProgramFolder(program);
        raxo::WriteSetting("File Path", "Rtf Path", templates);
        // This folder is stored with a trailing backslash and the other two without, so both
        // spellings pass through the dialog in each test.
        raxo::WriteSetting("File Path", "Data Path", data + "\\");
        raxo::WriteSetting("File Path", "Report Path", reports);
        // Differs on purpose from the firm in the sample header, 中正资产评估事务所, so a result shows
        // which of the two sources was used.
        setFirmName(QStringLiteral("东方资产评估公司"));
    }
    // Both values belong to the process rather than to the dialog, so they would otherwise carry
    // over into the next test.
    void TearDown() override
    {
        raxo::SetProgramFolder(QString());
        setFirmName(std::nullopt);
    }

    // Chooses the entry of that text in list i: with the keys when it is
    // not the current entry, else with a click on it.
    void choose(frmNewReport &dlg, int i, const QString &entry)
    {
        // The match respects letter case, which the test with the entries "a" and "A" depends on.
        // A failed ASSERT leaves this helper but not the calling test, which then goes on without
        // the choice.
        const auto found = dlg.ListParm[i]->findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry.toStdString();
        // Setting the entry that is already current changes nothing and sends no signal, so in
        // that case the click is emitted directly.
        if (dlg.ListParm[i]->currentItem() != found[0])
            dlg.ListParm[i]->setCurrentItem(found[0]);
        else
            emit dlg.ListParm[i]->itemClicked(found[0]);
    }

    QString program, templates, data, reports;
    win::ScriptedPrompter prompter;
};

} // namespace

TEST_F(NewReport, TextsAndControls)
{
    // Even a test without variables needs the master file: if it were absent, Load() would put up
    // a message and the check for an empty prompter at the end would fail.
    makeMaster(program, {});
    frmNewReport dlg;
    dlg.Load();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("报告生成"));
    const char *labels[] = {"模板文件路径：", "项目数据路径：", "报告文件路径："};
    const char *tips[] = {"模板文件路径", "项目数据路径", "报告文件路径"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dlg.Label1[i]->text(), QString::fromUtf8(labels[i]));
        EXPECT_EQ(dlg.txtPath[i]->toolTip(), QString::fromUtf8(tips[i]));
    }
    EXPECT_EQ(dlg.ListParm[0]->toolTip(), QStringLiteral("模板文件名"));
    EXPECT_EQ(dlg.ListParm[1]->toolTip(), QStringLiteral("项目数据名"));
    EXPECT_EQ(dlg.rtfSummary->toolTip(), QStringLiteral("项目数据信息"));
    QStringList labelTexts;
    // Gathers the texts of all child labels, so these three captions are found wherever they sit
    // in the dialog.
    for (const QLabel *l : dlg.findChildren<QLabel *>())
        labelTexts << l->text();
    for (const char *t : {"模板文件", "项目文件", "项目信息"})
        EXPECT_TRUE(labelTexts.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(dlg.Okbttn[0]->text(), QStringLiteral("报告生成(&O)"));
    EXPECT_EQ(dlg.Okbttn[1]->text(), QStringLiteral("返回(&C)"));
    EXPECT_FALSE(dlg.Okbttn[0]->isEnabled());
    EXPECT_EQ(dlg.rtfSummary->model()->rightMargin(), 14400);
    EXPECT_EQ(dlg.FirmName(), QStringLiteral("东方资产评估公司"));
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("; ").toStdString();
}

// The lists hold the files of each folder whose extension matches in any
// case, without their last four characters; a missing folder lists nothing.
TEST_F(NewReport, ListsHoldTheFoldersFiles)
{
    makeMaster(program, {});
    // "x.y.rtf" loses just its last four characters and is listed as "x.y". "c.rtfx" begins like a
    // match but has another extension and must stay out, as must "notes.txt".
    for (const char *f : {"模板A.rtf", "b.RTF", "x.y.rtf", "notes.txt", "c.rtfx"})
        ASSERT_TRUE(testenv::writeFile(templates + "/" + QString::fromUtf8(f), "{\\rtf1 x}"));
    makeProject(data + "/P1.mdb", Header(), sampleRows());
    makeProject(data + "/Q2.MDB", Header(), {});
    // A directory with a matching name is no file and must not appear among the projects.
    ASSERT_TRUE(QDir().mkpath(data + "/folder.mdb"));

    frmNewReport dlg;
    dlg.Load();
    EXPECT_EQ(entries(dlg.ListParm[0]), QStringList({"b", "x.y", "模板A"}));
    EXPECT_EQ(entries(dlg.ListParm[1]), QStringList({"P1", "Q2"}));
    // Nothing has been chosen in the project list yet, so there is no file to name.
    EXPECT_EQ(dlg.EntryFile(1), QString());

    dlg.txtPath[0]->setText(templates + "/missing");
    EXPECT_TRUE(entries(dlg.ListParm[0]).isEmpty());
    // Setting the text refills the list at once. The trailing backslash must lead to the same
    // folder, with its three templates.
    dlg.txtPath[0]->setText(templates + "\\");
    EXPECT_EQ(entries(dlg.ListParm[0]).size(), 3);

    // A folder missing from the settings shows the missing-value text.
    QFile::remove(win::userStoreFile());
    // The settings are read in Load(), so a second dialog is needed to see the effect of the
    // removed file.
    frmNewReport fresh;
    fresh.Load();
    EXPECT_EQ(fresh.txtPath[0]->text(), raxo::kMissingValue);
    EXPECT_TRUE(entries(fresh.ListParm[0]).isEmpty());
}

// Production is enabled by a click while both lists have a choice; a change
// of a folder disables it. The project's click shows its header.
TEST_F(NewReport, ListClicksEnableProductionAndShowTheSummary)
{
    makeMaster(program, {});
    makeTemplate(templates + "/T.rtf", {text("x")});
    makeProject(data + "/P1.mdb", Header(), sampleRows());
    frmNewReport dlg;
    dlg.Load();

    // One choice is not enough; the button waits for the second list.
    choose(dlg, 0, "T");
    EXPECT_FALSE(dlg.Okbttn[0]->isEnabled());
    choose(dlg, 1, "P1");
    EXPECT_TRUE(dlg.Okbttn[0]->isEnabled());
    EXPECT_EQ(summaryOf(dlg), QStringLiteral("评估机构名称  ：中正资产评估事务所\n"
                                             "评估项目名称  ：华夏机械厂整体资产评估\n"
                                             "资产占有单位  ：华夏机械厂资产部\n"
                                             "委托方        ：华夏机械厂\n"
                                             "项目负责人    ：张立\n"
                                             "签字资产评估师：王红梅\n"
                                             "评估基准日    ：2003年6月30日"));
    EXPECT_TRUE(prompter.texts().isEmpty());

    // A change of either folder refills its list and waits for a new choice.
    dlg.txtPath[1]->setText(data);
    EXPECT_FALSE(dlg.Okbttn[0]->isEnabled());
    EXPECT_EQ(dlg.ListParm[1]->currentItem(), nullptr);
    choose(dlg, 1, "P1");
    EXPECT_TRUE(dlg.Okbttn[0]->isEnabled());
    // The slash makes the text in the box a different one, so a change is signalled although the
    // folder is the same.
    dlg.txtPath[0]->setText(templates + "/");
    EXPECT_FALSE(dlg.Okbttn[0]->isEnabled());
    choose(dlg, 1, "P1"); // a click on the entry already chosen
    // The refilled template list has no choice yet, so the click on the project cannot enable
    // production by itself.
    EXPECT_FALSE(dlg.Okbttn[0]->isEnabled());
    choose(dlg, 0, "T");
    EXPECT_TRUE(dlg.Okbttn[0]->isEnabled());
}

// Headers with missing values and without Field11, an empty header and a
// file that is no project of ours.
TEST_F(NewReport, SummaryOfUnusualHeaders)
{
    makeMaster(program, {});
    makeTemplate(templates + "/T.rtf", {text("x")});
    Header blankLeader;
    // A null value must leave its label with nothing after the colon, checked in lines[4]. The
    // blanks around the project name must be trimmed, checked in lines[1].
    blankLeader.values[8] = QVariant();
    blankLeader.values[0] = QStringLiteral("  项目甲  ");
    makeProject(data + "/Blank.mdb", blankLeader, {});
    Header noFirm;
    noFirm.withField11 = false;
    makeProject(data + "/NoFirm.mdb", noFirm, {});
    Header empty;
    empty.withRecord = false;
    makeProject(data + "/Empty.mdb", empty, {});
    {
        // This is a readable database with a header table that has a single column, so opening it
        // succeeds and the dialog has to reject it by its content. The block closes it before the
        // dialog reads it.
        dao::Database db = dao::defaultWorkspace().createDatabase(data + "/Other.mdb");
        dao::TableDef t;
        t.name = "tableenviron";
        t.fields = {field("Field1", dao::FieldType::Text, 10)};
        db.createTable(t);
    }

    frmNewReport dlg;
    dlg.Load();
    choose(dlg, 1, "Blank");
    QStringList lines = summaryOf(dlg).split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[1], QStringLiteral("评估项目名称  ：项目甲"));
    EXPECT_EQ(lines[4], QStringLiteral("项目负责人    ："));
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("; ").toStdString();

    choose(dlg, 1, "NoFirm");
    lines = summaryOf(dlg).split('\n');
    ASSERT_EQ(lines.size(), 7);
    // The header has no Field11, so the name given to setFirmName in SetUp takes its place.
    EXPECT_EQ(lines[0], QStringLiteral("评估机构名称  ：东方资产评估公司"));

    choose(dlg, 1, "Empty");
    EXPECT_EQ(summaryOf(dlg), QString());
    EXPECT_TRUE(prompter.texts().isEmpty());

    ASSERT_TRUE(testenv::writeFile(data + "/Bad.mdb", "not a database"));
    // The file was written after Load() had filled the list, so the project list is filled again
    // before the entry can be chosen.
    dlg.AddParm(1);
    choose(dlg, 1, "Bad");
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    EXPECT_EQ(prompter.messages()[0].buttons, win::Buttons::OkCancel);
    EXPECT_EQ(summaryOf(dlg), QString());
    // Each later check expects exactly one message, so the recorded ones are dropped first.
    prompter.clear();

    choose(dlg, 0, "T");
    choose(dlg, 1, "Other");
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, QStringLiteral("所选项目数据文件不正确，请重选！"));
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("提示信息"));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Information);
    EXPECT_EQ(summaryOf(dlg), QString());
    // Enabling depends on the two choices; the message about the project does not take it back.
    EXPECT_TRUE(dlg.Okbttn[0]->isEnabled());
}

// A folder button hands the box's folder to the picker; its choice goes into
// the box and the settings, and the template folder to the main window.
TEST_F(NewReport, FolderButtonsStoreTheChosenFolder)
{
    makeMaster(program, {});
    makeProject(data + "/P1.mdb", Header(), sampleRows());
    const QString sub[3] = {templates + "/Sub", data + "/Sub", reports + "/Sub"};
    for (const QString &s : sub)
        ASSERT_TRUE(QDir().mkpath(s));
    makeTemplate(sub[0] + "/Inner.rtf", {text("x")});

    // The dialog is given this picker, so the test can press its buttons while it is open. The
    // callback stands in for the main window and records each template folder it is told.
    raxo::frmLocate picker;
    QStringList told;
    frmNewReport dlg(nullptr, &picker, [&](const QString &f) { told << f; });
    dlg.Load();
    // A project is chosen first so that a summary is there to be cleared when the data folder
    // changes below.
    choose(dlg, 1, "P1");
    ASSERT_FALSE(summaryOf(dlg).isEmpty());

    const char *values[] = {"Rtf Path", "Data Path", "Report Path"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Cancel changes nothing.
        const QString before = dlg.txtPath[i]->text();
        // The handler has to be in place before the click, because the picker runs inside click()
        // and the call returns when it is closed. The handler's return value is the result the
        // dialog's caller gets.
        prompter.onDialog([&](QDialog *d) {
            picker.cmdOk[1]->click();
            return d->result();
        });
        dlg.Locatebttn[i]->click();
        EXPECT_EQ(dlg.txtPath[i]->text(), before);
        EXPECT_TRUE(told.isEmpty());

        QString handed;
        // SelPath is read before SetPath is called, so it is still the folder handed over by the
        // dialog. That folder must end in a separator, while the chosen one is shown and stored
        // without.
        prompter.onDialog([&](QDialog *d) {
            handed = picker.SelPath;
            EXPECT_TRUE(picker.dirSelect->SetPath(sub[i]));
            picker.cmdOk[0]->click();
            return d->result();
        });
        dlg.Locatebttn[i]->click();
        EXPECT_TRUE(handed.endsWith('\\') || handed.endsWith('/')) << handed.toStdString();
        EXPECT_EQ(dlg.txtPath[i]->text(), sub[i]);
        EXPECT_EQ(raxo::ReadSetting("File Path", values[i]), sub[i]);
        if (i == 0) {
            EXPECT_EQ(told, QStringList{sub[0]});
            EXPECT_EQ(entries(dlg.ListParm[0]), QStringList{"Inner"});
            told.clear();
        }
        // The new data folder is empty, so the list must be empty and the summary of P1, which is
        // no longer chosen, must be gone.
        if (i == 1) {
            EXPECT_EQ(summaryOf(dlg), QString());
            EXPECT_TRUE(entries(dlg.ListParm[1]).isEmpty());
        }
    }
    EXPECT_TRUE(told.isEmpty());
    // Three buttons with two runs each, one cancelled and one accepted, make six.
    EXPECT_EQ(prompter.dialogsRun(), 6);

    // A typed folder is used but not stored.
    dlg.txtPath[0]->setText(templates);
    EXPECT_EQ(raxo::ReadSetting("File Path", "Rtf Path"), sub[0]);
    EXPECT_TRUE(told.isEmpty());
}

// "报告生成(&O)" writes the report of the chosen files, says where, and waits
// for a new click. Entries are opened by the files' real names.
TEST_F(NewReport, ProductionWritesTheReportOfTheChosenFiles)
{
    // The number at the end is the row, counted from 1: row 2 of F1 in the sample is 铣床, so
    // template a gives "小写a:铣床". Field11 of the header holds the firm's name.
    makeMaster(program, {var("名称", "Table03", "F1", 2), var("机构", "TableEnviron", "Field11", 1)});
    makeTemplate(templates + "/a.RTF", {text("小写a:"), marker("名称")});
    // (the file layer would write "A.rtf" over "a.RTF": its names ignore case)
    makeTemplate(program + "/upper.rtf", {text("大写A:"), marker("机构")});
    // QFile takes the name as written, so a.RTF and A.rtf stand side by side. This needs a file
    // system that tells upper from lower case.
    ASSERT_TRUE(QFile::rename(program + "/upper.rtf", templates + "/A.rtf"));
    makeProject(data + "/P1.MDB", Header(), sampleRows());

    frmNewReport dlg;
    dlg.Load();
    ASSERT_EQ(dlg.Variables().size(), 2u);
    // The two entries differ in letter case alone, so the words 小写a and 大写A in the templates are
    // what shows which file was opened.
    ASSERT_EQ(entries(dlg.ListParm[0]), QStringList({"A", "a"}));
    choose(dlg, 0, "a");
    choose(dlg, 1, "P1");
    ASSERT_TRUE(dlg.Okbttn[0]->isEnabled());
    dlg.Okbttn[0]->click();

    // The report's name is the project entry, 报告 and the template entry: P1 and a give P1报告a.rtf,
    // whatever the case of the source files' extensions.
    const QString path = raxo::MakePath(reports, "P1报告a.rtf");
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text,
              "报告文件：\r\n" + QDir::toNativeSeparators(reports + "/P1报告a.rtf") + "\r\n生成完毕!");
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("提示信息"));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Information);
    EXPECT_FALSE(dlg.Okbttn[0]->isEnabled());
    EXPECT_FALSE(win::waitCursorShown());
    EXPECT_EQ(reportText(win::resolvePath(path)), QStringLiteral("小写a:铣床"));

    // The project is still chosen, so a new choice of template is enough to enable the button
    // again.
    choose(dlg, 0, "A");
    dlg.Okbttn[0]->click();
    EXPECT_EQ(reportText(win::resolvePath(raxo::MakePath(reports, "P1报告A.rtf"))),
              QStringLiteral("大写A:中正资产评估事务所"));
}

// A row error disables production; other failures keep it, both in a
// critical box; neither writes a report.
TEST_F(NewReport, ProductionFailuresAreReported)
{
    // Row 9 lies past the sample's rows and Table77 is not in the project, two different failures.
    // Each variable has a template of its own so that one cannot hide the other.
    makeMaster(program, {var("超出", "Table03", "F1", 9), var("无表", "Table77", "F1", 1)});
    makeTemplate(templates + "/Row.rtf", {marker("超出")});
    makeTemplate(templates + "/Table.rtf", {marker("无表")});
    makeProject(data + "/P1.mdb", Header(), sampleRows());
    frmNewReport dlg;
    dlg.Load();

    choose(dlg, 0, "Row");
    choose(dlg, 1, "P1");
    dlg.Okbttn[0]->click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, QStringLiteral("参照变量超出所在纪录行数有误！"));
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    EXPECT_FALSE(dlg.Okbttn[0]->isEnabled());

    prompter.clear();
    // The row error switched the button off; choosing another template switches it on again, which
    // the next click needs.
    choose(dlg, 0, "Table");
    ASSERT_TRUE(dlg.Okbttn[0]->isEnabled());
    dlg.Okbttn[0]->click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("参照变量无表")));
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("Table77")));
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    EXPECT_EQ(prompter.messages()[0].buttons, win::Buttons::OkCancel);
    EXPECT_TRUE(dlg.Okbttn[0]->isEnabled());
    EXPECT_FALSE(win::waitCursorShown());
    // Checked after both failures, so a partly written report from either would be noticed.
    EXPECT_TRUE(QDir(reports).entryList(QDir::Files).isEmpty());
}

// Without the master database the dialog says so and opens with an empty
// catalogue; a production is then refused with the database's error and
// writes nothing, until the master database is there again.
TEST_F(NewReport, MissingMasterDatabase)
{
    // The master database is left out here and made near the end of the test.
    makeTemplate(templates + "/T.rtf", {text("前"), marker("名称"), text("后")});
    makeProject(data + "/P1.mdb", Header(), sampleRows());
    frmNewReport dlg;
    dlg.Load();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    EXPECT_FALSE(prompter.messages()[0].text.isEmpty());
    EXPECT_TRUE(dlg.Variables().empty());
    EXPECT_EQ(entries(dlg.ListParm[0]), QStringList{"T"});
    EXPECT_FALSE(dlg.Okbttn[0]->isEnabled());

    // Kept because the refused production must give the same text as the opening did.
    const QString error = prompter.messages()[0].text;

    prompter.clear();
    choose(dlg, 0, "T");
    choose(dlg, 1, "P1");
    // The button is enabled by the two choices even with an empty catalogue. The click tries to
    // read the master database again instead of working with the empty list, which would leave the
    // marker unfilled.
    dlg.Okbttn[0]->click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, error);
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    EXPECT_TRUE(QDir(reports).entryList(QDir::Files).isEmpty());

    // the master database back, the next production reads it
    makeMaster(program, {var("名称", "Table03", "F1", 1)});
    prompter.clear();
    // The failure left the button enabled, so no new choice is needed. Row 1 of F1 is 车床, which
    // takes the marker's place between the two plain texts.
    dlg.Okbttn[0]->click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_TRUE(prompter.messages()[0].text.endsWith(QStringLiteral("生成完毕!")));
    EXPECT_EQ(reportText(reports + "/P1报告T.rtf"), QStringLiteral("前车床后"));
}

// Catalogue rows that cannot be variables are named once when the dialog
// opens; the production fills the markers of the others.
TEST_F(NewReport, CatalogueRowsLeftOutAreNamedOnce)
{
    // The second row has the row number 0, below the lowest allowed 1, and the third has a blank
    // name, so one usable variable remains.
    makeMaster(program, {var("名称", "Table03", "F1", 1), var("坏行", "Table03", "F1", 0), var("  ", "Table03", "F1", 1)});
    makeTemplate(templates + "/T.rtf", {text("前"), marker("名称"), text("后")});
    makeProject(data + "/P1.mdb", Header(), sampleRows());
    frmNewReport dlg;
    dlg.Load();
    ASSERT_EQ(prompter.messages().size(), 1u);
    // A row is listed by its name; the third has none to show and is given by its position among
    // the records instead.
    EXPECT_EQ(prompter.messages()[0].text, raxo::LeftOutRowsText({"坏行", QStringLiteral("第3条记录")}));
    EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
    ASSERT_EQ(dlg.Variables().size(), 1u);

    prompter.clear();
    choose(dlg, 0, "T");
    choose(dlg, 1, "P1");
    dlg.Okbttn[0]->click();
    // The single message is the one about the finished report, so the rows left out are not listed
    // a second time.
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_TRUE(prompter.messages()[0].text.endsWith(QStringLiteral("生成完毕!")));
    EXPECT_EQ(reportText(reports + "/P1报告T.rtf"), QStringLiteral("前车床后"));
}

// The main window's entry point shows the dialog modally.
TEST_F(NewReport, ShowNewReportRunsTheDialogModally)
{
    makeMaster(program, {});
    QString title;
    // Must be set before ShowNewReport, which does not return until the dialog has ended; the
    // handler ends it with reject().
    prompter.onDialog([&](QDialog *d) {
        title = d->windowTitle();
        d->reject();
        return d->result();
    });
    raxo::ShowNewReport(nullptr, [](const QString &) {});
    EXPECT_EQ(title, QStringLiteral("报告生成"));
    EXPECT_EQ(prompter.dialogsRun(), 1);
}

// What a production tells when a file fails: the file as the user reads
// its path, the cause in the user's words, and the old report kept only
// when there was one. No message comes under the wait cursor.
TEST_F(NewReport, ProductionFailuresNameTheFileAndTheCause)
{
    makeMaster(program, {var("名称", "Table03", "F1", 2)});
    makeTemplate(templates + "/T.rtf", {text("前"), marker("名称")});
    ASSERT_TRUE(testenv::writeFile(templates + "/Plain.rtf", "plain words"));
    makeProject(data + "/P1.mdb", Header(), sampleRows());
    const QString native = QDir::toNativeSeparators(reports + "/P1报告T.rtf");

    // Each case changes one condition. The two disk cases differ just in whether a report was
    // there before, and so does the start of their messages.
    struct Case {
        const char *name;
        QString templ;
        QString reportFolder;
        QByteArray oldReport; // empty: no report there before
        long long sizeLimit;  // 0: none
        QString text;
    } cases[] = {
        {"template without rich text", "Plain", reports, {}, 0,
         "模板文件无法读取：" + QDir::toNativeSeparators(templates + "/Plain.rtf") + "\r\n文件不是有效的RTF格式文档"},
        {"report folder missing", "T", reports + "/nowhere", {}, 0,
         "报告文件无法保存：" + QDir::toNativeSeparators(reports + "/nowhere/P1报告T.rtf") + "\r\n路径不存在"},
        {"no report before, disk full", "T", reports, {}, 100,
         "报告文件无法保存：" + native + "\r\n磁盘已满"},
        {"old report kept, disk full", "T", reports, QByteArray("old report"), 100,
         "报告文件无法保存，原有的报告文件保持不变：" + native + "\r\n磁盘已满"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier case left, so that a case without an old report really starts
        // without one.
        QFile::remove(reports + "/P1报告T.rtf");
        if (!c.oldReport.isEmpty()) {
            ASSERT_TRUE(testenv::writeFile(reports + "/P1报告T.rtf", c.oldReport));
        }
        // Stored before the dialog is made, because Load() takes the report folder from the
        // settings.
        raxo::WriteSetting("File Path", "Report Path", c.reportFolder);
        frmNewReport dlg;
        dlg.Load();
        choose(dlg, 0, c.templ);
        choose(dlg, 1, "P1");
        prompter.clear();
        {
            // The limit of 100 bytes makes the write fail as on a full disk. It is held in this
            // block so that it ends right after the click and does not touch the files written by
            // the next case; where none is wanted the optional stays empty.
            std::optional<testenv::FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(c.sizeLimit);
            dlg.Okbttn[0]->click();
        }
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.messages()[0].text, c.text);
        EXPECT_EQ(prompter.messages()[0].title, QStringLiteral("错误信息"));
        // One entry per message: the cursor was already back to normal when the box came up, not
        // merely after it was closed.
        EXPECT_EQ(prompter.waitCursorAtMessages(), std::vector<bool>{false});
        EXPECT_FALSE(win::waitCursorShown());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // With no earlier report, oldReport is empty and nothing may be readable here; with one,
        // its bytes must be unchanged.
        EXPECT_EQ(testenv::readFile(reports + "/P1报告T.rtf"), c.oldReport);
    }
}

// The wait cursor shows while the report is made and written.
TEST_F(NewReport, ProductionShowsTheWaitCursorWhileItWorks)
{
    makeMaster(program, {var("名称", "Table03", "F1", 2)});
    makeTemplate(templates + "/T.rtf", {text("前"), marker("名称")});
    makeProject(data + "/P1.mdb", Header(), sampleRows());
    frmNewReport dlg;
    dlg.Load();
    choose(dlg, 0, "T");
    choose(dlg, 1, "P1");
    std::vector<std::pair<bool, bool>> changes; // wait cursor on, report there
    // Called at each change of the wait cursor. The expected pairs say that it goes on before the
    // report exists and off once the file is there, with no change in between.
    win::setWaitCursorWatcher([&](bool on) {
        const QCursor *c = QApplication::overrideCursor();
        EXPECT_EQ(on, c && c->shape() == Qt::WaitCursor);
        changes.emplace_back(on, QFile::exists(reports + "/P1报告T.rtf"));
    });
    dlg.Okbttn[0]->click();
    // The watcher refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    win::setWaitCursorWatcher(nullptr);
    EXPECT_EQ(changes, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
    EXPECT_EQ(prompter.messages().size(), 1u);
}

// The dialog opens in the middle of the screen, wherever the main window is.
TEST_F(NewReport, OpensCentredOnTheScreen)
{
    makeMaster(program, {});
    // A small window near the corner, with its middle about 110 by 85 pixels from it, so a dialog
    // centred on its owner instead of the screen would miss the expected place.
    QWidget owner;
    owner.setGeometry(QRect(QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(10, 10),
                            QSize(200, 150)));
    owner.show();
    QRect placed;
    // The geometry is taken while the dialog is open, since it is gone once ShowNewReport returns.
    prompter.onDialog([&placed](QDialog *d) {
        placed = d->geometry();
        return int(QDialog::Rejected);
    });
    raxo::ShowNewReport(&owner, [](const QString &) {});
    const QRect screen = owner.screen()->availableGeometry();
    ASSERT_FALSE(placed.isEmpty());
    // Halving whole pixels can shift a centre by one, hence the tolerance.
    EXPECT_LE(std::abs(placed.center().x() - screen.center().x()), 1) << placed.x();
    EXPECT_LE(std::abs(placed.center().y() - screen.center().y()), 1) << placed.y();
}
