// Opening databases, the default workspace and its transactions, table,
// field and index definitions.
#include "platform/dao/internal.h"
#include "platform/dao/jet.h"

#include "platform/win/files.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>

namespace dao {

// ---------------------------------------------------------------- helpers

QString quoteName(const QString &name)
{
    // Each quote inside the name is doubled, so a"b becomes "a""b". A name with spaces, dots or
    // SQL words in it thus stays one identifier when it is set into a statement.
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString storedDateText(const QDateTime &dt)
{
    // Stmt::bind gives plain dates to the same dateText with midnight as the time, so a QDate and
    // a QDateTime reach the file through one formatter.
    return dateText(dt.date(), dt.time());
}

int errorNumberOf(int rc, const char *message)
{
    const QString m = QString::fromUtf8(message ? message : "");
    // The low byte of an extended result code is its primary code: SQLITE_CONSTRAINT_NOTNULL is
    // 1299, and 1299 & 0xff is 19, SQLITE_CONSTRAINT. The switch therefore takes plain and
    // extended codes alike.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ErrLocked;
    case SQLITE_PERM:
    // openDatabase has already found the file to exist, so a file that can't be opened there
    // counts as held or barred, not as missing.
    case SQLITE_CANTOPEN: return ErrLocked;
    case SQLITE_READONLY: return ErrReadOnly;
    case SQLITE_NOTADB: return ErrNotADatabase;
    case SQLITE_AUTH: return ErrInvalidSql;
    case SQLITE_RANGE: return ErrTooFewParameters;
    case SQLITE_CONSTRAINT:
        // This compares the whole code, so it works only when the caller passes the extended one;
        // a bare 19 falls through to ErrDuplicate, as does every constraint failure other than NOT
        // NULL.
        if (rc == SQLITE_CONSTRAINT_NOTNULL)
            return ErrRequired;
        return ErrDuplicate;
    case SQLITE_ERROR:
        // SQLITE_ERROR covers many causes under one code, so the cause is read from the store's
        // English message.
        if (m.startsWith(u"no such table"))
            return ErrNoSuchTable;
        // A name that matches no field is reported as a missing parameter, the way the Jet engine
        // treats names it can't resolve. Double-quoted names come here too, because the openers
        // switch off their reading as text.
        if (m.startsWith(u"no such column"))
            return ErrTooFewParameters;
        // The authorizer's refusal of a function comes back as a plain error with "not authorized"
        // in its message, not as SQLITE_AUTH, hence the test on the text.
        if (m.contains(u"syntax error") || m.contains(u"not authorized"))
            return ErrInvalidSql;
        return ErrGeneric;
    default: return ErrGeneric;
    }
}

Connection::~Connection()
{
    // db can be null when opening got no handle. The v2 close puts the real closing off until the
    // last statement is finalized, so a Stmt that outlives the connection object does not make the
    // close fail.
    if (db)
        sqlite3_close_v2(db);
}

void Connection::fail(int rc, const QString &detail) const
{
    // sqlite3_errmsg describes the connection's latest call, so fail must come right after the
    // call that went wrong. The message becomes the detail only for a generic error without a
    // detail from the caller; other numbers speak for themselves.
    const char *msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int n = errorNumberOf(rc, msg);
    throw Error(n, detail.isEmpty() && n == ErrGeneric ? QString::fromUtf8(msg) : detail);
}

void Connection::exec(const QString &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message belongs to SQLite's allocator, so it is copied before sqlite3_free lets it
        // go.
        const QString m = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        const int n = errorNumberOf(rc, m.toUtf8().constData());
        throw Error(n, n == ErrGeneric ? m : QString());
    }
}

Stmt::Stmt(const Connection &c, const QString &sql, bool fromOutside) : c_(&c)
{
    auto &conn = const_cast<Connection &>(c);
    // The flag is raised just for the preparation because the authorizer is asked while a
    // statement is compiled. It must drop again before the layer prepares statements of its own,
    // which read tables that authorize hides.
    conn.restricted = fromOutside;
    const QByteArray u = sql.toUtf8();
    const char *tail = nullptr;
    // tail will point into the bytes of u, so u has to live until the check of the rest is done.
    const int rc = sqlite3_prepare_v2(c.db, u.constData(), int(u.size()), &s_, &tail);
    conn.restricted = false;
    if (rc == SQLITE_OK && fromOutside) {
        // A statement from outside is one statement: the store would prepare
        // only the first and silently leave the rest.
        const char *end = u.constData() + u.size();
        // After "DELETE FROM a; DELETE FROM b" the tail holds the second statement and the text is
        // refused; after "SELECT 1; " it holds one blank and passes. A trailing comment is no
        // blank and is refused as well.
        const bool onlyBlanks = tail && std::all_of(tail, end, [](char ch) {
            return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
        });
        // Empty text prepares without an error yet yields no statement, so a null s_ has to be
        // refused here too.
        if (!onlyBlanks || !s_) {
            if (s_)
                sqlite3_finalize(s_);
            // Throwing from a constructor means that the destructor will not run, so the statement
            // is finalized by hand before the throw.
            s_ = nullptr;
            throw Error(ErrInvalidSql, sql);
        }
    }
    if (rc != SQLITE_OK) {
        // Message and number are both taken before the next call to the store can replace them.
        // Unlike exec and step, this passes the message on for every error number.
        const QString msg = QString::fromUtf8(sqlite3_errmsg(c.db));
        const int n = errorNumberOf(rc, sqlite3_errmsg(c.db));
        if (s_)
            sqlite3_finalize(s_);
        s_ = nullptr;
        throw Error(n, msg);
    }
}

Stmt::~Stmt()
{
    if (s_)
        sqlite3_finalize(s_);
}

Stmt &Stmt::operator=(Stmt &&o) noexcept
{
    if (this != &o) {
        // The statement held so far is finalized first, since its handle is about to be
        // overwritten. The bound buffers move over together with the statement that points into
        // them, and the source loses its handle so that the two objects don't both finalize it.
        if (s_)
            sqlite3_finalize(s_);
        c_ = o.c_;
        s_ = o.s_;
        held_ = std::move(o.held_);
        o.s_ = nullptr;
    }
    return *this;
}

void Stmt::bind(int index, const QVariant &v)
{
    int rc = SQLITE_OK;
    // An invalid QVariant is the layer's Null, and it is stored as SQL NULL whatever the field's
    // type.
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(s_, index);
    } else {
        switch (v.metaType().id()) {
        // True is stored as -1, the Jet engine's own value for it. fromStored takes any number but
        // zero as True, so a 1 written by another program reads the same.
        case QMetaType::Bool: rc = sqlite3_bind_int(s_, index, v.toBool() ? -1 : 0); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: rc = sqlite3_bind_int64(s_, index, v.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(s_, index, v.toDouble()); break;
        // The text is reached in place, without a copy of the QString. bindText reports its own
        // failures, so these cases return and leave rc alone.
        case QMetaType::QString: bindText(index, *static_cast<const QString *>(v.constData())); return;
        case QMetaType::QDateTime: bindText(index, storedDateText(v.toDateTime())); return;
        case QMetaType::QDate: bindText(index, dateText(v.toDate(), QTime(0, 0))); return;
        default: bindText(index, v.toString()); return;
        }
    }
    if (rc != SQLITE_OK)
        c_->fail(rc);
}

void Stmt::bindText(int index, const QString &text)
{
    // The index counts from 1. The store refuses one out of range with SQLITE_RANGE, which fail
    // throws as ErrTooFewParameters, so held_ below is not indexed outside its size.
    if (index < 1 || index > sqlite3_bind_parameter_count(s_))
        c_->fail(sqlite3_bind_null(s_, index));   // out of range: the store's own error
    // One buffer for every parameter, made once: the buffers never move, so
    // what is bound stays where the statement looks for it.
    if (held_.empty())
        held_.resize(size_t(sqlite3_bind_parameter_count(s_)));
    // The bytes stay with the statement until they are bound again.
    std::string &b = held_[size_t(index - 1)];
    const qsizetype n = text.size();
    // Three bytes per UTF-16 unit are enough for any text: a unit below 0x800 takes one or two,
    // any other takes three, and a surrogate pair takes four for its two units.
    b.resize(size_t(n) * 3);
    char *o = b.data();
    const ushort *u = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        // The loop writes UTF-8 straight into the buffer. "é" (0xE9) takes the second branch: 0xE9
        // >> 6 is 3 and gives 0xC3, the low six bits are 0x29 and give 0xA9. "€" (0x20AC) takes
        // the last one and gives E2 82 AC.
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xc0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3f));
        } else if (c >= 0xd800 && c <= 0xdfff) {
            // Pairs and strays of surrogates: the library's own encoder.
            const QByteArray whole = text.toUtf8();
            // The whole text is encoded afresh, not just the rest, and replaces what the loop has
            // written. The null o tells the code below that b already has its final length.
            b.assign(whole.constData(), size_t(whole.size()));
            o = nullptr;
            break;
        } else {
            *o++ = char(0xe0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3f));
            *o++ = char(0x80 | (c & 0x3f));
        }
    }
    if (o)
        b.resize(size_t(o - b.data()));
    // SQLITE_STATIC makes the store keep the pointer without copying, so b must stay unchanged
    // while it is bound. An empty text is bound as an empty text and not as Null, because data()
    // of an empty std::string is no null pointer.
    const int rc = sqlite3_bind_text(s_, index, b.data(), int(b.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        c_->fail(rc);
}

void Stmt::bindAll(const QVariantList &values)
{
    // Too few values are refused before anything is bound, with the number needed as the detail.
    // Surplus values are ignored: three values for two marks bind the first two.
    const int n = sqlite3_bind_parameter_count(s_);
    if (values.size() < n)
        throw Error(ErrTooFewParameters, QString::number(n));
    for (int i = 0; i < n; ++i)
        bind(i + 1, values[i]);
}

bool Stmt::step()
{
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The extended code is needed for errorNumberOf to tell a missing required value from a
    // duplicate.
    const int ext = sqlite3_extended_errcode(c_->db);
    const char *msg = sqlite3_errmsg(c_->db);
    const int n = errorNumberOf(ext, msg);
    // A failed run is ended at once, so that it lets go of its locks and the statement can be
    // bound and run again.
    sqlite3_reset(s_);
    throw Error(n, n == ErrGeneric ? QString::fromUtf8(msg) : QString());
}

void Stmt::reset()
{
    // sqlite3_reset by itself keeps the bindings. Clearing them leaves every parameter Null until
    // it is bound again, so values of the last run can't slip into the next.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
}

static QString columnText(sqlite3_stmt *s, int col)
{
    // The text has to be asked for before its length: the request converts the value to UTF-8, and
    // sqlite3_column_bytes then counts that form. Passing the length also keeps text beyond an
    // embedded zero character.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, col));
    return QString::fromUtf8(p, sqlite3_column_bytes(s, col));
}

QVariant rawStored(sqlite3_stmt *s, int col)
{
    switch (sqlite3_column_type(s, col)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(s, col);
        // A whole number within 32 bits comes as int, like the values of the whole-number fields;
        // 2147483648 is one too large and stays a qint64.
        if (v >= INT_MIN && v <= INT_MAX)
            return int(v);
        return v;
    }
    case SQLITE_FLOAT: return sqlite3_column_double(s, col);
    // Blobs come this way too and are read as UTF-8 text.
    default: return columnText(s, col);
    }
}

QVariant fromStored(sqlite3_stmt *s, int col, FieldType type)
{
    // The storage class is asked once, up front, because SQLite leaves it undefined after a column
    // has been converted. A column can hold any class whatever its declared type, hence the tests
    // on st in the cases below.
    const int st = sqlite3_column_type(s, col);
    if (st == SQLITE_NULL)
        return QVariant();
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo: return columnText(s, col);
    case FieldType::Boolean:
        if (st == SQLITE_INTEGER || st == SQLITE_FLOAT)
            return sqlite3_column_double(s, col) != 0.0;
        // Text in a Boolean column goes through the same conversion as an assignment. What that
        // refuses is handed out as the text it is, so a caller may get a QString from a Boolean
        // field.
        try {
            FieldDef f;
            f.type = FieldType::Boolean;
            return convertForField(f, columnText(s, col));
        } catch (const Error &) {
            return columnText(s, col);
        }
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: {
        // Another program may have stored any number in the column: one
        // outside the field's range is no value of the field.
        if (st == SQLITE_INTEGER) {
            // The range is tested on the 64-bit value before the cast, so 70000 in an Integer
            // field gives StoredOverflow and not a cut-down number. The step to double loses
            // digits only beyond 2^53, far outside these fields.
            const qint64 v = sqlite3_column_int64(s, col);
            if (!numberFits(type, double(v)))
                return QVariant::fromValue(StoredOverflow{});
            return int(v);
        }
        double v = 0;
        if (st == SQLITE_FLOAT) {
            v = sqlite3_column_double(s, col);
        } else if (auto n = parseNumber(columnText(s, col))) {
            v = *n;
        } else {
            return columnText(s, col);
        }
        // Halves round to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives
        // 4. The range is tested after rounding, so an Integer field takes 32767.4 as 32767, while
        // 32767.5 becomes 32768 and overflows.
        const double r = std::nearbyint(v);
        if (!numberFits(type, r))
            return QVariant::fromValue(StoredOverflow{});
        return int(r);
    }
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double: {
        double v = 0;
        if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) {
            v = sqlite3_column_double(s, col);
        } else if (auto n = parseNumber(columnText(s, col))) {
            v = *n;
        } else {
            return columnText(s, col);
        }
        // All three types come back as double, with no rounding to four decimals or to single
        // precision here; only the range depends on the type.
        if (!numberFits(type, v))
            return QVariant::fromValue(StoredOverflow{});
        return v;
    }
    case FieldType::Date:
        if (st == SQLITE_TEXT) {
            // Text that is no date is returned as it stands, so the stored content stays visible
            // to the caller.
            const QString t = columnText(s, col);
            if (auto d = parseDate(t))
                return *d;
            return t;
        }
        // Dates stored as numbers are read through dateOfNumber; a number it has no date for falls
        // through to the raw value.
        if (st == SQLITE_INTEGER || st == SQLITE_FLOAT)
            if (auto d = dateOfNumber(sqlite3_column_double(s, col)))
                return *d;
        return rawStored(s, col);
    }
    return rawStored(s, col);
}

// ---------------------------------------------------------------- authorizer

static int authorize(void *user, int action, const char *a, const char *b, const char *, const char *)
{
    // The pointer is the one given to sqlite3_set_authorizer. It stays valid for as long as the
    // store can call back, because the Connection owns the handle.
    auto *c = static_cast<Connection *>(user);
    // Statements of the layer itself pass unchecked; they need the schema and the side table.
    if (!c->restricted)
        return SQLITE_OK;
    auto hiddenTable = [](const char *t) {
        if (!t)
            return false;
        // Lower-casing first makes "SQLITE_Master" hidden as well, since the store finds tables in
        // any case.
        const QString n = QString::fromUtf8(t).toLower();
        return n.startsWith(u"sqlite_") || n.startsWith(u"nusk_");
    };
    switch (action) {
    case SQLITE_SELECT: return SQLITE_OK;
    // For both actions the first argument is the table's name.
    case SQLITE_READ:
    case SQLITE_DELETE: return hiddenTable(a) ? SQLITE_DENY : SQLITE_OK;
    // The function's name comes in the second argument. The LIKE operator is reported as the
    // function "like", which is why it stands in the list.
    case SQLITE_FUNCTION: {
        static const QStringList allowed = {
            QStringLiteral("count"), QStringLiteral("sum"), QStringLiteral("total"), QStringLiteral("min"),
            QStringLiteral("max"), QStringLiteral("avg"), QStringLiteral("abs"), QStringLiteral("round"),
            QStringLiteral("upper"), QStringLiteral("lower"), QStringLiteral("length"), QStringLiteral("trim"),
            QStringLiteral("ltrim"), QStringLiteral("rtrim"), QStringLiteral("substr"), QStringLiteral("coalesce"),
            QStringLiteral("ifnull"), QStringLiteral("like"), QStringLiteral("instr"),
        };
        return allowed.contains(QString::fromUtf8(b).toLower()) ? SQLITE_OK : SQLITE_DENY;
    }
    default: return SQLITE_DENY;
    }
}

// ---------------------------------------------------------------- schema

const TableDef *Connection::table(const QString &name) const
{
    {
        // The store raises this number with every change of the schema, also one made by another
        // program, so a differing number empties the cache. The pointer returned below leads into
        // that cache and holds only until a later call finds a new version; callers that change
        // the structure copy the definition first.
        Stmt v(*this, QStringLiteral("PRAGMA schema_version"));
        const int version = v.step() ? sqlite3_column_int(v.get(), 0) : -1;
        if (version != schemaVersion) {
            tables.clear();
            schemaVersion = version;
        }
    }
    // The store tells names apart as its NOCASE collation does: only the
    // letters A to Z match their lower case, so "É" and "é" are two tables.
    QString key = name;
    // "Orders" and "ORDERS" share the key "orders", so one cache entry serves every spelling that
    // the query below would match.
    for (QChar &ch : key)
        if (ch >= u'A' && ch <= u'Z')
            ch = QChar(ch.unicode() + 32);
    auto it = tables.find(key);
    if (it != tables.end())
        return &it.value();

    Stmt find(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
    find.bind(1, name);
    if (!find.step())
        return nullptr;
    const QString stored = columnText(find.get(), 0);
    // The store's own tables and the side tables count as absent, which keeps them out of reach of
    // every method that looks a table up here.
    if (stored.startsWith(u"sqlite_", Qt::CaseInsensitive) || stored.startsWith(u"nusk_", Qt::CaseInsensitive))
        return nullptr;

    TableDef def;
    def.name = stored;
    Stmt cols(*this, QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"));
    cols.bind(1, stored);
    while (cols.step()) {
        FieldDef f;
        f.name = columnText(cols.get(), 0);
        int size = 0;
        f.type = typeOfDeclared(columnText(cols.get(), 1), &size);
        f.size = size;
        // These values hold for a field without a row in the side table, such as a column added by
        // another program: not required, no default, zero length allowed for text.
        f.attributes = isTextType(f.type) ? dbVariableField : dbFixedField;
        f.allowZeroLength = isTextType(f.type);
        f.ordinalPosition = int(def.fields.size());
        def.fields.append(f);
    }
    Stmt props(*this, QStringLiteral("SELECT FieldName, Required, AllowZeroLength, DefaultValue FROM %1 WHERE TableName=?")
                          .arg(QLatin1String(kFieldTable)));
    props.bind(1, stored);
    while (props.step()) {
        // A row whose field is gone from the table is passed over.
        const int i = def.fieldIndex(columnText(props.get(), 0));
        if (i < 0)
            continue;
        FieldDef &f = def.fields[i];
        f.required = sqlite3_column_int(props.get(), 1) != 0;
        f.allowZeroLength = isTextType(f.type) && sqlite3_column_int(props.get(), 2) != 0;
        // Defaults are kept as text whatever the field's type, with NULL for none, so defaultValue
        // comes back as a QString even for a number.
        if (sqlite3_column_type(props.get(), 3) != SQLITE_NULL)
            f.defaultValue = columnText(props.get(), 3);
    }
    Stmt idx(*this, QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) ORDER BY seq DESC"));
    idx.bind(1, stored);
    while (idx.step()) {
        IndexDef ix;
        const QString physical = columnText(idx.get(), 0);
        // This undoes physicalIndexName: "Orders.ByDate" on the table Orders is shown as "ByDate".
        // An index without the prefix, made by another program, keeps its full name.
        const QString prefix = stored + u'.';
        ix.name = physical.startsWith(prefix, Qt::CaseInsensitive) ? physical.mid(prefix.size()) : physical;
        ix.unique = sqlite3_column_int(idx.get(), 1) != 0;
        Stmt info(*this, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
        info.bind(1, physical);
        while (info.step())
            ix.fields.append(columnText(info.get(), 0));
        def.indexes.append(ix);
    }
    it = tables.insert(key, def);
    return &it.value();
}

static QString physicalIndexName(const QString &table, const IndexDef &ix, const TableDef &def)
{
    Q_UNUSED(def);
    // SQLite keeps index names unique across the whole file, while here they belong to their
    // table. With the table's name in front, two tables can each have an index "ByName".
    return table + u'.' + ix.name;
}

static QString columnDdl(const FieldDef &f)
{
    // The column carries just name, type and collation; whether it is required and its default go
    // to the side table. NOCASE also governs indexes on the column, so "abc" and "ABC" collide in
    // a unique one.
    QString d = quoteName(f.name) + u' ' + declaredType(f.type, f.size);
    if (isTextType(f.type))
        d += QStringLiteral(" COLLATE NOCASE");
    return d;
}

static FieldDef normalised(FieldDef f)
{
    // A given size counts for Text alone. A Long given with size 40 gets the size of its type, and
    // so does a Text with size 0.
    if (f.type != FieldType::Text || f.size <= 0)
        f.size = defaultSize(f.type);
    f.attributes = isTextType(f.type) ? dbVariableField : dbFixedField;
    if (!isTextType(f.type))
        f.allowZeroLength = false;
    return f;
}

static void writeFieldProps(Connection &c, const QString &table, const FieldDef &f)
{
    // Deleting first lets the insert succeed when a row for this field is left over, where the
    // primary key would refuse it. The callers put both steps into the same savepoint as the
    // structure change.
    Stmt del(c, QStringLiteral("DELETE FROM %1 WHERE TableName=? AND FieldName=?").arg(QLatin1String(kFieldTable)));
    del.bind(1, table);
    del.bind(2, f.name);
    del.step();
    Stmt ins(c, QStringLiteral("INSERT INTO %1 (TableName, FieldName, Required, AllowZeroLength, DefaultValue) "
                               "VALUES (?,?,?,?,?)")
                    .arg(QLatin1String(kFieldTable)));
    ins.bind(1, table);
    ins.bind(2, f.name);
    ins.bind(3, f.required ? 1 : 0);
    ins.bind(4, f.allowZeroLength ? 1 : 0);
    // The time of day is written too, so that a default with a time survives the way through text.
    ins.bind(5, f.defaultValue.isValid() && !f.defaultValue.isNull() ? QVariant(valueText(f.defaultValue, true)) : QVariant());
    ins.step();
}

static void checkWritable(const Connection &c)
{
    if (c.readOnly)
        throw Error(ErrReadOnly);
}

static const TableDef &needTable(const Connection &c, const QString &name)
{
    // The reference leads into the cache of Connection::table, so a caller about to change the
    // structure has to copy what it needs first.
    const TableDef *t = c.table(name);
    if (!t)
        throw Error(ErrItemNotFound, name);
    return *t;
}

// ---------------------------------------------------------------- Database

QString Database::path() const { return conn_ ? conn_->path : QString(); }
bool Database::isReadOnly() const { return conn_ && conn_->readOnly; }
// This gives up the handle's own share. The file closes when the last shared owner of the
// connection is gone.
void Database::close() { conn_.reset(); }

static Connection &need(const std::shared_ptr<Connection> &c)
{
    // A handle that was default-constructed or closed has no connection; the methods that come
    // through here then throw instead of using a null pointer.
    if (!c)
        throw Error(ErrInvalidOperation, QStringLiteral("database closed"));
    return *c;
}

bool Database::holdsTriggers() const
{
    Connection &c = need(conn_);
    Stmt s(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='trigger'"));
    return s.step() && sqlite3_column_int(s.get(), 0) > 0;
}

QStringList Database::tableNames() const
{
    Connection &c = need(conn_);
    // In LIKE an underscore stands for any character, so it is escaped; otherwise a table named
    // "sqlitex1" would be left out too.
    Stmt s(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                             "AND name NOT LIKE 'nusk\\_%' ESCAPE '\\' ORDER BY name COLLATE NOCASE"));
    QStringList out;
    while (s.step())
        out.append(columnText(s.get(), 0));
    return out;
}

QString Database::findTable(const QString &name) const
{
    const TableDef *t = need(conn_).table(name);
    return t ? t->name : QString();
}

TableDef Database::tableDef(const QString &name) const { return needTable(need(conn_), name); }

QList<FieldDef> Database::fields(const QString &table) const { return tableDef(table).fields; }

void Database::createTable(const TableDef &def)
{
    Connection &c = need(conn_);
    checkWritable(c);
    if (def.name.trimmed().isEmpty() || def.fields.isEmpty())
        throw Error(ErrInvalidOperation, def.name);
    // Connection::table reports the reserved names as absent, so they are tested by prefix and
    // refused as if they existed.
    if (c.table(def.name) || def.name.startsWith(u"nusk_", Qt::CaseInsensitive)
        || def.name.startsWith(u"sqlite_", Qt::CaseInsensitive))
        throw Error(ErrTableExists, def.name);
    // Index fields are checked before anything is written, so a wrong name gives ErrItemNotFound
    // and not an error from the store.
    for (const IndexDef &ix : def.indexes)
        for (const QString &f : ix.fields)
            if (def.fieldIndex(f) < 0)
                throw Error(ErrItemNotFound, f);
    inSavepoint(c, [&] {
        QStringList cols;
        for (const FieldDef &f0 : def.fields) {
            const FieldDef f = normalised(f0);
            cols.append(columnDdl(f));
        }
        // The two-argument form of arg fills both marks in one pass, so a "%2" inside a table's
        // name is not taken for a mark.
        c.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(def.name), cols.join(QStringLiteral(", "))));
        for (const FieldDef &f : def.fields)
            writeFieldProps(c, def.name, normalised(f));
        for (const IndexDef &ix : def.indexes) {
            QStringList fs;
            for (const QString &f : ix.fields)
                fs.append(quoteName(f));
            // A unique index ByDate over the field Day of Orders becomes CREATE UNIQUE INDEX
            // "Orders.ByDate" ON "Orders" ("Day").
            c.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                       .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                            quoteName(physicalIndexName(def.name, ix, def)), quoteName(def.name),
                            fs.join(QStringLiteral(", "))));
        }
    });
}

void Database::dropTable(const QString &name)
{
    Connection &c = need(conn_);
    checkWritable(c);
    // The stored spelling is copied out because the drop makes the cached definition stale.
    const QString stored = needTable(c, name).name;
    inSavepoint(c, [&] {
        c.exec(QStringLiteral("DROP TABLE %1").arg(quoteName(stored)));
        // The store removes the table's indexes along with it but knows nothing of the link to the
        // side table, so those rows are deleted here.
        Stmt del(c, QStringLiteral("DELETE FROM %1 WHERE TableName=?").arg(QLatin1String(kFieldTable)));
        del.bind(1, stored);
        del.step();
    });
}

void Database::appendField(const QString &table, const FieldDef &field0)
{
    Connection &c = need(conn_);
    checkWritable(c);
    // This is a copy on purpose: the statements below change the schema, after which the cached
    // definition may be cleared.
    const TableDef def = needTable(c, table);
    const FieldDef field = normalised(field0);
    if (field.name.trimmed().isEmpty())
        throw Error(ErrInvalidOperation, field.name);
    if (def.fieldIndex(field.name) >= 0)
        throw Error(ErrFieldExists, field.name);
    inSavepoint(c, [&] {
        const int pos = field0.ordinalPosition;
        // With three fields, the places 0 to 2 need the rebuild; -1 and anything from 3 up mean
        // the end, which the store can do by itself.
        if (pos < 0 || pos >= def.fields.size()) {
            // A new column leaves the existing rows Null: no default in the store.
            c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteName(def.name), columnDdl(field)));
        } else {
            // Rebuild the table with the field at its place, keeping each
            // row's key (and so the stored order) and values.
            QStringList cols, oldCols;
            QList<FieldDef> order = def.fields;
            order.insert(pos, field);
            for (const FieldDef &f : order)
                cols.append(columnDdl(f));
            for (const FieldDef &f : def.fields)
                oldCols.append(quoteName(f.name));
            QStringList indexSql;
            {
                // The indexes vanish with the old table, so their statements are saved first.
                // Those the store made for a constraint have no SQL and are left out. The block
                // ends the query before the table is dropped, which an open reader could prevent.
                Stmt s(c, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=? AND sql IS NOT NULL"));
                s.bind(1, def.name);
                while (s.step())
                    indexSql.append(columnText(s.get(), 0));
            }
            // createTable refuses names with this prefix, so no table made through the layer can
            // be in the way.
            const QString tmp = QStringLiteral("nusk_rebuild");
            c.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(tmp), cols.join(QStringLiteral(", "))));
            // The new field is missing from the column list and so stays Null in the copied rows,
            // just as with ADD COLUMN.
            c.exec(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM %3")
                       .arg(quoteName(tmp), oldCols.join(QStringLiteral(", ")), quoteName(def.name)));
            c.exec(QStringLiteral("DROP TABLE %1").arg(quoteName(def.name)));
            c.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteName(tmp), quoteName(def.name)));
            // The saved statements name the original table, so they can run only after the rename.
            for (const QString &sql : indexSql)
                c.exec(sql);
        }
        writeFieldProps(c, def.name, field);
    });
}

void Database::deleteField(const QString &table, const QString &field)
{
    Connection &c = need(conn_);
    checkWritable(c);
    const TableDef def = needTable(c, table);
    const int i = def.fieldIndex(field);
    if (i < 0)
        throw Error(ErrItemNotFound, field);
    const QString stored = def.fields[i].name;
    // The store would refuse to drop an indexed column as well, but with a general error; the
    // check here gives ErrFieldInIndex.
    for (const IndexDef &ix : def.indexes)
        for (const QString &f : ix.fields)
            if (f.compare(stored, Qt::CaseInsensitive) == 0)
                throw Error(ErrFieldInIndex, stored);
    // A table must keep at least one column.
    if (def.fields.size() == 1)
        throw Error(ErrInvalidOperation, stored);
    inSavepoint(c, [&] {
        c.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoteName(def.name), quoteName(stored)));
        Stmt del(c, QStringLiteral("DELETE FROM %1 WHERE TableName=? AND FieldName=?").arg(QLatin1String(kFieldTable)));
        del.bind(1, def.name);
        del.bind(2, stored);
        del.step();
    });
}

void Database::renameField(const QString &table, const QString &oldName, const QString &newName)
{
    Connection &c = need(conn_);
    checkWritable(c);
    const TableDef def = needTable(c, table);
    const int i = def.fieldIndex(oldName);
    if (i < 0)
        throw Error(ErrItemNotFound, oldName);
    if (newName.trimmed().isEmpty())
        throw Error(ErrInvalidOperation, newName);
    const int j = def.fieldIndex(newName);
    // A match with the field itself is allowed, so that a rename can change just the letter case,
    // as from "name" to "Name".
    if (j >= 0 && j != i)
        throw Error(ErrFieldExists, newName);
    const QString stored = def.fields[i].name;
    if (stored == newName)
        return;
    inSavepoint(c, [&] {
        c.exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                   .arg(quoteName(def.name), quoteName(stored), quoteName(newName)));
        // The side table finds its rows by field name. Without this step the renamed field would
        // lose its required flag, zero-length rule and default.
        Stmt up(c, QStringLiteral("UPDATE %1 SET FieldName=? WHERE TableName=? AND FieldName=?").arg(QLatin1String(kFieldTable)));
        up.bind(1, newName);
        up.bind(2, def.name);
        up.bind(3, stored);
        up.step();
    });
}

void Database::createIndex(const QString &table, const IndexDef &index)
{
    Connection &c = need(conn_);
    checkWritable(c);
    const TableDef def = needTable(c, table);
    // The comparison uses the names as shown, without the table prefix, so an equal name on
    // another table is no clash.
    for (const IndexDef &ix : def.indexes)
        if (ix.name.compare(index.name, Qt::CaseInsensitive) == 0)
            throw Error(ErrIndexExists, index.name);
    if (index.name.trimmed().isEmpty() || index.fields.isEmpty())
        throw Error(ErrInvalidOperation, index.name);
    QStringList fs;
    for (const QString &f : index.fields) {
        if (def.fieldIndex(f) < 0)
            throw Error(ErrItemNotFound, f);
        fs.append(quoteName(f));
    }
    inSavepoint(c, [&] {
        // If the rows already hold equal keys, a unique index fails here and exec throws
        // ErrDuplicate.
        c.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
                        quoteName(physicalIndexName(def.name, index, def)), quoteName(def.name), fs.join(QStringLiteral(", "))));
    });
}

void Database::deleteIndex(const QString &table, const QString &index)
{
    Connection &c = need(conn_);
    checkWritable(c);
    const TableDef def = needTable(c, table);
    QString physical;
    Stmt s(c, QStringLiteral("SELECT name FROM pragma_index_list(?)"));
    s.bind(1, def.name);
    while (s.step()) {
        // The prefix is taken off as in Connection::table, so callers pass the name they were
        // shown, while physical keeps the name that DROP INDEX needs.
        const QString n = columnText(s.get(), 0);
        const QString prefix = def.name + u'.';
        const QString shown = n.startsWith(prefix, Qt::CaseInsensitive) ? n.mid(prefix.size()) : n;
        if (shown.compare(index, Qt::CaseInsensitive) == 0)
            physical = n;
    }
    // s lives on to the end of the method, so it is reset here to hold no read on the schema while
    // the index is dropped.
    s.reset();
    if (physical.isEmpty())
        throw Error(ErrItemNotFound, index);
    // These indexes carry a PRIMARY KEY or UNIQUE constraint of the table, and the store does not
    // allow dropping them separately.
    if (physical.startsWith(u"sqlite_autoindex", Qt::CaseInsensitive))
        throw Error(ErrInvalidOperation, index);
    inSavepoint(c, [&] { c.exec(QStringLiteral("DROP INDEX %1").arg(quoteName(physical))); });
}

int Database::execute(const QString &sql, const QVariantList &params)
{
    Connection &c = need(conn_);
    const Statement st = translateSql(sql);
    if (st.kind != Statement::Delete)
        throw Error(ErrInvalidOperation, QStringLiteral("SELECT"));
    // The lookup leaves out the hidden tables, so a DELETE on one of them ends here with
    // ErrNoSuchTable.
    if (!c.table(st.table))
        throw Error(ErrNoSuchTable, st.table);
    checkWritable(c);
    // The flag has the authorizer check the statement and makes the constructor insist on a single
    // one.
    Stmt s(c, st.sql, true);
    s.bindAll(params);
    s.step();
    // The count belongs to the connection's last finished change, so it has to be read before
    // another statement runs.
    return sqlite3_changes(c.db);
}

// ---------------------------------------------------------------- Workspace

namespace {
struct WorkspaceState {
    // Weak pointers let a database close with its last handle; the workspace does not keep it
    // open.
    std::vector<std::weak_ptr<Connection>> open;
    // The number of transactions pending, 0 for none; also the number in the name of the newest
    // savepoint.
    int level = 0;
    int busyMs = 2000;

    std::vector<std::shared_ptr<Connection>> live()
    {
        std::vector<std::shared_ptr<Connection>> out;
        std::vector<std::weak_ptr<Connection>> keep;
        // The shared pointers in out keep the databases open while the caller works through them;
        // entries whose database has closed are dropped from the list.
        for (auto &w : open)
            if (auto c = w.lock()) {
                out.push_back(c);
                keep.push_back(w);
            }
        open.swap(keep);
        if (out.empty())
            level = 0;   // the transactions ended with their databases
        return out;
    }
};
WorkspaceState &state()
{
    static WorkspaceState s;
    return s;
}
} // namespace

Workspace &defaultWorkspace()
{
    static Workspace w;
    return w;
}

// The value is read when a file is opened, so databases already open keep the time they started
// with.
void Workspace::setBusyTimeout(int ms) { state().busyMs = ms; }
int Workspace::busyTimeout() const { return state().busyMs; }

int Workspace::transactionLevel() const
{
    // live() is called for its side effect: it sets the level to 0 once every database has closed.
    state().live();
    return state().level;
}

void Workspace::beginTrans()
{
    auto conns = state().live();
    const int next = state().level + 1;
    for (auto &c : conns) {
        // Each database notes the levels it takes part in, since one opened later misses the
        // earlier ones. With A open at level 1 and B opened before level 2, A holds 1 and 2 and B
        // holds 2; after one commit A holds 1 and B nothing.
        c->exec(QStringLiteral("SAVEPOINT nusk_trans_%1").arg(next));
        c->levels.push_back(next);
    }
    state().level = next;
}

void Workspace::commitTrans()
{
    auto conns = state().live();
    const int level = state().level;
    if (level == 0)
        throw Error(ErrNoTransaction);
    // Databases that don't hold this level are passed over. That also covers a commit tried again
    // after a failure: those already released have dropped the level, and the one that failed
    // still has it.
    for (auto &c : conns)
        if (!c->levels.empty() && c->levels.back() == level) {
            // Releasing a database's outermost savepoint commits it to the file. The level is
            // taken off afterwards, so a refused release leaves it pending.
            c->exec(QStringLiteral("RELEASE nusk_trans_%1").arg(level));
            c->levels.pop_back();
        }
    state().level = level - 1;
}

void Workspace::rollback()
{
    auto conns = state().live();
    const int level = state().level;
    if (level == 0)
        throw Error(ErrNoTransaction);
    // Every database's part is undone and the level ends even when one of
    // them fails; the first failure is reported afterwards.
    std::optional<Error> failed;
    for (auto &c : conns)
        if (!c->levels.empty() && c->levels.back() == level) {
            try {
                // What counts is this database's own depth, not the workspace's level: one opened
                // at level 1 and joined at level 2 has a single entry and must end its transaction
                // here.
                if (c->levels.size() == 1) {
                    // The outermost level ends the whole transaction. Rolling
                    // back to the savepoint and releasing it would commit an
                    // empty write transaction, which another user's read lock
                    // can refuse, leaving the transaction open for good.
                    c->exec(QStringLiteral("ROLLBACK"));
                } else {
                    // ROLLBACK TO undoes the changes but leaves the savepoint standing, so it is
                    // released to take it off the store's stack.
                    c->exec(QStringLiteral("ROLLBACK TO nusk_trans_%1").arg(level));
                    c->exec(QStringLiteral("RELEASE nusk_trans_%1").arg(level));
                }
            } catch (const Error &e) {
                if (!failed)
                    failed = e;
            }
            c->levels.pop_back();
            c->invalidate();
        }
    state().level = level - 1;
    if (failed)
        throw *failed;
}

void createSideTable(Connection &c)
{
    // The NOCASE columns let lookups find a table or field in any spelling and limit each field to
    // one row. The table's presence is also what openConnection takes as the sign of a project
    // database.
    c.exec(QStringLiteral("CREATE TABLE %1 (TableName VARCHAR(64) COLLATE NOCASE NOT NULL, "
                          "FieldName VARCHAR(64) COLLATE NOCASE NOT NULL, Required BOOLEAN NOT NULL DEFAULT 0, "
                          "AllowZeroLength BOOLEAN NOT NULL DEFAULT 1, DefaultValue LONGTEXT, "
                          "PRIMARY KEY (TableName, FieldName))")
               .arg(QLatin1String(kFieldTable)));
}

void makeDefensive(sqlite3 *db)
{
    // The first setting bars SQL from changing the schema table or the store's internal structures
    // directly. The second keeps views and triggers held in a file from calling functions that
    // could have side effects.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// A project database of the earlier product, in the Jet format: its tables
// are read into a store in memory that refuses every change, so that every
// reading path of the layer works on it and nothing reaches the file.
static std::shared_ptr<Connection> openJetConnection(const QString &path)
{
    auto c = std::make_shared<Connection>();
    c->path = path;
    const int rc = sqlite3_open_v2(":memory:", &c->db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK)
        throw Error(ErrGeneric, QStringLiteral("out of memory"));
    sqlite3_extended_result_codes(c->db, 1);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    makeDefensive(c->db);
    sqlite3_set_authorizer(c->db, authorize, c.get());
    // The order matters: the side table and the loaded tables have to be written before query_only
    // shuts the store. The readOnly flag then lets checkWritable refuse changes with ErrReadOnly
    // before they reach it.
    createSideTable(*c);
    loadJetInto(*c, path);
    c->exec(QStringLiteral("PRAGMA query_only=1"));
    c->readOnly = true;
    return c;
}

static std::shared_ptr<Connection> openConnection(const QString &path, bool readOnly, bool create)
{
    // A file about to be created has no content to test and is made in the SQLite format.
    if (!create && isJetFile(path))
        return openJetConnection(path);
    auto c = std::make_shared<Connection>();
    c->path = path;
    // Without SQLITE_OPEN_CREATE a missing file is an error and is not made by the way.
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray p = QFile::encodeName(path);
    int rc = sqlite3_open_v2(p.constData(), &c->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails; c closes it as the exception
        // leaves. A failure without a clearer number is reported as a locked file.
        const int n = errorNumberOf(rc, c->db ? sqlite3_errmsg(c->db) : "");
        throw Error(n == ErrGeneric ? ErrLocked : n, path);
    }
    sqlite3_extended_result_codes(c->db, 1);
    // A name in double quotes is a name: one that matches no field is an
    // error, never taken for a text literal.
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    makeDefensive(c->db);
    // The waiting time has to be set before the first read below, or a file locked for a moment
    // would fail at once.
    sqlite3_busy_timeout(c->db, state().busyMs);
    sqlite3_set_authorizer(c->db, authorize, c.get());
    // SQLite opens a write-protected file for reading even when writing was asked for, so the
    // store itself is asked what it got.
    c->readOnly = readOnly || sqlite3_db_readonly(c->db, "main") == 1;
    try {
        if (create) {
            c->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            createSideTable(*c);
        }
        // Read the schema at once: a file that is not one of ours fails here.
        Stmt s(*c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"));
        s.bind(1, QString::fromLatin1(kFieldTable));
        // A sound SQLite file without the side table is refused as well; the catch below passes
        // this error on with the same number and path.
        if (!s.step() || sqlite3_column_int(s.get(), 0) != 1)
            throw Error(ErrNotADatabase, path);
        // Room for a whole table being replaced, so that a long write does
        // not spill pages to the file before it commits. Set only once the
        // schema has been read: on a file another user holds locked, the
        // read above is the one wait for it.
        sqlite3_exec(c->db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
        if (!c->readOnly) {
            try {
                // A file left in write-ahead mode goes back to the rollback journal here, so that
                // its data stays in one file.
                c->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            } catch (const Error &) {
                // Another user holds the file in another mode: keep it.
            }
        }
    } catch (const Error &e) {
        // A read-only error at this stage also means that the file can't be had now, so both are
        // reported as locked; everything else means it is no project database.
        if (e.number() == ErrLocked || e.number() == ErrReadOnly)
            throw Error(ErrLocked, path);
        throw Error(ErrNotADatabase, path);
    }
    return c;
}

Database Workspace::openDatabase(const QString &given, bool exclusive, bool readOnly)
{
    Q_UNUSED(exclusive);
    // Paths come in the programs' own form: "\" between the parts, names in
    // any letter case.
    const QString path = given.isEmpty() ? QString() : win::resolvePath(given);
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists() || fi.isDir())
        throw Error(ErrFileNotFound, win::displayPath(given));
    // The canonical path resolves links and dots, so two spellings of one file get the same key.
    // The suffix keeps a read-only opening apart from a writable one.
    const QString key = fi.canonicalFilePath() + (readOnly ? QStringLiteral("|r") : QStringLiteral("|w"));
    // A second opening shares the connection already there. With one of its own it could run into
    // the locks of the first in the middle of a transaction.
    for (auto &c : state().live())
        if (c->key == key)
            return Database(c);
    auto c = openConnection(path, readOnly, false);
    c->key = key;
    // A database that joins while transactions are pending has no levels yet and takes part from
    // the next beginTrans on.
    state().open.push_back(c);
    return Database(c);
}

Database Workspace::createDatabase(const QString &given)
{
    // A file of the same name in another letter case is the same file.
    const QString path = given.isEmpty() ? QString() : win::resolvePath(given);
    if (path.isEmpty())
        throw Error(ErrInvalidOperation, given);
    // SQLITE_OPEN_CREATE would open an existing file without complaint, so its presence is tested
    // first.
    if (QFileInfo::exists(path))
        throw Error(ErrDatabaseExists, given);
    auto c = openConnection(path, false, true);
    // canonicalFilePath is empty for a file that doesn't exist, so the key can be made only after
    // the side table has been written to the new file. A later openDatabase for writing then finds
    // this connection.
    c->key = QFileInfo(path).canonicalFilePath() + QStringLiteral("|w");
    state().open.push_back(c);
    return Database(c);
}

} // namespace dao
