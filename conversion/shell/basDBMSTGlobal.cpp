/*
 * Opens and closes project databases and fills the TableRequest objects that ReadTableRows takes.
 * The two catalogue requests and TableInfRequestRow share one field array, so a row read through
 * either request is unpacked by the same positions. ReadChartCode runs the whole cycle by itself:
 * open, read one row, close, convert. The data folder comes from a function that has to be set
 * first; until then DataFolder gives an empty text.
 */
#include "conversion/shell/basDBMSTGlobal.h"

#include "conversion/shell/basMisc.h"

#include <iterator>

namespace lirvane {

qint32 G_ChartCode = 0;

// A static inside the function is built on first use, so the source can be set even while other
// globals are still being initialised.
static std::function<QString()> &dataFolderSource()
{
    static std::function<QString()> source;
    return source;
}

void SetDataFolderSource(std::function<QString()> source) { dataFolderSource() = std::move(source); }

QString DataFolder()
{
    const auto &s = dataFolderSource();
    // Calling an empty std::function would throw, so an unset source is tested for first.
    return s ? s() : QString();
}

bool OpenDbFile(DbHandle &db, const QString &folder, const QString &file)
{
    // A filled handle is refused because OpenProjectDb would close the database it holds.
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
        // CloseProjectDb leaves the handle filled when the close fails; the reset then drops this
        // reference anyway.
        db.reset();
    }
}

int MakeEnvironRequest(const DbHandle &db, TableRequest &request)
{
    using catalogue::Env;
    request.Db = db;
    request.Source = catalogue::TableEnviron;
    request.Fields.clear();
    for (int field : {Env::ProjectName, Env::Client, Env::Holder, Env::BaseYear, Env::BaseMonth, Env::BaseDay})
        request.Fields.append(catalogue::fieldName(field));
    // The result is the number of fields per row, the step a caller needs to index the flat list
    // of values.
    return 6;
}

// The TableInf fields of a catalogue request, in the order of its values.
static constexpr int kTableInfRequestFields[] = {
    catalogue::Inf::Code,   catalogue::Inf::Title1, catalogue::Inf::Title2,    catalogue::Inf::Title3,
    catalogue::Inf::Number, catalogue::Inf::Type,   catalogue::Inf::Parent,    catalogue::Inf::ParentRow,
    catalogue::Inf::CalcMode,
};
// Ties the array to the literal 9 that both catalogue requests return; a field added to one alone
// stops the build.
static_assert(std::size(kTableInfRequestFields) == 9);

static QStringList tableInfFields()
{
    QStringList fields;
    for (int field : kTableInfRequestFields)
        fields.append(catalogue::fieldName(field));
    return fields;
}

static QString selectTableInf() { return QStringLiteral("SELECT * FROM [") + catalogue::TableInf + QStringLiteral("]"); }

static QString byTableCode()
{
    return QStringLiteral(" ORDER BY [") + catalogue::fieldName(catalogue::Inf::Code) + QStringLiteral("]");
}

int MakeTableInfRequest(const DbHandle &db, TableRequest &request)
{
    request.Db = db;
    request.Source = selectTableInf() + QStringLiteral(" WHERE [") + catalogue::fieldName(catalogue::Inf::Code)
        + QStringLiteral("]<>") + u'"' + QStringLiteral("Table01") + u'"' + byTableCode();
    request.Fields = tableInfFields();
    return 9;
}

int MakeTableInfRequestAll(const DbHandle &db, TableRequest &request)
{
    request.Db = db;
    request.Source = selectTableInf() + byTableCode();
    request.Fields = tableInfFields();
    return 9;
}

catalogue::TableInfRow TableInfRequestRow(const QStringList &values, int f, int i)
{
    // Starts with a null text for each catalogue field, so positions the request does not cover
    // stay null.
    QStringList fields(catalogue::Inf::Count);
    // With f = 9, row 2 starts at 18 and its Title1 is at 19. A position past the end of values
    // yields a null text instead of failing.
    const qsizetype first = qsizetype(i) * f;
    for (int k = 0; k < int(std::size(kTableInfRequestFields)) && k < f; ++k)
        fields[kTableInfRequestFields[k]] = values.value(first + k);
    return catalogue::fromValues<catalogue::TableInfRow>(fields);
}

qint32 ReadChartCode(const QString &folder, const QString &file, bool *opened)
{
    DbHandle db;
    const bool open = OpenDbFile(db, folder, file);
    // Reported before the early return, so a caller can tell a chart code of 0 from a database
    // that did not open.
    if (opened)
        *opened = open;
    if (!open)
        return 0;
    TableRequest request;
    request.Db = db;
    request.Source = QStringLiteral("Select Top 1 * From ") + catalogue::TableEnviron;
    request.Fields = {catalogue::fieldName(catalogue::Env::ChartCode)};
    QStringList values;
    const int n = ReadTableRows(request, values);
    // The values are text copies, so the database can be closed before they are used. request.Db
    // still refers to the same object, but the close acts on that object and does not wait for the
    // last reference.
    CloseDbFile(db);
    if (n >= 1 && !values.isEmpty())
        return SafeCLng(values.first());
    return 0;
}

} // namespace lirvane
