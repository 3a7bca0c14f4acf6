/*
 * Fills two pickers from the file system: a list with the way down to the current folder plus its
 * sub folders, and a combo box of volume roots. A move in the folder list, whether by code, double
 * click or Enter, goes through SetPath, which checks the folder, rebuilds the lines and then emits
 * Change. Each line carries its full path in Qt::UserRole, since the visible text is just an
 * indented name. Neither widget calls the other here.
 */
#include "platform/win/folder_lists.h"

#include "platform/win/files.h"
#include "platform/win/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStorageInfo>

#include <algorithm>

namespace win {

namespace {

// True when folder lies in (or is) root.
bool isUnder(const QString &folder, const QString &root)
{
    // The general test would look for "//" here, which no clean path starts with.
    if (root == QLatin1String("/"))
        return folder.startsWith(QLatin1Char('/'));
    // The added "/" keeps "/mnt/data2" from counting as part of "/mnt/data".
    return folder == root || folder.startsWith(root + QLatin1Char('/'));
}

} // namespace

QString absoluteFolder(const QString &text)
{
    // Resolving comes first because it turns "\" into "/"; only then can QDir tell an absolute
    // text from a relative one and cleanPath fold "..".
    const QString resolved = resolvePath(text);
    return QDir::cleanPath(QDir::current().absoluteFilePath(resolved));
}

// ---------------------------------------------------------------- FolderList

FolderList::FolderList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::enter);
    // Change is emitted before anyone can connect to it, so the owner has to read Path() for the
    // starting folder.
    SetPath(QDir::currentPath());
}

bool FolderList::SetPath(const QString &path, QString *error)
{
    const QString folder = absoluteFolder(path);
    const QFileInfo info(folder);
    const QDir dir(folder);
    // For a folder, the execute right is the right to enter it. Failing before clear() leaves the
    // old lines and path_ in place.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        if (error)
            *error = fileErrorText(info.exists() && info.isDir() ? ErrPathFileAccess : ErrPathNotFound);
        return false;
    }
    const QStringList subs =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);

    clear();
    // The way down from the root.
    QStringList way;
    // Climbs to the root, putting each parent in front: "/usr/share" gives "/", "/usr",
    // "/usr/share".
    for (QDir up(folder);; ) {
        way.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp())
            break;
    }
    int depth = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &p : way) {
        // fileName() of "/" is empty, so the root shows its path instead.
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
    // Emitted last, so that a slot finds the new Path() and the finished list.
    emit Change();
    return true;
}

void FolderList::enter(QListWidgetItem *item)
{
    if (!item)
        return;
    QString error;
    // A successful SetPath deletes item through clear(). The path is handed over as a QString of
    // its own, and item must not be used after this call.
    if (!SetPath(item->data(Qt::UserRole).toString(), &error))
        messageBox(window(), error, window()->windowTitle(), Buttons::Ok, Icon::Exclamation);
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
    // "/" is listed even when no volume is reported; the contains() test then drops it and any
    // root reported twice.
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
    // Clearing and refilling move the current index, which would otherwise reach the user's Change
    // signal.
    quiet_ = true;
    clear();
    for (const QString &r : sorted)
        addItem(r, r);
    quiet_ = false;
}

// The longest matching root wins: for "/mnt/data/x" among "/", "/mnt" and "/mnt/data" the lengths
// are 1, 4 and 9, so the third is chosen. With no match the index becomes -1 and Drive() returns
// an empty text.
void DriveList::SetDriveOf(const QString &path)
{
    const QString folder = absoluteFolder(path);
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

} // namespace win
