#include "conversion/shell/clsDbFunc.h"

#include "platform/win/prompter.h"

namespace lirvane {

clsDbFunc::~clsDbFunc()
{
    // Releasing the object closes the database; a transaction still pending
    // here is rolled back so that nothing half-done stays.
    rs_.close();
    while (pendingTrans_ > 0) {
        try {
            dao::defaultWorkspace().rollback();
        } catch (const dao::Error &) {
        }
        --pendingTrans_;
    }
    db_.close();
}

bool clsDbFunc::IsEOF() const
{
    try {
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
    try {
        db_ = dao::defaultWorkspace().openDatabase(strFullPathFileName, false, false);
        lastError_ = 0;
        return true;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        const QString text = e.number() == dao::ErrLocked
            ? QStringLiteral("文件 ") + strFullPathFileName + QStringLiteral(" 不能被打开, 有用户正在使用.")
            : QStringLiteral("文件 ") + strFullPathFileName + QStringLiteral(" 不能被打开.");
        win::messageBox(nullptr, text, QStringLiteral("Lirvane"), win::Buttons::Ok, win::Icon::None);
        return false;
    }
}

bool clsDbFunc::dbClose()
{
    if (!db_.isOpen()) {
        lastError_ = dao::ErrInvalidOperation;
        return false;
    }
    rs_.close();
    while (pendingTrans_ > 0) {
        try {
            dao::defaultWorkspace().rollback();
        } catch (const dao::Error &) {
        }
        --pendingTrans_;
    }
    db_.close();
    lastError_ = 0;
    return true;
}

bool clsDbFunc::dbOpenRecSet(const QString &source, int mode, std::optional<int> options)
{
    try {
        // A table whose stored name carries blanks opens by that name; any
        // other source is taken without the blanks around it.
        const QString exact = db_.findTable(source);
        rs_ = db_.openRecordset(exact == source ? source : source.trimmed(), mode, options.value_or(0));
        return true;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return false;
    }
}

int clsDbFunc::dbTableOpen(int &iDataNum, const QString &strSQL, int iOpenMode, std::optional<int> varOptions)
{
    if (iOpenMode != OpenTable && iOpenMode != OpenDynaset && iOpenMode != OpenSnapshot)
        iOpenMode = OpenDynaset;
    if (!db_.isOpen()) {
        lastError_ = dao::ErrInvalidOperation;
        return -1;
    }
    int result = 0;
    if (dbOpenRecSet(strSQL, iOpenMode, varOptions)) {
        result = varOptions ? *varOptions : 0;
    } else if (dbOpenRecSet(strSQL, iOpenMode, ReadOnly)) {
        result = ReadOnly;
    } else {
        return -1;
    }
    try {
        dao::defaultWorkspace().beginTrans();
        ++pendingTrans_;
        if (rs_.bof() && rs_.eof()) {
            iDataNum = 0;
        } else {
            if (!dbRecordMove(1))
                return -1;
            iDataNum = rs_.recordCount();
            if (!dbRecordMove(0))
                return -1;
        }
        lastError_ = 0;
        return result;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return -1;
    }
}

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
    try {
        if (pendingTrans_ == 0)
            throw dao::Error(dao::ErrNoTransaction);
        dbEndTrans(fRollBack);
        if (!rs_.isOpen())
            throw dao::Error(dao::ErrInvalidOperation);
        rs_.close();
        lastError_ = 0;
        return true;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return false;
    }
}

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
    try {
        if (fAddNew)
            rs_.addNew();
        else
            rs_.edit();
        lastError_ = 0;
        return true;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return false;
    }
}

bool clsDbFunc::dbUpdateRecord()
{
    try {
        if (!rs_.updatable()) {
            lastError_ = dao::ErrReadOnly;
            return false;
        }
        rs_.update();
        lastError_ = 0;
        return true;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return false;
    }
}

bool clsDbFunc::dbRecordMove(int iMode)
{
    try {
        switch (iMode) {
        case 0: rs_.moveFirst(); break;
        case 1: rs_.moveLast(); break;
        case 2: rs_.moveNext(); break;
        case 3: rs_.movePrevious(); break;
        default: break;
        }
        lastError_ = 0;
        return true;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return false;
    }
}

QVariant clsDbFunc::dbGetData(const QString &strField)
{
    try {
        const int i = rs_.fieldIndex(strField);
        if (i < 0)
            throw dao::Error(dao::ErrItemNotFound, strField);
        const QVariant v = rs_.value(i);
        lastError_ = 0;
        if (!v.isValid() || v.isNull())
            return QString();
        if (rs_.fieldDef(i).type == dao::FieldType::Date)
            return dao::valueText(v);   // "yyyy-mm-dd", the time of day dropped
        return v;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return QString();
    }
}

bool clsDbFunc::dbSetData(const QString &strField, const QVariant &varData)
{
    try {
        rs_.setValue(strField, varData);
        lastError_ = 0;
        return true;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return false;
    }
}

bool clsDbFunc::dbExecuteSQL(const QString &strSQL)
{
    try {
        db_.execute(strSQL);
        lastError_ = 0;
        return true;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return false;
    }
}

bool clsDbFunc::dbCreateWKTable(const QString &strSQL)
{
    try {
        dao::TableDef t;
        t.name = strSQL;
        dao::FieldDef f;
        f.name = QStringLiteral("Field1");
        f.type = dao::FieldType::Text;
        f.size = 50;
        f.required = false;
        t.fields = {f};
        db_.createTable(t);
        lastError_ = 0;
        return true;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return false;
    }
}

bool clsDbFunc::dbCreate(const QString &, const QString &, const QString &strFullPathFileName)
{
    try {
        dao::defaultWorkspace().createDatabase(strFullPathFileName).close();
        lastError_ = 0;
        return true;
    } catch (const dao::Error &e) {
        lastError_ = e.number();
        return false;
    }
}

} // namespace lirvane
