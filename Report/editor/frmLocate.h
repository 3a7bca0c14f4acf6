// The folder picker "目录选择": a list of mounted volumes over a list of
// folders. The caller sets SelPath, shows the picker and reads DoFlag (3 OK,
// 4 cancel) and, after OK, SelPath. One picker serves the whole program; its
// members keep their values between showings.
#pragma once

#include "platform/win/folder_lists.h"

#include <QDialog>

#include <array>

class QPushButton;

namespace raxo {

class frmLocate : public QDialog {
    Q_OBJECT
public:
    explicit frmLocate(QWidget *parent = nullptr);

    // In: the start folder; out: the folder chosen with "确定(&O)".
    QString SelPath;
    // 3 = OK, 4 = cancel; 0 before the first showing.
    int DoFlag() const { return doFlag_; }

    // Opens the lists on SelPath, or on the program's folder when SelPath is
    // blank or names no existing folder (a file is no folder), then sets
    // DoFlag to 3, so that closing by the title bar counts as OK with
    // SelPath unchanged.
    void Load();
    // Load, then shows the picker modally; returns DoFlag.
    int Run();

    win::DriveList *drvSelect = nullptr;
    win::FolderList *dirSelect = nullptr;
    std::array<QPushButton *, 2> cmdOk{}; // 0 "确定(&O)", 1 "取消(&C)"

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void drvSelectChange();
    void cmdOkClick(int index);

    int doFlag_ = 0;
};

} // namespace raxo
