// The folder and volume lists of the programs' folder pickers.
#pragma once

#include <QComboBox>
#include <QListWidget>

namespace win {

// An absolute, clean path with "/" separators, each part matched ignoring
// case; a relative text is taken from the current folder.
QString absoluteFolder(const QString &text);

// The list of folders: the folders from the root down to the current one,
// each a line deeper, then the sub folders of the current one (hidden ones
// left out), sorted ignoring case. A double click, or Enter on another line
// than the current folder's, makes that folder current; a folder that cannot
// be opened is told in a box titled as the window.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);

    // The current folder ("/" separators, no final separator but the root's).
    QString Path() const { return path_; }
    // Makes path (any separators, letters matched ignoring case) current;
    // false with the reason in *error when it is no folder that can be read.
    bool SetPath(const QString &path, QString *error = nullptr);

signals:
    // The current folder changed.
    void Change();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void enter(QListWidgetItem *item);
    QString path_;
};

// The list of mounted volumes, by the folders they are mounted on.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget *parent = nullptr);

    // The chosen volume's folder.
    QString Drive() const;
    // Chooses the volume that holds path (the deepest one), without a
    // change signal.
    void SetDriveOf(const QString &path);
    // Replaces the volumes listed (folders they are mounted on).
    void SetDrives(const QStringList &roots);

signals:
    // The user chose another volume.
    void Change();

private:
    bool quiet_ = false;
};

} // namespace win
