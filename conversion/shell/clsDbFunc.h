// Lirvane's access object to one project database: open, close, one
// recordset at a time (each inside a transaction of its own), moves, field
// reads and writes, statements.
#pragma once

#include "platform/dao/dao.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace lirvane {

class clsDbFunc {
public:
    // Open modes and options of dbTableOpen.
    enum { OpenTable = 1, OpenDynaset = 2, OpenSnapshot = 4 };
    enum { DenyWrite = 1, ReadOnly = 4 };
    // Field types told apart by dbGetData.
    enum { TypeDate = 8, TypeTime = 22 };

    clsDbFunc() = default;
    ~clsDbFunc();
    clsDbFunc(const clsDbFunc &) = delete;
    clsDbFunc &operator=(const clsDbFunc &) = delete;

    const dao::Database &DB() const { return db_; }
    dao::Recordset &RecSet() { return rs_; }
    // End of file / beginning of file; true when there is no recordset.
    bool IsEOF() const;
    bool IsBOF() const;

    // Opens an existing file shared, for reading and writing. On failure shows
    // "文件 <path> 不能被打开." (", 有用户正在使用." when another user holds it).
    bool dbOpen(const QString &strSystemDB, const QString &strUserName, const QString &strFullPathFileName);
    bool dbClose();

    // Opens a recordset on a table name or SELECT and begins a transaction.
    // Returns the options it opened with (0 when none were given), 4 when it
    // could only be opened read-only, -1 when nothing is open. iDataNum
    // receives the record count (the real count, 32-bit).
    int dbTableOpen(int &iDataNum, const QString &strSQL, int iOpenMode,
                    std::optional<int> varOptions = std::nullopt);
    // Ends the recordset's transaction (commit, or roll back) and closes it.
    bool dbTableClose(bool fRollBack);
    bool dbEditRecord(bool fAddNew);
    bool dbUpdateRecord();
    // 0 first, 1 last, 2 next, 3 previous; other values move nothing.
    bool dbRecordMove(int iMode);
    // The field's value; dates as "yyyy-mm-dd"; Null and any failure as "".
    QVariant dbGetData(const QString &strField);
    bool dbSetData(const QString &strField, const QVariant &varData);
    bool dbExecuteSQL(const QString &strSQL);
    // Commits or rolls back and begins anew. Throws dao::Error.
    void DataTrans(bool fRollBack);

    bool dbCreateWKTable(const QString &strSQL);
    bool dbCreate(const QString &strSystemDB, const QString &strUserName, const QString &strFullPathFileName);

    // The engine error number of the last failed member (0 after success).
    int LastError() const { return lastError_; }

private:
    void dbEndTrans(bool fRollBack);
    bool dbOpenRecSet(const QString &source, int mode, std::optional<int> options);
    // Runs one piece of engine work and returns its result, clearing the last
    // error; an engine error becomes the last error and the result onError.
    template <class T, class F>
    T guarded(T onError, F &&work);
    // Closes the recordset, rolls back every transaction still pending and
    // closes the database.
    void closeAll();

    dao::Database db_;
    dao::Recordset rs_;
    int pendingTrans_ = 0;   // transactions begun by dbTableOpen and not ended
    int lastError_ = 0;
};

} // namespace lirvane
