#include "conversion/shell/frmMain.h"

#include "conversion/shell/RunDrivers.h"
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsEnviron.h"
#include "conversion/shell/frmAbout.h"
#include "conversion/shell/frmGauge.h"
#include "conversion/workbook/workbook_lifecycle.h"
#include "platform/win/files.h"
#include "platform/win/prompter.h"
#include "platform/win/twips.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

namespace lirvane {

namespace {

const QString kTitle = QStringLiteral("Lirvane");

// The list's columns: caption and width in twips.
struct ListColumn {
    const char16_t *caption;
    int twips;
};
constexpr ListColumn kListColumns[] = {
    {u"文件名", 1000}, {u"项目名称", 5000}, {u"委托单位", 5000}, {u"资产占有单位", 5000}, {u"评估基准日", 2000},
};

// The kind options: caption and place in twips.
struct KindOption {
    const char16_t *caption;
    QRect twips;
};
const KindOption kKindOptions[] = {
    {u"清查评估申报表", QRect(4700, 240, 2055, 240)},
    {u"清查评估明细表", QRect(7000, 240, 2055, 240)},
    {u"清查评估上报表", QRect(9300, 240, 2055, 240)},
};

// The title over the list. A long folder would run into the kind options:
// the title is shown shortened in its middle within the space left of them,
// and whole in its tip; text() is always the whole title.
class TitleLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width());
        style()->drawItemText(&painter, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

void setMenuActionsEnabled(const QList<QAction *> &actions, bool flag)
{
    for (QAction *a : actions) {
        a->setEnabled(flag);
        if (QMenu *m = a->menu())
            setMenuActionsEnabled(m->actions(), flag);
    }
}

// Sets the run's state back to that of no run: nothing of an earlier run
// (its backup above all) may be taken for this one's.
void clearRunState(RunContext &ctx)
{
    ctx.Jobs.clear();
    ctx.Backup = RunBackup{};
    ctx.TablesNotDone.clear();
    ctx.PartsLeftOut.clear();
    ctx.G_StepIndex = 0;
    ctx.G_StepCount = 0;
}

} // namespace

void EnableFormControls(QWidget *form, bool flag)
{
    if (!form)
        return;
    std::vector<QWidget *> todo{form};
    while (!todo.empty()) {
        QWidget *w = todo.back();
        todo.pop_back();
        for (QObject *o : w->children()) {
            auto *c = qobject_cast<QWidget *>(o);
            // Windows of their own (the progress window, a dialog) are not
            // the form's controls.
            if (!c || c->isWindow())
                continue;
            if (qobject_cast<QPushButton *>(c) || qobject_cast<QAbstractItemView *>(c)) {
                c->setEnabled(flag);
                continue;
            }
            if (auto *bar = qobject_cast<QMenuBar *>(c)) {
                setMenuActionsEnabled(bar->actions(), flag);
                continue;
            }
            todo.push_back(c);
        }
    }
}

frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    Drivers = {ExportDeclarationTables, ExportDetailTables, ExportReportTables, ImportDeclarationTables,
               ImportDetailTables};
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kTitle);
    // No maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildMenus();
    buildControls();
    Form_Load();
}

frmMain::~frmMain() { Form_Unload(); }

void frmMain::buildMenus()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const QString fileItems[4] = {QStringLiteral("生成Excel表(&E)"), QStringLiteral("Excel表读入(&I)"),
                                  QStringLiteral("-"), QStringLiteral("退出 (&X)")};
    for (int i = 0; i < 4; ++i) {
        if (i == 2) {
            FileSub[size_t(i)] = mnuFile->addSeparator();
            continue;
        }
        QAction *a = mnuFile->addAction(fileItems[i]);
        FileSub[size_t(i)] = a;
        if (i < 2)
            a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, i] { FileSub_Click(i); });
    }

    mnuOther = menuBar()->addMenu(QStringLiteral("设置(&S)"));
    mnuOther->setObjectName(QStringLiteral("mnuOther"));
    OtherSub[0] = mnuOther->addAction(QStringLiteral("路径设定(&P)"));
    connect(OtherSub[0], &QAction::triggered, this, [this] { OtherSub_Click(0); });

    mnuHelp = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    HelpSub[0] = mnuHelp->addAction(QStringLiteral("关于...(&A)"));
    connect(HelpSub[0], &QAction::triggered, this, [this] { HelpSub_Click(0); });
}

void frmMain::buildControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    central->setFixedSize(win::twipsToPixels(QSize(11625, 6630)));
    setCentralWidget(central);
    // The window keeps its size: no maximize button, no resizing.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The window's font, "System" 12 bold in the design; the buttons and
    // options use the dialog font at 9.75 points.
    QFont windowFont = font();
    windowFont.setPointSizeF(12);
    windowFont.setBold(true);
    QFont buttonFont = font();
    buttonFont.setPointSizeF(9.75);
    buttonFont.setBold(false);

    Frame1 = new QGroupBox(central);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(win::twipsToPixels(QRect(0, 0, 11620, 6015)));

    lblTitle = new TitleLabel(QStringLiteral("目录"), Frame1);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(windowFont);
    lblTitle->move(win::twipsToPixels(120), win::twipsToPixels(240));

    for (size_t i = 0; i < optTable.size(); ++i) {
        auto *o = new QRadioButton(QString::fromUtf16(kKindOptions[i].caption), Frame1);
        o->setObjectName(QStringLiteral("optTable%1").arg(i));
        o->setFont(buttonFont);
        QRect r = win::twipsToPixels(kKindOptions[i].twips);
        r.setHeight(std::max(r.height(), o->sizeHint().height()));
        r.setWidth(std::max(r.width(), o->sizeHint().width()));
        o->setGeometry(r);
        optTable[i] = o;
        connect(o, &QRadioButton::clicked, this, [this, i] { optTable_Click(int(i)); });
    }
    optTable[0]->setChecked(true);
    SetTitle(lblTitle->text());

    ListView1 = new QTreeWidget(Frame1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setFont(windowFont);
    ListView1->setGeometry(win::twipsToPixels(QRect(120, 600, 11415, 5295)));
    ListView1->installEventFilter(this);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1_DblClick(); });

    cmdOkCancel[0] = new QPushButton(QStringLiteral("执行"), central);
    cmdOkCancel[0]->setGeometry(win::twipsToPixels(QRect(8400, 6120, 1695, 375)));
    cmdOkCancel[1] = new QPushButton(QStringLiteral("退出"), central);
    cmdOkCancel[1]->setGeometry(win::twipsToPixels(QRect(10200, 6120, 1215, 375)));
    for (size_t i = 0; i < cmdOkCancel.size(); ++i) {
        QPushButton *b = cmdOkCancel[i];
        b->setObjectName(QStringLiteral("cmdOkCancel%1").arg(i));
        b->setFont(buttonFont);
        // Enter presses the button that has the focus.
        b->setAutoDefault(true);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdOkCancel_Click(int(i)); });
    }
    // 退出 is the cancel button: Esc anywhere in the window.
    escShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escShortcut_, &QShortcut::activated, this, [this] {
        if (cmdOkCancel[1]->isEnabled())
            cmdOkCancel[1]->click();
    });

    for (size_t i = 0; i < lstAux.size(); ++i) {
        lstAux[i] = new QListWidget(central);
        lstAux[i]->setObjectName(QStringLiteral("lstAux%1").arg(i));
        lstAux[i]->hide();
    }
    lstSheetList = new QListWidget(central);
    lstSheetList->setObjectName(QStringLiteral("lstSheetList"));
    lstSheetList->addItem(QStringLiteral("lstSheetList"));
    lstSheetList->hide();
    connect(lstSheetList, &QListWidget::itemDoubleClicked, this, [this] { lstSheetList_DblClick(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(0);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);

    // Tab order: the kind options, the list, then the buttons.
    setTabOrder(optTable[0], optTable[1]);
    setTabOrder(optTable[1], optTable[2]);
    setTabOrder(optTable[2], ListView1);
    setTabOrder(ListView1, cmdOkCancel[0]);
    setTabOrder(cmdOkCancel[0], cmdOkCancel[1]);
}

void frmMain::Form_Load()
{
    ctx_.Inprocess = false;
    G_Environ = std::make_unique<clsEnviron>(this);
    SetDataFolderSource([] { return EnvironFolder(1); });

    QStringList captions;
    for (const ListColumn &c : kListColumns)
        captions << QString::fromUtf16(c.caption);
    ListView1->setColumnCount(int(captions.size()));
    ListView1->setHeaderLabels(captions);
    for (int i = 0; i < int(std::size(kListColumns)); ++i) {
        ListView1->setColumnWidth(i, win::twipsToPixels(kListColumns[i].twips));
        ListView1->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Report view, one line selected at a time; lines stay in the order
    // they are added.
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);
    ListView1->header()->setSectionsClickable(false);
    ListView1->header()->setStretchLastSection(false);
    ClearLines();

    cmdOkCancel[0]->setEnabled(false);
    lstSheetList->clear();
    ctx_.SaveExcelType = checkedKind();
}

void frmMain::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    // Saves changed folders, which rebuilds this window's list: the window
    // still exists here. Folder settings another window made are its own.
    if (G_Environ && G_Environ->MainWindow() == this)
        G_Environ.reset();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // The run's own loop is still below this event; the progress window's
    // close is the way to stop it.
    if (running_) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Action();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

qint16 frmMain::checkedKind() const
{
    for (size_t i = 0; i < optTable.size(); ++i)
        if (optTable[i]->isChecked())
            return qint16(i);
    return 0;
}

// ---- the list -----------------------------------------------------------

void frmMain::ClearLines()
{
    ListView1->clear();
    lines_.clear();
}

void frmMain::AddLine(const ProjectLine &line)
{
    auto *item = new QTreeWidgetItem(
        QStringList{line.Name, line.ProjectName, line.Client, line.Holder, line.BaseDate});
    ListView1->addTopLevelItem(item);
    lines_.push_back(line);
}

void frmMain::FocusFirstLine()
{
    ListView1->setFocus();
    if (QTreeWidgetItem *first = ListView1->topLevelItem(0))
        ListView1->setCurrentItem(first);
}

void frmMain::SetTitle(const QString &title)
{
    lblTitle->setText(title);
    lblTitle->setToolTip(title);
    // Its own size, up to the first kind option.
    const int room = optTable[0]->x() - lblTitle->x() - win::twipsToPixels(90);
    const QSize hint = lblTitle->sizeHint();
    lblTitle->resize(std::max(0, std::min(hint.width(), room)), hint.height());
}

void frmMain::SetAction(const QString &caption, bool enabled)
{
    cmdOkCancel[0]->setText(caption);
    cmdOkCancel[0]->setEnabled(enabled);
}

void frmMain::SetModeChecked(int item, bool checked)
{
    if (item == 0 || item == 1)
        FileSub[size_t(item)]->setChecked(checked);
}

void frmMain::ClearSheetItems() { lstSheetList->clear(); }

// ---- handlers -----------------------------------------------------------

void frmMain::FileSub_Click(int index)
{
    // The menus are disabled during a run; a mode change must never reach
    // a run that is still going (its cancel reads the mode).
    if (running_)
        return;
    if (index == 3) {
        close();
        return;
    }
    if (index != 0 && index != 1)
        return;
    ClearLines();
    ctx_.Inprocess = false;
    if (index == 0) {
        optTable[2]->setEnabled(true);
        ctx_.SelectFlag = 1;
        FileSub[0]->setChecked(true);
        FileSub[1]->setChecked(false);
        ListProjects(*this);
    } else {
        // The menu item is checked by the time its handler runs; the mode is
        // import mode only from here on, so the kind options' handler below
        // does not list the workbooks: they are listed once, at the end.
        FileSub[1]->setChecked(false);
        optTable[2]->setEnabled(false);
        if (optTable[2]->isChecked()) {
            optTable[0]->setChecked(true);
            optTable_Click(0);
        }
        ctx_.SelectFlag = 2;
        FileSub[0]->setChecked(false);
        FileSub[1]->setChecked(true);
        ListWorkbooks(*this);
    }
}

void frmMain::optTable_Click(int)
{
    if (ctx_.Inprocess || running_) {
        // The kind of a run never changes.
        const size_t kind = size_t(ctx_.SaveExcelType);
        if (kind < optTable.size())
            optTable[kind]->setChecked(true);
        return;
    }
    ctx_.SaveExcelType = checkedKind();
    if (FileSub[1]->isChecked())
        ListWorkbooks(*this);
}

void frmMain::cmdOkCancel_Click(int index)
{
    if (index == 0)
        Action();
    else if (index == 1)
        close();
}

void frmMain::OtherSub_Click(int)
{
    if (running_ || !G_Environ)
        return;
    G_Environ->InputEnvrion(this);
}

void frmMain::HelpSub_Click(int)
{
    if (running_)
        return;
    frmAbout about(this);
    win::prompter().exec(&about);
}

void frmMain::ListView1_DblClick() { Action(); }

void frmMain::lstSheetList_DblClick() { Action(); }

void frmMain::Timer1_Timer()
{
    if (inTimer_)
        return;
    inTimer_ = true;
    win::pumpEvents();
    inTimer_ = false;
}

void frmMain::Action()
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = ListView1->indexOfTopLevelItem(selected.front());
    if (row < 0 || size_t(row) >= lines_.size())
        return;
    const qint16 mode = ctx_.SelectFlag;
    if (mode != 1 && mode != 2)
        return;
    if (ctx_.Inprocess || running_) {
        win::messageBox(this, QStringLiteral("没有选择数据!"), kTitle, win::Buttons::Ok, win::Icon::Information);
        return;
    }
    const QString name = lines_[size_t(row)].Name;
    const QString dataFolder = EnvironFolder(1);
    const QString workbookFolder = EnvironFolder(2);

    if (mode == 1) {
        ctx_.Inprocess = true;
        ctx_.Break = false;
        ctx_.Finished = false;
        // The list line's Index counts from 1.
        ctx_.SelectIndex = qint16(row + 1);
        ctx_.Project = lines_[size_t(row)];
        if (!ReadProjectChartCode(dataFolder, name)) {
            ctx_.Inprocess = false;
            return;
        }
        const qint16 kind = checkedKind();
        ctx_.SaveExcelType = kind;
        runDriver(kind == 0 ? kExportDeclaration : kind == 1 ? kExportDetail : kExportReport, name);
        return;
    }

    ctx_.SelectIndex = qint16(row + 1);
    ctx_.Project = lines_[size_t(row)];
    if (!ReadProjectChartCode(dataFolder, name))
        return;
    const qint32 stamp = ReadWorkbookChartCode(workbookFolder, name + QStringLiteral(".xls"));
    if (stamp == -1 || stamp != ctx_.G_ChartCode) {
        win::messageBox(this, QStringLiteral("数据格式不匹配或数据格式无法确认!"), kTitle, win::Buttons::Ok,
                        win::Icon::Information);
        return;
    }
    const qint16 kind = checkedKind();
    if (kind != 0 && kind != 1) {
        // Report workbooks are not read back; no run starts, so none is
        // left marked as in progress.
        win::messageBox(this, QStringLiteral("不支持导入上报表"), kTitle, win::Buttons::Ok, win::Icon::Information);
        return;
    }
    ctx_.Inprocess = true;
    ctx_.Break = false;
    ctx_.Finished = false;
    ctx_.SaveExcelType = kind;
    runDriver(kind == 0 ? kImportDeclaration : kImportDetail, name);
}

bool frmMain::ReadProjectChartCode(const QString &dataFolder, const QString &name)
{
    const QString file = name + QStringLiteral(".mdb");
    bool opened = false;
    ctx_.G_ChartCode = ReadChartCode(dataFolder, file, &opened);
    // A project that is there but does not open (another user holds it,
    // it is damaged) has just been named by the open: no run starts, and
    // nothing else is said about it. A missing one is the driver's to tell.
    return opened || !win::fileExists(dataFolder + file);
}

void frmMain::runDriver(int d, const QString &name)
{
    clearRunState(ctx_);
    ctx_.Folders = RunFolders{EnvironFolder(1), EnvironFolder(2), ProgramFolder()};
    for (size_t i = 0; i < lstAux.size(); ++i) {
        ctx_.lstAux[i].clear();
        for (int r = 0; r < lstAux[i]->count(); ++r)
            ctx_.lstAux[i] << lstAux[i]->item(r)->text();
    }
    ctx_.EnableFormControls = [this](bool flag) { EnableFormControls(this, flag); };
    ctx_.StartTimer = [this] {
        Timer1->setInterval(10);
        Timer1->start();
    };
    ctx_.StopTimer = [this] {
        Timer1->setInterval(0);
        Timer1->stop();
    };

    frmGauge gauge(ctx_, this);
    ctx_.Progress = &gauge;
    running_ = true;
    // During the run Esc belongs to the progress window (its cancel
    // request): the window's own Esc would take it while the progress
    // window, a tool window of this one, is active.
    escShortcut_->setEnabled(false);
    const Driver &driver = Drivers[size_t(d)];
    try {
        if (driver)
            driver(ctx_, gauge, name);
        else
            ctx_.Inprocess = false;
    } catch (...) {
        // An error that escaped the driver ends the run as a cancel does:
        // the workbook closed and this run's backup put back.
        ctx_.Break = true;
        if (ctx_.SelectFlag == 1)
            RestoreWorkbookBackup(ctx_);
        else
            RestoreDatabaseBackup(ctx_);
    }
    gauge.Unload();
    ctx_.Progress = nullptr;
    running_ = false;
    escShortcut_->setEnabled(true);
    // Whatever way the run ended, no run is in progress any more and the
    // window is usable again.
    ctx_.Inprocess = false;
    EnableFormControls(this, true);
    Timer1->setInterval(0);
    Timer1->stop();
    win::setWaitCursor(false);
}

} // namespace lirvane
