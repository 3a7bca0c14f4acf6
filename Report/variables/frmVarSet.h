// The variable catalogue window "参照变量设置窗口": the rows of VarList in a
// list, with commands to add, change and delete variables. Everything
// changed while the window is open is one transaction on the master
// database: "返回(&C)" asks whether to save when something changed (Yes
// commits, No rolls back); the title bar's close box rolls back. After a
// committed save the window hands the sorted names to the caller's refill
// callback (the main window's variable list).
#pragma once

#include "platform/dao/dao.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>

class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;

namespace raxo {

class frmAddVar;

class frmVarSet : public QDialog {
    Q_OBJECT
public:
    using RefillNames = std::function<void(const QStringList &)>;
    explicit frmVarSet(QWidget *parent = nullptr, RefillNames refill = {});
    ~frmVarSet() override;

    // Opens the master database, begins the transaction and fills the list;
    // a failure is reported and leaves the list empty.
    void Load();
    // Load, then shows the window modally.
    void Run();

    // The commands, by index: 0 add, 1 change, 2 delete, 3 leave.
    void cmdAddClick(int index);

    // Whether something reached the database since the window loaded.
    bool Changed() const { return changed_; }
    // Whether the window's transaction is still pending.
    bool InTransaction() const { return inTransaction_; }

    // The edit dialog, for the duration of one add or change (tests drive it
    // through the prompter).
    frmAddVar *EditDialog() const { return dialog_; }

    QTreeWidget *lvwVar = nullptr;
    std::array<QPushButton *, 4> cmdAdd{};   // "添加(&A)", "编辑(&E)", "删除(&D)", "返回(&C)"
    QMenu *mnuRecEdit = nullptr;
    std::array<QAction *, 3> mnuRecEdit_Sub{};

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FillVarList();
    void addVar();
    void changeVar();
    void deleteVar();
    void leave();
    void selectKey(const QString &key);
    void setEditable(bool on);
    void endTransaction();
    QTreeWidgetItem *selectedRow() const;
    dao::Database &database();

    RefillNames refill_;
    dao::Database db_;
    int openError_ = dao::ErrFileNotFound;   // why the master database did not open
    bool inTransaction_ = false;
    bool changed_ = false;
    bool leaving_ = false;
    bool leftOutNamed_ = false; // the rows left out of the list have been named
    frmAddVar *dialog_ = nullptr;
};

// Shows the catalogue window modal over owner (the main window's Assist
// command); refill receives the names after a committed save.
void ShowVariableCatalogue(QWidget *owner, const frmVarSet::RefillNames &refill);

} // namespace raxo
