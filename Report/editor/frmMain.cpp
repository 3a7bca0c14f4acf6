/*
 * Runs the main window of a multi-document RTF editor: it builds the menus, toolbars and status
 * bar, restores and stores their state in the settings, and routes commands to the active
 * document. Menu clicks arrive as an index into an action array, toolbar clicks as the action's
 * object name, so both serve as command codes. Construction builds the controls first and runs the
 * start-up step last, because that step fills and switches them. The enabled state follows from
 * the number of open documents, and is worked out afresh from the child windows of the MDI area
 * rather than kept in a counter. Closing asks the documents one by one and writes the settings
 * only when none has refused.
 */
#include "Report/editor/frmMain.h"

#include "Report/editor/basFiles.h"
#include "Report/editor/basProduce.h"
#include "Report/editor/basRegister.h"
#include "Report/editor/frmAbout.h"
#include "Report/editor/frmChild.h"
#include "Report/editor/frmPathSet.h"

#include "platform/win/files.h"
#include "platform/win/open_dialog.h"
#include "platform/win/prompter.h"
#include "platform/win/registry.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSessionManager>
#include <QStatusBar>
#include <QApplication>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

#include <cmath>

namespace raxo {

namespace {

const QString kHint = QStringLiteral("提示信息");
const QString kErrorTitle = QStringLiteral("错误信息");

// Twips to pixels at the screen's 15 twips a pixel.
int px(int twips) { return twips / 15; }

// Hands the help file to the application the desktop associates with it. Contents and search
// therefore do the same thing here; telling them apart needs another HelpViewer, installed through
// setHelpViewer.
class SystemHelpViewer : public HelpViewer {
public:
    void showContents(QWidget *owner, const QString &helpFile) override { show(owner, helpFile); }
    void showSearch(QWidget *owner, const QString &helpFile) override { show(owner, helpFile); }

private:
    static void show(QWidget *owner, const QString &helpFile)
    {
        // The resolved path serves the existence test and the opening, while the messages show the
        // path as it was passed in. The test comes first so that a missing file gets its own
        // message, distinct from a failure to open.
        const QString file = win::resolvePath(helpFile);
        if (!win::fileExists(file)) {
            win::messageBox(owner, QStringLiteral("找不到帮助文件 %1。").arg(ShownPath(helpFile)), kErrorTitle,
                            win::Buttons::Ok, win::Icon::Critical);
            return;
        }
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            win::messageBox(owner, QStringLiteral("无法显示帮助文件 %1。").arg(ShownPath(helpFile)), kErrorTitle,
                            win::Buttons::Ok, win::Icon::Critical);
    }
};

// The program's icon: a page with a grey marker line, drawn at the sizes the
// window system asks for.
QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Coordinates are given on a 16-unit grid and scaled by u, pen widths included. At size
        // 32, u is 2 and the page outline becomes a rectangle at (5, 3), 22 wide and 26 high.
        const qreal u = size / 16.0;
        p.setPen(QPen(QColor(40, 60, 120), u));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5 * u, 1.5 * u, 11 * u, 13 * u));
        p.setPen(QPen(QColor(40, 60, 120), u));
        p.drawLine(QPointF(4.5 * u, 5 * u), QPointF(11.5 * u, 5 * u));
        p.setPen(QPen(QColor(128, 128, 128), 1.5 * u));
        p.drawLine(QPointF(4.5 * u, 8 * u), QPointF(11.5 * u, 8 * u));
        p.setPen(QPen(QColor(40, 60, 120), u));
        p.drawLine(QPointF(4.5 * u, 11 * u), QPointF(9.5 * u, 11 * u));
        // The painter must let go of the pixmap before the icon takes a copy of it; the copy
        // shares its data, and a paint device should not be copied while it is being painted.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

const QString kRtfFilter = QStringLiteral("RTF Files (*.rtf *.RTF)");

std::unique_ptr<HelpViewer> StandardHelpViewer() { return std::make_unique<SystemHelpViewer>(); }

// Bundles the three dialogs as replaceable functions. The two file dialogs report a cancel as an
// empty string, so callers need no separate flag; the print dialog returns a bool.
FileDialogs StandardFileDialogs()
{
    FileDialogs d;
    d.open = [](QWidget *owner, const QString &folder) {
        win::OpenFileDialog dlg(owner);
        dlg.setNameFilter(kRtfFilter);
        dlg.setDefaultSuffix(QStringLiteral("rtf"));
        dlg.setDirectory(win::resolvePath(folder));
        // Dialogs run through the prompter instead of calling exec themselves, so whatever
        // prompter is installed decides how they are answered.
        if (win::prompter().exec(&dlg) != QDialog::Accepted)
            return QString();
        return dlg.chosenFile();
    };
    d.saveAs = [](QWidget *owner, const QString &folder, const QString &fileName) {
        QFileDialog dlg(owner);
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilter(kRtfFilter);
        dlg.setDefaultSuffix(QStringLiteral("rtf"));
        dlg.setDirectory(win::resolvePath(folder));
        const QFileInfo proposed(win::toNativeSeparators(fileName));
        // An absolute proposed name overrides the folder argument, because the later setDirectory
        // wins. With folder C:\a and name C:\b\x.rtf the dialog opens in C:\b and proposes x.rtf;
        // with plain x.rtf it stays in C:\a.
        if (proposed.isAbsolute())
            dlg.setDirectory(proposed.absolutePath());
        dlg.selectFile(proposed.fileName());
        if (win::prompter().exec(&dlg) != QDialog::Accepted)
            return QString();
        // value(0) gives an empty string for an empty list, so that case looks like a cancel to
        // the caller.
        return dlg.selectedFiles().value(0);
    };
    // The dialog writes the user's choices straight into the caller's printer. Page ranges are
    // switched off, so the caller need not deal with a partial print.
    d.print = [](QWidget *owner, QPrinter *printer) {
        QPrintDialog dlg(printer, owner);
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
        return win::prompter().exec(&dlg) == QDialog::Accepted;
    };
    return d;
}

const QStringList &FontSizeTexts()
{
    // The entries are texts because they fill the size box as they stand. SizeText writes the same
    // form, so a size read from a document can be matched with an entry.
    static const QStringList sizes{"8", "9", "10", "10.5", "11", "12", "14", "16",
                                   "18", "20", "22", "24", "26", "28", "36", "48"};
    return sizes;
}

QString SizeText(double points)
{
    // Narrowing to float and printing at most seven significant digits removes conversion noise
    // and trailing zeros: 9.0 gives "9", 10.5 gives "10.5", and 0.1 stays "0.1" although the float
    // is slightly larger.
    return QString::number(static_cast<float>(points), 'g', 7);
}

// Order matters here: the MDI area must exist before anything asks for the children, and Startup
// comes last because it uses the actions, combo boxes and status panels made by the build steps.
frmMain::frmMain(RaxoHooks hooks, QWidget *parent)
    : QMainWindow(parent), hooks_(std::move(hooks)), dialogs_(StandardFileDialogs()),
      help_(StandardHelpViewer())
{
    setWindowIcon(programIcon());
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);
    // The signal also comes with no window when the last one goes away, so the handler looks up
    // the active child itself and copes with finding none.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this] { childActivated(); });

    QPixmap picture(30, 19);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is copied to the heap. The window
        // owns that copy through a plain pointer and deletes it in the destructor.
        QPainter p(&picture);
        p.setPen(QPen(QColor(192, 0, 0), 2));
        p.drawRect(3, 2, 12, 15);
        p.drawLine(18, 15, 27, 4);
    }
    modifiedPicture_ = new QPixmap(picture);

    buildMenus();
    buildToolbars();
    buildStatusBar();
    // The session ending (log-off, shutdown) asks like the program's own exit.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        // Without permission to interact, no question about unsaved text may be put to the user,
        // so the documents are left alone and the session end is not held up.
        if (!manager.allowsInteraction())
            return;
        // The flag is up only while the children are being closed, and is lowered on success and
        // refusal alike. The first refusal cancels the session end; documents closed before it
        // stay closed. Settings are not written on this path.
        exiting_ = true;
        for (frmChild *child : Children()) {
            if (!child->close()) {
                manager.cancel();
                break;
            }
        }
        exiting_ = false;
    });
    Startup();
}

frmMain::~frmMain()
{
    // The documents go first, while the controls they report to still exist.
    disconnect(mdiArea, nullptr, this, nullptr);
    // Deleting the area destroys its windows, which could still emit signals on the way. Cutting
    // the area's link to this window and each document's and text box's link to its child first
    // keeps handlers from running on half-destroyed objects.
    for (frmChild *c : Children()) {
        c->document()->disconnect(c);
        c->RichTextBox1->disconnect(c);
    }
    delete mdiArea;
    mdiArea = nullptr;
    delete modifiedPicture_;
}

// The window takes ownership and drops the previous viewer. Null is accepted: the help commands
// then do nothing.
void frmMain::setHelpViewer(std::unique_ptr<HelpViewer> viewer) { help_ = std::move(viewer); }

void frmMain::buildMenus()
{
    // An empty key sequence means no shortcut, so entries without one simply leave the argument
    // out.
    auto item = [this](QMenu *menu, const QString &text, const QKeySequence &key = {}) {
        QAction *a = menu->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    auto separator = [](QMenu *menu) { return menu->addSeparator(); };

    mnuFile = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    mnuFileSub[0] = item(mnuFile, QStringLiteral("新建(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileSub[1] = item(mnuFile, QStringLiteral("打开(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileSub[2] = item(mnuFile, QStringLiteral("关闭(&C)"));
    mnuFileSub[3] = separator(mnuFile);
    mnuFileSub[4] = item(mnuFile, QStringLiteral("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSub[5] = item(mnuFile, QStringLiteral("另存为(&A)..."));
    mnuFileSub[6] = separator(mnuFile);
    mnuFileSub[7] = item(mnuFile, QStringLiteral("打印(&P)..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuFileSub[8] = separator(mnuFile);
    // Slots 9 to 12 hold the four recent files. They start empty and hidden; Startup fills them
    // from the settings.
    for (int i = 9; i <= 12; ++i) {
        mnuFileSub[i] = item(mnuFile, QString());
        mnuFileSub[i]->setVisible(false);
    }
    mnuFileSub[13] = separator(mnuFile);
    mnuFileSub[14] = item(mnuFile, QStringLiteral("退出(&X)"));
    // The array position is the command number that the handler switches on, so inserting an entry
    // shifts the numbers of those after it, here and in SetDisplay. Separators are connected too,
    // which does no harm as they cannot be clicked.
    for (int i = 0; i < 15; ++i)
        connect(mnuFileSub[i], &QAction::triggered, this, [this, i] { mnuFileSub_Click(i); });

    mnuEdit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    mnuToolbar = new QMenu(QStringLiteral("工具栏(&T)"), mnuEdit);
    mnuEditSub[0] = mnuEdit->addMenu(mnuToolbar);
    const char *bars[] = {"常用", "参照变量", "格式", "状态条"};
    for (int i = 0; i < 4; ++i) {
        mnuToolbarSub[i] = mnuToolbar->addAction(QString::fromUtf8(bars[i]));
        mnuToolbarSub[i]->setCheckable(true);
        connect(mnuToolbarSub[i], &QAction::triggered, this, [this, i] { mnuToolbarSub_Click(i); });
    }
    mnuEditSub[1] = separator(mnuEdit);
    mnuEditSub[2] = item(mnuEdit, QStringLiteral("参照变量添加(&A)..."));
    mnuEditSub[3] = item(mnuEdit, QStringLiteral("参照变量删除(&D)"));
    mnuEditSub[4] = separator(mnuEdit);
    mnuEditSub[5] = item(mnuEdit, QStringLiteral("剪切(&T)"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuEditSub[6] = item(mnuEdit, QStringLiteral("复制(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEditSub[7] = item(mnuEdit, QStringLiteral("粘贴(&P)"));
    mnuEditSub[8] = separator(mnuEdit);
    mnuEditSub[9] = item(mnuEdit, QStringLiteral("查找(&F)..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    // Starts at 2 because entry 0 is the submenu, whose items have their own handler, and entry 1
    // is a separator.
    for (int i = 2; i < 10; ++i)
        connect(mnuEditSub[i], &QAction::triggered, this, [this, i] { mnuEditSub_Click(i); });

    mnuFormat = menuBar()->addMenu(QStringLiteral("格式(&O)"));
    mnuFormatSub[0] = item(mnuFormat, QStringLiteral("字体(&F)..."));
    mnuFormatSub[1] = separator(mnuFormat);
    mnuFormatSub[2] = item(mnuFormat, QStringLiteral("粗体(&B)"), QKeySequence(Qt::CTRL | Qt::Key_B));
    mnuFormatSub[3] = item(mnuFormat, QStringLiteral("斜体(&I)"), QKeySequence(Qt::CTRL | Qt::Key_I));
    mnuFormatSub[4] = item(mnuFormat, QStringLiteral("下划线(&U)   "), QKeySequence(Qt::CTRL | Qt::Key_U));
    mnuFormatSub[5] = separator(mnuFormat);
    mnuFormatSub[6] = item(mnuFormat, QStringLiteral("左对齐(&L)"), QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuFormatSub[7] = item(mnuFormat, QStringLiteral("居中(&C)"), QKeySequence(Qt::CTRL | Qt::Key_M));
    mnuFormatSub[8] = item(mnuFormat, QStringLiteral("右对齐(&R)"), QKeySequence(Qt::CTRL | Qt::Key_R));
    // Checkable entries flip their own mark on a click, before the handler runs, so a handler sees
    // the new state.
    for (int i : {2, 3, 4, 6, 7, 8})
        mnuFormatSub[i]->setCheckable(true);
    for (int i = 0; i < 9; ++i)
        connect(mnuFormatSub[i], &QAction::triggered, this, [this, i] { mnuFormatSub_Click(i); });

    mnuAssist = menuBar()->addMenu(QStringLiteral("辅助(&A)"));
    mnuAssistSub[0] = item(mnuAssist, QStringLiteral("环境设定(&D)..."));
    mnuAssistSub[1] = item(mnuAssist, QStringLiteral("参照变量设定(&S)..."));
    mnuAssistSub[2] = item(mnuAssist, QStringLiteral("报告生成(&H)..."));
    for (int i = 0; i < 3; ++i)
        connect(mnuAssistSub[i], &QAction::triggered, this, [this, i] { mnuAssistSub_Click(i); });

    mnuWindow = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    mnuWindowSub[0] = item(mnuWindow, QStringLiteral("水平排列(&H)"));
    mnuWindowSub[1] = item(mnuWindow, QStringLiteral("垂直排列(&V)"));
    mnuWindowSub[2] = item(mnuWindow, QStringLiteral("层叠排列(&C)"));
    mnuWindowSub[3] = item(mnuWindow, QStringLiteral("排列图标(&A)"));
    for (int i = 0; i < 4; ++i)
        connect(mnuWindowSub[i], &QAction::triggered, this, [this, i] { mnuWindowSub_Click(i); });
    // The list of open documents is rebuilt each time the menu is about to open, so opening,
    // closing or renaming a document needs no menu update.
    connect(mnuWindow, &QMenu::aboutToShow, this, [this] { fillWindowList(); });

    mnuHelp = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    mnuHelpSub[0] = item(mnuHelp, QStringLiteral("内容(&C)..."));
    mnuHelpSub[1] = item(mnuHelp, QStringLiteral("搜索(&S)..."));
    mnuHelpSub[2] = separator(mnuHelp);
    mnuHelpSub[3] = item(mnuHelp, QStringLiteral("关于(&A)..."));
    for (int i = 0; i < 4; ++i)
        connect(mnuHelpSub[i], &QAction::triggered, this, [this, i] { mnuHelpSub_Click(i); });
}

void frmMain::buildToolbars()
{
    // Makes a button, names it by its key and files it in Buttons. The key is both what the click
    // handlers receive and what SetDisplay looks up, so the spellings must agree: a lookup with an
    // unknown key yields null, which is then dereferenced. A non-empty text replaces the picture
    // altogether.
    auto button = [this](QToolBar *bar, const char *key, const QString &tip, QStyle::StandardPixmap icon,
                         const QString &text = QString(), const char *theme = nullptr) {
        QIcon image;
        if (text.isEmpty())
            image = theme ? QIcon::fromTheme(QString::fromLatin1(theme), style()->standardIcon(icon))
                          : style()->standardIcon(icon);
        QAction *a = bar->addAction(image, text);
        a->setObjectName(QString::fromLatin1(key));
        a->setToolTip(tip);
        Buttons.insert(a->objectName(), a);
        return a;
    };

    ToolbarFun = new QToolBar(QStringLiteral("常用"), this);
    ToolbarFun->setObjectName(QStringLiteral("Fun"));
    ToolbarFun->setMinimumHeight(px(390));
    button(ToolbarFun, "SelNew", QStringLiteral("新建"), QStyle::SP_FileIcon, QString(), "document-new");
    button(ToolbarFun, "SelOpen", QStringLiteral("打开"), QStyle::SP_DialogOpenButton, QString(), "document-open");
    button(ToolbarFun, "SelSave", QStringLiteral("保存"), QStyle::SP_DialogSaveButton, QString(), "document-save");
    // The style has no pictures for printing and the clipboard: without the
    // desktop's own, those buttons show their names rather than a picture
    // that means something else.
    auto themed = [](const char *theme, const QString &name) {
        return QIcon::hasThemeIcon(QString::fromLatin1(theme)) ? QString() : name;
    };
    button(ToolbarFun, "SelPrint", QStringLiteral("打印"), QStyle::SP_FileDialogDetailedView,
           themed("document-print", QStringLiteral("打印")), "document-print");
    button(ToolbarFun, "SelFind", QStringLiteral("查找"), QStyle::SP_FileDialogContentsView, QString(), "edit-find");
    button(ToolbarFun, "SelCut", QStringLiteral("剪切"), QStyle::SP_DialogDiscardButton,
           themed("edit-cut", QStringLiteral("剪切")), "edit-cut");
    button(ToolbarFun, "SelCopy", QStringLiteral("复制"), QStyle::SP_FileDialogNewFolder,
           themed("edit-copy", QStringLiteral("复制")), "edit-copy");
    button(ToolbarFun, "SelPaste", QStringLiteral("粘贴"), QStyle::SP_DialogApplyButton,
           themed("edit-paste", QStringLiteral("粘贴")), "edit-paste");
    connect(ToolbarFun, &QToolBar::actionTriggered, this,
            [this](QAction *a) { ToolbarFun_ButtonClick(a->objectName()); });

    ToolbarVar = new QToolBar(QStringLiteral("参照变量"), this);
    ToolbarVar->setObjectName(QStringLiteral("Var"));
    ToolbarVar->setMinimumHeight(px(375));
    ComboVar = new QComboBox(ToolbarVar);
    ComboVar->setObjectName(QStringLiteral("ComboVar"));
    ComboVar->setToolTip(QStringLiteral("变量"));
    // Integer division truncates: 3100 twips become 206 pixels, not 206.67.
    ComboVar->setFixedWidth(px(3100));
    ComboVar->setEditable(false);
    QAction *varSlot = ToolbarVar->addWidget(ComboVar);
    varSlot->setObjectName(QStringLiteral("SelVar"));
    button(ToolbarVar, "SelAddVar", QStringLiteral("添加"), QStyle::SP_ArrowRight, QStringLiteral("添加"));
    button(ToolbarVar, "SelDelVar", QStringLiteral("删除"), QStyle::SP_ArrowLeft, QStringLiteral("删除"));
    connect(ToolbarVar, &QToolBar::actionTriggered, this,
            [this](QAction *a) { ToolbarVar_ButtonClick(a->objectName()); });

    ToolbarFont = new QToolBar(QStringLiteral("格式"), this);
    ToolbarFont->setObjectName(QStringLiteral("Font"));
    ToolbarFont->setMinimumHeight(px(390));
    ComboFont = new QComboBox(ToolbarFont);
    ComboFont->setObjectName(QStringLiteral("ComboFont"));
    ComboFont->setToolTip(QStringLiteral("字体"));
    ComboFont->setFixedWidth(px(2500));
    ToolbarFont->addWidget(ComboFont)->setObjectName(QStringLiteral("SelFont"));
    ComboSize = new QComboBox(ToolbarFont);
    ComboSize->setObjectName(QStringLiteral("ComboSize"));
    ComboSize->setToolTip(QStringLiteral("大小"));
    ComboSize->setFixedWidth(px(800));
    ToolbarFont->addWidget(ComboSize)->setObjectName(QStringLiteral("SelSize"));
    // All six have a text, so the helper never asks the style for a picture and the icon argument
    // is only a filler.
    const struct {
        const char *key, *tip, *text;
    } formats[] = {{"SelBld", "粗体", "B"},   {"SelItl", "斜体", "I"},   {"SelUndrln", "下划线", "U"},
                   {"SelLft", "左对齐", "左"}, {"SelCnt", "居中", "中"}, {"SelRt", "右对齐", "右"}};
    for (const auto &f : formats) {
        QAction *a = button(ToolbarFont, f.key, QString::fromUtf8(f.tip), QStyle::SP_CustomBase,
                            QString::fromUtf8(f.text));
        a->setCheckable(true);
    }
    connect(ToolbarFont, &QToolBar::actionTriggered, this,
            [this](QAction *a) { ToolbarFont_ButtonClick(a->objectName()); });
    // The activated signal comes only from a choice by the user. Setting a box from code, as
    // Startup does, therefore does not run these handlers and cannot reformat a document.
    connect(ComboFont, &QComboBox::activated, this, [this] { ComboFont_Click(); });
    connect(ComboSize, &QComboBox::activated, this, [this] { ComboSize_Click(); });

    for (QToolBar *bar : {ToolbarFun, ToolbarVar, ToolbarFont}) {
        bar->setMovable(true);
        // The View menu entry built into each bar, and the main window's context menu disabled
        // below, would be further ways to hide a bar. With them gone, the marks in the toolbar
        // submenu cannot fall out of step that way.
        bar->toggleViewAction()->setVisible(false);
    }
    addToolBar(Qt::TopToolBarArea, ToolbarFun);
    addToolBar(Qt::TopToolBarArea, ToolbarVar);
    // The break puts the format bar on a second row, under the other two.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, ToolbarFont);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void frmMain::buildStatusBar()
{
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
    }
    // Two pixels of margin all round horizontally, one vertically, for the 30 by 19 modified mark;
    // the fixed size keeps the bar from shifting when the mark comes and goes.
    StatusPanels[2]->setFixedSize(34, 21);
    statusBar()->addWidget(StatusPanels[0], 1);
    statusBar()->addPermanentWidget(StatusPanels[1]);
    statusBar()->addPermanentWidget(StatusPanels[2]);
}

void frmMain::showError(const QString &text)
{
    win::messageBox(this, text, kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
}

// Reads the settings into the controls. A missing value gets its default written back at once,
// while a value that is present but blank counts as present; IsMissing makes that distinction. No
// document is open yet, so the command state set here is the empty one.
void frmMain::Startup()
{
    helpFile_ = MakePath(QStringLiteral("."), QStringLiteral("report.chm"));
    ShowWriteMode();

    EnumFonts();
    // Takes all names but the last. The lower bound matters because mid treats a negative length
    // as "to the end", which is not what an empty list should ask for.
    QStringList faces = FontNameList.mid(0, std::max<qsizetype>(0, FontNameList.size() - 1));
    faces.sort(Qt::CaseInsensitive);
    ComboFont->clear();
    ComboFont->addItems(faces);
    ComboSize->clear();
    ComboSize->addItems(FontSizeTexts());

    setWindowTitle(QStringLiteral("《Raxo》"));
    // Text after the tab is only displayed in the shortcut column; it registers no key. The other
    // edit entries get a real shortcut in buildMenus.
    mnuEditSub[7]->setText(QStringLiteral("粘贴(&P)\tCtrl+V"));

    rtfFilePath_ = WriteSettingDefaults(ProgramFolder());

    bool anyRecent = false;
    for (int i = 0; i < 4; ++i) {
        const QString stored = ReadSetting(settings::FileList, QString::number(i));
        // A missing slot is created empty. A stored value of nothing but spaces also gives an
        // empty slot and does not count as a recent file, so the separator below the slots stays
        // hidden if all four are like that.
        if (IsMissing(stored)) {
            WriteSetting(settings::FileList, QString::number(i), QString());
            setRecentItem(i, QString());
        } else {
            setRecentItem(i, stored.trimmed().isEmpty() ? QString() : stored);
            anyRecent = anyRecent || !stored.trimmed().isEmpty();
        }
    }
    mnuFileSub[13]->setVisible(anyRecent);

    QToolBar *bands[] = {ToolbarFun, ToolbarVar, ToolbarFont};
    // Setting names run from 1 to 4 while the arrays start at 0: "1" to "3" are the tool bars and
    // "4" is the status bar. The menu mark is set from the same value, so it starts in agreement
    // with what is shown.
    for (int i = 1; i <= 4; ++i) {
        const QString stored = ReadSetting(settings::BarState, QString::number(i));
        bool visible = true;
        if (IsMissing(stored))
            WriteSetting(settings::BarState, QString::number(i), FlagText(true));
        else
            visible = FlagSet(stored);
        if (i <= 3)
            bands[i - 1]->setVisible(visible);
        else
            statusBar()->setVisible(visible);
        mnuToolbarSub[i - 1]->setChecked(visible);
    }

    const QString fontName = ReadSetting(settings::DefaultFont, settings::FontName);
    if (IsMissing(fontName)) {
        SetComboText(ComboFont, QStringLiteral("宋体"));
        WriteSetting(settings::DefaultFont, settings::FontName, QStringLiteral("宋体"));
    } else {
        SetComboText(ComboFont, fontName);
    }
    // The style flags are only given defaults here; unlike the font name and size, they have no
    // control to load.
    for (const QString &flag : {settings::IsBld, settings::IsItl, settings::IsUndrln})
        if (IsMissing(ReadSetting(settings::DefaultFont, flag)))
            WriteSetting(settings::DefaultFont, flag, FlagText(false));
    const QString fontSize = ReadSetting(settings::DefaultFont, settings::FontSize);
    if (IsMissing(fontSize)) {
        SetComboText(ComboSize, QStringLiteral("9"));
        WriteSetting(settings::DefaultFont, settings::FontSize, QStringLiteral("9"));
    } else {
        SetComboText(ComboSize, fontSize);
    }
    const std::pair<QString, QString> page[] = {{settings::SizeValue, QStringLiteral("9639")},
                                                {settings::PageInfo, QStringLiteral("A4 210 * 297 mm")},
                                                {settings::PageOrient, QStringLiteral("0")}};
    // Each value is tested on its own, so a partly filled group keeps what it has and gains only
    // what it lacks.
    for (const auto &[value, text] : page)
        if (IsMissing(ReadSetting(settings::PageSize, value)))
            WriteSetting(settings::PageSize, value, text);

    // With no children the count is zero, so this disables the document commands and also calls
    // the lastDocumentClosed hook once at start-up, if it is set.
    SetDisplay(QString());

    if (hooks_.readVarNames) {
        QStringList names;
        QString error;
        // Cleared before the read, so a failure leaves an empty list. A failure also ends the
        // start-up here, and the table titles are then not built.
        ComboVar->clear();
        if (!hooks_.readVarNames(names, &error)) {
            showError(error);
            return;
        }
        for (const QString &n : names)
            ComboVar->addItem(n.trimmed());
        // A combo box selects the first item by itself when an empty list is filled; this takes
        // that choice away again.
        ComboVar->setCurrentIndex(-1);
    }
    if (hooks_.buildTableTitleList) {
        QString error;
        if (!hooks_.buildTableTitleList(&error)) {
            showError(error);
            return;
        }
    }
}

// The whole exit depends on each document agreeing. The first refusal ignores the event, lowers
// the exit flag and keeps the window open, but documents closed earlier in the loop are not
// brought back.
void frmMain::closeEvent(QCloseEvent *e)
{
    exiting_ = true;
    for (frmChild *child : Children()) {
        if (!child->close()) {
            exiting_ = false;
            e->ignore();
            return;
        }
    }
    exiting_ = false;
    // Runs only after the last document has agreed, so a cancelled exit writes nothing.
    Shutdown();
    e->accept();
}

void frmMain::Shutdown()
{
    for (int i = 0; i < 4; ++i)
        WriteSetting(settings::FileList, QString::number(i), RecentPath(i));
    QToolBar *bands[] = {ToolbarFun, ToolbarVar, ToolbarFont};
    // isHidden is used rather than the opposite of isVisible, because a bar counts as invisible
    // whenever its window is not on screen, and that would be stored as if the user had switched
    // it off.
    for (int i = 0; i < 3; ++i)
        WriteSetting(settings::BarState, QString::number(i + 1), FlagText(!bands[i]->isHidden()));
    WriteSetting(settings::BarState, QStringLiteral("4"), FlagText(!statusBar()->isHidden()));
    // The find and replace histories do not outlast the program. Value "0" stands as the test for
    // whether a list has been started, so a group without it is left untouched.
    for (const QString &group : {settings::FindList, settings::ReplaceList})
        if (!IsMissing(ReadSetting(group, QStringLiteral("0"))))
            win::regDeleteKey(win::HKEY_CURRENT_USER, SettingKey(group));
}

// ---- documents --------------------------------------------------------

QList<frmChild *> frmMain::Children() const
{
    // Builds a fresh list in creation order and leaves out subwindows of other types. Callers walk
    // this copy, so closing a window does not disturb the area's list under the loop.
    QList<frmChild *> list;
    for (QMdiSubWindow *w : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto *c = qobject_cast<frmChild *>(w))
            list.append(c);
    return list;
}

frmChild *frmMain::ActiveChild() const
{
    if (auto *c = qobject_cast<frmChild *>(mdiArea->activeSubWindow()))
        return c;
    // Without the focus (another program active) the area names no active
    // window; the current one is still the document the commands act on.
    return qobject_cast<frmChild *>(mdiArea->currentSubWindow());
}

// Null when no document is open; callers have to test it, as ShowWriteMode does.
richedit::RichTextBox *frmMain::ActiveTextBox() const
{
    frmChild *c = ActiveChild();
    return c ? c->RichTextBox1 : nullptr;
}

void frmMain::childActivated()
{
    // Brings the modified mark and the selection-dependent controls in line with the document now
    // in front. With no document only the typing mode is refreshed; SetDisplay clears the mark
    // when the last one closes.
    if (frmChild *c = ActiveChild()) {
        SetModifyFlag(c->IsChange);
        c->RichTextBox1_SelChange();
    }
    ShowWriteMode();
}

void frmMain::SetVarNames(const QStringList &names)
{
    // Refilled as at start-up: the names in the order given, none chosen.
    ComboVar->clear();
    for (const QString &n : names)
        ComboVar->addItem(n.trimmed());
    ComboVar->setCurrentIndex(-1);
}

// ---- command state ----------------------------------------------------

void frmMain::SetDisplay(const QString &szChildCaption, const frmChild *closing)
{
    // A window on its way out may still be in the area's list, so it is left out of the count, by
    // pointer if given and otherwise by caption. With two documents and one closing the count is 1
    // and commands stay on; with one it is 0. An empty caption leaves out only untitled windows.
    int count = 0;
    for (frmChild *c : Children()) {
        if (closing ? c != closing : c->caption() != szChildCaption)
            ++count;
    }
    const bool open = count > 0;
    if (!open && hooks_.lastDocumentClosed)
        hooks_.lastDocumentClosed();
    for (const char *key : {"SelSave", "SelPrint", "SelFind", "SelBld", "SelItl", "SelUndrln", "SelLft",
                            "SelCnt", "SelRt", "SelAddVar", "SelDelVar"})
        Buttons.value(QString::fromLatin1(key))->setEnabled(open);
    ComboFont->setEnabled(open);
    ComboSize->setEnabled(open);
    ComboVar->setEnabled(open);
    mnuFormat->menuAction()->setVisible(open);
    mnuEdit->menuAction()->setVisible(open);
    mnuWindow->menuAction()->setVisible(open);
    for (int i : {2, 4, 5, 7})
        mnuFileSub[i]->setEnabled(open);
    // Paste needs both an open document and RTF on the clipboard. Cut and copy are only switched
    // off here, when nothing is open; with a document open they keep their state.
    const bool paste = open && richedit::RichDocument::clipboardHasRtf();
    Buttons.value(QStringLiteral("SelPaste"))->setEnabled(paste);
    mnuEditSub[7]->setEnabled(paste);
    if (!open) {
        for (const char *key : {"SelCut", "SelCopy"})
            Buttons.value(QString::fromLatin1(key))->setEnabled(false);
        mnuEditSub[5]->setEnabled(false);
        mnuEditSub[6]->setEnabled(false);
        SetModifyFlag(false);
    }
}

void frmMain::updatePaste()
{
    // Neither the clipboard nor the open documents are checked here, unlike in SetDisplay, so the
    // caller must know that pasting is possible.
    Buttons.value(QStringLiteral("SelPaste"))->setEnabled(true);
    mnuEditSub[7]->setEnabled(true);
}

void frmMain::SetModifyFlag(bool bModified)
{
    // An empty pixmap clears the label, which keeps its fixed size.
    if (bModified)
        StatusPanels[2]->setPixmap(*modifiedPicture_);
    else
        StatusPanels[2]->setPixmap(QPixmap());
}

void frmMain::ShowWriteMode()
{
    // The active document's typing mode: the Insert key switches it.
    richedit::RichTextBox *box = ActiveTextBox();
    StatusPanels[1]->setText(box && box->overwriteMode() ? QStringLiteral("改写") : QStringLiteral("插入"));
}

void frmMain::SetAlignment(int alignment)
{
    // The number is cast without a range check, so callers must pass a value of
    // richedit::Alignment. Nothing happens when no document is open.
    if (frmChild *c = ActiveChild())
        c->document()->setSelAlignment(static_cast<richedit::Alignment>(alignment));
}

void frmMain::showRefusal(const richedit::FormatResult &r)
{
    // None returns silently, so a caller can pass on every result without testing it. The two
    // messages differ in what took place: protected text means the rest was formatted, a bad value
    // means nothing was changed.
    switch (r.refusal) {
    case richedit::FormatRefusal::None:
        return;
    case richedit::FormatRefusal::ProtectedText:
        win::messageBox(this, QStringLiteral("参照变量不能设置此格式，其余文字已设置。"), kHint, win::Buttons::Ok,
                        win::Icon::Information);
        return;
    case richedit::FormatRefusal::BadValue:
        win::messageBox(this, QStringLiteral("字体或字号无效，格式未改变。"), kHint, win::Buttons::Ok,
                        win::Icon::Information);
        return;
    }
}

// ---- Assist, Help, toolbar state and Window menus -----------------------

void frmMain::mnuAssistSub_Click(int index)
{
    switch (index) {
    case 0: {
        frmPathSet dlg(this);
        // Connected before Run because the dialog reports a new folder while it is open; the
        // connection ends with the dialog at the close of this block.
        connect(&dlg, &frmPathSet::RtfFilePathChanged, this, [this](const QString &f) { SetRtfFilePath(f); });
        dlg.Run();
        break;
    }
    case 1:
        if (hooks_.showVarSet)
            hooks_.showVarSet(this);
        break;
    case 2:
        if (hooks_.showNewReport)
            hooks_.showNewReport(this);
        break;
    default:
        break;
    }
}

void frmMain::mnuHelpSub_Click(int index)
{
    // Index 2 is the separator and falls through to the default.
    switch (index) {
    case 0:
        if (help_)
            help_->showContents(this, helpFile_);
        break;
    case 1:
        if (help_)
            help_->showSearch(this, helpFile_);
        break;
    case 3: {
        frmAbout about(this);
        win::prompter().exec(&about);
        break;
    }
    default:
        break;
    }
}

void frmMain::mnuToolbarSub_Click(int index)
{
    if (index < 0 || index > 3)
        return;
    QAction *item = mnuToolbarSub[index];
    // A click from the menu has turned the mark already; a call from the
    // program turns it here.
    if (sender() != item)
        item->setChecked(!item->isChecked());
    const bool on = item->isChecked();
    QToolBar *bands[] = {ToolbarFun, ToolbarVar, ToolbarFont};
    if (index < 3)
        bands[index]->setVisible(on);
    else
        statusBar()->setVisible(on);
}

void frmMain::mnuWindowSub_Click(int index)
{
    if (!ActiveChild())
        return;
    // Tiling takes only windows that are neither minimized nor hidden. Stacking order lists the
    // topmost window last, so it gets the lowest row or the rightmost column.
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : mdiArea->subWindowList(QMdiArea::StackingOrder))
        if (!w->isMinimized() && !w->isHidden())
            windows.append(w);
    const QRect area = mdiArea->viewport()->rect();
    switch (index) {
    case 0:
    case 1: {
        const int n = static_cast<int>(windows.size());
        // Division by n happens only inside the loop, so with all windows minimized n is 0 and
        // nothing is divided. An area 600 high with three windows gives rows of 200 at 0, 200 and
        // 400; a remainder stays uncovered at the edge.
        for (int i = 0; i < n; ++i) {
            QMdiSubWindow *w = windows[i];
            // Restored first, since a maximized window would not keep the size it is given next.
            w->showNormal();
            if (index == 0) {
                const int h = area.height() / n;
                w->setGeometry(0, i * h, area.width(), h);
            } else {
                const int wd = area.width() / n;
                w->setGeometry(i * wd, 0, wd, area.height());
            }
        }
        break;
    }
    case 2:
        mdiArea->cascadeSubWindows();
        break;
    case 3: {
        // Lines the minimized windows up along the bottom edge, each starting where the previous
        // one ends. There is no second row, so a long line runs past the right edge.
        int x = 0;
        for (QMdiSubWindow *w : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
            if (!w->isMinimized())
                continue;
            const QSize s = w->size();
            w->move(x, area.height() - s.height());
            x += s.width();
        }
        break;
    }
    default:
        break;
    }
}

void frmMain::fillWindowList()
{
    // removeAction only takes an entry out of the menu; the menu still owns it, so each one is
    // deleted as well or they would pile up with every opening.
    for (QAction *a : windowList_) {
        mnuWindow->removeAction(a);
        a->deleteLater();
    }
    windowList_.clear();
    const QList<frmChild *> children = Children();
    if (children.isEmpty())
        return;
    windowList_.append(mnuWindow->addSeparator());
    int n = 1;
    for (frmChild *c : children) {
        QString caption = c->caption();
        // A single ampersand would be taken as a mnemonic mark, so "A&B" is written "A&&B" to show
        // as it is. The caption is filled in after the number, so a percent sign in it is not
        // taken for a placeholder.
        caption.replace(u'&', QStringLiteral("&&"));
        QAction *a = mnuWindow->addAction(QStringLiteral("&%1 %2").arg(n++).arg(caption));
        a->setCheckable(true);
        a->setChecked(c == ActiveChild());
        // The guarded pointer turns null if the document is destroyed before the entry is chosen,
        // and the click then does nothing.
        connect(a, &QAction::triggered, this, [this, w = QPointer<frmChild>(c)] {
            if (w)
                mdiArea->setActiveSubWindow(w);
        });
        windowList_.append(a);
    }
}

} // namespace raxo
