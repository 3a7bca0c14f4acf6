/*
 * Builds the variable dialog and moves values between its boxes and its public fields. Load fills
 * the boxes from the fields, and choosing a table refills the field box through fillFields. Two
 * pairs run in step by index: cboTable with TableTitleList, and cboField with fieldNames_. The
 * click handlers write TableName and FieldName at once, while the name, description and row number
 * are copied only when cmdOkClick has passed every check. A caller therefore has to look at DoFlag
 * before it uses the values.
 */
#include "Report/variables/frmAddVar.h"

#include "Report/editor/basProduce.h"
#include "Report/variables/basMaster.h"
#include "platform/win/prompter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace raxo {

namespace {

const QString kErrorTitle = QStringLiteral("错误信息");
const QString kNoticeTitle = QStringLiteral("提示信息");

void reportError(QWidget *owner, const dao::Error &e)
{
    win::messageBox(owner, e.description(), kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
}

} // namespace

frmAddVar::frmAddVar(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAddVar"));
    setWindowTitle(QStringLiteral("参照变量编辑"));
    setModal(true);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    const char *labels[] = {"变量名", "描述", "参照数据表", "参照字段名", "参照记录行"};
    for (int i = 0; i < 5; ++i) {
        lblText[i] = new QLabel(QString::fromUtf8(labels[i]), Frame1);
        lblText[i]->setObjectName(QStringLiteral("lblText%1").arg(i));
    }
    const char *tips[] = {"参照变量名", "参照变量描述", "参照变量所在记录"};
    for (int i = 0; i < 3; ++i) {
        txtVarName[i] = new QLineEdit(Frame1);
        txtVarName[i]->setObjectName(QStringLiteral("txtVarName%1").arg(i));
        txtVarName[i]->setToolTip(QString::fromUtf8(tips[i]));
    }
    // The boxes take what the catalogue's columns take.
    txtVarName[0]->setMaxLength(50);
    txtVarName[1]->setMaxLength(255);
    cboTable = new QComboBox(Frame1);
    cboTable->setObjectName(QStringLiteral("cboTable"));
    cboTable->setToolTip(QStringLiteral("请选择参照变量所在数据表"));
    cboTable->setMinimumWidth(300);
    cboField = new QComboBox(Frame1);
    cboField->setObjectName(QStringLiteral("cboField"));
    cboField->setToolTip(QStringLiteral("请选择参照变量所在数据字段"));
    // Five labels face three text boxes and two combo boxes: labels 0 and 1 go with the text boxes
    // of the same number, 2 and 3 with the combo boxes, and 4 with text box 2.
    for (int i = 0; i < 5; ++i)
        lblText[i]->setBuddy(i == 2 ? static_cast<QWidget *>(cboTable)
                             : i == 3 ? static_cast<QWidget *>(cboField)
                             : static_cast<QWidget *>(txtVarName[i == 4 ? 2 : i]));

    auto *grid = new QGridLayout(Frame1);
    QWidget *inputs[] = {txtVarName[0], txtVarName[1], cboTable, cboField, txtVarName[2]};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(lblText[i], i, 0);
        grid->addWidget(inputs[i], i, 1);
    }

    cmdOk[0] = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOk[1] = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdOk[0]->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk[0]);
    buttons->addWidget(cmdOk[1]);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Frame1);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(txtVarName[0], txtVarName[1]);
    setTabOrder(txtVarName[1], cboTable);
    setTabOrder(cboTable, cboField);
    setTabOrder(cboField, txtVarName[2]);
    setTabOrder(txtVarName[2], cmdOk[0]);
    setTabOrder(cmdOk[0], cmdOk[1]);

    // activated is sent only for a choice by the user, not for clear or setCurrentIndex, so Load
    // can fill both boxes without these handlers overwriting TableName and FieldName.
    connect(cboTable, &QComboBox::activated, this, &frmAddVar::cboTableClick);
    connect(cboField, &QComboBox::activated, this, &frmAddVar::cboFieldClick);
    connect(cmdOk[0], &QPushButton::clicked, this, [this] { cmdOkClick(0); });
    connect(cmdOk[1], &QPushButton::clicked, this, [this] { cmdOkClick(1); });
}

void frmAddVar::Load()
{
    cboTable->clear();
    cboField->clear();
    fieldNames_.clear();
    for (QLineEdit *box : txtVarName)
        box->clear();

    // Each title gets an entry, in list order, so that an index in the box is also an index in
    // TableTitleList.
    for (const TableTitle &t : TableTitleList)
        cboTable->addItem(t.code.compare(kTableEnviron, Qt::CaseInsensitive) == 0 ? u' ' + t.title : t.title);
    // A combo box selects the first entry added to it; without this line a table would look chosen
    // that the user never picked.
    cboTable->setCurrentIndex(-1);

    // Values other than 1 all mean a new variable. Emptying VarName also makes cmdOkClick look up
    // whatever name is entered.
    if (DoFlag != 1) {
        VarName = QString();
        VarDescribe = QString();
        TableName = QString();
        FieldName = QString();
        RecordNo = 1;
        txtVarName[0]->setFocus();
        return;
    }

    txtVarName[0]->setText(VarName);
    txtVarName[1]->setText(VarDescribe);
    // A stored row without a row number (handed in as 0) shows an empty box.
    txtVarName[2]->setText(RecordNo == 0 ? QString() : QString::number(RecordNo));
    for (size_t i = 0; i < TableTitleList.size(); ++i)
        if (TableTitleList[i].code.compare(TableName.trimmed(), Qt::CaseInsensitive) == 0) {
            cboTable->setCurrentIndex(int(i));
            break;
        }
    // Called directly, because selecting the table by code above does not run cboTableClick.
    fillFields(TableName);
    // The exact spelling is tried first, so that of two field names differing only in letter case
    // the stored one is selected.
    const qsizetype field = fieldNames_.indexOf(FieldName.trimmed(), 0);
    if (field >= 0) {
        cboField->setCurrentIndex(int(field));
    } else {
        for (qsizetype i = 0; i < fieldNames_.size(); ++i)
            if (fieldNames_[i].compare(FieldName.trimmed(), Qt::CaseInsensitive) == 0) {
                cboField->setCurrentIndex(int(i));
                break;
            }
    }
    txtVarName[0]->setFocus();
}

// The outcome is DoFlag, not the dialog's result code. It has to be set again before another Run,
// since a left-over 3 or 4 would load as a new variable.
int frmAddVar::Run()
{
    Load();
    win::prompter().exec(this);
    return DoFlag;
}

void frmAddVar::fillFields(const QString &code)
{
    cboField->clear();
    fieldNames_.clear();
    try {
        const dao::Database db = OpenMaster();
        for (const catalogue::TableColInfRow &row : catalogue::readTableColInf(db, code.trimmed())) {
            // Skipped before either list grows; adding to only one of them would shift every later
            // field name against its caption.
            if (row.caption.isNull())
                continue;
            cboField->addItem(row.caption.trimmed());
            fieldNames_.append(row.fieldName.trimmed());
        }
    } catch (const dao::Error &e) {
        reportError(this, e);
    }
    // Leaves no field chosen, after a failed read as well, so that OK insists on a choice from the
    // new list.
    cboField->setCurrentIndex(-1);
}

// FieldName still holds the former table's field after this. It cannot get past OK, because
// fillFields has left cboField without a selection.
void frmAddVar::cboTableClick(int index)
{
    if (index < 0 || size_t(index) >= TableTitleList.size())
        return;
    const QString code = TableTitleList[size_t(index)].code;
    fillFields(code);
    TableName = code;
}

void frmAddVar::cboFieldClick(int index)
{
    if (index >= 0 && index < fieldNames_.size())
        FieldName = fieldNames_[index];
}

void frmAddVar::refuse(const QString &message, QWidget *focus)
{
    win::messageBox(this, message, kNoticeTitle, win::Buttons::Ok, win::Icon::Information);
    // Set once the message box has closed, so that the user can go on typing in the box at fault.
    focus->setFocus();
}

void frmAddVar::cmdOkClick(int index)
{
    if (index == 1) {
        DoFlag = 4;
        QDialog::reject();
        return;
    }
    const QString name = txtVarName[0]->text().trimmed();
    if (!IsValidVarName(name)) {
        refuse(QStringLiteral("变量名不能全为数字或为空！"), txtVarName[0]);
        return;
    }
    // An unchanged name is not looked up, because on a change the lookup would find the variable's
    // own row.
    if (name != VarName) {
        bool exists = false;
        try {
            exists = VarNameExists(OpenMaster(), name);
        } catch (const dao::Error &e) {
            reportError(this, e);
            return;
        }
        if (exists) {
            refuse(QStringLiteral("变量名已经存在！"), txtVarName[0]);
            return;
        }
    }
    // The text is tested rather than the index, so an entry with a blank caption counts as no
    // choice too.
    if (cboTable->currentText().trimmed().isEmpty()) {
        refuse(QStringLiteral("请选择参照数据表！"), cboTable);
        return;
    }
    if (cboField->currentText().trimmed().isEmpty()) {
        refuse(QStringLiteral("请选择参照数据字段！"), cboField);
        return;
    }
    const std::optional<qint32> row = ParseRecordNo(txtVarName[2]->text());
    if (!row) {
        refuse(QStringLiteral("请输入正确的参照记录！"), txtVarName[2]);
        return;
    }
    // The fields are written only after the last check, so a refused OK leaves the name,
    // description and row number as they were. TableName and FieldName already hold the choice.
    VarName = name;
    VarDescribe = txtVarName[1]->text().trimmed();
    RecordNo = *row;
    DoFlag = 3;
    accept();
}

void frmAddVar::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handling of Escape rejects the dialog without touching DoFlag, so
    // EscapePresses gets the event first, with the cancel button whose click sets 4.
    if (!EscapePresses(event, cmdOk[1]))
        QDialog::keyPressEvent(event);
}

} // namespace raxo
