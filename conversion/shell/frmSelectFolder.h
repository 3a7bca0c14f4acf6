// The folder picker "路径选择": a text box with the chosen folder, the list of
// folders (the way from the root down to the current folder, then its sub
// folders) and the list of mounted volumes. "确定" takes the typed folder
// only when it is an existing folder.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QListWidget>

#include <array>

class QLineEdit;
class QPushButton;

namespace lirvane {

// The list of folders: the folders from the root down to the current one,
// each a line deeper, then the sub folders of the current one (hidden ones
// left out), sorted ignoring case. A double click, or Enter on another line
// than the current folder's, makes that folder current.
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

class frmSelectFolder : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectFolder(QWidget *parent = nullptr);

    // The folder, ending in a separator (one is appended to a stored folder
    // that lacks it); empty when none is set.
    QString Path();
    void SetPath(const QString &path);

    // True when the picker was closed with "确定".
    bool G_ReturnCode = false;

    // Centres the picker over its owner and points the text box and the
    // lists at Path (or, when it names no folder, at the folder list's).
    void Load();

    QLineEdit *txtFolder = nullptr;
    FolderList *Dir1 = nullptr;
    DriveList *Drive1 = nullptr;
    std::array<QPushButton *, 3> cmdOkCancel{}; // 1 "确定", 2 "取消"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Drive1Change();
    void Dir1Change();
    void cmdOkClick();
    void cmdCancelClick();

    QString path_;
    bool loading_ = false;
};

} // namespace lirvane
