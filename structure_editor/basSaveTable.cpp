#include "structure_editor/basSaveTable.h"

#include "structure_editor/basDataAccess.h"
#include "structure_editor/basDatabaseProcess.h"

#include "platform/dao/dao.h"

#include <QDir>

#include <algorithm>
#include <utility>

namespace quarno {

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// The catalogue rows are read and written for the program-wide path and
// table code; for the time of a save they name the table being saved.
class CatalogueTarget {
public:
    CatalogueTarget(const QString &path, const QString &code)
        : path_(std::exchange(DatabasePath, path)), code_(std::exchange(CurrentTableCode, code))
    {
    }
    ~CatalogueTarget()
    {
        DatabasePath = path_;
        CurrentTableCode = code_;
    }
    CatalogueTarget(const CatalogueTarget &) = delete;
    CatalogueTarget &operator=(const CatalogueTarget &) = delete;

private:
    QString path_;
    QString code_;
};

// The first cell that must be filled in before a save: the caption and the
// print caption where they can be edited, and every shown cell of an
// inserted row that can be edited.
bool findEmptyEntry(const Sheet &sheet, int lastRow, const std::vector<int> &inserted, SaveResult &result)
{
    auto refuse = [&result](int col, int row, const char *text) {
        result.refusedCol = col;
        result.refusedRow = row;
        result.error = u8(text);
        return true;
    };
    for (int r = 1; r <= lastRow; ++r)
        for (int c : {colCaption, colPrintCaption})
            if (!sheet.isLocked(c, r) && sheet.text(c, r).trimmed().isEmpty())
                return refuse(c, r, "该单元格数据不能为空！");
    for (int row : inserted)
        for (int c = colCaption; c <= colPrintCaption; ++c)
            if (!sheet.isLocked(c, row) && sheet.text(c, row).trimmed().isEmpty())
                return refuse(c, row, "该行数据不能为空！");
    return false;
}

// The engine type of a column type shown in the grid; 0 for none.
int fieldTypeOfColumnType(const QString &type)
{
    if (type == u8("文本"))
        return dbText;
    if (type == u8("整数"))
        return dbLong;
    if (type == u8("小数"))
        return dbDouble;
    if (type == u8("日期"))
        return dbDate;
    return 0;
}

// The change of the data table, planned on sheet: drops the fields of
// deleted rows, renames the fields of user-added rows after their rows and
// creates the fields of inserted rows. False with the reason in *error when a
// step failed.
bool ApplyStructureChanges(Sheet &sheet, int lastRow, const QString &code, const QString &path,
                           const std::vector<int> &inserted, const QStringList &deleted, QString *error)
{
    auto failed = [error](const QString &why) {
        *error = why.isEmpty() ? dao::errorText(dao::ErrGeneric) : why;
        return false;
    };

    // 1. Fields of deleted columns.
    if (!deleted.isEmpty()) {
        FieldDefs list;
        for (int i = 0; i < deleted.size(); ++i)
            SetFieldDefinition(list, i + 1, deleted[i], 0, 0, false, 0, 0, true);
        if (!SyncTableFields(path, code, list) || DbError)
            return failed(DbErrorText);
    }

    // 2. User-added columns take the number of their row.
    std::vector<std::pair<int, int>> up, down; // (row, number in the name)
    for (int r = 1; r <= lastRow; ++r) {
        if (sheet.text(colRole, r) != QLatin1String("-1"))
            continue;
        const QString name = sheet.text(colFieldName, r);
        if (name.isEmpty())
            continue;
        const QString digits = name.mid(8);
        bool isNumber = !digits.isEmpty();
        for (QChar ch : digits)
            isNumber = isNumber && ch.isDigit() && ch.unicode() < 128;
        if (!isNumber)
            continue; // not a name of ours: it keeps it
        const int number = digits.toInt(&isNumber);
        if (!isNumber || number == r)
            continue;
        (number > r ? up : down).push_back({r, number});
    }
    std::reverse(down.begin(), down.end());
    for (const auto *group : {&up, &down})
        for (const auto &entry : *group) {
            const int r = entry.first;
            const QString oldName = sheet.text(colFieldName, r);
            const QString newName = QStringLiteral("NewField") + QString::number(r);
            sheet.setText(colFieldName, r, newName);
            RenamePhysicalField(path, code, oldName, newName);
            if (DbError)
                return failed(DbErrorText);
        }

    // 3. Fields of inserted columns.
    if (!inserted.empty()) {
        InitNewColumnRows(sheet, inserted, lastRow);
        FieldDefs list;
        int i = 0;
        for (int r : inserted) {
            const int t = fieldTypeOfColumnType(sheet.text(colType, r));
            if (t == 0)
                return failed(dao::errorText(dao::ErrConversion));
            bool okSize = true;
            const QString sizeText = sheet.text(colInputWidth, r).trimmed();
            const int size = sizeText.isEmpty() ? 0 : sizeText.toInt(&okSize);
            if (!okSize)
                return failed(dao::errorText(dao::ErrConversion));
            SetFieldDefinition(list, ++i, sheet.text(colFieldName, r), t, size, false, t == dbText ? 2 : 1, 0,
                               false);
        }
        if (!SyncTableFields(path, code, list) || DbError)
            return failed(DbErrorText);
    }
    return true;
}

// A transaction of the workspace that is rolled back unless committed.
class Transaction {
public:
    explicit Transaction(dao::Workspace &ws) : ws_(ws) { ws_.beginTrans(); }
    ~Transaction()
    {
        if (!open_)
            return;
        try {
            ws_.rollback();
        } catch (const dao::Error &) {
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit()
    {
        ws_.commitTrans();
        open_ = false;
    }

private:
    dao::Workspace &ws_;
    bool open_ = true;
};

// The change of the data table and the rewrite of the column definitions,
// planned on plan, as one transaction. False with the reason and its
// database error number when a step failed.
bool commitSave(const SaveRequest &request, int lastRow, SheetCopy &plan, QString &error, int &errorNumber)
{
    dao::Workspace &ws = dao::defaultWorkspace();
    // Holds the file open for the whole save.
    dao::Database holder;
    ClearDbError();
    if (!OpenProjectDatabase(ws, holder, request.databasePath, false)) {
        error = DbErrorText;
        errorNumber = DbErrorNumber;
        return false;
    }
    // A file carrying triggers would run code of its own on our changes:
    // nothing is written into it.
    try {
        if (holder.holdsTriggers()) {
            error = QStringLiteral("数据库文件“") + QDir::toNativeSeparators(request.databasePath)
                    + QStringLiteral("”中含有触发器，不能保存！");
            errorNumber = 0;
            holder.close();
            return false;
        }
    } catch (const dao::Error &e) {
        error = e.description();
        errorNumber = e.number();
        holder.close();
        return false;
    }
    bool ok = false;
    try {
        Transaction transaction(ws);
        const bool structureChanged = !request.insertedRows.empty() || !request.deletedFieldNames.isEmpty();
        ok = !structureChanged
             || ApplyStructureChanges(plan, lastRow, request.tableCode, request.databasePath, request.insertedRows,
                                      request.deletedFieldNames, &error);
        if (!ok) {
            errorNumber = DbErrorNumber;
        } else if (!SaveColumnDefinitions(plan)) {
            ok = false;
            error = LastDataError();
            errorNumber = LastDataErrorNumber();
        } else {
            transaction.commit();
        }
    } catch (const dao::Error &e) {
        ok = false;
        error = e.description();
        errorNumber = e.number();
    }
    holder.close();
    return ok;
}

} // namespace

SaveResult SaveTable(const SaveRequest &request)
{
    SaveResult result;
    const int n = LastUsedRow(request.sheet);
    if (findEmptyEntry(request.sheet, n, request.insertedRows, result))
        return result;

    // Planned on a copy of the sheet: the caller's sheet takes the result
    // only once it is committed.
    CatalogueTarget target(request.databasePath, request.tableCode);
    SheetCopy plan = request.sheet;
    QString error;
    int errorNumber = 0;
    if (!commitSave(request, n, plan, error, errorNumber)) {
        result.busy = IsDatabaseBusy(errorNumber, request.databasePath);
        result.error = error.isEmpty() ? dao::errorText(dao::ErrGeneric) : error;
        return result;
    }
    result.ok = true;
    result.sheet = std::move(plan);
    return result;
}

} // namespace quarno
