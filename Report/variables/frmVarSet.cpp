/*
 * Edits the variable catalogue inside one workspace transaction, which Load begins and which
 * leave, the close box or the destructor ends. Buttons, context menu and double click all meet in
 * cmdAddClick, which starts the command and reports its database errors. Add, change and delete
 * reach the database through database(), which refuses when no transaction is pending, and set
 * changed_ once a write has succeeded; leave asks about saving on the strength of that flag. After
 * an add or change the list is rebuilt from the database, whereas a delete takes out just its own
 * row.
 */
#include "Report/editor/basProduce.h"
#include "Report/variables/frmVarSet.h"

#include "Report/variables/basMaster.h"
#include "Report/variables/frmAddVar.h"
#include "platform/win/prompter.h"
#include "platform/win/twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace raxo {

namespace {

const QString kErrorTitle = QStringLiteral("错误信息");
const QString kNoticeTitle = QStringLiteral("提示信息");

// The columns of the list: key, heading and width in twips.
struct Column {
    const char *key;
    const char *heading;
    int width;
};
// The order must match the enum below, since Load takes keys and widths from here by column
// number.
const Column kColumns[] = {
    {"VarName", "变量名", 2200},    {"VarField", "参照字段", 1500}, {"VarRecordNo", "行数", 500},
    {"VarTable", "参照表", 4000}, {"VarDescribe", "描述", 3000},
};
// ColCount stays last: it is the number of columns, 5, and bounds the loop in Load. A new name
// here without a new row in kColumns would make that loop read past the array.
enum { ColName, ColField, ColRecordNo, ColTable, ColDescribe, ColCount };

} // namespace

frmVarSet::frmVarSet(QWidget *parent, RefillNames refill)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      refill_(std::move(refill))
{
    setObjectName(QStringLiteral("frmVarSet"));
    setWindowTitle(QStringLiteral("参照变量设置窗口"));
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    lvwVar = new QTreeWidget(this);
    lvwVar->setObjectName(QStringLiteral("lvwVar"));
    lvwVar->setToolTip(QStringLiteral("显示参照变量信息"));
    lvwVar->setRootIsDecorated(false);
    lvwVar->setUniformRowHeights(true);
    lvwVar->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwVar->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwVar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwVar->setContextMenuPolicy(Qt::CustomContextMenu);
    lvwVar->setColumnCount(0);
    lvwVar->setMinimumSize(win::twipsToPixels(9000), win::twipsToPixels(4000));

    const char *captions[] = {"添加(&A)", "编辑(&E)", "删除(&D)", "返回(&C)"};
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (int i = 0; i < 4; ++i) {
        cmdAdd[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        cmdAdd[i]->setObjectName(QStringLiteral("cmdAdd%1").arg(i));
        // Push buttons in a QDialog are auto-default, so Enter pressed in the list could trigger
        // one of them, Delete included.
        cmdAdd[i]->setAutoDefault(false);
        buttons->addWidget(cmdAdd[i]);
        // The index is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(cmdAdd[i], &QPushButton::clicked, this, [this, i] { cmdAddClick(i); });
    }
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(lvwVar, 1);
    outer->addLayout(buttons);

    setTabOrder(lvwVar, cmdAdd[0]);
    for (int i = 0; i < 3; ++i)
        setTabOrder(cmdAdd[i], cmdAdd[i + 1]);

    mnuRecEdit = new QMenu(QStringLiteral("记录编辑"), this);
    mnuRecEdit->setObjectName(QStringLiteral("mnuRecEdit"));
    const char *items[] = {"添加", "编辑", "删除"};
    for (int i = 0; i < 3; ++i) {
        mnuRecEdit_Sub[i] = mnuRecEdit->addAction(QString::fromUtf8(items[i]));
        // The three menu entries have the same order as the first three buttons, so an index means
        // the same command in both.
        connect(mnuRecEdit_Sub[i], &QAction::triggered, this, [this, i] { cmdAddClick(i); });
    }
    connect(lvwVar, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mnuRecEdit->popup(lvwVar->viewport()->mapToGlobal(pos)); });
    connect(lvwVar, &QTreeWidget::itemDoubleClicked, this, [this] { cmdAddClick(1); });
}

frmVarSet::~frmVarSet()
{
    // A window that goes without being closed leaves nothing pending.
    endTransaction();
}

void frmVarSet::Load()
{
    CentreOnScreen(this);
    changed_ = false;
    leaving_ = false;
    leftOutNamed_ = false;
    openError_ = dao::ErrFileNotFound;
    lvwVar->clear();
    try {
        db_ = OpenMaster();
        dao::defaultWorkspace().beginTrans();
        inTransaction_ = true;
    } catch (const dao::Error &e) {
        // When the open succeeds but beginTrans fails, the database is dropped as well, so that no
        // edit can run outside a transaction. The error number is kept for database() to repeat
        // later.
        db_ = dao::Database();
        openError_ = e.number();
        win::messageBox(this, e.description(), kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
    }

    lvwVar->setColumnCount(ColCount);
    QStringList headings;
    for (const Column &c : kColumns)
        headings << QString::fromUtf8(c.heading);
    lvwVar->setHeaderLabels(headings);
    for (int i = 0; i < ColCount; ++i) {
        lvwVar->headerItem()->setData(i, Qt::UserRole, QString::fromLatin1(kColumns[i].key));
        lvwVar->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
        lvwVar->setColumnWidth(i, win::twipsToPixels(kColumns[i].width));
    }

    if (db_.isOpen())
        FillVarList();
    // Without an open database the list is empty, so Edit and Delete go off here; Add stays
    // enabled and meets the check in database().
    setEditable(lvwVar->topLevelItemCount() > 0);
    changed_ = false;
}

void frmVarSet::Run()
{
    Load();
    win::prompter().exec(this);
}

dao::Database &frmVarSet::database()
{
    // A command given after a failed opening ends here with the number of that failure and the
    // master path, which cmdAddClick shows, instead of writing without a transaction.
    if (!db_.isOpen() || !inTransaction_)
        throw dao::Error(openError_, MasterPath());
    return db_;
}

void frmVarSet::FillVarList()
{
    lvwVar->clear();
    // The rows read before a failure stay in the list.
    VarListRead read;
    std::optional<dao::Error> error;
    try {
        read = ReadVarListRows(database());
    } catch (const dao::Error &e) {
        error = e;
    }
    // One message at most comes from the reads: an exception counts first, then the error returned
    // along with partly read rows, then a failure of the caption tables.
    if (!error)
        error = read.error;
    std::vector<catalogue::TableInfRow> tables;
    std::vector<catalogue::TableColInfRow> columns;
    // The caption tables are needed only when there are rows. If reading them fails, the variables
    // are still listed, with whatever captions can be found.
    if (!read.rows.empty()) {
        try {
            tables = catalogue::readTableInf(db_);
            columns = catalogue::readTableColInf(db_);
        } catch (const dao::Error &e) {
            if (!error)
                error = e;
        }
    }
    for (const VarRow &v : read.rows) {
        auto *item = new QTreeWidgetItem;
        item->setText(ColName, v.name.trimmed());
        item->setText(ColField, FieldCaptionText(columns, v.table, v.field));
        // A missing record number shows as a blank cell, which keeps it apart from a stored 0.
        item->setText(ColRecordNo, v.recordNo ? QString::number(*v.recordNo) : QString());
        const catalogue::TableInfRow *table = FindTable(tables, v.table);
        item->setText(ColTable, table ? TableCaptionText(*table) : QString());
        item->setText(ColDescribe, v.describe.trimmed());
        lvwVar->addTopLevelItem(item);
    }
    if (error)
        win::messageBox(this, error->description(), kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
    // The rows left out are named once, when the window opens.
    if (!read.leftOut.isEmpty() && !leftOutNamed_) {
        leftOutNamed_ = true;
        win::messageBox(this, LeftOutRowsText(read.leftOut), kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
    }
    // The first row is the default selection; addVar and changeVar move it afterwards with
    // selectKey.
    if (lvwVar->topLevelItemCount() > 0)
        lvwVar->setCurrentItem(lvwVar->topLevelItem(0));
}

QTreeWidgetItem *frmVarSet::selectedRow() const
{
    // setEditable switches off buttons but not the context menu, so Edit and Delete can still be
    // called on an empty list; null makes them return quietly.
    if (lvwVar->topLevelItemCount() == 0)
        return nullptr;
    const QList<QTreeWidgetItem *> chosen = lvwVar->selectedItems();
    // Ctrl+click can clear a single selection, and the current row then stands in for it.
    return chosen.isEmpty() ? lvwVar->currentItem() : chosen.first();
}

void frmVarSet::selectKey(const QString &key)
{
    for (int i = 0; i < lvwVar->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvwVar->topLevelItem(i);
        // The cells hold trimmed names, so the key must be trimmed too: " A " would not match "A".
        // Without a match the selection stays as it was.
        if (item->text(ColName) == key) {
            lvwVar->setCurrentItem(item);
            item->setSelected(true);
            lvwVar->scrollToItem(item);
            return;
        }
    }
}

void frmVarSet::setEditable(bool on)
{
    cmdAdd[1]->setEnabled(on);
    cmdAdd[2]->setEnabled(on);
}

void frmVarSet::cmdAddClick(int index)
{
    try {
        switch (index) {
        case 0: addVar(); break;
        case 1: changeVar(); break;
        case 2: deleteVar(); break;
        case 3: leave(); break;
        default: break;
        }
    } catch (const dao::Error &e) {
        win::messageBox(this, e.description(), kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
    }
}

void frmVarSet::addVar()
{
    // Fetched before the dialog opens, so a missing database is reported before the user has typed
    // anything.
    dao::Database &db = database();
    frmAddVar dialog(this);
    dialog.DoFlag = 0;
    dialog_ = &dialog;
    dialog.Run();
    // The dialog lives on this function's stack; the pointer is cleared as soon as Run returns so
    // that EditDialog does not hand out a dead object.
    dialog_ = nullptr;
    // DoFlag goes in as 0 for an add or 1 for a change, and 3 on return means there are values to
    // write.
    if (dialog.DoFlag != 3)
        return;
    AppendVar(db, VarRow{dialog.VarName, dialog.VarDescribe, dialog.TableName, dialog.FieldName, dialog.RecordNo});
    changed_ = true;
    FillVarList();
    selectKey(dialog.VarName.trimmed());
    if (!cmdAdd[1]->isEnabled())
        setEditable(true);
}

void frmVarSet::changeVar()
{
    QTreeWidgetItem *item = selectedRow();
    if (!item)
        return;
    const QString key = item->text(ColName);
    dao::Database &db = database();
    // The row is read again from the database because the list shows captions for table and field,
    // while the dialog is given the stored names.
    const std::optional<VarRow> row = FindVar(db, key);
    if (!row)
        return;
    frmAddVar dialog(this);
    dialog.VarName = row->name;
    dialog.VarDescribe = row->describe;
    dialog.TableName = row->table;
    dialog.FieldName = row->field;
    dialog.RecordNo = row->recordNo.value_or(0);
    dialog.DoFlag = 1;
    dialog_ = &dialog;
    dialog.Run();
    dialog_ = nullptr;
    if (dialog.DoFlag == 3) {
        // The row is located by its old name, so a rename works: key "A" finds the row and "B" is
        // written into it. The selection below then looks for "B".
        if (!UpdateVar(db, key, VarRow{dialog.VarName, dialog.VarDescribe, dialog.TableName, dialog.FieldName,
                                       dialog.RecordNo}))
            throw dao::Error(dao::ErrNoCurrentRecord, key);
        changed_ = true;
        FillVarList();
    }
    selectKey(dialog.VarName.trimmed());
}

void frmVarSet::deleteVar()
{
    QTreeWidgetItem *item = selectedRow();
    if (!item)
        return;
    const QString key = item->text(ColName);
    const int k = lvwVar->indexOfTopLevelItem(item) + 1;
    if (win::messageBox(this, QStringLiteral("确实要删除参照变量：") + key + QStringLiteral(" 吗？"), kNoticeTitle,
                        win::Buttons::YesNo, win::Icon::Information)
        != win::Answer::Yes)
        return;
    // The database row goes first; if that throws, the list still shows the variable.
    if (!DeleteVar(database(), key))
        throw dao::Error(dao::ErrNoCurrentRecord, key);
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    delete lvwVar->takeTopLevelItem(k - 1);
    changed_ = true;
    const int left = lvwVar->topLevelItemCount();
    if (left == 0) {
        setEditable(false);
        return;
    }
    // k is the 1-based place of the deleted row. With three rows, deleting the second gives k = 2,
    // left = 2 and index 1, the former third row; deleting the third gives min(3, 2) - 1 = 1, the
    // new last row.
    QTreeWidgetItem *next = lvwVar->topLevelItem(std::min(k, left) - 1);
    lvwVar->setCurrentItem(next);
    next->setSelected(true);
}

void frmVarSet::leave()
{
    if (changed_ && inTransaction_) {
        const win::Answer answer = win::messageBox(this, QStringLiteral("文件已改变，保存吗？"), kNoticeTitle,
                                                   win::Buttons::YesNo, win::Icon::Information);
        if (answer == win::Answer::Yes) {
            // The names are read inside the transaction, so that they are the
            // catalogue as saved; the main window's list is refilled only
            // once the save has gone through. A commit that fails keeps the
            // window open with its changes pending.
            QStringList names;
            ReadVarNames(db_, names);
            dao::defaultWorkspace().commitTrans();
            inTransaction_ = false;
            // The callback is optional, and calling an empty std::function would throw.
            if (refill_)
                refill_(names);
        }
    }
    // Rolls back after No or when nothing changed; after a commit the flag is already false and
    // this does nothing.
    endTransaction();
    // Tells closeEvent that the transaction is settled, should accept bring a close event.
    leaving_ = true;
    db_ = dao::Database();
    accept();
}

void frmVarSet::endTransaction()
{
    if (!inTransaction_)
        return;
    // Cleared before the rollback, so a rollback that fails is reported once and not tried again
    // by the destructor.
    inTransaction_ = false;
    try {
        dao::defaultWorkspace().rollback();
    } catch (const dao::Error &e) {
        win::messageBox(this, e.description(), kErrorTitle, win::Buttons::Ok, win::Icon::Critical);
    }
}

void frmVarSet::closeEvent(QCloseEvent *event)
{
    if (!leaving_) {
        // The close box: everything of this showing is undone, unasked.
        endTransaction();
        db_ = dao::Database();
    }
    QDialog::closeEvent(event);
}

void frmVarSet::keyPressEvent(QKeyEvent *event)
{
    // Esc leaves as "返回(&C)" does, asking before changes are dropped.
    if (!EscapePresses(event, cmdAdd[3]))
        QDialog::keyPressEvent(event);
}

void ShowVariableCatalogue(QWidget *owner, const frmVarSet::RefillNames &refill)
{
    // The window lives on the stack: refill runs before this function returns, and the destructor
    // rolls back whatever is still pending.
    frmVarSet window(owner, refill);
    window.Run();
}

} // namespace raxo
