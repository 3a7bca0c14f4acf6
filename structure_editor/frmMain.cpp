/*
 * Runs the main window: a database file is opened into a tree of tables, a chosen table is loaded
 * into the column grid, and the edits made there are saved through SaveTable. A chosen node waits
 * in PendingNode until a short timer opens it and it becomes CurrentNode. ChangeFlag, InsertedRows
 * and DeletedFieldNames together describe the unsaved edits, so they are cleared together. Before
 * ChangeFlag is read for a save or a question on leaving the file, takeEntry must bring in a cell
 * still being typed into. Menu items and toolbar buttons lead to the same handlers, and the edit
 * commands are passed on as keys to the grid.
 */
#include "structure_editor/frmMain.h"

#include "structure_editor/basDatabaseProcess.h"
#include "structure_editor/basMain.h"
#include "structure_editor/basSaveTable.h"
#include "structure_editor/frmAbout.h"

#include "platform/spread/grid.h"
#include "platform/win/files.h"
#include "platform/win/open_dialog.h"
#include "platform/win/profile.h"
#include "platform/win/prompter.h"
#include "platform/win/twips.h"
#include "platform/win/windir.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

// The images live in the library's resources, which a program linking the
// library statically registers before their first use.
static void LoadQuarnoImages()
{
    // The static initialiser runs the registration once, however often the function is called. The
    // function stands outside the namespace because Q_INIT_RESOURCE declares a function of its
    // own, which must be a global one.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(quarno);
        return true;
    }();
    Q_UNUSED(loaded);
}

namespace quarno {

namespace {

using win::pixelsToTwips;
using win::twipsToPixels;

QString u8(const char *s) { return QString::fromUtf8(s); }

const QString kTitle = QStringLiteral("Quarno");

QString clipboardText() { return QGuiApplication::clipboard()->text(); }

} // namespace

// Each key is also the name of its image file. A key with "Disable" in front names the greyed
// picture of a button, which is how setToolButton finds it, so a new button that can be disabled
// needs both entries.
ImageList MakeImageList()
{
    LoadQuarnoImages();
    static const char *const keys[] = {
        "Open",   "Save",          "Cut",    "DisableCut",    "Copy",        "DisableCopy", "Paste",
        "DisablePaste", "Insert", "DisableInsert", "Delete", "DisableDelete", "TableUnOpen", "TableOpen",
    };
    ImageList list;
    for (const char *key : keys)
        list.insert(QLatin1String(key), QIcon(QStringLiteral(":/quarno/images/%1.png").arg(QLatin1String(key))));
    return list;
}

// The texts stand in column order from colCaption, so column 1 takes entry 0 and column 9 entry 8.
// Hidden columns and numbers below 1 give an empty string.
QString ColumnHelpText(int col)
{
    static const char *const texts[colPrintCaption] = {
        "定义明细表的列名",
        "定义该列的数据类型，可设为“文本”，“整数”，“小数”或“日期”型",
        "定义该列数据的最大输入宽度(注：一个汉字的宽度为2个字节)，最大为100个字节",
        "定义该列数据小数点后的位数，最大可输8位",
        "定义该列数据的显示列宽，单位：（0.1毫米），最大可输1016",
        "表示该列数据是否合计",
        "表示该列数据的打印宽度，单位：（0.1毫米），最大可输1000",
        "表示该列数据的打印位置，可以居左，居中和居右",
        "表示该列数据的打印标题，若要分行打印，只需在分行处加“\\”",
    };
    return col >= colCaption && col <= colPrintCaption ? u8(texts[col - colCaption]) : QString();
}

QString SettingsFileName(const QString &programFile)
{
    // completeBaseName drops just the last suffix, so a program file "a.b.exe" gives "a.b.INI".
    return QFileInfo(programFile).completeBaseName() + QStringLiteral(".INI");
}

// ------------------------------------------------------------ table tree

TableTree::TableTree(QWidget *parent) : QTreeWidget(parent)
{
    // The click arrives after the press. When the press moved the highlight, currentChanged has
    // already announced the node and left it in chosenByPress_, so the click is swallowed here to
    // avoid announcing one choice twice.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) {
        if (item == chosenByPress_) {
            // Forgotten at once, so that a later click on the same node counts as a new choice.
            chosenByPress_ = nullptr;
            return;
        }
        // A click on the node that is already highlighted.
        emit nodeChosen(item);
    });
}

// Moves the highlight for the program, without announcing a choice. While the tree is still
// working on a mouse or key event the move is put off, because the rest of that event's handling
// could move the highlight again.
void TableTree::highlight(QTreeWidgetItem *node)
{
    if (handling_ > 0) {
        highlightPending_ = true;
        // A later request replaces an earlier one, so the last node asked for gets the highlight.
        highlightNode_ = node;
        return;
    }
    setCurrentItem(node);
}

// Called at the end of each event handler. With handlers nested, handling_ is still above zero in
// the inner one, and the outermost carries out the move.
void TableTree::highlightLater()
{
    if (handling_ > 0 || !highlightPending_)
        return;
    highlightPending_ = false;
    QTreeWidgetItem *node = highlightNode_;
    highlightNode_ = nullptr;
    setCurrentItem(node);
}

void TableTree::mousePressEvent(QMouseEvent *e)
{
    // A press may have had no click after it, for instance when the mouse was released elsewhere.
    // Its node must not swallow the click that belongs to this press.
    chosenByPress_ = nullptr;
    ++handling_;
    // These flags tell currentChanged that a move of the highlight during the base call comes from
    // the user, and from the mouse.
    byUser_ = byMouse_ = true;
    QTreeWidget::mousePressEvent(e);
    byUser_ = byMouse_ = false;
    --handling_;
    highlightLater();
}

void TableTree::mouseReleaseEvent(QMouseEvent *e)
{
    // The base class emits the click from within this call, so a question asked in answer to it
    // can also end in a request to move the highlight, which has to wait.
    ++handling_;
    QTreeWidget::mouseReleaseEvent(e);
    --handling_;
    highlightLater();
}

// Return, Enter and Space choose the node already highlighted and do not reach the base class.
// Other keys go there, and if they move the highlight, currentChanged announces the new node.
void TableTree::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (QTreeWidgetItem *node = currentItem()) {
            e->accept();
            emit nodeChosen(node);
            return;
        }
        break;
    default: break;
    }
    ++handling_;
    // byMouse_ stays false, since no click follows a key and chosenByPress_ would otherwise wait
    // for one.
    byUser_ = true;
    QTreeWidget::keyPressEvent(e);
    byUser_ = false;
    --handling_;
    highlightLater();
}

void TableTree::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeWidget::currentChanged(current, previous);
    // Moves made by the program, such as those of highlight, end here without a nodeChosen.
    if (!byUser_ || !current.isValid())
        return;
    QTreeWidgetItem *node = itemFromIndex(current);
    // Noted before the signal is sent, so that the click ending this press is recognised as the
    // same choice.
    if (byMouse_)
        chosenByPress_ = node;
    // What the program does with the choice (putting the highlight back on
    // the open table after a cancelled question) is no choice of the user's.
    byUser_ = false;
    emit nodeChosen(node);
}

// ------------------------------------------------------------ splitter handle

void SplitterHandle::mousePressEvent(QMouseEvent *e)
{
    // The position sent is relative to the handle, so the receiver adds the handle's own x to get
    // a place in the window.
    if (e->button() == Qt::LeftButton)
        emit mouseDown(int(e->position().x()));
}

void SplitterHandle::mouseMoveEvent(QMouseEvent *e) { emit mouseMove(int(e->position().x())); }

void SplitterHandle::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit mouseUp(int(e->position().x()));
}

// ------------------------------------------------------------ window

frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    // Builds the controls and connects their signals. Their places are set later by SizeControls,
    // apart from the label heights, which are fixed here.
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kTitle);
    // Has to be filled before buildToolbar, which takes its icons from it.
    ImageList1 = MakeImageList();
    setWindowIcon(ImageList1.value(QStringLiteral("TableOpen")));

    central_ = new QWidget(this);
    setCentralWidget(central_);

    labTree = new QLabel(u8("所有数据表"), central_);
    labTree->setObjectName(QStringLiteral("labTree"));
    labTree->setFrameStyle(QFrame::Box | QFrame::Plain);
    // SizeControls places the tree and the grid below this height, and labSpread is given the same
    // one so that both headings line up.
    labTree->setFixedHeight(labTree->sizeHint().height() + 4);

    // showOpenNode casts TreeView1 back to TableTree without a check, so the object kept there
    // must stay of this type.
    auto *tree = new TableTree(central_);
    TreeView1 = tree;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tree, &TableTree::nodeChosen, this, &frmMain::TreeView1_NodeClick);

    imgSplitter = new SplitterHandle(central_);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    imgSplitter->setCursor(Qt::SizeHorCursor);
    connect(imgSplitter, &SplitterHandle::mouseDown, this, &frmMain::imgSplitter_MouseDown);
    connect(imgSplitter, &SplitterHandle::mouseMove, this, &frmMain::imgSplitter_MouseMove);
    connect(imgSplitter, &SplitterHandle::mouseUp, this, &frmMain::imgSplitter_MouseUp);

    picSplitter = new QLabel(central_);
    picSplitter->setObjectName(QStringLiteral("picSplitter"));
    picSplitter->setAutoFillBackground(true);
    QPalette pal = picSplitter->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    picSplitter->setPalette(pal);
    // The grey bar is visible during a drag of the splitter and hidden otherwise.
    picSplitter->hide();

    labSpread = new QLabel(central_);
    labSpread->setObjectName(QStringLiteral("labSpread"));
    labSpread->setFrameStyle(QFrame::Box | QFrame::Plain);
    labSpread->setFixedHeight(labTree->height());

    vaSpread1 = new spread::Grid(central_);
    vaSpread1->setObjectName(QStringLiteral("vaSpread1"));
    connect(vaSpread1, &spread::Grid::change, this, &frmMain::vaSpread1_Change);
    connect(vaSpread1, &spread::Grid::keyDown, this, &frmMain::vaSpread1_KeyDown);
    connect(vaSpread1, &spread::Grid::keyUp, this, &frmMain::vaSpread1_KeyUp);
    connect(vaSpread1, &spread::Grid::gotFocus, this, &frmMain::vaSpread1_GotFocus);
    connect(vaSpread1, &spread::Grid::lostFocus, this, &frmMain::vaSpread1_LostFocus);
    connect(vaSpread1, &spread::Grid::leaveCell, this, &frmMain::vaSpread1_LeaveCell);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One choice of a node leads to one opening. TreeView1_NodeClick starts the timer anew for the
    // next.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);

    for (QLabel *&panel : StatusPanel) {
        panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    StatusPanel[0]->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel[1]->setObjectName(QStringLiteral("StatusPanel2"));
    statusBar()->addWidget(StatusPanel[0]);
    // The stretch of 1 gives this panel the width left over, for the long help texts. The file
    // panel gets a fixed width in Form_Load.
    statusBar()->addWidget(StatusPanel[1], 1);

    buildMenus();
    buildToolbar();
    // Comes last, since it disables menu items and buttons, sets up the grid and lays out the
    // controls, all of which must exist by then.
    Form_Load();
}

frmMain::~frmMain() = default;

// The position of an item in its list is the index its click handler switches on. Separators take
// up an index too, so in the File menu 3 is the exit, and inserting an item means renumbering the
// handler's cases and the callers that pass indexes.
void frmMain::buildMenus()
{
    mnuFile = menuBar()->addMenu(u8("文件(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const char *const fileItems[4] = {"打开(&O)", "保存(&S)", "-", "退出(&X)"};
    for (int i = 0; i < 4; ++i) {
        if (i == 2) {
            mnuFileSub[i] = mnuFile->addSeparator();
            continue;
        }
        mnuFileSub[i] = mnuFile->addAction(u8(fileItems[i]));
        connect(mnuFileSub[i], &QAction::triggered, this, [this, i] { mnuFileSub_Click(i); });
    }
    mnuFileSub[0]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileSub[1]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

    mnuEdit = menuBar()->addMenu(u8("编辑(&E)"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    const char *const editItems[6] = {"插入行(&I)", "删除行(&D)", "-", "剪切(&X)", "复制(&C)", "粘贴(&V)"};
    for (int i = 0; i < 6; ++i) {
        if (i == 2) {
            mnuEditSub[i] = mnuEdit->addSeparator();
            continue;
        }
        mnuEditSub[i] = mnuEdit->addAction(u8(editItems[i]));
        connect(mnuEditSub[i], &QAction::triggered, this, [this, i] { mnuEditSub_Click(i); });
    }
    // The grid takes these keys itself while it has the focus.
    mnuEditSub[3]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuEditSub[4]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEditSub[5]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));

    mnuHelp = menuBar()->addMenu(u8("帮助(&H)"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpSub = mnuHelp->addAction(u8("关于本系统..."));
    connect(mnuHelpSub, &QAction::triggered, this, &frmMain::mnuHelpSub_Click);
}

void frmMain::buildToolbar()
{
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    struct Button {
        const char *key;
        const char *tip;
    };
    // An entry without a key stands for a separator. The other keys serve to find the image, the
    // action and the branch in Toolbar1_ButtonClick.
    static const Button buttons[11] = {
        {nullptr, nullptr},       {"Open", "打开数据库文件"}, {"Save", "保存数据库文件"}, {nullptr, nullptr},
        {"Cut", "剪切"},          {"Copy", "复制"},           {"Paste", "粘贴"},          {nullptr, nullptr},
        {"Insert", "插入行"},     {"Delete", "删除数据"},     {nullptr, nullptr},
    };
    for (const Button &b : buttons) {
        if (!b.key) {
            Toolbar1->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b.key);
        QAction *a = Toolbar1->addAction(ImageList1.value(key), u8(b.tip));
        a->setObjectName(QStringLiteral("Toolbar1_") + key);
        a->setToolTip(u8(b.tip));
        // The status tip is what event() receives and shows in the help panel.
        a->setStatusTip(u8(b.tip));
        buttons_.insert(key, a);
        buttonImages_.insert(key, key);
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
    }
    // The edit buttons start disabled with their grey images. They come on when the grid gets the
    // focus with a table shown.
    for (const char *k : {"Cut", "Copy", "Paste", "Insert", "Delete"})
        setToolButton(QString::fromLatin1(k), false);
}

// Gives a null pointer for a key that has no button.
QAction *frmMain::ToolButton(const QString &key) const { return buttons_.value(key); }

QString frmMain::ToolButtonImage(const QString &key) const { return buttonImages_.value(key); }

// Switches a button and its image together: "Cut" disabled shows "DisableCut". An unknown key is
// ignored. Open and Save have no grey image in the list and are not passed here.
void frmMain::setToolButton(const QString &key, bool enabled)
{
    QAction *a = buttons_.value(key);
    if (!a)
        return;
    a->setEnabled(enabled);
    const QString image = enabled ? key : QStringLiteral("Disable") + key;
    buttonImages_[key] = image;
    a->setIcon(ImageList1.value(image));
}

void frmMain::Form_Load()
{
    // Starts the session with an empty clipboard, which leaves nothing to paste until something
    // has been copied or cut.
    QGuiApplication::clipboard()->clear();
    // This size and the centring below describe the window in its normal state. They are set
    // before it is maximised, so that restoring it later gives a sensible size, about 800 by 533
    // pixels at 15 twips a pixel.
    resize(twipsToPixels(12000), twipsToPixels(8000));
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }
    setWindowState(windowState() | Qt::WindowMaximized);

    Timer1->setInterval(300);
    Timer1->stop();

    InitFieldDefinitions();
    InitColumnGrid(vaSpread1);

    disableEditCommands();

    StatusPanel[0]->clear();
    StatusPanel[1]->clear();
    columnHelp_.clear();
    StatusPanel[0]->setFixedWidth(twipsToPixels(2000));

    ProgramFolder = QCoreApplication::applicationDirPath();
    const QString iniName = SettingsFileName(QCoreApplication::applicationFilePath());
    // The folder may already end in a slash, as the root of a drive does, and then none is added.
    IniFilePath = ProgramFolder + (ProgramFolder.endsWith(u'/') ? QString() : QStringLiteral("/")) + iniName;
    const QString userFolder = win::windowsDirectory();
    // Left empty when there is no Windows folder. previousPath and keepPreviousPath test for that
    // before they use the second settings file.
    UserIniFilePath = userFolder.isEmpty() ? QString() : userFolder + QStringLiteral("/") + iniName;

    // The state with no file open. With TableShown false, vaSpread1_Change and vaSpread1_GotFocus
    // do nothing.
    ChangeFlag = false;
    TableShown = false;
    InsertedRows.clear();
    DeletedFieldNames.clear();
    CurrentNode = nullptr;
    PendingNode = nullptr;
    layoutNow();
}

// Index 2 is left out because it is the separator. The buttons switched off carry the same five
// commands as the menu items.
void frmMain::disableEditCommands()
{
    for (int i : {0, 1, 3, 4, 5})
        mnuEditSub[i]->setEnabled(false);
    for (const char *k : {"Cut", "Copy", "Paste", "Insert", "Delete"})
        setToolButton(QString::fromLatin1(k), false);
}

void frmMain::takeEntry()
{
    // A cell still being typed into counts: its editor hands the entry to
    // the grid (and the change rules) when the focus goes back to the grid.
    if (vaSpread1->isEditing()) {
        vaSpread1->view()->setFocus();
        // Lets events queued by the focus change run, so that the entry and its ChangeFlag are in
        // place when the caller goes on.
        QApplication::processEvents();
    }
}

// Called once the edits are saved or given up. Rows left in InsertedRows would be treated as new
// columns again by the next save, and names left in DeletedFieldNames would be dropped again.
void frmMain::clearChanges()
{
    InsertedRows.clear();
    DeletedFieldNames.clear();
    ChangeFlag = false;
}

// The copy in the Windows folder takes precedence as soon as it exists. Otherwise the settings
// file beside the program is read.
QString frmMain::previousPath() const
{
    const QString file =
        !UserIniFilePath.isEmpty() && win::fileExists(UserIniFilePath) ? UserIniFilePath : IniFilePath;
    QString path;
    win::getProfileString(file, QStringLiteral("PreviousPath"), QStringLiteral("Path"), ProgramFolder, 256, &path);
    return path;
}

void frmMain::keepPreviousPath(const QString &path)
{
    const QString section = QStringLiteral("PreviousPath"), key = QStringLiteral("Path");
    // Once the user's copy exists it is the one read, so it is the one kept.
    if (!UserIniFilePath.isEmpty() && win::fileExists(UserIniFilePath)) {
        win::writeProfileString(UserIniFilePath, section, key, path);
        return;
    }
    // When the program's folder cannot be written to, the path goes into the Windows folder
    // instead. That creates the file which later calls find first.
    if (!win::writeProfileString(IniFilePath, section, key, path) && !UserIniFilePath.isEmpty())
        win::writeProfileString(UserIniFilePath, section, key, path);
}

void frmMain::reportBusy()
{
    win::messageBox(this, DatabaseBusyText(DatabasePath), kTitle, win::Buttons::Ok, win::Icon::Information);
}

// Puts the highlight back on the open table after the user stays with it. Going through
// highlight() matters, because this mostly runs while the tree is still handling the press or key
// that chose another node.
void frmMain::showOpenNode()
{
    if (CurrentNode)
        static_cast<TableTree *>(TreeView1)->highlight(CurrentNode);
}

// ------------------------------------------------------------ File menu

void frmMain::mnuFileSub_Click(int index)
{
    switch (index) {
    case 0: {
        // Comes before the test of ChangeFlag, since an entry still in its editor sets the flag
        // when the grid takes it over.
        takeEntry();
        if (ChangeFlag) {
            const win::Answer a =
                win::messageBox(this, (CurrentNode ? CurrentNode->text(0) : QString()) + u8("中数据已改变，是否保存？"),
                                u8("数据修改"), win::Buttons::YesNoCancel, win::Icon::Question);
            // After No the edits are still kept at this point. They are dropped once a file has
            // been chosen, so cancelling the file dialog leaves the open table with its changes.
            if (a == win::Answer::Yes) {
                if (!SaveCurrentTable())
                    return;
                clearChanges();
            } else if (a != win::Answer::No) {
                return;
            }
        }
        QString initial = previousPath();
        initial = initial.trimmed();
        // trimmed() does not remove a NUL character, and one at the end would become part of the
        // path.
        if (initial.endsWith(QChar(0)))
            initial.chop(1);
        if (initial.isEmpty())
            initial = ProgramFolder;

        win::OpenFileDialog dialog(this);
        dialog.setObjectName(QStringLiteral("CommonDialog1"));
        dialog.setNameFilter(QStringLiteral("Access Files (*.mdb)"));
        // What keepPreviousPath stores is a file, so usually its folder is opened with the file
        // selected. A folder, such as the program's own, is opened as it is.
        const QFileInfo fi(initial);
        if (fi.isDir()) {
            dialog.setDirectory(initial);
        } else {
            dialog.setDirectory(fi.absolutePath());
            dialog.selectFile(fi.fileName());
        }
        if (win::prompter().exec(&dialog) != QDialog::Accepted)
            return;
        const QString chosen = dialog.chosenFile();
        if (chosen.isEmpty())
            return;

        // Set before the tree is filled, because FillTableTree is given no path and reportBusy
        // names the file from this variable.
        DatabasePath = chosen;
        keepPreviousPath(chosen);

        // A node chosen just before belongs to the old tree. Without this the timer could still
        // open it after the tree has been filled anew.
        Timer1->stop();
        PendingNode = nullptr;
        if (TableShown) {
            // Cleared before the grid is emptied, so that changes the grid may report meanwhile
            // are ignored by vaSpread1_Change.
            TableShown = false;
            CurrentNode = nullptr;
            vaSpread1->setLockBackColor(QColor(0xFF, 0xFF, 0xFF));
            vaSpread1->clearBlock(-1, -1, -1, -1);
            vaSpread1->lockBlock(-1, -1, -1, -1, true);
            disableEditCommands();
            clearChanges();
        }
        CurrentNode = nullptr;
        // Together with the empty CurrentNode this makes the first node chosen in the new tree be
        // read.
        tableLoaded_ = false;
        // The heading named a table of the file left behind.
        labSpread->clear();
        if (FillTableTree(TreeView1, ImageList1)) {
            // Accepts both kinds of separator. For "C:\data\a.mdb" the last one is at 7, and
            // mid(8) gives "a.mdb". With none, -1 leads to mid(0), the whole text.
            const int cut = std::max(chosen.lastIndexOf(u'\\'), chosen.lastIndexOf(u'/'));
            StatusPanel[0]->setText(u8("文件: ") + chosen.mid(cut + 1));
            break;
        }
        // Without a tree no file is open, so the panel names none.
        StatusPanel[0]->clear();
        // A file held by another program gets its own message, since choosing a different file
        // would be the wrong advice there.
        if (IsDatabaseBusy(LastDataErrorNumber(), chosen)) {
            reportBusy();
        } else {
            win::messageBox(this, u8("选择数据库类型错误，请重新选择"), kTitle, win::Buttons::Ok,
                            win::Icon::Information);
        }
        break;
    }
    case 1: SaveCurrentTable(); break;
    case 3: close(); break;
    default: break;
    }
}

void frmMain::closeEvent(QCloseEvent *e)
{
    // As when opening a file, the entry being typed has to arrive before ChangeFlag is tested.
    takeEntry();
    if (ChangeFlag) {
        const win::Answer a =
            win::messageBox(this, (CurrentNode ? CurrentNode->text(0) : QString()) + u8(" 数据已改变，是否保存？"),
                            u8("数据修改"), win::Buttons::YesNoCancel, win::Icon::Exclamation);
        if (a == win::Answer::Yes) {
            // A failed save has already told the user why. The window stays open so that the edits
            // can be corrected.
            if (!SaveCurrentTable()) {
                e->ignore();
                return;
            }
        } else if (a == win::Answer::No) {
            // Gives the edits up, so a further close event does not ask about them again.
            clearChanges();
        } else {
            e->ignore();
            return;
        }
    }
    e->accept();
}

// ------------------------------------------------------------ tree and timer

void frmMain::TreeView1_NodeClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // The keys are compared rather than the pointers, and tableLoaded_ has to be true, so a table
    // that failed to load can be chosen again.
    if (CurrentNode && NodeKey(node) == NodeKey(CurrentNode) && tableLoaded_) {
        // The open table clicked last: another node clicked just before it
        // is not opened after all.
        Timer1->stop();
        PendingNode = nullptr;
        return;
    }
    // A table that could not be read (its file was held by another program)
    // is read again.
    if (!TableShown) {
        // The first choice since a file was opened gives locked cells the button colour, so that
        // they stand out from those that can be edited. TableShown lets the change rules and edit
        // commands work from here on.
        vaSpread1->setLockBackColor(QApplication::palette().color(QPalette::Button));
        TableShown = true;
    }
    if (CurrentNode && ChangeFlag) {
        const win::Answer a = win::messageBox(this, CurrentNode->text(0) + u8("中数据已改变，是否保存？"), u8("数据修改"),
                                              win::Buttons::YesNoCancel, win::Icon::Question);
        if (a == win::Answer::Yes) {
            // After a failed save the open table stays, and the highlight, already on the new
            // node, goes back to it. Cancelling the question does the same.
            if (!SaveCurrentTable()) {
                showOpenNode();
                return;
            }
        } else if (a == win::Answer::No) {
            clearChanges();
        } else {
            showOpenNode();
            return;
        }
    }
    // Starting again gives the full 300 ms after the latest choice, so moving through the tree
    // with the arrow keys does not load each table passed. Choices at 0, 200 and 400 ms lead to
    // one load, at about 700 ms, of the last.
    Timer1->stop();
    Timer1->start();
    PendingNode = node;
}

void frmMain::Timer1_Timer()
{
    if (PendingNode)
        OpenTableNode(PendingNode);
    Timer1->stop();
}

void frmMain::OpenTableNode(QTreeWidgetItem *node)
{
    // Set before the load, because LoadColumnDefinitions shows the rows of CurrentTableCode and is
    // not given the code.
    CurrentTableCode = NodeKey(node).trimmed();
    // The old mark is removed before the new one is set. At most one node carries it, so the
    // search may stop at the first, and a node opened again ends up marked as open.
    for (QTreeWidgetItem *n : AllNodes(TreeView1))
        if (NodeImage(n) == QLatin1String("TableOpen")) {
            SetNodeImage(n, QStringLiteral("TableUnOpen"), ImageList1);
            break;
        }
    SetNodeImage(node, QStringLiteral("TableOpen"), ImageList1);
    // Set even if the load fails. tableLoaded_ records the failure and lets a click on this node
    // try again.
    CurrentNode = node;
    tableLoaded_ = LoadColumnDefinitions(vaSpread1);
    if (tableLoaded_) {
        labSpread->setText(node->text(0) + QStringLiteral(": ") + TableCaptionOf(CurrentTableCode));
    } else {
        labSpread->clear();
        // A failure of another kind shows no message: the heading is empty, and so is the grid.
        if (IsDatabaseBusy(LastDataErrorNumber(), DatabasePath))
            reportBusy();
    }
}

// ------------------------------------------------------------ save

bool frmMain::SaveCurrentTable()
{
    // True means the caller may go on, whether the table was saved or there was nothing to save.
    // False means the edits are still in the grid and the user has been told the reason.
    takeEntry();
    if (!ChangeFlag)
        return true;
    if (!tableLoaded_) {
        // Nothing of a table that could not be read is in the grid to save.
        clearChanges();
        return true;
    }
    // SaveTable works on a copy of the grid, so the grid itself stays as the user left it when the
    // save fails.
    const SaveResult result =
        SaveTable({SheetCopy(vaSpread1), CurrentTableCode, DatabasePath, InsertedRows, DeletedFieldNames});
    if (!result.ok) {
        // Takes the user to the cell that has to be filled in before the message about it appears.
        // The row is 0 when the failure concerns no particular cell.
        if (result.refusedRow > 0)
            vaSpread1->setActiveCell(result.refusedCol, result.refusedRow);
        if (result.busy)
            reportBusy();
        else
            win::messageBox(this, result.error, kTitle, win::Buttons::Ok, win::Icon::Information);
        return false;
    }
    // Brings the completed new rows and the renamed fields into the grid. The changes are cleared
    // afterwards, so a ChangeFlag set by this write does not remain.
    result.sheet.writeTo(vaSpread1);
    clearChanges();
    return true;
}

// ------------------------------------------------------------ Edit menu and rules

void frmMain::mnuEditSub_Click(int index)
{
    // Delete, cut, copy and paste are sent to the grid as keys, so that menu, toolbar and keyboard
    // share the rules in the key handlers. Inserting a row has no key and is done here.
    switch (index) {
    case 0: {
        const int p = vaSpread1->activeRow();
        if (!CanInsertRowAt(p))
            return;
        // A full grid grows by a row, so that no column definition falls out.
        GridSheet grid(vaSpread1);
        if (LastUsedRow(grid) >= vaSpread1->maxRows())
            vaSpread1->setMaxRows(vaSpread1->maxRows() + 1);
        vaSpread1->insertRow(p);
        // Opens the cells of the new row, hidden ones included, except the field name and the
        // role, which the user is not to enter.
        for (int c = 1; c <= kGridCols; ++c)
            vaSpread1->lock(c, p, c == colFieldName || c == colRole);
        ChangeFlag = true;
        // The insertion has moved the rows from p on down by one, so their numbers follow. With 3
        // and 5 in the list, inserting at 4 gives 3, 6 and then 4. The new row is added after the
        // shift, or it would be moved too.
        for (int &e : InsertedRows)
            if (e >= p)
                ++e;
        InsertedRows.push_back(p);
        // Starting values: 254 tenths of a millimetre are one inch of display width. The default
        // width is a copy of the print width, so both start at 150.
        vaSpread1->setText(colDisplayWidth, p, QStringLiteral("254"));
        vaSpread1->setText(colPrintWidth, p, QStringLiteral("150"));
        vaSpread1->setText(colDefaultWidth, p, QStringLiteral("150"));
        vaSpread1->setActiveCell(colCaption, p);
        break;
    }
    case 1: vaSpread1->sendKey(spread::vk::Delete, 0); break;
    case 3: vaSpread1->sendKey('X', spread::CtrlMask); break;
    case 4: vaSpread1->sendKey('C', spread::CtrlMask); break;
    case 5: vaSpread1->sendKey('V', spread::CtrlMask); break;
    default: break;
    }
}

bool frmMain::CanInsertRowAt(int p)
{
    // Allows row 2 up to the first trial row. With that row at 10, an ordinary table takes rows 2
    // to 10, and inserting at 10 pushes the trial row down to 11. A special table ends two rows
    // earlier, at 8. Without a trial row t is 0 or less and no row is accepted.
    GridSheet grid(vaSpread1);
    int t = FirstTrialRow(grid);
    const int kind = GetTableKind();
    // Tested before the refusal below, which treats an unreadable kind like a summary table and
    // would give a misleading reason for a busy file.
    if (kind == -1 && IsDatabaseBusy(LastDataErrorNumber(), DatabasePath)) {
        reportBusy();
        return false;
    }
    if (kind == 1 || kind == -1) {
        win::messageBox(this, u8(" 汇总表不能插入数据！"), kTitle, win::Buttons::Ok, win::Icon::Information);
        return false;
    }
    if (kind == 2)
        t -= 2;
    if (p > 1 && p <= t)
        return true;
    win::messageBox(this, u8("该行不能插入数据！"), kTitle, win::Buttons::Ok, win::Icon::Information);
    return false;
}

// Carries an entry over to the cells that depend on it. Calling it with -1 for column and row, as
// deleteKey does, marks the table as changed without applying a column rule.
void frmMain::vaSpread1_Change(int col, int row)
{
    if (!TableShown)
        return;
    // Set before the range test, or a call with -1 would not count as a change.
    ChangeFlag = true;
    if (row < 1 || col < 1)
        return;
    spread::Grid *g = vaSpread1;
    const QString value = g->text(col, row);
    switch (col) {
    case colCaption:
        // The print caption follows each new caption, replacing one entered earlier. A blank
        // caption is not copied, so the print caption keeps its text.
        if (!value.trimmed().isEmpty())
            g->setText(colPrintCaption, row, value);
        break;
    case colType: {
        struct Rule {
            const char *type;
            bool decimals;
            const char *width, *total, *position;
        };
        // What a column type brings with it. Choosing "小数" opens the decimals cell with 2, sets
        // the width to 12, totals the column and aligns it right. Choosing "日期" sets the width to
        // 8, without a total and centred. A text that matches no rule changes nothing.
        static const Rule rules[] = {
            {"小数", true, "12", "合计", "居右"},
            {"整数", false, "12", "合计", "居右"},
            {"文本", false, "40", "不合计", "居左"},
            {"日期", false, "8", "不合计", "居中"},
        };
        for (const Rule &rule : rules) {
            if (value != u8(rule.type))
                continue;
            if (rule.decimals) {
                g->lock(colDecimals, row, false);
                g->setText(colDecimals, row, QStringLiteral("2"));
                g->setText(colFieldDecimals, row, QStringLiteral("2"));
            } else {
                // The other types have no decimals, so the cell is emptied and closed to entry.
                g->lock(colDecimals, row, true);
                g->setText(colDecimals, row, QString());
            }
            // Choosing a type replaces a width entered before. The hidden field width and field
            // type are set along with the shown cells, because they describe the field in the data
            // table.
            g->setText(colInputWidth, row, QString::fromLatin1(rule.width));
            g->setText(colFieldWidth, row, QString::fromLatin1(rule.width));
            g->setText(colTotal, row, u8(rule.total));
            g->setText(colPrintPosition, row, u8(rule.position));
            g->setText(colFieldType, row, u8(rule.type));
            break;
        }
        break;
    }
    case colTotal: {
        const QString type = g->text(colType, row);
        // Dates and texts cannot be summed, so the cell is set back before the user is told.
        if (type == u8("日期") || type == u8("文本")) {
            g->setText(colTotal, row, u8("不合计"));
            win::messageBox(this, u8("不能为") + type + u8("型的数据设置合计属性"), kTitle, win::Buttons::Ok,
                            win::Icon::Information);
        }
        break;
    }
    case colInputWidth:
        // The hidden field width follows the input width. A blank entry is not passed on, so the
        // last width stays there. Decimals and print width are handled in the same way.
        if (!value.trimmed().isEmpty())
            g->setText(colFieldWidth, row, value);
        break;
    case colDecimals:
        if (!value.trimmed().isEmpty())
            g->setText(colFieldDecimals, row, value);
        break;
    case colPrintWidth:
        if (!value.trimmed().isEmpty())
            g->setText(colDefaultWidth, row, value);
        break;
    default: break;
    }
}

void frmMain::vaSpread1_KeyDown(int &keyCode, int shift)
{
    // Holds 1 for cut and 2 for copy until the key is released, when vaSpread1_KeyUp looks at the
    // clipboard. Any other key resets it.
    ClipboardAction = 0;
    if (!(shift & spread::CtrlMask))
        return;
    spread::Grid *g = vaSpread1;
    const QList<spread::Block> blocks = g->selectedBlocks();
    switch (keyCode) {
    case 'V':
        if (!blocks.isEmpty()) {
            // Pasting over whole rows starts at the caption of the first row of the last block.
            // The selection is dropped first, so that the active cell decides where the text goes.
            if (blocks.last().wholeRows()) {
                const int row = blocks.last().row;
                g->clearSelection();
                g->setActiveCell(colCaption, row);
            }
        } else if (clipboardText().contains(u'\t')) {
            g->setActiveCell(colCaption, g->activeRow());
        }
        break;
    case 'C':
    case 'X':
        ClipboardAction = keyCode == 'C' ? 2 : 1;
        // Turns the row selection into a block from the caption to the last column of the same
        // rows, which matches the column where a paste of rows starts.
        if (!blocks.isEmpty() && blocks.last().wholeRows())
            g->selectBlock(colCaption, blocks.last().row, g->maxCols(), blocks.last().row2);
        break;
    default: break;
    }
}

void frmMain::vaSpread1_KeyUp(int &keyCode, int)
{
    // The clipboard is examined on release, as the key has been handled by the grid by then. Text
    // that is blank does not enable Paste.
    if (ClipboardAction == 1 || ClipboardAction == 2) {
        const bool enabled = !clipboardText().trimmed().isEmpty();
        QAction *paste = buttons_.value(QStringLiteral("Paste"));
        paste->setEnabled(enabled);
        if (enabled) {
            mnuEditSub[5]->setEnabled(true);
            buttonImages_[QStringLiteral("Paste")] = QStringLiteral("Paste");
            paste->setIcon(ImageList1.value(QStringLiteral("Paste")));
        }
        ClipboardAction = 0;
    }
    if (keyCode == spread::vk::Delete)
        deleteKey();
}

// With a selection, whole rows are deleted and the cells of other blocks emptied. Without one, the
// active cell is emptied. Deleted fields are merely noted here and leave the data table with the
// next save.
void frmMain::deleteKey()
{
    spread::Grid *g = vaSpread1;
    GridSheet grid(g);
    const QList<spread::Block> blocks = g->selectedBlocks();
    if (!blocks.isEmpty()) {
        bool changed = false;
        // Whole rows, as they were when the key was pressed, in ascending order.
        std::vector<int> rows;
        for (const spread::Block &b : blocks)
            if (b.wholeRows())
                for (int r = std::max(b.row, 1); r <= std::min(b.row2, g->maxRows()); ++r)
                    rows.push_back(r);
        // Blocks can overlap. A row listed twice would take the row after it along, so duplicates
        // are removed, which needs the list sorted.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        int deletedSoFar = 0;
        for (int original : rows) {
            // Each deletion moves the later rows up by one. Rows 4, 6 and 7 are therefore deleted
            // at 4, 5 and 5. The message below gives the number the user saw.
            const int r = original - deletedSoFar;
            const QString role = g->text(colRole, r);
            // Rows with an empty role or "-1", the mark of a column the user added, may go. A
            // refused row does not stop the others, and as it is not counted, the rows after it
            // are still found.
            if (!role.isEmpty() && role != QLatin1String("-1")) {
                win::messageBox(this, u8("第") + QString::number(original) + u8("行数据不能被删除！"), kTitle,
                                win::Buttons::Ok, win::Icon::Information);
                continue;
            }
            // Read before the row disappears. A row inserted since the last save may have no field
            // name yet, and then there is no field to drop.
            const QString name = g->text(colFieldName, r);
            if (!name.isEmpty())
                DeletedFieldNames.append(name);
            g->deleteRow(r);
            ++deletedSoFar;
            changed = true;
            std::vector<int> kept;
            // The list follows the deletion: the row itself leaves it and later ones move up.
            // Deleting row 6 turns 3, 6, 8 into 3, 7.
            for (int e : InsertedRows)
                if (e != r)
                    kept.push_back(e > r ? e - 1 : e);
            InsertedRows = kept;
            // The column number has to equal the row, so the rows are numbered again from 1 after
            // each deletion.
            const int last = LastUsedRow(grid);
            for (int k = 1; k <= last; ++k)
                g->setText(colColumnNumber, k, QString::number(k));
        }
        for (const spread::Block &b : blocks) {
            if (b.wholeRows())
                continue;
            for (int r = b.row; r <= b.row2; ++r)
                for (int c = b.col; c <= b.col2; ++c)
                    if (!g->isLocked(c, r) && !g->isColHidden(c) && !g->text(c, r).isEmpty()) {
                        g->clearText(c, r);
                        changed = true;
                    }
        }
        // Several cells may have been emptied, so the table is marked as changed as a whole and no
        // column rule runs.
        if (changed)
            vaSpread1_Change(-1, -1);
        return;
    }
    const int c = g->activeCol(), r = g->activeRow();
    if (c >= 1 && r >= 1 && !g->isLocked(c, r)) {
        g->clearText(c, r);
        // Here the cell is known, so the rules for its column apply as they do after typing.
        vaSpread1_Change(c, r);
    }
}

void frmMain::vaSpread1_GotFocus()
{
    // The grid can have the focus with no table in it, and then there is nothing to edit.
    if (!TableShown)
        return;
    for (int i : {0, 1, 3, 4})
        mnuEditSub[i]->setEnabled(true);
    for (const char *k : {"Cut", "Copy", "Insert", "Delete"})
        setToolButton(QString::fromLatin1(k), true);
    if (!clipboardText().trimmed().isEmpty()) {
        setToolButton(QStringLiteral("Paste"), true);
    } else {
        buttons_.value(QStringLiteral("Paste"))->setEnabled(false);
    }
}

// The edit commands act on the grid's active cell or selection, so they are off while the focus is
// elsewhere.
void frmMain::vaSpread1_LostFocus() { disableEditCommands(); }

void frmMain::vaSpread1_LeaveCell(int col, int, int newCol, int, bool &)
{
    // Moving within a column leaves the text as it is. The text is also kept in columnHelp_, from
    // which event() restores it after a hint.
    if (col != newCol && newCol >= colCaption && newCol <= colPrintCaption) {
        columnHelp_ = ColumnHelpText(newCol);
        StatusPanel[1]->setText(columnHelp_);
    }
}

bool frmMain::event(QEvent *e)
{
    // The hints of the toolbar buttons and menu items show in the help panel
    // while the mouse is over them; the file panel stays as it is.
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(e)->tip();
        // An empty tip means the mouse has left the button or menu item, so the help for the
        // current column returns.
        StatusPanel[1]->setText(tip.isEmpty() ? columnHelp_ : tip);
        // Keeps the event from the base class, which would show the tip as a status bar message
        // and cover the panels.
        return true;
    }
    return QMainWindow::event(e);
}

// Passes each button to the menu item with the same command, so the indexes have to agree with the
// order of the items in buildMenus.
void frmMain::Toolbar1_ButtonClick(const QString &key)
{
    if (key == QLatin1String("Open"))
        mnuFileSub_Click(0);
    else if (key == QLatin1String("Save"))
        mnuFileSub_Click(1);
    else if (key == QLatin1String("Cut"))
        mnuEditSub_Click(3);
    else if (key == QLatin1String("Copy"))
        mnuEditSub_Click(4);
    else if (key == QLatin1String("Paste"))
        mnuEditSub_Click(5);
    else if (key == QLatin1String("Insert"))
        mnuEditSub_Click(0);
    else if (key == QLatin1String("Delete"))
        mnuEditSub_Click(1);
}

void frmMain::mnuHelpSub_Click()
{
    frmAbout about(this);
    win::prompter().exec(&about);
}

// ------------------------------------------------------------ layout

void frmMain::SizeControls(float &x)
{
    // Places the controls for a splitter at x, given in twips. The limited value is written back
    // to the caller's variable.
    const double W = pixelsToTwips(width());
    const int H = central_->height();
    // The upper limit is applied last and so wins in a narrow window. In one 12000 twips wide, a
    // splitter at 5000 is set back to 4000, a third of the width.
    if (x < 2000)
        x = 2000;
    if (x > W / 3)
        x = float(W / 3);
    // The tree ends just left of the splitter and the grid begins 45 twips to its right. At 15
    // twips a pixel, x = 3000 gives a tree 198 pixels wide and a grid starting at 203. The limits
    // at 0 prevent negative sizes in a tiny window.
    const int treeWidth = std::max(twipsToPixels(x) - 2, 0);
    const int gridLeft = twipsToPixels(x + 45);
    const int gridWidth = std::max(twipsToPixels(W) - (treeWidth + twipsToPixels(220)), 0);
    imgSplitter->move(twipsToPixels(x), imgSplitter->y());
    labTree->setGeometry(2, 2, treeWidth, labTree->height());
    labSpread->setGeometry(gridLeft, labTree->y(), gridWidth, labSpread->height());
    const int top = labTree->y() + labTree->height() + 2;
    const int treeHeight = std::max(H - top - 2, 0);
    TreeView1->setGeometry(labTree->x(), top, treeWidth, treeHeight);
    vaSpread1->setGeometry(gridLeft, top, gridWidth, treeHeight);
    // The handle fills the gap between tree and grid and is kept at least 3 pixels wide, so that
    // the mouse can still catch it.
    imgSplitter->setGeometry(twipsToPixels(x), top, std::max(gridLeft - twipsToPixels(x), 3), treeHeight);
}

void frmMain::layoutNow()
{
    if (isMinimized())
        return;
    // A maximised window has its splitter at 3000 twips each time it is laid out here. In another
    // state the splitter keeps its place, within the limits of SizeControls.
    float x = isMaximized() ? 3000.0f : float(pixelsToTwips(imgSplitter->x()));
    SizeControls(x);
}

void frmMain::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    if (isMinimized())
        return;
    // Holds the normal window at 7200 by 5400 twips or more, 480 by 360 pixels at 15 twips a
    // pixel. The resize brings another event, which does the layout, so this one stops.
    if (!isMaximized() && !isFullScreen() && (width() < twipsToPixels(7200) || height() < twipsToPixels(5400))) {
        resize(std::max(width(), twipsToPixels(7200)), std::max(height(), twipsToPixels(5400)));
        return;
    }
    layoutNow();
}

void frmMain::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // The splitter's place depends on whether the window is maximised, so a change of state needs
    // a new layout.
    if (e->type() == QEvent::WindowStateChange)
        layoutNow();
}

void frmMain::imgSplitter_MouseDown(int)
{
    // During the drag just this bar moves, while the tree, the grid and the handle wait for the
    // release. It is raised because it has to pass over them.
    picSplitter->setGeometry(imgSplitter->x(), imgSplitter->y(), std::max(imgSplitter->width() / 2, 1),
                             std::max(imgSplitter->height() - twipsToPixels(20), 1));
    picSplitter->show();
    picSplitter->raise();
    SplitterMoving = true;
}

void frmMain::imgSplitter_MouseMove(int x)
{
    if (!SplitterMoving)
        return;
    const int W = width();
    // The handle stands still during the drag, so its x plus the mouse position within it gives
    // the bar's place.
    int pos = imgSplitter->x() + x;
    // Keeps the bar 500 twips from either edge of the window. The upper bound is never below the
    // lower one, which std::clamp requires.
    pos = std::clamp(pos, twipsToPixels(500), std::max(W - twipsToPixels(500), twipsToPixels(500)));
    picSplitter->move(pos, picSplitter->y());
}

void frmMain::imgSplitter_MouseUp(int)
{
    if (!SplitterMoving)
        return;
    // The bar's place counts, not the mouse position of the release. SizeControls limits it
    // further, so a bar left at 500 twips puts the splitter at 2000, provided the window is at
    // least 6000 wide.
    float x = float(pixelsToTwips(picSplitter->x()));
    SizeControls(x);
    picSplitter->hide();
    SplitterMoving = false;
}

} // namespace quarno
