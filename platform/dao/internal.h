// Inside the database layer: the open connection and statement helpers.
#pragma once

#include "platform/dao/dao.h"

#include <QHash>

#include <string>

#include <sqlite3.h>

namespace dao {

// Name of the side table that keeps the field properties the store lacks.
inline constexpr const char *kFieldTable = "nusk_field";

struct Connection {
    sqlite3 *db = nullptr;
    QString path;
    QString key;
    bool readOnly = false;
    bool restricted = false;          // statements from outside are being prepared
    std::vector<int> levels;          // workspace transaction levels begun here
    mutable QHash<QString, TableDef> tables;   // by name, A-Z in lower case
    mutable int schemaVersion = -1;
    ~Connection();

    void exec(const QString &sql);
    [[noreturn]] void fail(int rc, const QString &detail = QString()) const;
    const TableDef *table(const QString &name) const;   // nullptr when absent
    void invalidate() const { tables.clear(); schemaVersion = -1; }
};

// A prepared statement that finalizes itself.
class Stmt {
public:
    Stmt() = default;
    Stmt(const Connection &c, const QString &sql, bool fromOutside = false);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    Stmt(Stmt &&o) noexcept : c_(o.c_), s_(o.s_), held_(std::move(o.held_)) { o.s_ = nullptr; }
    Stmt &operator=(Stmt &&o) noexcept;

    sqlite3_stmt *get() const { return s_; }
    void bind(int index, const QVariant &value);     // 1-based
    void bindAll(const QVariantList &values);        // 3061 when too few
    bool step();                                     // true: a row
    void reset();
    // Readies the statement to run again with the same bindings.
    void rewind() { sqlite3_reset(s_); }
    int columnCount() const { return sqlite3_column_count(s_); }

private:
    const Connection *c_ = nullptr;
    sqlite3_stmt *s_ = nullptr;
    // Bound texts as UTF-8, one buffer per parameter, reused from row to row.
    std::vector<std::string> held_;
    void bindText(int index, const QString &text);
};

QString quoteName(const QString &name);
QString storedDateText(const QDateTime &dt);
// "yyyy-mm-dd", with " hh:mm:ss" when the time is not midnight.
QString dateText(const QDate &d, const QTime &t);
std::optional<QDateTime> dateOfNumber(double v);
// What a stored number outside the range of its numeric field reads as: the
// field getters and whole-table reads report it as error 6 of that field.
struct StoredOverflow {};
inline bool isStoredOverflow(const QVariant &v) { return v.metaType() == QMetaType::fromType<StoredOverflow>(); }
// True when a number fits a numeric field type (whole-number types are
// given their rounded value); false for the other types.
bool numberFits(FieldType type, double v);
// A stored value read as a value of the field type; a number out of the
// field's range reads as StoredOverflow.
QVariant fromStored(sqlite3_stmt *s, int col, FieldType type);
// A stored value of a column with no field behind it.
QVariant rawStored(sqlite3_stmt *s, int col);
// Maps a store result code to an engine error number.
int errorNumberOf(int rc, const char *message);

// Runs f inside a savepoint of its own; rolls back on an exception.
// Outside any transaction the savepoint is the transaction itself: undoing
// it is a plain ROLLBACK (rolling back to it and releasing it would commit an
// empty write, which another user's read lock can refuse, and leave the
// transaction open), and a commit that fails undoes the change.
template <typename F>
void inSavepoint(Connection &c, F &&f)
{
    const bool outermost = sqlite3_get_autocommit(c.db) != 0;
    c.exec(QStringLiteral("SAVEPOINT nusk_change"));
    auto undo = [&] {
        try {
            if (outermost) {
                c.exec(QStringLiteral("ROLLBACK"));
            } else {
                c.exec(QStringLiteral("ROLLBACK TO nusk_change"));
                c.exec(QStringLiteral("RELEASE nusk_change"));
            }
        } catch (...) {
        }
        c.invalidate();
    };
    try {
        f();
    } catch (...) {
        undo();
        throw;
    }
    try {
        c.exec(QStringLiteral("RELEASE nusk_change"));
    } catch (...) {
        undo();
        throw;
    }
    c.invalidate();
}

// Creates the side table of field properties in an empty store.
// Opens a connection as every project file is opened: the file's schema
// is not trusted to run functions of its own, and nothing can write the
// schema or the file's pages other than through statements.
void makeDefensive(sqlite3 *db);

void createSideTable(Connection &c);
// Loads every table of the Jet file at path into the store of c, in our
// form. Throws 3343 with the path and what is wrong when the file is
// damaged, 3051 when it cannot be read. The file is only read.
void loadJetInto(Connection &c, const QString &path, QStringList *notes = nullptr);

} // namespace dao
