/*
 * Lets the user pick an existing folder through a volume list and a folder list. Run loads the
 * starting folder, shows the dialog modally and returns doFlag_, which is 3 after a confirmed
 * choice and 4 after cancelling. SelPath carries the path both ways: Load reads it as the start
 * and cmdOkClick replaces it on confirmation. Choosing another volume moves the folder list to
 * that volume.
 */
#include "Report/editor/frmLocate.h"

#include "Report/editor/basProduce.h"
#include "platform/win/files.h"
#include "platform/win/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace raxo {

namespace {

const QString kErrorTitle = QStringLiteral("错误信息");

} // namespace

frmLocate::frmLocate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmLocate"));
    setWindowTitle(QStringLiteral("目录选择"));
    setModal(true);

    drvSelect = new win::DriveList(this);
    drvSelect->setObjectName(QStringLiteral("drvSelect"));
    dirSelect = new win::FolderList(this);
    dirSelect->setObjectName(QStringLiteral("dirSelect"));
    dirSelect->setMinimumSize(260, 220);
    cmdOk[0] = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOk[1] = new QPushButton(QStringLiteral("取消(&C)"), this);
    // No default button: Enter in the folder list opens a folder.
    for (QPushButton *b : cmdOk) {
        // Push buttons in a dialog are auto-default unless told otherwise, and would then take the
        // Enter key.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk[0]);
    buttons->addWidget(cmdOk[1]);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(drvSelect);
    outer->addWidget(dirSelect, 1);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(drvSelect, dirSelect);
    setTabOrder(dirSelect, cmdOk[0]);
    setTabOrder(cmdOk[0], cmdOk[1]);

    connect(drvSelect, &win::DriveList::Change, this, &frmLocate::drvSelectChange);
    connect(cmdOk[0], &QPushButton::clicked, this, [this] { cmdOkClick(0); });
    connect(cmdOk[1], &QPushButton::clicked, this, [this] { cmdOkClick(1); });
}

// Starts at SelPath when it names an existing folder, otherwise at the program folder.
void frmLocate::Load()
{
    CentreOnScreen(this);
    const bool useStart = !SelPath.trimmed().isEmpty() && DirExists(SelPath);
    const QString start = useStart ? SelPath : ProgramFolder();
    drvSelect->SetDriveOf(start);
    QString error;
    // Comes after the volume is set, so the folder list ends on start itself. On failure the error
    // is shown and Run still opens the dialog.
    if (!dirSelect->SetPath(start, &error)) {
        win::messageBox(this, error, kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
        return;
    }
    doFlag_ = 3;
}

int frmLocate::Run()
{
    Load();
    win::prompter().exec(this);
    return doFlag_;
}

void frmLocate::drvSelectChange()
{
    const QString drive = drvSelect->Drive();
    for (;;) {
        // Built anew on every pass, so a Retry sees the volume's present state, for example after
        // a disc was inserted.
        const QStorageInfo volume(drive);
        const bool ready = QFileInfo(drive).isDir() && volume.isValid() && volume.isReady();
        QString error;
        if (ready && dirSelect->SetPath(drive, &error))
            return;
        if (ready) {
            // The volume is there but its folder cannot be read.
            win::messageBox(this, error, kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
            return;
        }
        // Retry asks the volume again; Cancel keeps the folder list where it
        // was, while the volume list shows the chosen volume.
        if (win::messageBox(this, QStringLiteral("设备还没有准备好?"), kErrorTitle, win::Buttons::RetryCancel,
                            win::Icon::Critical)
            != win::Answer::Retry)
            return;
    }
}

// Cancelling leaves SelPath as it was. A folder that no longer exists gives an error and keeps the
// dialog open for another choice.
void frmLocate::cmdOkClick(int index)
{
    if (index == 1) {
        doFlag_ = 4;
        QDialog::reject();
        return;
    }
    // The folder may have gone since the list opened it: only an existing
    // folder is handed back.
    const QString chosen = dirSelect->Path();
    if (!win::folderExists(chosen)) {
        win::messageBox(this, win::fileErrorText(win::ErrPathNotFound), kErrorTitle, win::Buttons::Ok,
                        win::Icon::Critical);
        return;
    }
    SelPath = chosen;
    doFlag_ = 3;
    accept();
}

// Esc goes to "取消(&C)" and so ends with the cancel result; keys not handled that way keep their
// usual dialog behaviour.
void frmLocate::keyPressEvent(QKeyEvent *event)
{
    if (!EscapePresses(event, cmdOk[1]))
        QDialog::keyPressEvent(event);
}

} // namespace raxo
