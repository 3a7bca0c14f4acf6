/*
 * Lets the user pick a folder through a text box, a folder list and a volume list that follow one
 * another. Load fills all three from the stored folder; after that a new volume moves the folder
 * list, and a change there rewrites the text box. Typed text is not followed by the lists: it is
 * checked and stored only at confirmation. G_ReturnCode then tells whether the folder in Path was
 * confirmed.
 */
#include "conversion/shell/frmSelectFolder.h"

#include "conversion/shell/basMisc.h"
#include "conversion/shell/clsEnviron.h"
#include "platform/win/files.h"
#include "platform/win/prompter.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace lirvane {

namespace {

const QString kCaption = QStringLiteral("路径选择");

} // namespace

// ---------------------------------------------------------------- frmSelectFolder

frmSelectFolder::frmSelectFolder(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(kCaption);
    setModal(true);

    txtFolder = new QLineEdit(this);
    txtFolder->setMinimumWidth(300);
    txtFolder->installEventFilter(this);
    Dir1 = new FolderList(this);
    Dir1->setMinimumHeight(220);
    Drive1 = new DriveList(this);
    cmdOkCancel[1] = new QPushButton(QStringLiteral("确定"), this);
    cmdOkCancel[2] = new QPushButton(QStringLiteral("取消"), this);
    cmdOkCancel[1]->setDefault(true);

    auto *left = new QVBoxLayout;
    left->addWidget(txtFolder);
    left->addWidget(Dir1, 1);
    left->addWidget(Drive1);
    auto *right = new QVBoxLayout;
    right->addWidget(cmdOkCancel[1]);
    right->addWidget(cmdOkCancel[2]);
    right->addStretch(1);
    auto *outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addLayout(right);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(txtFolder, Dir1);
    setTabOrder(Dir1, Drive1);
    setTabOrder(Drive1, cmdOkCancel[1]);
    setTabOrder(cmdOkCancel[1], cmdOkCancel[2]);

    connect(Dir1, &FolderList::Change, this, &frmSelectFolder::Dir1Change);
    connect(Drive1, &DriveList::Change, this, &frmSelectFolder::Drive1Change);
    connect(cmdOkCancel[1], &QPushButton::clicked, this, &frmSelectFolder::cmdOkClick);
    connect(cmdOkCancel[2], &QPushButton::clicked, this, &frmSelectFolder::cmdCancelClick);

    // Alt+N: the text box; Alt+V: the volume list.
    auto *toText = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_N), this);
    connect(toText, &QShortcut::activated, this, [this] { txtFolder->setFocus(Qt::ShortcutFocusReason); });
    auto *toDrive = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_V), this);
    connect(toDrive, &QShortcut::activated, this, [this] { Drive1->setFocus(Qt::ShortcutFocusReason); });
}

QString frmSelectFolder::Path()
{
    if (path_.isEmpty())
        return QString();
    path_ = WithFinalSeparator(path_);
    return path_;
}

void frmSelectFolder::SetPath(const QString &path)
{
    path_ = path.isEmpty() ? QString() : WithFinalSeparator(path);
}

void frmSelectFolder::Load()
{
    CenterForm(this, parentWidget());
    // Reset up front because the title bar's close button rejects the dialog without passing
    // through cmdCancelClick.
    G_ReturnCode = false;
    if (!path_.isEmpty() && win::folderExists(path_))
        txtFolder->setText(path_);
    else
        txtFolder->setText(Dir1->Path());
    // While loading_ is set, Dir1Change leaves the text box alone, so the stored folder stays in
    // it as written even if the list reports another spelling or cannot open it.
    loading_ = true;
    Drive1->SetDriveOf(txtFolder->text());
    QString error;
    if (!Dir1->SetPath(txtFolder->text(), &error))
        win::messageBox(this, error, QStringLiteral("Lirvane"), win::Buttons::Ok, win::Icon::None);
    loading_ = false;
}

void frmSelectFolder::Drive1Change()
{
    // Each round reads the volume again, so a retry goes on with whatever volume the list shows by
    // then. The loop ends when the folder list opens the volume or the user gives up.
    for (;;) {
        const QString drive = Drive1->Drive();
        if (Dir1->SetPath(drive))
            return;
        const win::Answer a = win::messageBox(this, QStringLiteral("不能读取驱动盘 ") + drive, kCaption,
                                              win::Buttons::RetryCancel, win::Icon::Exclamation);
        if (a != win::Answer::Retry) {
            // Giving up sets the volume list back to the volume of the folder list's path, so that
            // the two agree.
            Drive1->SetDriveOf(Dir1->Path());
            return;
        }
    }
}

void frmSelectFolder::Dir1Change()
{
    if (!loading_)
        txtFolder->setText(Dir1->Path());
}

void frmSelectFolder::cmdOkClick()
{
    const QString text = txtFolder->text();
    // Only an existing folder is taken: a file or a folder that is not
    // there is refused, and the picker stays open to correct it.
    if (text.trimmed().isEmpty() || !win::folderExists(text)) {
        win::messageBox(this, QStringLiteral("指定路径不存在!"), kCaption, win::Buttons::Ok, win::Icon::Exclamation);
        txtFolder->setFocus(Qt::OtherFocusReason);
        txtFolder->selectAll();
        return;
    }
    // A relative folder is kept as the absolute one it names now, as the
    // current folder changes while the program works.
    const QString native = win::toNativeSeparators(text);
    // The test runs on native separators. Only a relative text is resolved; an absolute one is
    // stored as typed, apart from the final separator.
    SetPath(QDir::isRelativePath(native) ? win::absoluteFolder(text) : text);
    G_ReturnCode = true;
    accept();
}

void frmSelectFolder::cmdCancelClick()
{
    G_ReturnCode = false;
    reject();
}

bool frmSelectFolder::eventFilter(QObject *watched, QEvent *event)
{
    // Selecting is put off to the next pass of the event loop, because a mouse press that brings
    // the focus is handled after FocusIn and would clear the selection. With the text box as
    // context, the call is dropped if the box is destroyed first.
    if (watched == txtFolder && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtFolder, [t = txtFolder] { t->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

} // namespace lirvane
