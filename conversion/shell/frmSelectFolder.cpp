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
#include <QStorageInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace lirvane {

namespace {

const QString kCaption = QStringLiteral("路径选择");

// An absolute, clean path with "/" separators, each part matched ignoring
// case; a relative text is taken from the current folder.
QString nativeFolder(const QString &text)
{
    const QString resolved = win::resolvePath(text);
    return QDir::cleanPath(QDir::current().absoluteFilePath(resolved));
}

// True when folder lies in (or is) root.
bool isUnder(const QString &folder, const QString &root)
{
    if (root == QLatin1String("/"))
        return folder.startsWith(QLatin1Char('/'));
    return folder == root || folder.startsWith(root + QLatin1Char('/'));
}

} // namespace

// ---------------------------------------------------------------- FolderList

FolderList::FolderList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::enter);
    SetPath(QDir::currentPath());
}

bool FolderList::SetPath(const QString &path, QString *error)
{
    const QString folder = nativeFolder(path);
    const QFileInfo info(folder);
    const QDir dir(folder);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        if (error)
            *error = win::fileErrorText(info.exists() && info.isDir() ? win::ErrPathFileAccess : win::ErrPathNotFound);
        return false;
    }
    const QStringList subs =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);

    clear();
    // The way down from the root.
    QStringList way;
    for (QDir up(folder);; ) {
        way.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp())
            break;
    }
    int depth = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &p : way) {
        const QString name = p == QLatin1String("/") ? p : QFileInfo(p).fileName();
        auto *item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, p);
        current = item;
        ++depth;
    }
    for (const QString &s : subs) {
        auto *item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + s, this);
        item->setData(Qt::UserRole, dir.absoluteFilePath(s));
    }
    setCurrentItem(current);
    path_ = dir.absolutePath();
    emit Change();
    return true;
}

void FolderList::enter(QListWidgetItem *item)
{
    if (!item)
        return;
    QString error;
    if (!SetPath(item->data(Qt::UserRole).toString(), &error))
        win::messageBox(window(), error, kCaption, win::Buttons::Ok, win::Icon::Exclamation);
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QListWidgetItem *item = currentItem();
        // Enter on another folder opens it; on the current folder it goes to
        // the window (the default button).
        if (item && item->data(Qt::UserRole).toString() != path_) {
            enter(item);
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- DriveList

DriveList::DriveList(QWidget *parent) : QComboBox(parent)
{
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        if (v.isValid() && QFileInfo(root).isDir() && !roots.contains(root))
            roots << root;
    }
    SetDrives(roots);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!quiet_)
            emit Change();
    });
}

QString DriveList::Drive() const { return currentData().toString(); }

void DriveList::SetDrives(const QStringList &roots)
{
    QStringList sorted = roots;
    std::sort(sorted.begin(), sorted.end());
    quiet_ = true;
    clear();
    for (const QString &r : sorted)
        addItem(r, r);
    quiet_ = false;
}

void DriveList::SetDriveOf(const QString &path)
{
    const QString folder = nativeFolder(path);
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        if (isUnder(folder, root) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    quiet_ = true;
    setCurrentIndex(best);
    quiet_ = false;
}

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
    G_ReturnCode = false;
    if (!path_.isEmpty() && win::folderExists(path_))
        txtFolder->setText(path_);
    else
        txtFolder->setText(Dir1->Path());
    loading_ = true;
    Drive1->SetDriveOf(txtFolder->text());
    QString error;
    if (!Dir1->SetPath(txtFolder->text(), &error))
        win::messageBox(this, error, QStringLiteral("Lirvane"), win::Buttons::Ok, win::Icon::None);
    loading_ = false;
}

void frmSelectFolder::Drive1Change()
{
    for (;;) {
        const QString drive = Drive1->Drive();
        if (Dir1->SetPath(drive))
            return;
        const win::Answer a = win::messageBox(this, QStringLiteral("不能读取驱动盘 ") + drive, kCaption,
                                              win::Buttons::RetryCancel, win::Icon::Exclamation);
        if (a != win::Answer::Retry) {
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
    SetPath(QDir::isRelativePath(native) ? nativeFolder(text) : text);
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
    if (watched == txtFolder && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtFolder, [t = txtFolder] { t->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

} // namespace lirvane
