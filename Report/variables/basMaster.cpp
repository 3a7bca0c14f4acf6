/*
 * Reads and edits the VarList table of the master database and makes display texts from its table
 * and column rows. Values come in through rowOf and go out through setValues, so those two and
 * varListDef have to agree on the five columns. The functions that take a Database work on the
 * caller's open one and let errors through. BuildTableTitleList and the ReadVarNames with an error
 * text open the master database themselves and turn exceptions into false and a message.
 * TableTitleList is shared with the variable dialog, so it has to be built before that dialog
 * loads.
 */
#include "Report/variables/basMaster.h"

#include "Report/editor/basProduce.h"
#include "platform/win/conversions.h"
#include "platform/win/numbers.h"

namespace raxo {

// The position of an entry matters: frmAddVar fills its table box in this order and maps the
// chosen index straight back, so the list must not change while that dialog is open.
std::vector<TableTitle> TableTitleList;

namespace {

const QString kVarName = QStringLiteral("VarName");
const QString kVarDescribe = QStringLiteral("VarDescribe");
const QString kTableName = QStringLiteral("TableName");
const QString kFieldName = QStringLiteral("FieldName");
const QString kRecordNo = QStringLiteral("RecordNo");

// The name is bound as a parameter, so a quotation mark inside a name cannot break the statement.
const QString kSelectByName = QStringLiteral("SELECT * FROM VarList WHERE VarName = ?");

// A stored text as the catalogue uses it: Null as the empty text.
QString textOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("");
    return dao::valueText(v);
}

// Checks nothing: a row number outside 1..32767 comes through as it is, and an error raised while
// a column is read passes to the caller.
VarRow rowOf(const dao::Recordset &rs)
{
    VarRow row;
    row.name = textOf(rs.value(kVarName));
    row.describe = textOf(rs.value(kVarDescribe));
    row.table = textOf(rs.value(kTableName));
    row.field = textOf(rs.value(kFieldName));
    const QVariant no = rs.value(kRecordNo);
    // Null leaves recordNo without a value, which stays distinct from a stored 0: ReadVarListRows
    // keeps the first and leaves out the second.
    if (no.isValid() && !no.isNull())
        row.recordNo = no.toInt();
    return row;
}

// Fills only the pending record, so the caller must have called addNew or edit before and has to
// call update afterwards.
void setValues(dao::Recordset &rs, const VarRow &row)
{
    rs.setValue(kVarName, row.name);
    rs.setValue(kVarDescribe, row.describe);
    rs.setValue(kTableName, row.table);
    rs.setValue(kFieldName, row.field);
    // A missing number is written as an invalid QVariant, the counterpart of the test in rowOf.
    rs.setValue(kRecordNo, row.recordNo ? QVariant(*row.recordNo) : QVariant());
}

// Drops a pending add or edit after a failed write, keeping the first error.
void abandonEdit(dao::Recordset &rs)
{
    try {
        if (rs.editMode() != dao::dbEditNone)
            rs.cancelUpdate();
    } catch (const dao::Error &) {
    }
}

// A database error is asked for its own description first; other exceptions offer only what(),
// which is taken as text in the local 8-bit encoding.
QString errorDescription(const std::exception &e)
{
    if (const auto *d = dynamic_cast<const dao::Error *>(&e))
        return d->description();
    return QString::fromLocal8Bit(e.what());
}

dao::FieldDef textField(const QString &name, int size, bool required = false)
{
    dao::FieldDef f;
    f.name = name;
    f.type = dao::FieldType::Text;
    f.size = size;
    f.required = required;
    return f;
}

} // namespace

QString MasterPath() { return MakePath(QStringLiteral("."), kMasterFileName); }

dao::Database OpenMaster() { return dao::defaultWorkspace().openDatabase(MasterPath()); }

dao::TableDef varListDef()
{
    dao::TableDef def;
    def.name = kVarList;
    def.fields.append(textField(kVarName, 50, true));
    def.fields.append(textField(kVarDescribe, 255));
    def.fields.append(textField(kTableName, 50));
    def.fields.append(textField(kFieldName, 50));
    dao::FieldDef no;
    no.name = kRecordNo;
    no.type = dao::FieldType::Long;
    def.fields.append(no);
    // This unique index is what makes update fail in AppendVar and UpdateVar when another row
    // already has the name.
    def.indexes.append(dao::IndexDef{kVarName, {kVarName}, true});
    return def;
}

VarListRead ReadVarListRows(const dao::Database &db)
{
    VarListRead out;
    try {
        dao::Database handle = db;
        dao::Recordset rs = handle.openRecordset(kVarList, dao::dbOpenTable);
        // place counts the rows left out as well, so a nameless third row is reported as "第3条记录"
        // whatever happened to the first two.
        for (int place = 1; !rs.eof(); ++place, rs.moveNext()) {
            const QVariant name = rs.value(kVarName);
            const QString shown = name.isNull() || !name.isValid() ? QString() : dao::valueText(name).trimmed();
            const QString label = shown.isEmpty() ? QStringLiteral("第%1条记录").arg(place) : shown;
            std::optional<VarRow> row;
            // Only an overflow is settled here, at the cost of one row; other errors are thrown on
            // to the outer handler, which ends the reading.
            try {
                row = rowOf(rs);
            } catch (const dao::Error &e) {
                if (e.number() != dao::ErrOverflow)
                    throw;
                // a stored number the Long column cannot hold
            }
            if (!row || shown.isEmpty() || (row->recordNo && (*row->recordNo < 1 || *row->recordNo > 32767))) {
                out.leftOut << label;
                continue;
            }
            // The name goes in as stored, outer blanks included; the trimmed form serves only the
            // blank test and the label.
            out.rows.push_back(*row);
        }
        rs.close();
    } catch (const dao::Error &e) {
        out.error = e;
    }
    return out;
}

std::vector<VarRow> ReadVarList(const dao::Database &db, QStringList *leftOut)
{
    VarListRead read = ReadVarListRows(db);
    // Thrown before *leftOut is assigned, so after a failure the caller's list is unchanged.
    if (read.error)
        throw *read.error;
    if (leftOut)
        *leftOut = read.leftOut;
    // rows is a member of a local object, which a plain return would copy; the explicit move
    // avoids that.
    return std::move(read.rows);
}

QString LeftOutRowsText(const QStringList &leftOut)
{
    return QStringLiteral("参照变量表中以下记录不能作为参照变量使用，已略去：") + QStringLiteral("\r\n") +
           leftOut.join(QStringLiteral("、"));
}

void AppendVar(dao::Database &db, const VarRow &row)
{
    dao::Recordset rs = db.openRecordset(kVarList, dao::dbOpenTable);
    rs.addNew();
    try {
        setValues(rs, row);
        rs.update();
    } catch (...) {
        // The pending record is dropped first, then the bare throw passes on the error that
        // stopped the write.
        abandonEdit(rs);
        throw;
    }
    rs.close();
}

std::optional<VarRow> FindVar(const dao::Database &db, const QString &name)
{
    dao::Database handle = db;
    dao::Recordset rs = handle.openRecordset(kSelectByName, dao::dbOpenSnapshot, 0, {name});
    if (rs.eof())
        return std::nullopt;
    // The row is not filtered as in ReadVarListRows, so one with a RecordNo of 0 is returned here
    // although the list leaves it out.
    return rowOf(rs);
}

// name is the stored key and row.name may be a new one, so renaming is the same single update.
bool UpdateVar(dao::Database &db, const QString &name, const VarRow &row)
{
    dao::Recordset rs = db.openRecordset(kSelectByName, dao::dbOpenDynaset, 0, {name});
    if (rs.eof())
        return false;
    rs.edit();
    try {
        setValues(rs, row);
        rs.update();
    } catch (...) {
        abandonEdit(rs);
        throw;
    }
    rs.close();
    return true;
}

bool DeleteVar(dao::Database &db, const QString &name)
{
    return db.execute(QStringLiteral("DELETE * FROM VarList WHERE VarName = ?"), {name}) > 0;
}

bool VarNameExists(const dao::Database &db, const QString &name)
{
    QStringList values;
    return db.readText(QStringLiteral("SELECT VarName FROM VarList WHERE VarName = ?"), {kVarName}, values, {name}) > 0;
}

void CreateMaster(const QString &path, const std::vector<catalogue::TableInfRow> &tables,
                  const std::vector<catalogue::TableColInfRow> &columns, const std::vector<VarRow> &vars)
{
    dao::Workspace &ws = dao::defaultWorkspace();
    dao::Database db = ws.createDatabase(path);
    db.createTable(varListDef());
    db.createTable(masterTableInfDef());
    db.createTable(masterTableColInfDef());
    // The transaction covers the rows alone: the file and its three tables are made before it
    // starts, so a rollback takes back only the appended rows.
    ws.beginTrans();
    try {
        catalogue::appendRows(db, tables);
        catalogue::appendRows(db, columns);
        for (const VarRow &v : vars)
            AppendVar(db, v);
        ws.commitTrans();
    } catch (...) {
        ws.rollback();
        db.close();
        throw;
    }
    db.close();
}

bool ReadVarNames(const dao::Database &db, QStringList &names)
{
    names.clear();
    QStringList values;
    const int n = db.readText(QStringLiteral("SELECT VarName FROM VarList ORDER BY VarName"), {kVarName}, values);
    // One column is asked for, so values holds one text per row and i is the row.
    for (int i = 0; i < n; ++i)
        names.append(values[i].trimmed());
    return true;
}

bool ReadVarNames(QStringList &names, QString *error)
{
    names.clear();
    try {
        const dao::Database db = OpenMaster();
        return ReadVarNames(db, names);
    } catch (const std::exception &e) {
        names.clear();
        if (error)
            *error = errorDescription(e);
        return false;
    }
}

bool BuildTableTitleList(QString *error)
{
    TableTitleList.clear();
    try {
        const dao::Database db = OpenMaster();
        // Codes are trimmed here, so a later search has to trim only the code it looks for.
        for (const catalogue::TableInfRow &row : catalogue::readTableInf(db))
            TableTitleList.push_back({row.code.trimmed(), TableTitleText(row)});
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = errorDescription(e);
        return false;
    }
}

bool ReadsAsNumber(const QString &text)
{
    return !text.trimmed().isEmpty() && win::parseNumber(text).has_value();
}

// A name may contain letters and still be refused: "1E5" and "1D3" read as numbers, while "A1"
// does not.
bool IsValidVarName(const QString &name)
{
    const QString t = name.trimmed();
    return !t.isEmpty() && !ReadsAsNumber(t);
}

// "2.5" gives 2, "0.5" rounds to 0 and is refused, and "40000" is refused because the 16-bit
// conversion gives 0, although a Long could hold it.
std::optional<qint32> ParseRecordNo(const QString &text)
{
    if (!ReadsAsNumber(text))
        return std::nullopt;
    // SafeCInt gives 0 outside the range of a 16-bit integer.
    if (win::SafeCInt(text) < 1)
        return std::nullopt;
    return win::SafeCLng(text);
}

// The number "B1" is followed by nine blanks, so the titles start at the twelfth character
// whatever the number's length.
QString TableTitleText(const catalogue::TableInfRow &row)
{
    const QString number = row.number.trimmed().left(11).leftJustified(11, u' ');
    return number + row.title1.trimmed() + row.title2.trimmed() + row.title3.trimmed();
}

// Number "3" with the titles "A", "B" and "C" gives "3(A-BC)"; with an empty second title it gives
// "3(AC)".
QString TableCaptionText(const catalogue::TableInfRow &row)
{
    QString caption = row.number.trimmed() + u'(' + row.title1.trimmed();
    const QString part2 = row.title2.trimmed();
    if (!part2.isEmpty())
        caption += u'-' + part2;
    return caption + row.title3.trimmed() + u')';
}

// The result points into rows and is valid only while that vector lives and is not changed.
const catalogue::TableInfRow *FindTable(const std::vector<catalogue::TableInfRow> &rows, const QString &code)
{
    const QString wanted = code.trimmed();
    for (const catalogue::TableInfRow &r : rows)
        if (r.code.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

// An empty result can also mean that the column was found but its caption is blank.
QString FieldCaptionText(const std::vector<catalogue::TableColInfRow> &rows, const QString &code,
                         const QString &fieldName)
{
    const QString table = code.trimmed();
    const QString field = fieldName.trimmed();
    for (const catalogue::TableColInfRow &r : rows)
        if (r.code.trimmed().compare(table, Qt::CaseInsensitive) == 0
            && r.fieldName.trimmed().compare(field, Qt::CaseInsensitive) == 0)
            return r.caption.trimmed();
    return QString();
}

} // namespace raxo
