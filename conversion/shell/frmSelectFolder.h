// The folder picker "路径选择": a text box with the chosen folder, the list of
// folders (the way from the root down to the current folder, then its sub
// folders) and the list of mounted volumes. "确定" takes the typed folder
// only when it is an existing folder.
#pragma once

#include "platform/win/folder_lists.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;

namespace lirvane {

using win::DriveList;
using win::FolderList;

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
