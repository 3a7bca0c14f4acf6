/*
 * Lets the user edit the two folders of a clsEnviron through text boxes or a folder picker. The
 * caller attaches the object with SetEnvCls, then calls Load to fill the boxes, then runs the
 * dialog. Edits stay in the boxes until the save button passes them to SetEnvironment; the other
 * ways of closing discard them. Writing to the registry is left to the clsEnviron.
 */
#include "conversion/shell/frmEnvison.h"

#include "conversion/shell/basMisc.h"
#include "conversion/shell/clsEnviron.h"
#include "conversion/shell/frmSelectFolder.h"
#include "platform/win/prompter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirvane {

frmEnvison::frmEnvison(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("路径设定"));
    setModal(true);

    Frame1 = new QGroupBox(QStringLiteral("路径设定"), this);
    auto *grid = new QGridLayout(Frame1);
    const QString captions[2] = {QStringLiteral("数据文件路径"), QStringLiteral("Excel文件路径")};
    for (int i = 0; i < 2; ++i) {
        lblPath[size_t(i)] = new QLabel(captions[i], Frame1);
        txtFilePath[size_t(i)] = new QLineEdit(Frame1);
        txtFilePath[size_t(i)]->setMinimumWidth(320);
        lblPath[size_t(i)]->setBuddy(txtFilePath[size_t(i)]);
        cmdSetPath[size_t(i)] = new QPushButton(QStringLiteral("浏览..."), Frame1);
        grid->addWidget(lblPath[size_t(i)], i, 0);
        grid->addWidget(txtFilePath[size_t(i)], i, 1);
        grid->addWidget(cmdSetPath[size_t(i)], i, 2);
        // i is captured by value because the click comes long after the loop has ended; it names
        // the row whose box is updated.
        connect(cmdSetPath[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdSetPathClick(i); });
    }

    cmdButton[0] = new QPushButton(QStringLiteral("保存"), this);
    cmdButton[1] = new QPushButton(QStringLiteral("关闭"), this);
    // Enter in a text box therefore acts as a click on save.
    cmdButton[0]->setDefault(true);
    connect(cmdButton[0], &QPushButton::clicked, this, &frmEnvison::cmdSaveClick);
    connect(cmdButton[1], &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdButton[0]);
    buttons->addWidget(cmdButton[1]);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Frame1);
    outer->addLayout(buttons);
    // Ties the dialog to its layout's preferred size, so it cannot be resized by hand.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Keyboard order: each text box before its button, then save and close.
    setTabOrder(txtFilePath[0], cmdSetPath[0]);
    setTabOrder(cmdSetPath[0], txtFilePath[1]);
    setTabOrder(txtFilePath[1], cmdSetPath[1]);
    setTabOrder(cmdSetPath[1], cmdButton[0]);
    setTabOrder(cmdButton[0], cmdButton[1]);
    txtFilePath[0]->setFocus();
}

void frmEnvison::SetEnvCls(clsEnviron *env)
{
    env_ = env;
}

void frmEnvison::Load()
{
    CenterForm(this, parentWidget());
    // Without an attached object the window is still centred but the boxes keep their text, so
    // SetEnvCls has to come first.
    if (!env_)
        return;
    txtFilePath[0]->setText(env_->Environment(1));
    txtFilePath[1]->setText(env_->Environment(2));
}

void frmEnvison::cmdSaveClick()
{
    // Both boxes are checked before either is stored, so a blank second box leaves the first
    // folder unchanged too. The focus moves to the first blank box and the dialog stays open.
    for (QLineEdit *text : txtFilePath) {
        if (text->text().trimmed().isEmpty()) {
            text->setFocus();
            return;
        }
    }
    if (env_) {
        // Trimming served only the blank test; the text is stored as typed, with "D:/data"
        // becoming "D:/data/". SetEnvironment adds no separator itself, so it must be done here.
        env_->SetEnvironment(1, WithFinalSeparator(txtFilePath[0]->text()));
        env_->SetEnvironment(2, WithFinalSeparator(txtFilePath[1]->text()));
    }
    accept();
}

void frmEnvison::cmdSetPathClick(int index)
{
    QLineEdit *text = txtFilePath[size_t(index)];
    QString path = text->text();
    // The picker is given the folder without its final separator, except
    // a root that would be left empty.
    if (path.size() > 1 && EndsInSeparator(path))
        path.chop(1);
    frmSelectFolder picker(this);
    picker.SetPath(path);
    picker.Load();
    win::prompter().exec(&picker);
    // The box takes whatever path the picker holds once it has closed, whichever way that
    // happened. It may lack a final separator, which saving adds.
    text->setText(picker.Path());
}

} // namespace lirvane
