/*
 * Carries catalogue records between their text members and the rows of the four catalogue tables.
 * Arrays of member pointers in field order tie each member to its field, so one set of templates
 * serves every record type. A read opens a snapshot, looks up the field positions once and fills
 * one record per row; a write opens the table and adds one row per record. On the way textOf and
 * storedOf keep Null apart from the empty text. No transaction is opened here, so grouping several
 * calls is left to the caller.
 */
#include "platform/dao/catalogue.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace catalogue {

namespace {

// The members of each record in field order, one entry per field.
constexpr QString TableEnvironRow::*kEnvMembers[] = {
    &TableEnvironRow::projectName, &TableEnvironRow::client,  &TableEnvironRow::baseYear,
    &TableEnvironRow::baseMonth,   &TableEnvironRow::baseDay, &TableEnvironRow::extra6,
    &TableEnvironRow::extra7,      &TableEnvironRow::holder,  &TableEnvironRow::leader,
    &TableEnvironRow::appraiser,   &TableEnvironRow::firm,    &TableEnvironRow::chartCode,
};
// The count is checked at build time, the order is not: two swapped entries would compile and
// exchange the contents of their fields on every read and write.
static_assert(std::size(kEnvMembers) == Env::Count);

constexpr QString TableInfRow::*kInfMembers[] = {
    &TableInfRow::code,   &TableInfRow::number, &TableInfRow::title1, &TableInfRow::title2,
    &TableInfRow::title3, &TableInfRow::type,   &TableInfRow::method, &TableInfRow::parent,
    &TableInfRow::parentRow, &TableInfRow::calcMode,
};
static_assert(std::size(kInfMembers) == Inf::Count);

constexpr QString TableColInfRow::*kColInfMembers[] = {
    &TableColInfRow::code,          &TableColInfRow::number,        &TableColInfRow::caption,
    &TableColInfRow::type,          &TableColInfRow::inputWidth,    &TableColInfRow::decimals,
    &TableColInfRow::displayWidth,  &TableColInfRow::format,        &TableColInfRow::total,
    &TableColInfRow::fieldName,     &TableColInfRow::fieldType,     &TableColInfRow::fieldWidth,
    &TableColInfRow::fieldDecimals, &TableColInfRow::printWidth,    &TableColInfRow::printPosition,
    &TableColInfRow::password,      &TableColInfRow::noPassword,    &TableColInfRow::role,
    &TableColInfRow::trial,         &TableColInfRow::printCaption,  &TableColInfRow::defaultWidth,
};
static_assert(std::size(kColInfMembers) == ColInf::Count);

constexpr QString TableExcelRow::*kExcelMembers[] = {&TableExcelRow::code};
static_assert(std::size(kExcelMembers) == Excel::Count);

// The fields of each table: a text of the size given, or the type given
// where the size is 0.
struct FieldShape {
    int size;
    dao::FieldType type;
};
constexpr FieldShape text(int size) { return {size, dao::FieldType::Text}; }

// Only the chart code, the twelfth entry, is not a text field. The record still holds it as text,
// which is why storedOf has to treat an empty text in such a field separately.
const FieldShape kEnvShapes[] = {text(100), text(100), text(4),   text(2),  text(2),   text(50),
                                 text(50),  text(100), text(20),  text(20), text(100), {0, dao::FieldType::Long}};
static_assert(std::size(kEnvShapes) == Env::Count);

// Entry 1, the column number, is the one Integer. The two captions, entries 2 and 19, get 100
// characters, the rest 30.
const FieldShape kColInfShapes[] = {
    text(30), {0, dao::FieldType::Integer}, text(100), text(30), text(30), text(30), text(30),
    text(30), text(30), text(30), text(30), text(30), text(30), text(30),
    text(30), text(30), text(30), text(30), text(30), text(100), text(30),
};
static_assert(std::size(kColInfShapes) == ColInf::Count);

// N comes from the array, so the table has exactly as many fields as there are shapes, named by
// position from Field1 on. Properties not set here keep the defaults of FieldDef.
template <size_t N>
dao::TableDef tableDef(const QString &name, const FieldShape (&shapes)[N])
{
    dao::TableDef def;
    def.name = name;
    for (size_t i = 0; i < N; ++i) {
        dao::FieldDef f;
        f.name = fieldName(int(i));
        f.type = shapes[i].type;
        f.size = shapes[i].size;
        def.fields.append(f);
    }
    return def;
}

template <class Row, size_t N>
QStringList valuesOf(const Row &row, QString Row::*const (&members)[N])
{
    QStringList out;
    out.reserve(qsizetype(N));
    for (auto m : members)
        out.append(row.*m);
    return out;
}

// The shorter side decides: three values for a TableInfRow set code, number and title1 and leave
// the other seven members null, while surplus values are ignored.
template <class Row, size_t N>
Row rowOf(const QStringList &values, QString Row::*const (&members)[N])
{
    Row row;
    for (size_t i = 0; i < N && qsizetype(i) < values.size(); ++i)
        row.*members[i] = values[qsizetype(i)];
    return row;
}

// A stored value as a record keeps it: Null as a null text.
QString textOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::QString) {
        QString s = v.toString();
        // QVariant::isNull is false for a null QString held in a variant, so such a value gets
        // this far. It is made an empty text, since a null text in a record must mean a Null
        // field.
        if (s.isNull())
            s = QLatin1String("");
        return s;
    }
    // Numbers take the database layer's text form: an Integer 2 in the column number becomes "2".
    return dao::valueText(v);
}

// A record's text as it is stored: a null text as Null, and an empty text
// as Null where the field takes no empty text.
QVariant storedOf(const dao::FieldDef &field, const QString &s)
{
    if (s.isNull())
        return QVariant();
    // An empty text holds no number, so an empty chart code or column number must go in as Null.
    // It reads back as a null text, which compares equal to the empty one it came from.
    if (s.isEmpty() && (!dao::isTextType(field.type) || !field.allowZeroLength))
        return QVariant();
    return s;
}

// The positions of the table's fields in a recordset. A field the table
// lacks is error 3265, except in the project header, where it is -1 (it
// reads as Null and is not written).
std::vector<int> fieldIndexes(const dao::Recordset &rs, const QString &table, int count)
{
    std::vector<int> index;
    for (int i = 0; i < count; ++i) {
        // The lookup goes by name because the queries use SELECT *, which returns the columns in
        // the table's own order.
        const int k = rs.fieldIndex(fieldName(i));
        // The error's detail names table and field, for example "TableInf.Field3".
        if (k < 0 && table != TableEnviron)
            throw dao::Error(dao::ErrItemNotFound, table + u'.' + fieldName(i));
        index.push_back(k);
    }
    return index;
}

template <class Row, size_t N>
std::vector<Row> readRows(const dao::Database &db, const QString &table, const QString &sql,
                          const QVariantList &params, QString Row::*const (&members)[N])
{
    dao::Database handle = db;   // shares the open database
    dao::Recordset rs = handle.openRecordset(sql, dao::dbOpenSnapshot, 0, params);
    // The fields are resolved before the first row is looked at, so a missing one is reported even
    // for an empty table.
    const std::vector<int> index = fieldIndexes(rs, table, int(N));
    std::vector<Row> out;
    while (!rs.eof()) {
        // A fresh record for each row: members whose index is -1 are skipped below and must stay
        // null, and the previous record has been moved from.
        Row row;
        for (size_t i = 0; i < N; ++i)
            if (index[i] >= 0)
                row.*members[i] = textOf(rs.value(index[i]));
        out.push_back(std::move(row));
        rs.moveNext();
    }
    rs.close();
    return out;
}

template <class Row, size_t N>
void writeRows(dao::Database &db, const QString &table, const std::vector<Row> &rows,
               QString Row::*const (&members)[N])
{
    dao::Recordset rs = db.openRecordset(table, dao::dbOpenTable);
    // This runs for an empty list of records too, so a missing field shows up even when there is
    // nothing to add.
    const std::vector<int> index = fieldIndexes(rs, table, int(N));
    for (const Row &row : rows) {
        // Each record needs the full sequence of addNew, setValue and update; the new row is
        // stored only by update.
        rs.addNew();
        for (size_t i = 0; i < N; ++i)
            if (index[i] >= 0)
                rs.setValue(index[i], storedOf(rs.fieldDef(index[i]), row.*members[i]));
        rs.update();
    }
    rs.close();
}

// The name is put between the brackets as it stands; the callers pass the table constants of the
// header.
QString selectAll(const QString &table) { return QStringLiteral("SELECT * FROM [%1]").arg(table); }

} // namespace

QString fieldName(int position) { return QStringLiteral("Field%1").arg(position + 1); }

// The table and the members of each record (given below).
template <class Row> struct Layout;

template <class Row> QStringList values(const Row &row) { return valuesOf(row, Layout<Row>::members); }

template <class Row> Row fromValues(const QStringList &values) { return rowOf<Row>(values, Layout<Row>::members); }

template <class Row> void appendRows(dao::Database &db, const std::vector<Row> &rows)
{
    writeRows(db, Layout<Row>::table(), rows, Layout<Row>::members);
}

// Each record: its table and members, and the functions made for it.
#define NUSK_CATALOGUE_RECORD(Row, tableName, memberList)                                                          \
    template <> struct Layout<Row> {                                                                               \
        static const QString &table() { return tableName; }                                                        \
        static constexpr auto &members = memberList;                                                               \
    };                                                                                                             \
    template QStringList values(const Row &);                                                                      \
    template Row fromValues<Row>(const QStringList &);                                                             \
    template void appendRows(dao::Database &, const std::vector<Row> &);
// The template bodies live in this source file, so other sources can link only against the types
// instantiated here. A new record type needs its own line, and its Layout must be specialised
// before the functions that use it are instantiated, as the macro does.
NUSK_CATALOGUE_RECORD(TableEnvironRow, TableEnviron, kEnvMembers)
NUSK_CATALOGUE_RECORD(TableInfRow, TableInf, kInfMembers)
NUSK_CATALOGUE_RECORD(TableColInfRow, TableColInf, kColInfMembers)
NUSK_CATALOGUE_RECORD(TableExcelRow, TableExcel, kExcelMembers)
#undef NUSK_CATALOGUE_RECORD

dao::TableDef tableEnvironDef() { return tableDef(TableEnviron, kEnvShapes); }

dao::TableDef tableInfDef()
{
    FieldShape shapes[Inf::Count];
    // All fields of TableInf are texts of 50, those holding numbers included, so the array is
    // filled instead of listed.
    std::fill(std::begin(shapes), std::end(shapes), text(50));
    dao::TableDef def = tableDef(TableInf, shapes);
    // The index bears the name of its field. Being unique, it lets each table code occur once.
    def.indexes = {dao::IndexDef{fieldName(Inf::Code), {fieldName(Inf::Code)}, true}};
    return def;
}

dao::TableDef tableColInfDef()
{
    dao::TableDef def = tableDef(TableColInf, kColInfShapes);
    // Not unique, because a table code is repeated on the row of each of its columns.
    def.indexes = {dao::IndexDef{fieldName(ColInf::Code), {fieldName(ColInf::Code)}, false}};
    return def;
}

dao::TableDef tableExcelDef()
{
    // An array of one, since tableDef takes the number of fields from the array's length.
    const FieldShape shapes[] = {text(50)};
    return tableDef(TableExcel, shapes);
}

void createCatalogue(dao::Database &db)
{
    db.createTable(tableEnvironDef());
    db.createTable(tableInfDef());
    db.createTable(tableColInfDef());
    db.createTable(tableExcelDef());
}

std::vector<TableEnvironRow> readTableEnviron(const dao::Database &db)
{
    return readRows(db, TableEnviron, selectAll(TableEnviron), {}, kEnvMembers);
}

std::vector<TableInfRow> readTableInf(const dao::Database &db)
{
    // The code is a text field, so the order is that of texts: "10" comes before "9".
    return readRows(db, TableInf, selectAll(TableInf) + QStringLiteral(" ORDER BY [%1]").arg(fieldName(Inf::Code)), {},
                    kInfMembers);
}

std::vector<TableColInfRow> readTableColInf(const dao::Database &db)
{
    // Without ORDER BY the rows are not sorted by column number; a caller that depends on that
    // order has to see to it.
    return readRows(db, TableColInf, selectAll(TableColInf), {}, kColInfMembers);
}

std::vector<TableColInfRow> readTableColInf(const dao::Database &db, const QString &code)
{
    // The code is bound as a parameter, so a quote in it needs no escaping. Only the field name is
    // written into the statement.
    return readRows(db, TableColInf, selectAll(TableColInf) + QStringLiteral(" WHERE [%1] = ?").arg(fieldName(ColInf::Code)),
                    {code}, kColInfMembers);
}

std::vector<TableExcelRow> readTableExcel(const dao::Database &db)
{
    return readRows(db, TableExcel, selectAll(TableExcel), {}, kExcelMembers);
}

} // namespace catalogue
