/*
 * Reads and rewrites catalogue rows through DAO and turns the TableInf rows into the table tree.
 * InitFieldDefinitions has to run before a load or save, because the field lists it builds decide
 * which fields are read and in what order their values stand in a ValueRow. Loads and saves open
 * and close their own database, return false on failure and leave the reason in lastError and
 * lastErrorNumber until the next load or save resets them. Keyed loads and all saves pick their
 * rows by the global CurrentTableCode, so it must be set first.
 */
#include "structure_editor/basDataAccess.h"

#include "platform/dao/catalogue.h"
#include "platform/dao/dao.h"
#include "platform/win/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <iterator>

namespace quarno {

QString DatabasePath;
QString CurrentTableCode;
FieldDefinitions TableInfFields;
FieldDefinitions TableColInfFields;
std::vector<TableListEntry> TableList;

namespace {

QString lastError;
int lastErrorNumber = 0;

// Shows the hourglass for the life of the object and puts back what was
// shown before.
class WaitCursor {
public:
    // One created while the hourglass is already up puts it back as up, so a nested use does not
    // end the outer one early.
    WaitCursor() : previous_(win::waitCursorShown()) { win::setWaitCursor(true); }
    ~WaitCursor() { win::setWaitCursor(previous_); }

private:
    bool previous_;
};

// The value to store for a cell text: an empty text goes in as Null where
// the field takes no empty text.
QVariant storedValue(const dao::FieldDef &field, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const QString s = ValueText(v);
    // An empty text becomes Null in a number field, but stays empty in a text field that allows
    // zero length. A single blank is not empty and goes on as it is.
    if (s.isEmpty() && (!dao::isTextType(field.type) || !field.allowZeroLength))
        return QVariant();
    return s;
}

// Both catalogue tables keep the table code in their first field.
static_assert(int(catalogue::Inf::Code) == int(catalogue::ColInf::Code));
// Serves the WHERE and ORDER BY of either table; the assertion above is what lets one name do for
// both.
QString codeField() { return catalogue::fieldName(catalogue::Inf::Code); }

// A TableInf row of a table of values as a record (Null stays a null text).
catalogue::TableInfRow tableInfRecord(const ValueRow &row)
{
    QStringList texts;
    for (const QVariant &v : row) {
        QString s;
        if (v.isValid() && !v.isNull()) {
            s = ValueText(v);
            // A value that is present but gives a null text is made an empty one, so that isNull()
            // in FillTableTree means a database Null and nothing else.
            if (s.isNull())
                s = QLatin1String("");
        }
        texts.append(s);
    }
    return catalogue::fromValues<catalogue::TableInfRow>(texts);
}

} // namespace

void InitFieldDefinitions()
{
    static const char *const infCaptions[] = {"表名", "序号", "名称", "类型", "其他",
                                              "表类型", "分析方法", "父表", "父行", "试算方法"};
    // Captions are matched to fields by position. The assertion catches a missing or extra
    // caption, but not two that are swapped.
    static_assert(std::size(infCaptions) == catalogue::Inf::Count);
    TableInfFields.clear();
    for (int i = 0; i < catalogue::Inf::Count; ++i)
        TableInfFields.push_back({catalogue::fieldName(i), QString::fromUtf8(infCaptions[i]), 0, 0, 0});

    struct ColDef {
        const char *caption;
        int length, width, kind;
    };
    // The entries follow the order of the catalogue fields. InitColumnGrid places kinds 1 and 2
    // first and kind 0 after them, so changing a kind or the order moves grid columns and must be
    // matched in kFieldOfColumn.
    static const ColDef cols[] = {
        {"表名", 20, 15, 0},     {"列号", 12, 6, 0},      {"名称", 20, 10, 1},     {"类型", 12, 8, 2},
        {"输入宽度", 12, 10, 1}, {"小数位数", 12, 10, 1}, {"显示宽度", 20, 10, 1}, {"字段格式", 20, 12, 0},
        {"合计", 12, 10, 2},     {"字段名", 20, 10, 0},   {"字段类型", 12, 10, 0}, {"字段宽度", 12, 10, 0},
        {"小数宽度", 12, 10, 0}, {"打印宽度", 12, 10, 1}, {"打印位置", 12, 10, 2}, {"口令", 12, 10, 0},
        {"非口令", 12, 10, 0},   {"ADJUST", 12, 10, 0},   {"试算方法", 12, 10, 0}, {"打印字段", 12, 10, 1},
        {"默认宽度", 12, 8, 0},
    };
    static_assert(std::size(cols) == catalogue::ColInf::Count);
    TableColInfFields.clear();
    for (int i = 0; i < catalogue::ColInf::Count; ++i)
        TableColInfFields.push_back({catalogue::fieldName(i), QString::fromUtf8(cols[i].caption), cols[i].length,
                                     cols[i].width, cols[i].kind});
}

// The place in the recordset of each field; 3265 for a field it lacks.
static std::vector<int> fieldPlaces(const dao::Recordset &rs, const FieldDefinitions &fields)
{
    std::vector<int> index;
    for (const FieldDefinition &f : fields) {
        const int i = rs.fieldIndex(f.name);
        if (i < 0)
            throw dao::Error(dao::ErrItemNotFound, f.name);
        index.push_back(i);
    }
    return index;
}

QString ValueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::QString)
        return v.toString();
    return dao::valueText(v);
}

QString LastDataError() { return lastError; }

int LastDataErrorNumber() { return lastErrorNumber; }

bool IsDatabaseBusy(int errorNumber, const QString &path)
{
    if (errorNumber != dao::ErrLocked)
        return false;
    // The engine gives the same number for a file the user may not open.
    const QFileInfo file(path);
    // A missing file is neither readable nor writable, so it does not count as busy either.
    return file.isReadable() && file.isWritable();
}

QString DatabaseBusyText(const QString &path)
{
    return QStringLiteral("数据库文件“") + QDir::toNativeSeparators(path)
           + QStringLiteral("”正被其他程序使用，请稍后再试！");
}

// After false, rows may hold the records read before the failure, so use it only after true.
bool LoadTableRows(const QString &path, const QString &tableName, const FieldDefinitions &fields,
                   TableValues &rows, bool keyed)
{
    WaitCursor wait;
    rows.clear();
    lastError.clear();
    lastErrorNumber = 0;
    try {
        dao::Database db = dao::defaultWorkspace().openDatabase(path, false, false);
        // The table name is ours (a catalogue table); the code is a parameter.
        const QString table = u'[' + tableName + u']';
        // The keyed query asks for no order: rows come as the engine delivers them, and
        // FillColumnSheet puts them into grid rows in that sequence.
        dao::Recordset rs = keyed
                                ? db.openRecordset(QStringLiteral("SELECT * FROM %1 WHERE [%2] = ?").arg(table, codeField()),
                                                   dao::dbOpenSnapshot, 0, {CurrentTableCode})
                                : db.openRecordset(QStringLiteral("SELECT * FROM %1 ORDER BY [%2]").arg(table, codeField()),
                                                   dao::dbOpenSnapshot);
        // Looked up once before the loop, so a lacking field fails the load even when there are no
        // records.
        const std::vector<int> index = fieldPlaces(rs, fields);
        while (!rs.eof()) {
            ValueRow row;
            row.reserve(fields.size());
            for (int i : index)
                row.push_back(rs.value(i));
            rows.push_back(std::move(row));
            rs.moveNext();
        }
        rs.close();
        db.close();
        return true;
    } catch (const dao::Error &e) {
        lastError = e.description();
        lastErrorNumber = e.number();
        return false;
    }
}

bool SaveTableRows(const QString &path, const QString &tableName, const FieldDefinitions &fields,
                   const TableValues &rows)
{
    WaitCursor wait;
    lastError.clear();
    lastErrorNumber = 0;
    dao::Workspace &ws = dao::defaultWorkspace();
    // Declared outside the try so that the handler can close it after the rollback.
    dao::Database db;
    bool inTrans = false;
    try {
        db = ws.openDatabase(path, false, false);
        // The deletion and the new rows are one unit: a failure keeps the old rows.
        ws.beginTrans();
        // Set only once the transaction has begun, and cleared only after the commit: a failed
        // open needs no rollback, a failed commit still gets one.
        inTrans = true;
        // The deletion goes by CurrentTableCode, but each new row brings its own code field. The
        // rows must carry that same code, or the next save would not find them to replace.
        db.execute(QStringLiteral("DELETE FROM [%1] WHERE [%2] = ?").arg(tableName, codeField()), {CurrentTableCode});
        dao::Recordset rs = db.openRecordset(tableName, dao::dbOpenTable);
        const std::vector<int> index = fieldPlaces(rs, fields);
        for (const ValueRow &row : rows) {
            rs.addNew();
            // A row shorter than the field list leaves the remaining fields unset; surplus values
            // are ignored.
            for (size_t i = 0; i < index.size() && i < row.size(); ++i)
                rs.setValue(index[i], storedValue(rs.fieldDef(index[i]), row[i]));
            rs.update();
        }
        rs.close();
        ws.commitTrans();
        inTrans = false;
        db.close();
        return true;
    } catch (const dao::Error &e) {
        lastError = e.description();
        lastErrorNumber = e.number();
        if (inTrans) {
            // The error that caused the rollback is already stored, so a second one from the
            // rollback itself is dropped and does not hide it.
            try {
                ws.rollback();
            } catch (const dao::Error &) {
            }
        }
        db.close();
        return false;
    }
}

QString TableCaptionOf(const QString &code)
{
    // Codes are compared untrimmed, while node keys are trimmed, so a node key may miss an entry
    // whose code has outer blanks.
    for (const TableListEntry &e : TableList)
        if (e.code == code)
            return e.title;
    return QString();
}

QString NodeKey(const QTreeWidgetItem *node) { return node ? node->data(0, NodeKeyRole).toString() : QString(); }

QString NodeImage(const QTreeWidgetItem *node) { return node ? node->data(0, NodeImageRole).toString() : QString(); }

void SetNodeImage(QTreeWidgetItem *node, const QString &image, const ImageList &images)
{
    if (!node)
        return;
    // The key is kept beside the icon so that NodeImage can tell which image is shown. A key that
    // images lacks gives an empty icon.
    node->setData(0, NodeImageRole, image);
    node->setIcon(0, images.value(image));
}

std::vector<QTreeWidgetItem *> AllNodes(QTreeWidget *tree)
{
    std::vector<QTreeWidgetItem *> out;
    // The iterator goes depth first: a node, then its children, then its next sibling.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        out.push_back(*it);
    return out;
}

QTreeWidgetItem *FindNode(QTreeWidget *tree, const QString &key)
{
    for (QTreeWidgetItem *n : AllNodes(tree))
        if (NodeKey(n) == key)
            return n;
    return nullptr;
}

bool FillTableTree(QTreeWidget *tree, const ImageList &images)
{
    if (DatabasePath.isEmpty()) {
        tree->clear();
        return false;
    }
    TableValues rows;
    if (!LoadTableRows(DatabasePath, catalogue::TableInf, TableInfFields, rows, false)) {
        tree->clear();
        return false;
    }
    // Replaced only after the read has worked, so a failed read keeps the previous titles.
    TableList.clear();
    TableList.reserve(rows.size());
    tree->clear();

    QMap<QString, QTreeWidgetItem *> byKey;
    QTreeWidgetItem *last = nullptr;
    // A row that does not fit ends the loop without a report of its own; the count after the loop
    // notices. With four rows and a stop at the third, byKey holds two, and the tree is refused.
    for (const ValueRow &values : rows) {
        const catalogue::TableInfRow row = tableInfRecord(values);
        if (row.code.isNull() || row.number.isNull()
            || (row.title1.isNull() && row.title2.isNull() && row.title3.isNull()))
            break;
        TableList.push_back({row.code, row.title()});
        const QString key = row.code.trimmed();
        // Keys are trimmed, so two codes that differ only in outer blanks count as duplicates.
        if (byKey.contains(key)) {
            last = nullptr;
            break;
        }
        QTreeWidgetItem *node = nullptr;
        // This code makes the root, and its parent field is not looked at. All other rows need a
        // parent.
        if (row.code == QLatin1String("Table01")) {
            node = new QTreeWidgetItem(tree);
        } else {
            if (row.parent.isNull())
                break;
            // Only rows already handled are found here. As the rows come sorted by code, a
            // parent's code must sort before those of its children.
            QTreeWidgetItem *parent = byKey.value(row.parent.trimmed());
            if (!parent)
                break;
            node = new QTreeWidgetItem(parent);
        }
        node->setText(0, row.number.trimmed());
        node->setData(0, NodeKeyRole, key);
        SetNodeImage(node, QStringLiteral("TableUnOpen"), images);
        byKey.insert(key, node);
        last = node;
    }
    // A null last covers both an empty table and a duplicate key.
    if (!last || byKey.size() != int(rows.size())) {
        tree->clear();
        return false;
    }
    tree->scrollToItem(last);
    // Opens only the branch that leads to the last node.
    for (QTreeWidgetItem *p = last->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree->setRootIsDecorated(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return true;
}

} // namespace quarno
