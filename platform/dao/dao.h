// Project databases: our database layer over SQLite 3.
//
// A project database is one SQLite file laid out by the convention in
// docs/project-database.md. The layer gives the programs what they expect of
// a desktop database engine: a default workspace with nested transactions,
// databases opened by path (never created by an open), recordsets of the
// kinds table, dynaset and snapshot, fields typed as Boolean, Byte, Integer,
// Long, Currency, Single, Double, Date, Text(n) and Memo with the engine's
// conversions, a small set of SQL forms, and table, field and index
// definitions. Failures are thrown as dao::Error with the engine's numbers.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace dao {

// ---------------------------------------------------------------- errors

enum ErrorNumber : int {
    ErrOverflow = 6,              // numeric value out of range of the field
    ErrGeneric = 3000,            // any other failure of the store
    ErrTableExists = 3010,
    ErrRecordNotEditing = 3020,   // Update or CancelUpdate without AddNew or Edit
    ErrNoCurrentRecord = 3021,
    ErrDuplicate = 3022,
    ErrFileNotFound = 3024,
    ErrReadOnly = 3027,
    ErrNoTransaction = 3034,
    ErrLocked = 3051,
    ErrTooFewParameters = 3061,
    ErrNoSuchTable = 3078,
    ErrInvalidSql = 3129,
    ErrFieldTooSmall = 3163,
    ErrRecordDeleted = 3167,
    ErrFieldExists = 3191,
    ErrInvalidOperation = 3219,
    ErrDatabaseExists = 3204,
    ErrItemNotFound = 3265,
    ErrFieldInIndex = 3280,
    ErrRequired = 3314,
    ErrZeroLength = 3315,
    ErrNotADatabase = 3343,
    ErrIndexExists = 3375,
    ErrConversion = 3421,
};

// The short description of an error number.
QString errorText(int number);

class Error : public std::exception {
public:
    explicit Error(int number, const QString &detail = QString());
    int number() const { return number_; }
    // The description, with the detail (a name, a path) where there is one.
    QString description() const;
    QString detail() const { return detail_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    int number_;
    QString detail_;
    QByteArray what_;
};

// ---------------------------------------------------------------- types

enum class FieldType : int {
    Boolean = 1,
    Byte = 2,
    Integer = 3,   // 16 bits
    Long = 4,      // 32 bits
    Currency = 5,  // four decimals
    Single = 6,
    Double = 7,
    Date = 8,
    Text = 10,     // up to Size characters
    Memo = 12,
};

enum RecordsetType : int { dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4 };
enum RecordsetOption : int { dbDenyWrite = 1, dbReadOnly = 4 };
enum FieldAttribute : int { dbFixedField = 1, dbVariableField = 2 };
enum EditMode : int { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;              // characters of a Text field; 0 takes the type's size
    int attributes = 0;        // dbFixedField / dbVariableField; 0 takes the type's
    bool required = false;
    bool allowZeroLength = true;   // Text and Memo only
    QVariant defaultValue;     // given as text or a value; invalid = none
    int ordinalPosition = -1;  // place among the fields from 0; -1 = at the end
};

// The storage size of a type (bytes; characters for Text).
int defaultSize(FieldType type);
bool isTextType(FieldType type);
// The declared column type under which a field is stored, e.g. "VARCHAR(40)".
QString declaredType(FieldType type, int size);
// The field type of a declared column type (unknown forms count as Memo).
FieldType typeOfDeclared(const QString &declared, int *size = nullptr);

struct IndexDef {
    QString name;
    QStringList fields;
    bool unique = false;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
    QList<IndexDef> indexes;
    int fieldIndex(const QString &name) const;   // ignoring case; -1 when absent
};

// ---------------------------------------------------------------- values
//
// Values are QVariant: an invalid QVariant is Null; Text and Memo give
// QString, Byte/Integer/Long give int, Boolean bool, Currency/Single/Double
// double, Date QDateTime (UTC spec, no zone).

// Converts a value for storing into a field of the given definition, as the
// engine does on assignment: numbers from text with group separators and
// exponents, whole numbers rounded half to even, dates of the "yyyy-mm-dd"
// family. Throws 3421 (no conversion), 6 (out of range) or 3163 (a text
// longer than the field, counted in characters).
QVariant convertForField(const FieldDef &field, const QVariant &value);

// Reads a number the engine's way; std::nullopt when the text is none.
std::optional<double> parseNumber(const QString &text);
// Reads a date of the "yyyy-mm-dd" family (also "/" and "."; optional time).
std::optional<QDateTime> parseDate(const QString &text);

// A value as text: Null as "", dates "yyyy-mm-dd" (with " hh:mm:ss" when
// they carry a time and withTime is set), doubles to 15 significant digits,
// floats (Singles) in their shortest form that reads back as the same
// float, Boolean "True"/"False".
QString valueText(const QVariant &value, bool withTime = false);

// ---------------------------------------------------------------- SQL

struct Statement {
    enum Kind { Select, Delete };
    Kind kind = Select;
    QString sql;          // the statement for the store
    QString table;        // the one table of a simple statement, else empty
    bool simple = false;  // one table, no DISTINCT / GROUP BY: rows map to records
    QString sqlWithRowid; // a simple SELECT with the record's key in front
};

// Translates one statement of the forms the programs use (SELECT with TOP,
// WHERE, ORDER BY; DELETE [*] FROM) into the store's SQL. Double-quoted texts
// become literals, [names] quoted identifiers; ? marks a parameter. Anything
// else (a second statement, comments, other verbs) throws 3129.
Statement translateSql(const QString &jetSql);
// True when a source text is a statement rather than a table name.
bool isSqlSource(const QString &source);

// ---------------------------------------------------------------- objects

class Recordset;
class Workspace;
struct Connection;

// One open database. A handle: copies share the same open database; the
// database closes when the last handle lets go or close() is called on it.
class Database {
public:
    Database() = default;
    bool isOpen() const { return conn_ != nullptr; }
    QString path() const;
    bool isReadOnly() const;
    void close();
    // True when the file holds triggers: code of its own that its changes
    // would run. Neither the firm's programs nor ours make them, and the
    // programs write into no such file.
    bool holdsTriggers() const;

    // Table definitions (our own side tables are not listed).
    QStringList tableNames() const;
    // The stored name of a table, found ignoring case; empty when absent.
    QString findTable(const QString &name) const;
    TableDef tableDef(const QString &name) const;       // 3265 when absent
    QList<FieldDef> fields(const QString &table) const;  // 3265 when absent

    // Structure changes; each runs as one transaction of its own.
    void createTable(const TableDef &def);
    void dropTable(const QString &name);
    void appendField(const QString &table, const FieldDef &field);
    void deleteField(const QString &table, const QString &field);
    void renameField(const QString &table, const QString &oldName, const QString &newName);
    void createIndex(const QString &table, const IndexDef &index);
    void deleteIndex(const QString &table, const QString &index);

    // Runs a DELETE; returns the records affected.
    int execute(const QString &sql, const QVariantList &params = {});

    // Opens a table (by name) or a SELECT. type 0 takes the default: table
    // for a table name, dynaset for a statement.
    Recordset openRecordset(const QString &source, int type = 0, int options = 0,
                            const QVariantList &params = {});

    // Reads every record of a table (by name, in stored order) or a SELECT
    // at once as text: values[i * f + j] is fields[j] of record i, as
    // valueText gives it (a name the source lacks reads as ""; dates with
    // their time of day when withTime is set). Returns the
    // number of records; values is replaced only when there is one. Throws
    // on failure; *opened then tells whether the source had been opened.
    int readText(const QString &source, const QStringList &fields, QStringList &values,
                 const QVariantList &params = {}, bool *opened = nullptr, bool withTime = false) const;

    std::shared_ptr<Connection> connection() const { return conn_; }

private:
    friend class Workspace;
    explicit Database(std::shared_ptr<Connection> c) : conn_(std::move(c)) {}
    std::shared_ptr<Connection> conn_;
};

// The default workspace of the process: opens databases and carries the
// transactions, which cover every database it has open.
class Workspace {
public:
    // Opens an existing file; never creates one. Throws 3024 (missing),
    // 3051 (locked, no permission), 3343 (not a database of ours).
    Database openDatabase(const QString &path, bool exclusive = false, bool readOnly = false);
    // Creates a new, empty project database file (3204 when it exists).
    Database createDatabase(const QString &path);

    void beginTrans();
    void commitTrans();   // 3034 when none is pending
    void rollback();      // 3034 when none is pending
    int transactionLevel() const;

    // Milliseconds a locked file is waited for before 3051 (default 2000).
    void setBusyTimeout(int ms);
    int busyTimeout() const;
};

Workspace &defaultWorkspace();

struct RecordsetImpl;

class Recordset {
public:
    Recordset() = default;
    bool isOpen() const;
    void close();

    int type() const;
    bool updatable() const;
    bool bof() const;
    bool eof() const;
    int recordCount() const;
    int absolutePosition() const;   // -1 when there is no current record

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void move(int rows);

    int fieldCount() const;
    QString fieldName(int index) const;
    FieldDef fieldDef(int index) const;
    int fieldIndex(const QString &name) const;   // ignoring case; -1 when absent

    QVariant value(int index) const;
    QVariant value(const QString &name) const;   // 3265 for an unknown name
    void setValue(int index, const QVariant &v);
    void setValue(const QString &name, const QVariant &v);

    int editMode() const;
    void addNew();
    void edit();
    void update();
    void cancelUpdate();
    void deleteRecord();

private:
    friend class Database;
    std::shared_ptr<RecordsetImpl> d_;
};

} // namespace dao
