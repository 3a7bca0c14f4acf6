// Recordsets: table and dynaset (live rows by record key) and snapshot
// (a copy taken at open).
#include "platform/dao/internal.h"

#include <QHash>

namespace dao {

// The values of a snapshot, row after row, in blocks so that a large copy
// grows without moving what it holds.
class Cells {
public:
    // Fills the last block and opens a new one when it is full: value number 8193 lands in slot 0
    // of the second block. used_ counts the slots taken in the last block alone, since the blocks
    // before it are full.
    void push_back(QVariant &&v)
    {
        if (used_ == kBlock || blocks_.empty()) {
            blocks_.push_back(std::make_unique<QVariant[]>(kBlock));
            used_ = 0;
        }
        blocks_.back()[used_++] = std::move(v);
    }
    // No bounds check; the caller keeps i below the number of values pushed. Index 10000 is slot
    // 1808 of the second block.
    const QVariant &operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }

private:
    static constexpr size_t kBlock = 8192;
    std::vector<std::unique_ptr<QVariant[]>> blocks_;
    size_t used_ = 0;
};

// State behind a Recordset, in one of two forms. A live set holds record keys and fetches a row
// when a value is asked for; a snapshot holds its values in data and leaves keys empty. Both share
// count, pos and the bof/eof flags.
struct RecordsetImpl {
    std::shared_ptr<Connection> conn;
    int type = dbOpenDynaset;
    bool updatable = false;
    bool live = false;
    QString table;                  // stored name of the base table
    QList<FieldDef> fields;         // the recordset's fields
    // Runs parallel to fields. The two differ when a query renames a column: fields carries the
    // name shown, this list the name to write to.
    QStringList baseColumns;        // base-table column of each field (live sets)
    QHash<QString, int> byName;     // lower-case name -> index

    Cells data;                     // snapshot rows, row-major
    std::vector<qint64> keys;       // live rows: record keys in stored order
    int count = 0;
    // Runs from -1 (before the first record) to count (past the last).
    int pos = -1;
    bool bof = true;
    bool eof = true;
    // Set by a delete. pos then already stands at the record that followed the deleted one, so
    // there is no current record until a move clears the flag.
    bool currentDeleted = false;

    // Cache of one live row, mutable because const getters fill it. It holds good while curValid
    // is set and curPos equals pos.
    mutable std::vector<QVariant> cur;
    mutable int curPos = -1;
    mutable bool curValid = false;
    mutable std::unique_ptr<Stmt> fetch;

    int editMode = dbEditNone;
    // Record key taken when the edit began; the UPDATE is aimed at it.
    qint64 editKey = 0;
    // Values of the record being added or edited, one for each field; empty outside an edit.
    std::vector<QVariant> buf;
    // Marks the fields set since the edit began; an UPDATE writes these and leaves the rest alone.
    std::vector<char> dirty;
    std::vector<FieldDef> extraFields;   // base-table fields not in the set (take defaults)
    std::vector<QVariant> defaults;      // of the set's fields, made at the first AddNew
    std::vector<QVariant> extraDefaults;
    bool defaultsReady = false;
    std::unique_ptr<Stmt> insert;

    void setFields(const QList<FieldDef> &f)
    {
        fields = f;
        byName.clear();
        for (int i = 0; i < fields.size(); ++i) {
            const QString k = fields[i].name.toLower();
            // With two fields of the same name the first one keeps the name; the later one can be
            // reached by index.
            if (!byName.contains(k))
                byName.insert(k, i);
        }
    }
    // Puts a freshly loaded set on its first record, or sets both bof and eof when it is empty. It
    // relies on count, so the rows or keys must be loaded before.
    void place()
    {
        if (count > 0) {
            pos = 0;
            bof = eof = false;
        } else {
            pos = -1;
            bof = eof = true;
        }
        curValid = false;
    }
    bool hasCurrent() const { return !bof && !eof && !currentDeleted && pos >= 0 && pos < count; }
    void needCurrent() const
    {
        if (!hasCurrent())
            throw Error(ErrNoCurrentRecord);
    }
    int indexOf(const QString &name) const
    {
        auto it = byName.find(name.toLower());
        if (it == byName.end())
            throw Error(ErrItemNotFound, name);
        return it.value();
    }
    void checkIndex(int i) const
    {
        if (i < 0 || i >= fields.size())
            throw Error(ErrItemNotFound, QString::number(i));
    }
    // Returns the current record of a live set, from the cache or by its key. The caller must have
    // checked that there is a current record. The reference points into the cache, which the next
    // fetch overwrites.
    const std::vector<QVariant> &liveRow() const
    {
        // A move changes pos and so misses the cache by itself. A write or delete can leave pos as
        // it is, so those must clear curValid.
        if (curValid && curPos == pos)
            return cur;
        // Prepared once for the recordset, as table and columns stay fixed after opening; later
        // rows just bind another key.
        if (!fetch) {
            QStringList cols;
            for (const QString &c : baseColumns)
                cols.append(quoteName(c));
            fetch = std::make_unique<Stmt>(*conn, QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?")
                                                      .arg(cols.join(QStringLiteral(", ")), quoteName(table)));
        }
        fetch->reset();
        fetch->bind(1, keys[size_t(pos)]);
        // The key was gathered earlier, so its row may be gone by now. That is reported as a
        // deleted record, after resetting the statement for its next use.
        if (!fetch->step()) {
            fetch->reset();
            throw Error(ErrRecordDeleted);
        }
        cur.resize(size_t(fields.size()));
        for (int i = 0; i < fields.size(); ++i)
            cur[size_t(i)] = fromStored(fetch->get(), i, fields[i].type);
        // Without the reset the SELECT would stay open on its row and could hold a read lock on
        // the database.
        fetch->reset();
        curPos = pos;
        curValid = true;
        return cur;
    }
    QVariant valueAt(int i) const
    {
        checkIndex(i);
        const QVariant *v = nullptr;
        // While a record is added or edited, getters see the buffer, unsaved values included. This
        // also lets values be read after addNew on an empty set, where no current record exists.
        if (editMode != dbEditNone) {
            v = &buf[size_t(i)];
        } else {
            needCurrent();
            // Snapshot cells lie row after row: with 5 fields, field 3 of row 2 is cell 2 * 5 + 3
            // = 13.
            v = live ? &liveRow()[size_t(i)] : &data[size_t(pos) * size_t(fields.size()) + size_t(i)];
        }
        // An out-of-range number is reported when its field is read, so the other fields of the
        // record stay readable.
        if (isStoredOverflow(*v))
            throw Error(ErrOverflow, fields[i].name);
        return *v;
    }
};

// Gate for the public methods: after close() the pointer is empty, and a call ends in an error
// instead of a null access.
static RecordsetImpl &need(const std::shared_ptr<RecordsetImpl> &d)
{
    if (!d)
        throw Error(ErrInvalidOperation, QStringLiteral("recordset closed"));
    return *d;
}

// ---------------------------------------------------------------- opening

static QVariant defaultOf(const FieldDef &f)
{
    if (!f.defaultValue.isValid() || f.defaultValue.isNull())
        return QVariant();
    try {
        // Converts against a copy with the largest int as its size, so that the field's own size
        // plays no part in the default.
        FieldDef loose = f;
        loose.size = 0x7fffffff;
        return convertForField(loose, f.defaultValue);
    } catch (const Error &) {
        // A default that does not convert counts as no default. A required field then still has to
        // be given a value before update.
        return QVariant();
    }
}

// Copies the rows of s into d.data and sets the fields. known is used when it has one entry for
// each column; otherwise names come from the statement and types from the first row.
static void readSnapshot(RecordsetImpl &d, Stmt &s, const QList<FieldDef> &known)
{
    const int n = s.columnCount();
    QList<FieldDef> fields = known;
    bool typed = fields.size() == n;
    if (!typed) {
        fields.clear();
        for (int i = 0; i < n; ++i) {
            FieldDef f;
            f.name = QString::fromUtf8(sqlite3_column_name(s.get(), i));
            // This type stands when the statement yields no row to judge by.
            f.type = FieldType::Memo;
            f.size = 0;
            f.ordinalPosition = i;
            fields.append(f);
        }
    }
    bool first = true;
    while (s.step()) {
        for (int i = 0; i < n; ++i) {
            if (typed) {
                d.data.push_back(fromStored(s.get(), i, fields[i].type));
            } else {
                // The first row alone decides the type: an integer makes the field Long, a float
                // Double, and text or NULL Memo. Later rows are stored as they come, even if their
                // storage class differs.
                if (first) {
                    const int st = sqlite3_column_type(s.get(), i);
                    fields[i].type = st == SQLITE_INTEGER ? FieldType::Long : st == SQLITE_FLOAT ? FieldType::Double : FieldType::Memo;
                    fields[i].size = defaultSize(fields[i].type);
                }
                d.data.push_back(rawStored(s.get(), i));
            }
        }
        first = false;
        ++d.count;
    }
    // Must come after the loop, since the first row may have changed the types.
    d.setFields(fields);
}

// The fields of a statement's columns, from the tables they come from.
static QList<FieldDef> originFields(const Connection &c, Stmt &s, int from, QString *onlyTable, bool *allFromTable)
{
    QList<FieldDef> out;
    *allFromTable = true;
    const int n = s.columnCount();
    for (int i = from; i < n; ++i) {
        // SQLite gives a null table and origin name for a computed column, such as a sum, so such
        // a column ends the search below.
        const char *tab = sqlite3_column_table_name(s.get(), i);
        const char *col = sqlite3_column_origin_name(s.get(), i);
        FieldDef f;
        bool found = false;
        if (tab && col) {
            const QString t = QString::fromUtf8(tab);
            if (const TableDef *def = c.table(t)) {
                const int k = def->fieldIndex(QString::fromUtf8(col));
                if (k >= 0) {
                    f = def->fields[k];
                    found = true;
                    // With onlyTable given, one column from another table clears the flag. Without
                    // it, a join still passes as long as its columns can be traced to table
                    // fields.
                    if (onlyTable && t.compare(*onlyTable, Qt::CaseInsensitive) != 0)
                        *allFromTable = false;
                }
            }
        }
        if (!found) {
            *allFromTable = false;
            // One untraceable column discards the whole list, so callers get definitions for the
            // full row or none.
            return {};
        }
        // The definition comes from the base table, but the name is the one the statement shows,
        // which may be an alias.
        f.name = QString::fromUtf8(sqlite3_column_name(s.get(), i));
        f.ordinalPosition = i - from;
        out.append(f);
    }
    return out;
}

Recordset Database::openRecordset(const QString &source0, int type, int options, const QVariantList &params)
{
    if (!conn_)
        throw Error(ErrInvalidOperation, QStringLiteral("database closed"));
    Connection &c = *conn_;
    // A source that names a table is that table, exactly as written (blanks
    // kept), whatever words it holds; only another source is a statement.
    const TableDef *named = c.table(source0);
    const bool sql = !named && isSqlSource(source0);
    const QString &source = source0;
    // Type 0 lets the source decide: SQL text opens as a dynaset, a table name as a table.
    if (type == 0)
        type = sql ? dbOpenDynaset : dbOpenTable;
    if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot)
        throw Error(ErrInvalidOperation, QString::number(type));
    if ((options & dbDenyWrite) && c.readOnly)
        throw Error(ErrReadOnly, source);

    // Built up locally and handed to the Recordset at the end, so an error on the way leaves no
    // half-open recordset.
    auto d = std::make_shared<RecordsetImpl>();
    d->conn = conn_;
    d->type = type;
    bool writable = !c.readOnly && !(options & dbReadOnly) && type != dbOpenSnapshot;

    if (!sql) {
        const TableDef *def = named;
        if (!def)
            throw Error(ErrNoSuchTable, source);
        d->table = def->name;
        if (type == dbOpenSnapshot) {
            QStringList cols;
            for (const FieldDef &f : def->fields)
                cols.append(quoteName(f.name));
            Stmt s(c, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(cols.join(QStringLiteral(", ")), quoteName(def->name)));
            readSnapshot(*d, s, def->fields);
        } else {
            d->live = true;
            d->setFields(def->fields);
            for (const FieldDef &f : def->fields)
                d->baseColumns.append(f.name);
            // Only the keys are read here; values are fetched record by record later. The set of
            // records is thus fixed at opening, while their contents stay live.
            Stmt s(c, QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoteName(def->name)));
            while (s.step())
                d->keys.push_back(sqlite3_column_int64(s.get(), 0));
            d->count = int(d->keys.size());
        }
    } else {
        if (type == dbOpenTable)
            throw Error(ErrInvalidOperation, source);
        const Statement st = translateSql(source);
        if (st.kind != Statement::Select)
            throw Error(ErrInvalidOperation, source);
        bool done = false;
        if (type == dbOpenDynaset && st.simple) {
            const TableDef *def = c.table(st.table);
            if (!def)
                throw Error(ErrNoSuchTable, st.table);
            // This form of the statement has the record key as column 0, which is why the fields
            // are traced from column 1 and baseColumns starts there too.
            Stmt s(c, st.sqlWithRowid, true);
            s.bindAll(params);
            bool all = false;
            QString only = def->name;
            QList<FieldDef> fields = originFields(c, s, 1, &only, &all);
            // If a column is computed or comes from another table, rows cannot be written back by
            // key. The query then falls through to the copy below.
            if (all && !fields.isEmpty()) {
                d->live = true;
                d->table = def->name;
                d->setFields(fields);
                for (int i = 1; i < s.columnCount(); ++i)
                    d->baseColumns.append(QString::fromUtf8(sqlite3_column_origin_name(s.get(), i)));
                while (s.step())
                    d->keys.push_back(sqlite3_column_int64(s.get(), 0));
                d->count = int(d->keys.size());
                done = true;
            }
        }
        if (!done) {
            if (!st.simple)
                writable = false;
            Stmt s(c, st.sql, true);
            s.bindAll(params);
            bool all = false;
            const QList<FieldDef> fields = originFields(c, s, 0, nullptr, &all);
            // An empty list makes readSnapshot take the types from the first row.
            readSnapshot(*d, s, all ? fields : QList<FieldDef>());
            if (type == dbOpenDynaset)
                writable = false;   // not a set of one table's records
        }
    }
    // Updatable implies live, so the write methods can rely on keys, table and baseColumns being
    // filled.
    d->updatable = writable && d->live;
    if (d->updatable) {
        // Fields of the base table outside the set take their defaults on AddNew.
        const TableDef *def = c.table(d->table);
        for (const FieldDef &f : def->fields) {
            bool in = false;
            for (const QString &b : d->baseColumns)
                if (b.compare(f.name, Qt::CaseInsensitive) == 0)
                    in = true;
            if (!in)
                d->extraFields.push_back(f);
        }
    }
    d->place();
    Recordset rs;
    rs.d_ = d;
    return rs;
}

static QString columnText(sqlite3_stmt *s, int col)
{
    // The text is asked for before its length, because SQLite may convert the value on the first
    // call and the byte count must be that of the converted text.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, col));
    return QString::fromUtf8(p, sqlite3_column_bytes(s, col));
}

// A stored value of a field as the text valueText gives of it, taken straight
// from the column where the stored form allows, without a value in between.
// A number outside the field's range is error 6 of the field, as the
// recordset's getters report it.
static QString storedText(sqlite3_stmt *s, int col, const FieldDef &field, bool withTime)
{
    const FieldType type = field.type;
    // Asked before any value is read: SQLite leaves the type undefined once a column has been
    // converted.
    const int st = sqlite3_column_type(s, col);
    if (st == SQLITE_NULL)
        return QString();
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo: return columnText(s, col);
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
        // A value stored in another class, such as text in a Long field, leaves the switch and
        // takes the general conversion at the end.
        if (st == SQLITE_INTEGER) {
            const qint64 v = sqlite3_column_int64(s, col);
            if (!numberFits(type, double(v)))
                throw Error(ErrOverflow, field.name);
            return valueText(QVariant(v));
        }
        break;
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
        if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(s, col);
            if (!numberFits(type, v))
                throw Error(ErrOverflow, field.name);
            // a Single in the form it was written in, not its double's digits
            return type == FieldType::Single ? valueText(QVariant(float(v))) : valueText(QVariant(v));
        }
        break;
    case FieldType::Date:
        // The length test also guards the indexing below, which reaches p[9].
        if (st == SQLITE_TEXT && sqlite3_column_bytes(s, col) == 10) {
            // "yyyy-mm-dd" of a real day reads as itself.
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, col));
            auto digit = [p](int i) { return p[i] >= '0' && p[i] <= '9'; };
            bool plain = p[4] == '-' && p[7] == '-';
            for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
                plain = plain && digit(i);
            if (plain) {
                auto num = [p](int i, int n) {
                    int v = 0;
                    for (int k = 0; k < n; ++k)
                        v = v * 10 + (p[i + k] - '0');
                    return v;
                };
                // The digits alone do not make a date: "2023-02-29" has the right shape but is no
                // real day, so it goes on to the general conversion.
                if (QDate::isValid(num(0, 4), num(5, 2), num(8, 2)))
                    return QString::fromLatin1(p, 10);
            }
        }
        break;
    default: break;
    }
    const QVariant v = fromStored(s, col, type);
    if (isStoredOverflow(v))
        throw Error(ErrOverflow, field.name);
    // Covers a Single that took the general path, so that it too is written with a float's digits.
    if (type == FieldType::Single && v.metaType().id() == QMetaType::Double)
        return valueText(QVariant(float(v.toDouble())));
    return valueText(v, withTime);
}

// Reads the requested fields of a table or SELECT as text into one flat list, row after row: with
// 3 fields, field 1 of row 2 is entry 2 * 3 + 1 = 7. Returns the number of rows. When there are
// none, or an error is thrown, values keeps its old contents.
int Database::readText(const QString &source0, const QStringList &fields, QStringList &values,
                       const QVariantList &params, bool *opened, bool withTime) const
{
    // Cleared first, so a caller that catches an error can tell a source that failed to open from
    // one that failed while being read.
    if (opened)
        *opened = false;
    if (!conn_)
        throw Error(ErrInvalidOperation, QStringLiteral("database closed"));
    Connection &c = *conn_;
    const QString &source = source0;
    std::unique_ptr<Stmt> s;
    QList<FieldDef> known;
    QString countSql;   // the number of records, to size the result once
    const TableDef *named = c.table(source);
    if (named || !isSqlSource(source)) {
        const TableDef *def = named;
        if (!def)
            throw Error(ErrNoSuchTable, source);
        QStringList cols;
        for (const FieldDef &f : def->fields)
            cols.append(quoteName(f.name));
        s = std::make_unique<Stmt>(c, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                          .arg(cols.join(QStringLiteral(", ")), quoteName(def->name)));
        known = def->fields;
        countSql = QStringLiteral("SELECT count(*) FROM %1").arg(quoteName(def->name));
    } else {
        const Statement st = translateSql(source);
        if (st.kind != Statement::Select)
            throw Error(ErrInvalidOperation, source);
        s = std::make_unique<Stmt>(c, st.sql, true);
        s->bindAll(params);
        bool all = false;
        known = originFields(c, *s, 0, nullptr, &all);
        // Without definitions for the full row, names are taken from the statement and values are
        // read raw.
        if (!all)
            known.clear();
        countSql = QStringLiteral("SELECT count(*) FROM (") + st.sql + u')';
    }
    if (opened)
        *opened = true;
    // Where each requested field stands, and how its values read.
    const int f = int(fields.size());
    // -1 marks a requested field the source does not have; it yields an empty text in each row,
    // not an error.
    std::vector<int> at(size_t(f), -1);
    std::vector<FieldDef> def(static_cast<size_t>(f));
    std::vector<bool> raw(size_t(f), true);
    for (int j = 0; j < f; ++j) {
        for (int k = 0; k < s->columnCount(); ++k) {
            const QString name = known.isEmpty() ? QString::fromUtf8(sqlite3_column_name(s->get(), k)) : known[k].name;
            if (name.compare(fields[j], Qt::CaseInsensitive) == 0) {
                at[size_t(j)] = k;
                if (!known.isEmpty()) {
                    def[size_t(j)] = known[k];
                    raw[size_t(j)] = false;
                }
                // The first column of that name wins, as in the recordset's own name lookup.
                break;
            }
        }
    }
    QStringList out;
    {
        // Used just to reserve room: 1000 rows of 3 fields reserve 3000 entries. The rows returned
        // are those the main statement steps through.
        Stmt count(c, countSql, true);
        count.bindAll(params);
        if (count.step())
            out.reserve(qsizetype(sqlite3_column_int64(count.get(), 0)) * f);
    }
    int n = 0;
    while (s->step()) {
        for (int j = 0; j < f; ++j) {
            const int k = at[size_t(j)];
            if (k < 0)
                out.append(QString());
            else
                out.append(raw[size_t(j)] ? valueText(rawStored(s->get(), k)) : storedText(s->get(), k, def[size_t(j)], withTime));
        }
        ++n;
    }
    // Handed over after the last row was read, so a failure midway does not leave a partial result
    // with the caller.
    if (n > 0)
        values = std::move(out);
    return n;
}

// ---------------------------------------------------------------- Recordset

bool Recordset::isOpen() const { return d_ != nullptr; }
void Recordset::close() { d_.reset(); }
int Recordset::type() const { return need(d_).type; }
bool Recordset::updatable() const { return need(d_).updatable; }
bool Recordset::bof() const { return need(d_).bof; }
bool Recordset::eof() const { return need(d_).eof; }
// For a live set this is the count at opening, plus records added and minus records deleted
// through this recordset.
int Recordset::recordCount() const { return need(d_).count; }

int Recordset::absolutePosition() const
{
    const auto &d = need(d_);
    return d.hasCurrent() ? d.pos : -1;
}

// Drops the pending add or edit without saving. The move methods call it, so unsaved values are
// lost on leaving a record.
static void leaveEdit(RecordsetImpl &d)
{
    d.editMode = dbEditNone;
    d.buf.clear();
    d.dirty.clear();
}

void Recordset::moveFirst()
{
    auto &d = need(d_);
    leaveEdit(d);
    if (d.count == 0)
        throw Error(ErrNoCurrentRecord);
    d.pos = 0;
    d.bof = d.eof = false;
    d.currentDeleted = false;
}

void Recordset::moveLast()
{
    auto &d = need(d_);
    leaveEdit(d);
    if (d.count == 0)
        throw Error(ErrNoCurrentRecord);
    d.pos = d.count - 1;
    d.bof = d.eof = false;
    d.currentDeleted = false;
}

void Recordset::moveNext()
{
    auto &d = need(d_);
    // Checked before leaveEdit, so a move refused at the end keeps a pending edit.
    if (d.eof)
        throw Error(ErrNoCurrentRecord);
    leaveEdit(d);
    if (d.currentDeleted)
        d.currentDeleted = false;   // the next record already stands at pos
    else
        ++d.pos;
    d.bof = false;
    // Also reached after deleting the last record: pos then already equals count, and the set goes
    // to eof.
    if (d.pos >= d.count) {
        d.pos = d.count;
        d.eof = true;
    }
}

void Recordset::movePrevious()
{
    auto &d = need(d_);
    if (d.bof)
        throw Error(ErrNoCurrentRecord);
    leaveEdit(d);
    // No correction of pos is needed here: after a delete at position 2, the record before it is
    // still at 1.
    d.currentDeleted = false;
    --d.pos;
    d.eof = false;
    if (d.pos < 0) {
        d.pos = -1;
        d.bof = true;
    }
}

void Recordset::move(int rows)
{
    auto &d = need(d_);
    // Returns before leaveEdit, so a move by 0 keeps a pending edit.
    if (rows == 0)
        return;
    // Stricter than moveNext and movePrevious: it fails at either end and after a delete, where
    // there is no record to count from.
    d.needCurrent();
    leaveEdit(d);
    // Summed in 64 bits, since pos 5 plus 2147483647 would overflow an int. Targets outside the
    // set stop at its ends: from 3 of 10, move(20) gives 23 and ends at pos 10 with eof set.
    const qint64 target = qint64(d.pos) + rows;
    if (target < 0) {
        d.pos = -1;
        d.bof = true;
        d.eof = d.count == 0;
    } else if (target >= d.count) {
        d.pos = d.count;
        d.eof = true;
        d.bof = d.count == 0;
    } else {
        d.pos = int(target);
    }
}

int Recordset::fieldCount() const { return int(need(d_).fields.size()); }

QString Recordset::fieldName(int index) const
{
    const auto &d = need(d_);
    d.checkIndex(index);
    return d.fields[index].name;
}

FieldDef Recordset::fieldDef(int index) const
{
    const auto &d = need(d_);
    d.checkIndex(index);
    return d.fields[index];
}

int Recordset::fieldIndex(const QString &name) const
{
    const auto &d = need(d_);
    // An unknown name gives -1 here, while value and setValue by name throw.
    auto it = d.byName.find(name.toLower());
    return it == d.byName.end() ? -1 : it.value();
}

QVariant Recordset::value(int index) const { return need(d_).valueAt(index); }
QVariant Recordset::value(const QString &name) const
{
    const auto &d = need(d_);
    return d.valueAt(d.indexOf(name));
}

void Recordset::setValue(int index, const QVariant &v)
{
    auto &d = need(d_);
    d.checkIndex(index);
    if (d.editMode == dbEditNone)
        throw Error(ErrRecordNotEditing);
    // A value that does not convert leaves the field as it was.
    d.buf[size_t(index)] = convertForField(d.fields[index], v);
    // Marked even when the new value equals the old one; the column is then written all the same.
    d.dirty[size_t(index)] = 1;
}

void Recordset::setValue(const QString &name, const QVariant &v)
{
    auto &d = need(d_);
    setValue(d.indexOf(name), v);
}

int Recordset::editMode() const { return need(d_).editMode; }

void Recordset::addNew()
{
    auto &d = need(d_);
    if (!d.updatable)
        throw Error(ErrReadOnly);
    // Defaults are converted once and reused for later records of this recordset.
    if (!d.defaultsReady) {
        for (const FieldDef &f : d.fields)
            d.defaults.push_back(defaultOf(f));
        for (const FieldDef &f : d.extraFields)
            d.extraDefaults.push_back(defaultOf(f));
        d.defaultsReady = true;
    }
    // Starts from a fresh copy of the defaults, so an unfinished add or edit is replaced. pos
    // stays where it is.
    d.buf = d.defaults;
    d.dirty.assign(size_t(d.fields.size()), 0);
    d.editMode = dbEditAdd;
}

void Recordset::edit()
{
    auto &d = need(d_);
    if (!d.updatable)
        throw Error(ErrReadOnly);
    d.needCurrent();
    const auto &row = d.liveRow();
    // A copy, so that changes stay out of the row cache and cancelUpdate has nothing to undo.
    d.buf.assign(row.begin(), row.end());
    d.dirty.assign(size_t(d.fields.size()), 0);
    d.editKey = d.keys[size_t(d.pos)];
    d.editMode = dbEditInProgress;
}

void Recordset::cancelUpdate()
{
    auto &d = need(d_);
    if (d.editMode == dbEditNone)
        throw Error(ErrRecordNotEditing);
    leaveEdit(d);
}

// Checks the buffer before anything is written. Fields outside the set matter for a new record
// alone, as an edit does not touch them.
static void checkRecord(const RecordsetImpl &d)
{
    for (int i = 0; i < d.fields.size(); ++i) {
        const FieldDef &f = d.fields[i];
        // The values of the buffer come from the field conversions and the
        // stored rows: Null is always an invalid value there.
        const QVariant &v = d.buf[size_t(i)];
        const bool isNull = !v.isValid();
        if (f.required && isNull)
            throw Error(ErrRequired, f.name);
        // Null passes here; whether it is allowed was settled by the test for required fields.
        if (isTextType(f.type) && !f.allowZeroLength && !isNull && v.toString().isEmpty())
            throw Error(ErrZeroLength, f.name);
    }
    if (d.editMode != dbEditAdd)
        return;
    for (size_t i = 0; i < d.extraFields.size() && i < d.extraDefaults.size(); ++i)
        if (d.extraFields[i].required && !d.extraDefaults[i].isValid())
            throw Error(ErrRequired, d.extraFields[i].name);
}

void Recordset::update()
{
    auto &d = need(d_);
    if (d.editMode == dbEditNone)
        throw Error(ErrRecordNotEditing);
    // A record that fails the check throws with editMode and buffer intact, so the caller can
    // correct a field and call update again.
    checkRecord(d);
    Connection &c = *d.conn;
    if (d.editMode == dbEditAdd) {
        if (!d.insert) {
            QStringList cols, marks;
            // Set columns first, then the extra ones: the binding below follows the same order.
            // With 3 fields and 2 extra ones, the buffer takes parameters 1 to 3 and the defaults
            // 4 and 5.
            for (const QString &b : d.baseColumns) {
                cols.append(quoteName(b));
                marks.append(QStringLiteral("?"));
            }
            for (const FieldDef &f : d.extraFields) {
                cols.append(quoteName(f.name));
                marks.append(QStringLiteral("?"));
            }
            d.insert = std::make_unique<Stmt>(c, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                     .arg(quoteName(d.table), cols.join(QStringLiteral(", ")),
                                                          marks.join(QStringLiteral(", "))));
        }
        // Every parameter is bound again for each record, so the statement
        // only needs rewinding between records.
        Stmt &s = *d.insert;
        // Needed here as well as after the step: an insert that failed did not reach the second
        // rewind, and SQLite refuses to bind to a statement still in use.
        s.rewind();
        int k = 1;
        for (size_t i = 0; i < d.buf.size(); ++i)
            s.bind(k++, d.buf[i]);
        for (const QVariant &v : d.extraDefaults)
            s.bind(k++, v);
        s.step();
        s.rewind();
        // Read straight after the insert, as another insert on the connection would replace it.
        // The new key goes to the end and pos does not move, so the current record stays the same.
        d.keys.push_back(sqlite3_last_insert_rowid(c.db));
        ++d.count;
    } else {
        QStringList sets;
        QVariantList vals;
        // Writing the changed columns alone keeps changes made elsewhere to the others since the
        // edit began.
        for (size_t i = 0; i < d.buf.size(); ++i)
            if (d.dirty[i]) {
                sets.append(quoteName(d.baseColumns[int(i)]) + QStringLiteral("=?"));
                vals.append(d.buf[i]);
            }
        // With no field set there is nothing to write, and the edit simply ends.
        if (!sets.isEmpty()) {
            Stmt s(c, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quoteName(d.table), sets.join(QStringLiteral(", "))));
            int k = 1;
            for (const QVariant &v : vals)
                s.bind(k++, v);
            // k now stands one past the values: with two changed fields the key is parameter 3.
            s.bind(k, d.editKey);
            s.step();
        }
    }
    // pos has not changed, so without this the getters would go on returning the values from
    // before the update.
    d.curValid = false;
    leaveEdit(d);
}

void Recordset::deleteRecord()
{
    auto &d = need(d_);
    if (!d.updatable)
        throw Error(ErrReadOnly);
    d.needCurrent();
    leaveEdit(d);
    Stmt s(*d.conn, QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteName(d.table)));
    s.bind(1, d.keys[size_t(d.pos)]);
    // Runs before the key is dropped, so a failed delete leaves keys and count in step with the
    // table.
    s.step();
    // The later keys move up by one: after deleting position 2 of 5, the old record 3 stands at 2.
    // The flag set below makes moveNext stay there instead of skipping it.
    d.keys.erase(d.keys.begin() + d.pos);
    --d.count;
    d.currentDeleted = true;
    d.curValid = false;
}

} // namespace dao
