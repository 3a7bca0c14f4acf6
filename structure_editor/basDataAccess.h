// Access to the catalogue tables of a project database: the field
// definitions of TableInf and TableColInf, keyed and whole-table reads into a
// table of values, the rewrite of one table code's rows, table titles and the
// table tree.
#pragma once

#include <QIcon>
#include <QMap>
#include <QString>
#include <QVariant>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace quarno {

// One field of a catalogue table as the editor knows it.
struct FieldDefinition {
    QString name;
    QString caption;
    int length = 0;   // edit length in characters (TableColInf only)
    int width = 0;    // grid column width in characters (TableColInf only)
    int kind = 0;     // 0 hidden, 1 shown, 2 shown as a list (TableColInf only)
};
using FieldDefinitions = std::vector<FieldDefinition>;

// A table of values: one row per record read, one entry per field of the
// definitions used; an invalid QVariant is Null.
using ValueRow = std::vector<QVariant>;
using TableValues = std::vector<ValueRow>;

struct TableListEntry {
    QString code;
    QString title;
};

// Program-wide values.
extern QString DatabasePath;       // the project database chosen with File > Open
extern QString CurrentTableCode;   // the code of the open table
extern FieldDefinitions TableInfFields;
extern FieldDefinitions TableColInfFields;
extern std::vector<TableListEntry> TableList;

// The images of the tree and the toolbar, by key.
using ImageList = QMap<QString, QIcon>;

// Roles under which a tree node keeps its key and the key of its image.
constexpr int NodeKeyRole = Qt::UserRole + 1;
constexpr int NodeImageRole = Qt::UserRole + 2;

void InitFieldDefinitions();

// The value as text ("" for Null).
QString ValueText(const QVariant &v);

// Reads the table: keyed, the rows whose Field1 equals CurrentTableCode in
// stored order; otherwise all rows ordered by Field1. False on any failure.
bool LoadTableRows(const QString &path, const QString &tableName, const FieldDefinitions &fields,
                   TableValues &rows, bool keyed);

// Replaces the rows of CurrentTableCode by rows, in their order, as one unit.
// False on any failure (the old rows then stay).
bool SaveTableRows(const QString &path, const QString &tableName, const FieldDefinitions &fields,
                   const TableValues &rows);

// The description of the last failure of a read or write ("" when none).
QString LastDataError();
// The database error number of that failure (0 when none).
int LastDataErrorNumber();

// Whether a failure with the database error number met a project database
// that another program holds (it waited for the file and gave up).
bool IsDatabaseBusy(int errorNumber, const QString &path);
// The message for a project database that another program holds.
QString DatabaseBusyText(const QString &path);

// The title of the first TableList entry whose code is exactly code.
QString TableCaptionOf(const QString &code);

// Fills the tree from TableInf of DatabasePath. False, with an empty tree,
// when TableInf cannot be read or does not form a tree.
bool FillTableTree(QTreeWidget *tree, const ImageList &images);

// Node helpers.
QString NodeKey(const QTreeWidgetItem *node);
QString NodeImage(const QTreeWidgetItem *node);
void SetNodeImage(QTreeWidgetItem *node, const QString &image, const ImageList &images);
QTreeWidgetItem *FindNode(QTreeWidget *tree, const QString &key);
// The nodes of the tree in the order they were added.
std::vector<QTreeWidgetItem *> AllNodes(QTreeWidget *tree);

} // namespace quarno
