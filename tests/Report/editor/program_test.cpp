// Raxo as the user starts it: the catalogue, the picker, the find window and
// report production reached from the main window's own commands.
#include "Report/editor/RaxoProgram.h"
#include "Report/editor/frmFind.h"
#include "Report/variables/basMaster.h"
#include "Report/variables/frmNewReport.h"
#include "Report/variables/frmParamVarAdd.h"
#include "Report/variables/frmVarSet.h"
#include "tests/Report/editor/main_fixture.h"
#include "tests/Report/variables/report_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QPushButton>

namespace {

using raxotest::MainWindow;

class Program : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        data = testenv::freshDir("projects");
        reports = testenv::freshDir("reports");
        catalogue::TableInfRow env;
        env.code = QStringLiteral("TableEnviron");
        env.number = QStringLiteral("0");
        env.title1 = QStringLiteral("项目信息");
        env.title3 = QStringLiteral("表");
        raxo::CreateMaster(raxo::MasterPath(), {env}, {},
                           {raxo::VarRow{QStringLiteral("项目名称"), {}, QStringLiteral("TableEnviron"),
                                         QStringLiteral("Field1"), 1},
                            raxo::VarRow{QStringLiteral("委托方"), {}, QStringLiteral("TableEnviron"),
                                         QStringLiteral("Field2"), 1}});
        reportfix::makeProject(data + QStringLiteral("/P1.mdb"), {}, reportfix::sampleRows());
        raxo::WriteSetting("File Path", "Rtf Path", folder);
        raxo::WriteSetting("File Path", "Data Path", data);
        raxo::WriteSetting("File Path", "Report Path", reports);
    }

    raxo::frmMain &start()
    {
        w = raxo::MakeMainWindow();
        raxo::FileDialogs d;
        d.saveAs = [this](QWidget *, const QString &, const QString &) { return saveAnswers.empty() ? QString() : saveAnswers.front(); };
        w->setFileDialogs(d);
        w->show();
        return *w;
    }

    QString data, reports;
};

TEST_F(Program, AVariableInsertedInATemplateIsFilledFromTheProject)
{
    raxo::frmMain &m = start();
    ASSERT_TRUE(prompter.messages().empty()) << prompter.texts().join('|').toStdString();
    ASSERT_EQ(m.ComboVar->count(), 2);

    // A new template: text, then the variable chosen in the toolbar's list.
    m.mnuFileSub_Click(0);
    richedit::RichDocument *doc = m.ActiveTextBox()->model();
    ASSERT_TRUE(doc->setSelText(QStringLiteral("项目：")));
    raxo::SetComboText(m.ComboVar, QStringLiteral("项目名称"));
    m.ToolbarVar_ButtonClick(QStringLiteral("SelAddVar"));
    doc->setSelStart(doc->length());
    ASSERT_TRUE(doc->setSelText(QStringLiteral("。")));
    EXPECT_EQ(doc->text(), QStringLiteral("项目： {_项目名称_} 。"));

    // Saved into the template folder under a name of the user's.
    saveAnswers.push_back(folder + QStringLiteral("/评估报告"));
    m.mnuFileSub_Click(4);
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/评估报告.rtf")));

    // Produced from the Assist menu.
    prompter.onDialog([](QDialog *dialog) {
        auto *dlg = qobject_cast<raxo::frmNewReport *>(dialog);
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return int(QDialog::Rejected);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(dlg->ListParm[i]->count(), 1);
            if (dlg->ListParm[i]->count() == 1) {
                dlg->ListParm[i]->setCurrentRow(0);
                dlg->ListParmClick(i);
            }
        }
        dlg->Produce();
        return int(QDialog::Rejected);
    });
    m.mnuAssistSub_Click(2);
    // MakePath joins with a backslash, which the file layer reads as a
    // separator; the message shows the platform's own.
    const QString report = QDir::toNativeSeparators(reports + QStringLiteral("/P1报告评估报告.rtf"));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("报告文件：\r\n") + report + QStringLiteral("\r\n生成完毕!"));
    EXPECT_EQ(reportfix::reportText(reports + QStringLiteral("/P1报告评估报告.rtf")), QStringLiteral("项目：华夏机械厂整体资产评估。"));
}

TEST_F(Program, AssistAndEditCommandsReachTheirWindows)
{
    raxo::frmMain &m = start();
    QString shown;
    prompter.onDialog([&shown](QDialog *dialog) {
        shown = dialog->objectName();
        return int(QDialog::Rejected);
    });
    m.mnuAssistSub_Click(1);
    EXPECT_EQ(shown, QStringLiteral("frmVarSet"));

    // The picker inserts the name chosen in it.
    m.mnuFileSub_Click(0);
    prompter.onDialog([](QDialog *dialog) {
        auto *picker = qobject_cast<raxo::frmParamVarAdd *>(dialog);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        EXPECT_EQ(picker->lstVar->count(), 2);
        picker->lstVar->setCurrentRow(1);
        emit picker->lstVar->itemClicked(picker->lstVar->item(1));
        picker->cmdOk[0]->click();
        return picker->result();
    });
    m.mnuEditSub_Click(2);
    EXPECT_EQ(m.ActiveTextBox()->model()->text(), QStringLiteral(" {_项目名称_} "));
    EXPECT_EQ(m.ComboVar->currentText(), QStringLiteral("项目名称"));

    // The find window opens beside the documents and closes with the last one.
    m.mnuEditSub_Click(9);
    auto *find = m.findChild<raxo::frmFind *>();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    m.ActiveChild()->IsChange = false;
    m.mnuFileSub_Click(2);
    EXPECT_FALSE(find->isVisible());
}

TEST_F(Program, CtrlFPutsTheKeyboardInTheFindTextEveryTime)
{
    raxo::frmMain &m = start();
    // (the window system hands activations on with its events)
    const auto active = [](QWidget *window) {
        window->activateWindow();
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    };
    ASSERT_TRUE(active(&m));
    m.mnuFileSub_Click(0);
    raxo::frmChild *child = m.ActiveChild();
    ASSERT_NE(child, nullptr);
    richedit::RichDocument *doc = child->document();
    ASSERT_TRUE(doc->setSelText(QStringLiteral("alpha beta gamma")));
    doc->setSelStart(0);
    child->RichTextBox1->setFocus();
    const QString before = doc->text();
    // An earlier search left "beta" in the history.
    raxo::WriteSetting(raxo::settings::FindList, QStringLiteral("0"), QStringLiteral("beta"));

    // Ctrl+F typed where the keyboard is (in the template) gives the find
    // window the keyboard in the find text, whose text is selected.
    const auto ctrlF = [&m]() -> raxo::frmFind * {
        QWidget *typing = QApplication::focusWidget();
        EXPECT_NE(typing, nullptr);
        if (!typing)
            return nullptr;
        QTest::keyClick(typing, Qt::Key_F, Qt::ControlModifier);
        auto *find = m.findChild<raxo::frmFind *>();
        EXPECT_TRUE(find && find->isVisible());
        if (!find)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([find] { return QApplication::activeWindow() == find; }));
        QWidget *keys = QApplication::focusWidget();
        EXPECT_TRUE(keys == find->cboFind || keys == find->cboFind->lineEdit()) << keys;
        EXPECT_FALSE(find->cboFind->currentText().isEmpty());
        EXPECT_EQ(find->cboFind->lineEdit()->selectedText(), find->cboFind->currentText());
        return find;
    };
    const auto backToTheTemplate = [&] {
        doc->setSelStart(0);
        EXPECT_TRUE(active(&m));
        child->RichTextBox1->setFocus();
    };

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Enter alone finds the text shown.
        raxo::frmFind *find = ctrlF();
        ASSERT_NE(find, nullptr);
        const QString shown = find->cboFind->currentText();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(doc->selText(), shown);
        EXPECT_EQ(doc->text(), before);
        backToTheTemplate();

        // What is typed replaces the text shown, and Enter finds it.
        find = ctrlF();
        ASSERT_NE(find, nullptr);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("gamma"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(find->cboFind->currentText(), QStringLiteral("gamma"));
        EXPECT_EQ(doc->selText(), QStringLiteral("gamma"));
        EXPECT_EQ(doc->text(), before);
        backToTheTemplate();

        // The window stays open for the second round and is opened anew
        // for the third.
        if (round == 1)
            find->close();
    }
}

} // namespace
