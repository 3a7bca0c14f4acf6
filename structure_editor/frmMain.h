// Quarno's main window: the table tree, the column-definition grid, the
// toolbar, the status bar and the File, Edit and Help menus, and the editing
// rules of the grid. The save itself runs in basSaveTable.
#pragma once

#include "structure_editor/basDataAccess.h"

#include <QLabel>
#include <QMainWindow>
#include <QStringList>
#include <QTreeWidget>

#include <vector>

class QAction;
class QMenu;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace spread {
class Grid;
}

namespace quarno {

// The handle between tree and grid; passes its mouse events to the window.
class SplitterHandle : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void mouseDown(int x);
    void mouseMove(int x);
    void mouseUp(int x);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

// The table tree. It tells a node the user chooses (a click on it, the keys
// moving to it, Enter or Space on it) from the current node moving for other
// reasons (the tree being filled, the program showing the open table).
class TableTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TableTree(QWidget *parent = nullptr);
    // Highlights the node, without that counting as a choice. Asked for
    // while the tree is handling the user's click or key, it is done once
    // the tree has finished with it.
    void highlight(QTreeWidgetItem *node);
signals:
    void nodeChosen(QTreeWidgetItem *node);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void highlightLater();

    bool byUser_ = false;
    bool byMouse_ = false;
    int handling_ = 0;
    bool highlightPending_ = false;
    QTreeWidgetItem *highlightNode_ = nullptr;
    // The node a mouse press has just chosen; its click is the same choice.
    QTreeWidgetItem *chosenByPress_ = nullptr;
};

// The name of a program's settings file: the program file's name without
// its extension, and ".INI".
QString SettingsFileName(const QString &programFile);

// The images of the tree and the toolbar, from the resources, by key.
ImageList MakeImageList();

// The help text of a visible grid column (1..9), empty for others.
QString ColumnHelpText(int col);

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // Controls.
    QTreeWidget *TreeView1 = nullptr;
    spread::Grid *vaSpread1 = nullptr;
    QToolBar *Toolbar1 = nullptr;
    QLabel *StatusPanel[2] = {nullptr, nullptr};
    QLabel *labTree = nullptr;
    QLabel *labSpread = nullptr;
    SplitterHandle *imgSplitter = nullptr;
    QLabel *picSplitter = nullptr;
    QTimer *Timer1 = nullptr;
    QMenu *mnuFile = nullptr;
    QMenu *mnuEdit = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuFileSub[4] = {};
    QAction *mnuEditSub[6] = {};
    QAction *mnuHelpSub = nullptr;
    ImageList ImageList1;

    // Editing state.
    bool ChangeFlag = false;
    bool TableShown = false;
    std::vector<int> InsertedRows;
    QStringList DeletedFieldNames;
    QTreeWidgetItem *CurrentNode = nullptr;
    QTreeWidgetItem *PendingNode = nullptr;
    int ClipboardAction = 0;
    bool SplitterMoving = false;

    // The settings file beside the program, the program's folder, and the
    // settings file in the user's configuration folder, which stands in for
    // the one beside the program where that cannot be written (a program
    // installed in a folder the user may not change) and is read first once
    // it exists.
    QString IniFilePath;
    QString ProgramFolder;
    QString UserIniFilePath;

    // Toolbar buttons by key ("Open", "Save", "Cut", "Copy", "Paste", "Insert", "Delete").
    QAction *ToolButton(const QString &key) const;
    QString ToolButtonImage(const QString &key) const;

    // Commands and events.
    void mnuFileSub_Click(int index);
    void mnuEditSub_Click(int index);
    void mnuHelpSub_Click();
    void Toolbar1_ButtonClick(const QString &key);
    void TreeView1_NodeClick(QTreeWidgetItem *node);
    void Timer1_Timer();
    bool SaveCurrentTable();
    void OpenTableNode(QTreeWidgetItem *node);
    bool CanInsertRowAt(int row);
    void vaSpread1_Change(int col, int row);
    void vaSpread1_KeyDown(int &keyCode, int shift);
    void vaSpread1_KeyUp(int &keyCode, int shift);
    void vaSpread1_GotFocus();
    void vaSpread1_LostFocus();
    void vaSpread1_LeaveCell(int col, int row, int newCol, int newRow, bool &cancel);
    // Lays the controls out for a splitter position in twips; x takes the
    // position used.
    void SizeControls(float &x);
    void imgSplitter_MouseDown(int x);
    void imgSplitter_MouseMove(int x);
    void imgSplitter_MouseUp(int x);

    // Whether the open table was read completely into the grid.
    bool tableLoaded() const { return tableLoaded_; }

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void Form_Load();
    void buildMenus();
    void buildToolbar();
    void setToolButton(const QString &key, bool enabled);
    void disableEditCommands();
    void deleteKey();
    void clearChanges();
    // Stores the entry of a cell editor that is still open.
    void takeEntry();
    void layoutNow();
    // The highlight of the tree goes back to the open table's node.
    void showOpenNode();
    // The last opened path from the settings file, and keeping a new one.
    QString previousPath() const;
    void keepPreviousPath(const QString &path);
    // Tells the user that another program holds the open project database.
    void reportBusy();

    QWidget *central_ = nullptr;
    bool tableLoaded_ = false;
    QMap<QString, QAction *> buttons_;
    QMap<QString, QString> buttonImages_;
    // The help text of the grid column, which status panel 2 shows when no
    // command's hint is shown there.
    QString columnHelp_;
};

} // namespace quarno
