/*
 * Wraps one database and one recordset so that callers mostly see return values instead of engine
 * exceptions. Most members run through guarded, which records the error number and returns a
 * failure value; DataTrans lets errors through. dbTableOpen opens the recordset and begins a
 * transaction, edits and moves follow, and dbTableClose ends both. Transactions belong to the
 * shared default workspace, so pendingTrans_ counts those begun here and closing rolls back just
 * that many.
 */
#include "conversion/shell/clsDbFunc.h"

#include "platform/win/prompter.h"

namespace lirvane {

// Only dao::Error is caught; other exceptions reach the caller. The error number is cleared after
// the work succeeds, so LastError describes the latest guarded call.
template <class T, class F>
T clsDbFunc::guarded(T onError, F &&work)
{
    try {
        T result = work();
        lastError_ = 0;
        return result;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return onError;
    }
}

void clsDbFunc::closeAll()
{
    // A transaction still pending here is rolled back so that nothing
    // half-done stays.
    rs_.close();
    while (pendingTrans_ > 0) {
        try {
            dao::defaultWorkspace().rollback();
        } catch (const dao::Error &) {
        }
        // Counted down even when the rollback fails, otherwise the loop would not end.
        --pendingTrans_;
    }
    db_.close();
}

clsDbFunc::~clsDbFunc()
{
    // Releasing the object closes the database.
    closeAll();
}

bool clsDbFunc::IsEOF() const
{
    try {
        // Caught here and not through guarded, so asking for the position leaves the last error as
        // it was. Answering true on an error lets a loop that runs until the end stop.
        return rs_.eof();
    } catch (const dao::Error &) {
        return true;
    }
}

bool clsDbFunc::IsBOF() const
{
    try {
        return rs_.bof();
    } catch (const dao::Error &) {
        return true;
    }
}

bool clsDbFunc::dbOpen(const QString &, const QString &, const QString &strFullPathFileName)
{
    const bool opened = guarded(false, [&] {
        db_ = dao::defaultWorkspace().openDatabase(strFullPathFileName, false, false);
        return true;
    });
    if (!opened) {
        // guarded has just stored the error number, which selects the message for a file in use.
        const QString text = lastError_ == dao::ErrLocked
            ? QStringLiteral("文件 ") + strFullPathFileName + QStringLiteral(" 不能被打开, 有用户正在使用.")
            : QStringLiteral("文件 ") + strFullPathFileName + QStringLiteral(" 不能被打开.");
        win::messageBox(nullptr, text, QStringLiteral("Lirvane"), win::Buttons::Ok, win::Icon::None);
    }
    return opened;
}

bool clsDbFunc::dbClose()
{
    return guarded(false, [&] {
        // Closing a database that is not open counts as a failure; the throw inside guarded is
        // what sets the last error.
        if (!db_.isOpen())
            throw dao::Error(dao::ErrInvalidOperation);
        closeAll();
        return true;
    });
}

bool clsDbFunc::dbOpenRecSet(const QString &source, int mode, std::optional<int> options)
{
    return guarded(false, [&] {
        // A table whose stored name carries blanks opens by that name; any
        // other source is taken without the blanks around it.
        const QString exact = db_.findTable(source);
        rs_ = db_.openRecordset(exact == source ? source : source.trimmed(), mode, options.value_or(0));
        return true;
    });
}

int clsDbFunc::dbTableOpen(int &iDataNum, const QString &strSQL, int iOpenMode, std::optional<int> varOptions)
{
    // An unknown mode falls back to a dynaset instead of failing.
    if (iOpenMode != OpenTable && iOpenMode != OpenDynaset && iOpenMode != OpenSnapshot)
        iOpenMode = OpenDynaset;
    if (!db_.isOpen()) {
        // Set by hand because this test runs outside guarded.
        lastError_ = dao::ErrInvalidOperation;
        return -1;
    }
    int result = varOptions.value_or(0);
    if (!dbOpenRecSet(strSQL, iOpenMode, varOptions)) {
        // The second attempt replaces the caller's options with ReadOnly and does not combine the
        // two.
        if (!dbOpenRecSet(strSQL, iOpenMode, ReadOnly))
            return -1;   // the last error is the read-only attempt's
        result = ReadOnly;
    }
    return guarded(-1, [&] {
        dao::defaultWorkspace().beginTrans();
        // Counted only once the transaction has begun, so a failed begin is not rolled back later.
        ++pendingTrans_;
        // Both ends at once mean an empty recordset, where a move would fail. Otherwise moving to
        // the last record first makes the count complete, and the cursor then returns to the
        // start.
        if (rs_.bof() && rs_.eof()) {
            iDataNum = 0;
        } else {
            rs_.moveLast();
            iDataNum = rs_.recordCount();
            rs_.moveFirst();
        }
        return result;
    });
}

// The count drops only after the engine call succeeds; if that throws, the transaction still
// counts as pending and closeAll will try to roll it back.
void clsDbFunc::dbEndTrans(bool fRollBack)
{
    if (fRollBack)
        dao::defaultWorkspace().rollback();
    else
        dao::defaultWorkspace().commitTrans();
    if (pendingTrans_ > 0)
        --pendingTrans_;
}

bool clsDbFunc::dbTableClose(bool fRollBack)
{
    return guarded(false, [&] {
        if (pendingTrans_ == 0)
            throw dao::Error(dao::ErrNoTransaction);
        // The transaction ends before the recordset is closed. When a commit throws, both are
        // still in place and the caller can call again to roll back.
        dbEndTrans(fRollBack);
        if (!rs_.isOpen())
            throw dao::Error(dao::ErrInvalidOperation);
        rs_.close();
        return true;
    });
}

// The recordset stays open across the change of transaction, so a long run of edits can be
// committed in portions. On success the pending count ends where it began.
void clsDbFunc::DataTrans(bool fRollBack)
{
    if (pendingTrans_ == 0)
        throw dao::Error(dao::ErrNoTransaction);
    dbEndTrans(fRollBack);
    dao::defaultWorkspace().beginTrans();
    ++pendingTrans_;
}

bool clsDbFunc::dbEditRecord(bool fAddNew)
{
    return guarded(false, [&] {
        if (fAddNew)
            rs_.addNew();
        else
            rs_.edit();
        return true;
    });
}

bool clsDbFunc::dbUpdateRecord()
{
    return guarded(false, [&] {
        // A recordset opened read-only is reported as ErrReadOnly before the update is tried.
        if (!rs_.updatable())
            throw dao::Error(dao::ErrReadOnly);
        rs_.update();
        return true;
    });
}

bool clsDbFunc::dbRecordMove(int iMode)
{
    return guarded(false, [&] {
        switch (iMode) {
        case 0: rs_.moveFirst(); break;
        case 1: rs_.moveLast(); break;
        case 2: rs_.moveNext(); break;
        case 3: rs_.movePrevious(); break;
        // An unknown mode still returns true and clears the last error.
        default: break;
        }
        return true;
    });
}

QVariant clsDbFunc::dbGetData(const QString &strField)
{
    // A failure and a Null both give an empty text; LastError tells them apart, being 0 after a
    // Null.
    return guarded(QVariant(QString()), [&]() -> QVariant {
        const int i = rs_.fieldIndex(strField);
        if (i < 0)
            throw dao::Error(dao::ErrItemNotFound, strField);
        const QVariant v = rs_.value(i);
        if (!v.isValid() || v.isNull())
            return QString();
        if (rs_.fieldDef(i).type == dao::FieldType::Date)
            return dao::valueText(v);   // "yyyy-mm-dd", the time of day dropped
        return v;
    });
}

bool clsDbFunc::dbSetData(const QString &strField, const QVariant &varData)
{
    return guarded(false, [&] {
        rs_.setValue(strField, varData);
        return true;
    });
}

bool clsDbFunc::dbExecuteSQL(const QString &strSQL)
{
    return guarded(false, [&] {
        db_.execute(strSQL);
        return true;
    });
}

// Despite its name, strSQL is used as the name of the new table, not as a statement. The table
// gets a single optional text field of size 50.
bool clsDbFunc::dbCreateWKTable(const QString &strSQL)
{
    return guarded(false, [&] {
        dao::TableDef t;
        t.name = strSQL;
        dao::FieldDef f;
        f.name = QStringLiteral("Field1");
        f.type = dao::FieldType::Text;
        f.size = 50;
        f.required = false;
        t.fields = {f};
        db_.createTable(t);
        return true;
    });
}

bool clsDbFunc::dbCreate(const QString &, const QString &, const QString &strFullPathFileName)
{
    return guarded(false, [&] {
        // The new database is closed at once and db_ is left untouched, so dbOpen has to follow
        // before it can be used.
        dao::defaultWorkspace().createDatabase(strFullPathFileName).close();
        return true;
    });
}

} // namespace lirvane
