/*
 * Drives the variable picker in two ways. Some tests build frmParamVarAdd directly, call Load and
 * inspect its widgets. The others call PickVariable, with a handler registered beforehand through
 * prompter.onDialog that plays the user on the dialog and hands back its result. The prompter also
 * collects the messages shown, so a test can check both the returned name and what the user was
 * told.
 */
#include "tests/Report/variables/master_fixture.h"

#include "Report/variables/frmParamVarAdd.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace raxo;
using masterfixture::MasterTest;

namespace {

using Picker = MasterTest;

// The row numbers used further down index this list: 0 is "It's", 1 is "Orphan", 3 is "现金". Adding
// or reordering names shifts those rows.
const QStringList kSortedNames = {"It's", "Orphan", "丢失字段", "现金", "项目名称"};

QStringList listed(const frmParamVarAdd &p)
{
    QStringList out;
    for (int i = 0; i < p.lstVar->count(); ++i)
        out << p.lstVar->item(i)->text();
    return out;
}

} // namespace

TEST_F(Picker, TextsKeysAndTheSortedList)
{
    frmParamVarAdd picker;
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("参照变量添加"));
    EXPECT_EQ(picker.cmdOk[0]->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(picker.cmdOk[1]->text(), QStringLiteral("取消(&C)"));
    EXPECT_TRUE(picker.cmdOk[0]->isDefault());   // Enter accepts
    EXPECT_TRUE(picker.txtVar->isReadOnly());
    EXPECT_EQ(picker.txtVar->nextInFocusChain(), picker.lstVar);
    picker.Load(QString());
    EXPECT_EQ(listed(picker), kSortedNames);
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(Picker, ThePreselectionIsTheCallersVariableTrimmed)
{
    // A row of -1 means no current item. A name that is not listed still stays in the text box, so
    // text and row can disagree; blanks alone trim to an empty text and select nothing.
    struct Case { const char *name; QString preselect; QString shown; int row; } cases[] = {
        {"listed name", "现金", "现金", 3},
        {"with blanks", "  现金 ", "现金", 3},
        {"not listed", "别的", "别的", -1},
        {"blank", "   ", "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frmParamVarAdd picker;
        picker.Load(c.preselect);
        EXPECT_EQ(picker.txtVar->text(), c.shown);
        EXPECT_EQ(picker.SelParamVar(), c.shown);
        EXPECT_EQ(picker.lstVar->currentRow(), c.row);
    }
}

TEST_F(Picker, OkCancelEscAndTheCloseBox)
{
    // Cancel and Esc give an empty result, while the close box gives back the preselected name, so
    // the ways of leaving without OK are not interchangeable.
    struct Case {
        const char *name;
        QString preselect;
        std::function<void(frmParamVarAdd *)> act;
        QString result;
    } cases[] = {
        {"OK after a click", "现金",
         [](frmParamVarAdd *p) {
             p->lstVar->setCurrentRow(0);
             p->cmdOk[0]->click();
         },
         "It's"},
        {"OK keeps the preselection", "项目名称", [](frmParamVarAdd *p) { p->cmdOk[0]->click(); }, "项目名称"},
        {"Enter is OK", "项目名称", [](frmParamVarAdd *p) { QTest::keyClick(p->cmdOk[0], Qt::Key_Return); },
         "项目名称"},
        {"Cancel", "现金", [](frmParamVarAdd *p) { p->cmdOk[1]->click(); }, ""},
        {"Esc", "现金", [](frmParamVarAdd *p) { QTest::keyClick(p, Qt::Key_Escape); }, ""},
        {"close box keeps the preselection", "现金",
         [](frmParamVarAdd *p) {
             p->lstVar->setCurrentRow(0);   // a click alone changes nothing
             p->close();
         },
         "现金"},
        {"close box without preselection", "", [](frmParamVarAdd *p) { p->close(); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.onDialog([&](QDialog *d) {
            auto *p = qobject_cast<frmParamVarAdd *>(d);
            // The check does not end the lambda, and an ASSERT cannot be used in one that returns
            // a value, hence the separate test before acting.
            EXPECT_NE(p, nullptr);
            if (p)
                c.act(p);
            return d->result();
        });
        EXPECT_EQ(PickVariable(nullptr, c.preselect), c.result);
    }
    // Expectations inside the handler count only if it ran; this proves one dialog per case.
    EXPECT_EQ(prompter.dialogsRun(), int(std::size(cases)));
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(Picker, OkWithoutANameStaysOpen)
{
    prompter.onDialog([&](QDialog *d) {
        auto *p = static_cast<frmParamVarAdd *>(d);
        p->cmdOk[0]->click();
        EXPECT_EQ(p->focusWidget(), p->lstVar);
        EXPECT_EQ(d->result(), QDialog::Rejected);   // not closed by OK
        EXPECT_EQ(prompter.texts(), QStringList{"请选择要添加的参照变量！"});
        // The text check above does not stop on failure, so this keeps the indexing off an empty
        // list.
        if (!prompter.messages().empty()) {
            EXPECT_EQ(prompter.messages()[0].title, "提示信息");
            EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Information);
        }
        // Row 1 is "Orphan", which the second OK accepts and PickVariable returns.
        p->lstVar->setCurrentRow(1);
        p->cmdOk[0]->click();
        return d->result();
    });
    EXPECT_EQ(PickVariable(nullptr, ""), "Orphan");
}

TEST_F(Picker, AMissingMasterDatabaseIsReportedAndThePickerStillOpens)
{
    // Must come before PickVariable, or the list would fill and no error would appear.
    ASSERT_TRUE(QFile::remove(program + "/raxo.mst"));
    prompter.onDialog([&](QDialog *d) {
        auto *p = static_cast<frmParamVarAdd *>(d);
        EXPECT_EQ(p->lstVar->count(), 0);
        p->close();
        return d->result();
    });
    // The preselection survives the empty list because the dialog is left by closing it.
    EXPECT_EQ(PickVariable(nullptr, "现金"), "现金");
    EXPECT_EQ(prompter.dialogsRun(), 1);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "错误信息");
    EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Critical);
    // The expected text is built from the error itself, since the path in it depends on the test's
    // folder.
    EXPECT_EQ(prompter.messages()[0].text, dao::Error(dao::ErrFileNotFound, win::displayPath(MasterPath())).description());
}
