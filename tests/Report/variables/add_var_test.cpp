/*
 * Drives the dialog for adding or changing a report variable through its own widgets, and checks
 * its texts, lists, validation rules and ways out. A new variable starts from an untouched dialog,
 * while forChange first copies a stored row into the public fields; Load or Run then fills the
 * boxes. The clicks for Run sit in the callback given to prompter.onDialog, which acts while the
 * dialog is up. Run returns 3 when accepted, 4 when cancelled and 1 when closed by the window's
 * box.
 */
#include "tests/Report/variables/master_fixture.h"

#include "Report/variables/frmAddVar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace raxo;
using masterfixture::MasterTest;

namespace {

using AddVar = MasterTest;

// Positions in the dialog's table list, which follow TableTitleList for the fixture's data. A
// table added to the fixture would shift them.
enum { kTable01, kTable03, kTable0302, kTable09, kTable10, kTable11, kEnvironAt };

QStringList entries(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A click in a list: the entry becomes current, then the handler runs.
void choose(QComboBox *box, int index)
{
    // Qt sends activated only for a choice made by the user, so setting the index is not enough
    // and the signal is emitted by hand. The index comes first so that the handler finds the new
    // entry current.
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// Sets the dialog up for a change of the stored variable name.
void forChange(frmAddVar &d, const VarRow &v)
{
    // 1 makes the dialog treat the fields as a stored variable; a new one leaves DoFlag at 0.
    d.DoFlag = 1;
    d.VarName = v.name;
    d.VarDescribe = v.describe;
    d.TableName = v.table;
    d.FieldName = v.field;
    // A row without a record number is passed on as 0, which the dialog shows as an empty box.
    d.RecordNo = v.recordNo.value_or(0);
}

// Finds a fixture row by its exact name. The list is static, so the returned reference stays valid
// after the call; an unknown name throws instead of letting a test run on the wrong row.
const VarRow &stored(const char *name)
{
    static const std::vector<VarRow> all = masterfixture::vars();
    for (const VarRow &v : all)
        if (v.name == QString::fromUtf8(name))
            return v;
    throw std::logic_error(name);
}

} // namespace

TEST_F(AddVar, TextsTipsAndKeys)
{
    frmAddVar d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("参照变量编辑"));
    const QStringList labels = {"变量名", "描述", "参照数据表", "参照字段名", "参照记录行"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.lblText[size_t(i)]->text(), labels[i]);
    EXPECT_EQ(d.txtVarName[0]->toolTip(), "参照变量名");
    EXPECT_EQ(d.txtVarName[1]->toolTip(), "参照变量描述");
    EXPECT_EQ(d.txtVarName[2]->toolTip(), "参照变量所在记录");
    EXPECT_EQ(d.cboTable->toolTip(), "请选择参照变量所在数据表");
    EXPECT_EQ(d.cboField->toolTip(), "请选择参照变量所在数据字段");
    EXPECT_FALSE(d.cboTable->isEditable());
    EXPECT_FALSE(d.cboField->isEditable());
    EXPECT_EQ(d.cmdOk[0]->text(), "确定(&O)");
    EXPECT_EQ(d.cmdOk[1]->text(), "取消(&C)");
    EXPECT_TRUE(d.cmdOk[0]->isDefault());
    // Tab goes through the inputs in the order they are shown.
    QWidget *order[] = {d.txtVarName[0], d.txtVarName[1], d.cboTable, d.cboField, d.txtVarName[2], d.cmdOk[0],
                        d.cmdOk[1]};
    // Seven widgets make six links. Comparing direct neighbours also catches a stray widget
    // between two inputs.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_EQ(order[i]->nextInFocusChain(), order[i + 1]) << i;
}

TEST_F(AddVar, TheTableListSetsOffTheProjectHeaderAloneAndFieldsNeedACaption)
{
    frmAddVar d;
    d.Load();
    const QStringList tables = entries(d.cboTable);
    ASSERT_EQ(tables.size(), 7);
    // The project header, at index 6, is shown with a leading blank and the other six with their
    // plain titles, so the shown text cannot be compared with a title directly.
    for (int i = 0; i < tables.size(); ++i)
        EXPECT_EQ(tables[i], (i == kEnvironAt ? " " : "") + TableTitleList[size_t(i)].title) << i;
    EXPECT_EQ(d.cboTable->currentIndex(), -1);

    choose(d.cboTable, kTable0302);
    EXPECT_EQ(entries(d.cboField), QStringList({"开户银行", "账面价值"}));   // the uncaptioned column is left out
    // This list runs parallel to the box: entry 1, 账面价值, is ZMJZ. It has to skip the same columns
    // as the box, or the entries after a skipped one would name the wrong field.
    EXPECT_EQ(d.FieldNames(), QStringList({"KHYH", "ZMJZ"}));
    EXPECT_EQ(d.TableName, "Table03-02");
    choose(d.cboField, 1);
    EXPECT_EQ(d.FieldName, "ZMJZ");

    choose(d.cboTable, kTable03);
    EXPECT_EQ(entries(d.cboField), QStringList({"项目", "账面价值", "评估价值"}));
    EXPECT_EQ(d.FieldNames(), QStringList({"XM", "ZMJZ", "PGJZ"}));
    // Entry 1 was chosen for the previous table; a new table must clear that choice even though it
    // has an entry 1 of its own.
    EXPECT_EQ(d.cboField->currentIndex(), -1);

    choose(d.cboTable, kTable11);   // only uncaptioned columns
    // Choosing a table without usable fields is allowed and silent; the refusal comes only when OK
    // is pressed.
    EXPECT_EQ(d.cboField->count(), 0);
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(AddVar, ANewVariableIsCheckedRuleByRule)
{
    // The first four values index the array of expected widgets below, so both must keep the same
    // order. Accepted has no widget and stays last.
    enum Focus { Name, Table, Field, Row, Accepted };
    // The rules run in the order name, table, field, row and stop at the first failure: "confirmed
    // at once" breaks them all but gets only the name message. A name is refused when it reads as
    // a number in any of the tried forms, so 1E5 and 1,000 fail while E5x passes on to the table
    // rule.
    struct Case {
        const char *name;
        QString varName;
        // -1 leaves the list untouched, as if nothing had been chosen.
        int table, field;
        QString row;
        const char *message;
        Focus focus;
    } cases[] = {
        {"confirmed at once", "", -1, -1, "", "变量名不能全为数字或为空！", Name},
        {"blanks only", "   ", kTable03, 0, "1", "变量名不能全为数字或为空！", Name},
        {"digits", "123", kTable03, 0, "1", "变量名不能全为数字或为空！", Name},
        {"exponent", "1E5", kTable03, 0, "1", "变量名不能全为数字或为空！", Name},
        {"sign and point", " -1.5 ", kTable03, 0, "1", "变量名不能全为数字或为空！", Name},
        {"group separator", "1,000", kTable03, 0, "1", "变量名不能全为数字或为空！", Name},
        {"existing", "现金", kTable03, 0, "1", "变量名已经存在！", Name},
        {"existing in another case", "IT'S", kTable03, 0, "1", "变量名已经存在！", Name},
        {"existing with blanks", "  Orphan ", kTable03, 0, "1", "变量名已经存在！", Name},
        {"no table", "E5x", -1, -1, "1", "请选择参照数据表！", Table},
        {"no field", "新变量", kTable03, -1, "1", "请选择参照数据字段！", Field},
        {"row box empty", "新变量", kTable03, 0, "", "请输入正确的参照记录！", Row},
        {"row zero", "新变量", kTable03, 0, "0", "请输入正确的参照记录！", Row},
        {"row negative", "新变量", kTable03, 0, "-1", "请输入正确的参照记录！", Row},
        {"row letters", "新变量", kTable03, 0, "abc", "请输入正确的参照记录！", Row},
        {"row above 32767", "新变量", kTable03, 0, "32768", "请输入正确的参照记录！", Row},
        {"row rounds to 0", "新变量", kTable03, 0, "0.5", "请输入正确的参照记录！", Row},
        {"all met", " 新变量 ", kTable03, 1, "2.5", nullptr, Accepted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects at most one message, so those of the case before must be gone.
        prompter.clear();
        frmAddVar d;
        prompter.onDialog([&](QDialog *) {
            EXPECT_EQ(d.txtVarName[2]->text(), "");   // a new variable's row box starts empty
            d.txtVarName[0]->setText(c.varName);
            d.txtVarName[1]->setText(" 说明 ");
            if (c.table >= 0)
                choose(d.cboTable, c.table);
            if (c.field >= 0)
                choose(d.cboField, c.field);
            d.txtVarName[2]->setText(c.row);
            d.cmdOk[0]->click();
            if (c.focus != Accepted) {
                QWidget *expected[] = {d.txtVarName[0], d.cboTable, d.cboField, d.txtVarName[2]};
                // The dialog is asked for its own focus child, which is known even if its window
                // is not the active one.
                EXPECT_EQ(d.focusWidget(), expected[c.focus]);
                EXPECT_EQ(d.DoFlag, 0);   // still open
                // A refused OK leaves the dialog open, so the callback has to cancel it to end
                // with a result.
                d.cmdOk[1]->click();
            }
            return d.result();
        });
        const int flag = d.Run();
        if (c.message) {
            EXPECT_EQ(flag, 4);
            EXPECT_EQ(prompter.texts(), QStringList{QString::fromUtf8(c.message)});
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.messages()[0].title, "提示信息");
            EXPECT_EQ(prompter.messages()[0].icon, win::Icon::Information);
            // Cancel leaves the values as they were when the dialog opened.
            EXPECT_EQ(d.VarName, "");
            // 1 is the starting value of a new variable, although its row box is shown empty.
            EXPECT_EQ(d.RecordNo, 1);
        } else {
            EXPECT_EQ(flag, 3);
            EXPECT_TRUE(prompter.messages().empty());
            // The blanks typed around the name and the description are cut on acceptance.
            EXPECT_EQ(d.VarName, "新变量");
            EXPECT_EQ(d.VarDescribe, "说明");
            EXPECT_EQ(d.TableName, "Table03");
            EXPECT_EQ(d.FieldName, "ZMJZ");
            // The row text is rounded to the even neighbour, so 2.5 is stored as 2; by the same
            // rule 0.5 becomes 0 and is refused.
            EXPECT_EQ(d.RecordNo, 2);
        }
    }
}

TEST_F(AddVar, AChangeShowsTheStoredValues)
{
    struct Case {
        const char *name;
        const char *var;
        // Expected list positions, with -1 where the stored table or field no longer exists.
        int table, field;
    } cases[] = {
        {"project header", "项目名称", kEnvironAt, 0},
        {"data cell", "现金", kTable0302, 1},
        {"table gone", "Orphan", -1, -1},
        {"field gone", "丢失字段", kTable03, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frmAddVar d;
        const VarRow &v = stored(c.var);
        forChange(d, v);
        d.Load();
        EXPECT_EQ(d.txtVarName[0]->text(), v.name);
        EXPECT_EQ(d.txtVarName[1]->text(), v.describe);
        EXPECT_EQ(d.txtVarName[2]->text(), QString::number(*v.recordNo));
        EXPECT_EQ(d.cboTable->currentIndex(), c.table);
        EXPECT_EQ(d.cboField->currentIndex(), c.field);
        // The stored names stay in the fields even when the lists cannot show them, so opening a
        // variable with a broken reference does not lose what it pointed to.
        EXPECT_EQ(d.TableName, v.table);
        EXPECT_EQ(d.FieldName, v.field);
    }
    EXPECT_TRUE(prompter.messages().empty());

    // A stored row without a row number: the box is empty and must be filled.
    frmAddVar d;
    forChange(d, {"现金", "", "Table03-02", "ZMJZ", std::nullopt});
    prompter.onDialog([&](QDialog *) {
        EXPECT_EQ(d.txtVarName[2]->text(), "");
        // The first OK is refused and the dialog stays open, so the same callback can fill in the
        // row and confirm again. That gives one message and an accepted result.
        d.cmdOk[0]->click();
        d.txtVarName[2]->setText("3");
        d.cmdOk[0]->click();
        return d.result();
    });
    EXPECT_EQ(d.Run(), 3);
    EXPECT_EQ(prompter.texts(), QStringList{"请输入正确的参照记录！"});
    EXPECT_EQ(d.RecordNo, 3);
}

TEST_F(AddVar, AChangeIsCheckedRuleByRule)
{
    // A name equal to the stored one, after blanks are cut, is not looked up, so "  It's " passes.
    // The lookup ignores letter case, so IT'S finds the variable's own row and is refused as
    // existing.
    struct Case {
        const char *name;
        const char *var;
        std::function<void(frmAddVar &)> edit;
        const char *message;   // nullptr: accepted
        // Expected after acceptance only; the refused cases leave them empty and do not compare
        // them.
        QString table, field;
    } cases[] = {
        {"unchanged, no lookup of its own name", "现金", [](frmAddVar &) {}, nullptr, "Table03-02", "ZMJZ"},
        {"only the letter case", "It's", [](frmAddVar &d) { d.txtVarName[0]->setText("IT'S"); }, "变量名已经存在！",
         "", ""},
        {"its own name in blanks", "It's", [](frmAddVar &d) { d.txtVarName[0]->setText("  It's "); }, nullptr,
         "Table03", "XM"},
        {"another's name", "It's", [](frmAddVar &d) { d.txtVarName[0]->setText("现金"); }, "变量名已经存在！", "",
         ""},
        {"table gone", "Orphan", [](frmAddVar &) {}, "请选择参照数据表！", "", ""},
        {"table gone, then chosen", "Orphan",
         [](frmAddVar &d) {
             // The table has to come first, because choosing it refills the field list and drops
             // the field choice.
             choose(d.cboTable, kEnvironAt);
             choose(d.cboField, 1);
         },
         nullptr, "TableEnviron", "Field2"},
        {"field gone", "丢失字段", [](frmAddVar &) {}, "请选择参照数据字段！", "", ""},
        {"another table without a field", "现金", [](frmAddVar &d) { choose(d.cboTable, kTable03); },
         "请选择参照数据字段！", "", ""},
        {"no captioned field", "现金", [](frmAddVar &d) { choose(d.cboTable, kTable11); }, "请选择参照数据字段！",
         "", ""},
    };
    // A change of table always asks for the field again: 现金 refers to ZMJZ and Table03 has a ZMJZ
    // too, yet it is refused until a field is chosen.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        frmAddVar d;
        const VarRow &v = stored(c.var);
        forChange(d, v);
        prompter.onDialog([&](QDialog *) {
            c.edit(d);
            d.cmdOk[0]->click();
            // An accepted dialog has already ended, so Cancel is clicked only after a refusal.
            if (c.message)
                d.cmdOk[1]->click();
            return d.result();
        });
        const int flag = d.Run();
        if (c.message) {
            EXPECT_EQ(flag, 4);
            EXPECT_EQ(prompter.texts(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(d.VarName, v.name);
        } else {
            EXPECT_EQ(flag, 3);
            EXPECT_TRUE(prompter.messages().empty()) << prompter.texts().join("|").toStdString();
            // None of the accepted cases gives a really new name, so the stored one must come back
            // without the typed blanks.
            EXPECT_EQ(d.VarName, v.name);
            EXPECT_EQ(d.TableName, c.table);
            EXPECT_EQ(d.FieldName, c.field);
            EXPECT_EQ(d.RecordNo, *v.recordNo);
        }
    }
}

TEST_F(AddVar, CancelEscAndTheCloseBox)
{
    struct Case {
        const char *name;
        std::function<void(frmAddVar &)> close;
        // Esc counts as Cancel and gives 4, while the close box gives 1, so a caller can tell them
        // apart.
        int flag;
    } cases[] = {
        {"cancel", [](frmAddVar &d) { d.cmdOk[1]->click(); }, 4},
        {"Esc", [](frmAddVar &d) { QTest::keyClick(&d, Qt::Key_Escape); }, 4},
        {"close box", [](frmAddVar &d) { d.close(); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frmAddVar d;
        forChange(d, stored("现金"));
        prompter.onDialog([&](QDialog *) {
            // Both edits would be acceptable, so finding the old name and row afterwards proves
            // that leaving this way discards them.
            d.txtVarName[0]->setText("别名");
            d.txtVarName[2]->setText("7");
            c.close(d);
            return d.result();
        });
        EXPECT_EQ(d.Run(), c.flag);
        EXPECT_EQ(d.VarName, "现金");
        EXPECT_EQ(d.RecordNo, 2);
    }
    EXPECT_TRUE(prompter.messages().empty());
}
