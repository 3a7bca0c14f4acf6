/*
 * Lets the user pick one variable name, with selParamVar_ as the whole answer. Load seeds that
 * string and the text box from the caller's preselection, a list click changes just the box, and
 * cmdOkClick either takes the box over into the string or clears it. PickVariable runs the needed
 * order: construct, Load, exec, then read the string, without looking at the dialog's own accept
 * or reject code.
 */
#include "Report/editor/basProduce.h"
#include "Report/variables/frmParamVarAdd.h"

#include "Report/variables/basMaster.h"
#include "platform/win/prompter.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace raxo {

namespace {

const QString kErrorTitle = QStringLiteral("错误信息");
const QString kNoticeTitle = QStringLiteral("提示信息");

} // namespace

frmParamVarAdd::frmParamVarAdd(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmParamVarAdd"));
    setWindowTitle(QStringLiteral("参照变量添加"));
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    txtVar = new QLineEdit(this);
    txtVar->setObjectName(QStringLiteral("txtVar"));
    txtVar->setReadOnly(true);
    QPalette grey = txtVar->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    txtVar->setPalette(grey);
    lstVar = new QListWidget(this);
    lstVar->setObjectName(QStringLiteral("lstVar"));
    lstVar->setMinimumSize(220, 200);
    cmdOk[0] = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOk[1] = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdOk[0]->setDefault(true);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdOk[0]);
    buttons->addWidget(cmdOk[1]);
    buttons->addStretch(1);
    auto *left = new QVBoxLayout;
    left->addWidget(txtVar);
    left->addWidget(lstVar, 1);
    auto *outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(txtVar, lstVar);
    setTabOrder(lstVar, cmdOk[0]);
    setTabOrder(cmdOk[0], cmdOk[1]);

    // Two signals lead to lstVarClick because neither is enough alone: currentRowChanged covers
    // the arrow keys, while itemClicked covers a click on the row that is already current, where
    // no row change is signalled.
    connect(lstVar, &QListWidget::currentRowChanged, this, &frmParamVarAdd::lstVarClick);
    connect(lstVar, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { lstVarClick(lstVar->row(item)); });
    connect(cmdOk[0], &QPushButton::clicked, this, [this] { cmdOkClick(0); });
    connect(cmdOk[1], &QPushButton::clicked, this, [this] { cmdOkClick(1); });
}

void frmParamVarAdd::Load(const QString &preselect)
{
    CentreOnScreen(this);
    {
        // With the list's signals blocked, clearing, filling and selecting do not run lstVarClick,
        // so the box set below is not overwritten halfway through loading.
        const QSignalBlocker block(lstVar);
        lstVar->clear();
        QStringList names;
        QString error;
        // A failure does not end the loading: after the message the list takes whatever names
        // holds, and the preselection is still set.
        if (!ReadVarNames(names, &error))
            win::messageBox(this, error, kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
        lstVar->addItems(names);

        const QString chosen = preselect.trimmed();
        selParamVar_ = chosen;
        txtVar->setText(chosen);
        lstVar->setCurrentRow(-1);
        // The search uses the trimmed text, so " A " finds the entry "A". A name with no entry
        // selects no row here, although the box and selParamVar_ already hold it.
        if (!chosen.isEmpty()) {
            const QList<QListWidgetItem *> same = lstVar->findItems(chosen, Qt::MatchExactly);
            if (!same.isEmpty())
                lstVar->setCurrentItem(same.first());
        }
    }
    lstVar->setFocus();
}

void frmParamVarAdd::lstVarClick(int row)
{
    // Row -1, signalled when no row is current, gives a null item; the box then keeps its text.
    QListWidgetItem *item = lstVar->item(row);
    if (!item)
        return;
    const QString name = item->text().trimmed();
    if (!name.isEmpty())
        txtVar->setText(name);
}

void frmParamVarAdd::cmdOkClick(int index)
{
    if (index == 1) {
        selParamVar_.clear();
        QDialog::reject();
        return;
    }
    const QString name = txtVar->text().trimmed();
    // An empty box is refused with the window left open, so an empty result keeps its meaning of a
    // cancel or an empty preselection.
    if (name.isEmpty()) {
        win::messageBox(this, QStringLiteral("请选择要添加的参照变量！"), kNoticeTitle, win::Buttons::Ok,
                        win::Icon::Information);
        lstVar->setFocus();
        return;
    }
    selParamVar_ = name;
    accept();
}

void frmParamVarAdd::keyPressEvent(QKeyEvent *event)
{
    // Left to QDialog, Esc would call reject directly and selParamVar_ would keep the
    // preselection; the key is therefore offered to EscapePresses with the Cancel button first.
    if (!EscapePresses(event, cmdOk[1]))
        QDialog::keyPressEvent(event);
}

QString PickVariable(QWidget *owner, const QString &preselect)
{
    frmParamVarAdd picker(owner);
    picker.Load(preselect);
    win::prompter().exec(&picker);
    return picker.SelParamVar();
}

} // namespace raxo
