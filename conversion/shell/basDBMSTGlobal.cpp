#include "conversion/shell/basDBMSTGlobal.h"

#include "conversion/shell/basMisc.h"

namespace lirvane {

qint32 G_ChartCode = 0;

static std::function<QString()> &dataFolderSource()
{
    static std::function<QString()> source;
    return source;
}

void SetDataFolderSource(std::function<QString()> source) { dataFolderSource() = std::move(source); }

QString DataFolder()
{
    const auto &s = dataFolderSource();
    return s ? s() : QString();
}

bool OpenDbFile(DbHandle &db, const QString &folder, const QString &file)
{
    if (db)
        return false;
    return OpenProjectDb(db, folder, file);
}

bool OpenProjectInDataFolder(DbHandle &db, const QString &file)
{
    const QString folder = DataFolder();
    return OpenDbFile(db, folder, file);
}

void CloseDbFile(DbHandle &db)
{
    if (db) {
        CloseProjectDb(db);
        db.reset();
    }
}

int MakeEnvironRequest(const DbHandle &db, TableRequest &request)
{
    request.Db = db;
    request.Source = QStringLiteral("TableEnviron");
    request.Fields = {QStringLiteral("Field1"), QStringLiteral("Field2"), QStringLiteral("Field8"),
                      QStringLiteral("Field3"), QStringLiteral("Field4"), QStringLiteral("Field5")};
    return 6;
}

static QStringList tableInfFields()
{
    return {QStringLiteral("Field1"), QStringLiteral("Field3"), QStringLiteral("Field4"),
            QStringLiteral("Field5"), QStringLiteral("Field2"), QStringLiteral("Field6"),
            QStringLiteral("Field8"), QStringLiteral("Field9"), QStringLiteral("Field10")};
}

int MakeTableInfRequest(const DbHandle &db, TableRequest &request)
{
    request.Db = db;
    request.Source = QStringLiteral("SELECT * FROM [") + QStringLiteral("TableInf") + QStringLiteral("]")
        + QStringLiteral(" WHERE [") + QStringLiteral("Field1") + QStringLiteral("]<>") + u'"'
        + QStringLiteral("Table01") + u'"' + QStringLiteral(" ORDER BY [") + QStringLiteral("Field1")
        + QStringLiteral("]");
    request.Fields = tableInfFields();
    return 9;
}

int MakeTableInfRequestAll(const DbHandle &db, TableRequest &request)
{
    request.Db = db;
    request.Source = QStringLiteral("SELECT * FROM [") + QStringLiteral("TableInf") + QStringLiteral("]")
        + QStringLiteral(" ORDER BY [") + QStringLiteral("Field1") + QStringLiteral("]");
    request.Fields = tableInfFields();
    return 9;
}

qint32 ReadChartCode(const QString &folder, const QString &file)
{
    DbHandle db;
    if (!OpenDbFile(db, folder, file))
        return 0;
    TableRequest request;
    request.Db = db;
    request.Source = QStringLiteral("Select Top 1 * From ") + QStringLiteral("TableEnviron");
    request.Fields = {QStringLiteral("Field12")};
    QStringList values;
    const int n = ReadTableRows(request, values);
    CloseDbFile(db);
    if (n >= 1 && !values.isEmpty())
        return SafeCLng(values.first());
    return 0;
}

} // namespace lirvane
