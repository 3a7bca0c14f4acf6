// The database layer: opening, conversions, SQL forms, recordsets,
// transactions and structure changes.
#include "platform/dao/dao.h"
#include "platform/dao/internal.h"
#include "tests/support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>

using namespace dao;

namespace {

// Builds a field definition with the other members left at their defaults. The size matters for
// Text; the calls for other types leave it 0.
FieldDef field(const QString &name, FieldType t, int size = 0)
{
    FieldDef f;
    f.name = name;
    f.type = t;
    f.size = size;
    return f;
}

// Turns a thrown dao::Error into its number, and a run without one into 0, so comparing with 0
// states that the call succeeds. Exceptions of another type pass through to the test framework,
// which reports them as a failure.
int errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.number();
    }
    return 0;
}

// Each test starts with the table Items and five records stored in the order b, A, c, a10, a2,
// with Qty 1 to 5, Price 1.5 to 7.5 and Day Null. Sorted by Code they would be A, a10, a2, b, c,
// so the tests can tell stored order from sorted order. Many expected counts and lists rest on
// these rows.
class DaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder takes its name from the running test, so two tests of this fixture do not
        // share a file.
        dir = testenv::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        path = dir + QStringLiteral("/p.mdb");
        db = defaultWorkspace().createDatabase(path);
        TableDef t;
        t.name = QStringLiteral("Items");
        t.fields = {field(QStringLiteral("Code"), FieldType::Text, 10), field(QStringLiteral("Qty"), FieldType::Long),
                    field(QStringLiteral("Price"), FieldType::Double), field(QStringLiteral("Day"), FieldType::Date)};
        db.createTable(t);
        auto rs = db.openRecordset(QStringLiteral("Items"));
        const char *codes[] = {"b", "A", "c", "a10", "a2"};
        for (int i = 0; i < 5; ++i) {
            rs.addNew();
            rs.setValue(QStringLiteral("Code"), QString::fromLatin1(codes[i]));
            rs.setValue(QStringLiteral("Qty"), i + 1);
            rs.setValue(QStringLiteral("Price"), 1.5 * (i + 1));
            rs.update();
        }
    }
    void TearDown() override
    {
        // The default workspace is shared by all tests. A test that stops at a failed ASSERT may
        // leave a transaction open, and the next test would then work inside it, so all levels are
        // rolled back before the database is closed.
        while (defaultWorkspace().transactionLevel() > 0)
            defaultWorkspace().rollback();
        db.close();
    }
    // Collects one field of all records as text, in the order the source gives them. The source is
    // a table name or a SELECT statement, with params filling its question marks. A Null becomes a
    // null text.
    QStringList column(const QString &source, const QString &name, const QVariantList &params = {})
    {
        QStringList out;
        auto rs = db.openRecordset(source, dbOpenSnapshot, 0, params);
        while (!rs.eof()) {
            out << valueText(rs.value(name));
            rs.moveNext();
        }
        return out;
    }
    // Price and Day stay Null. An error from the update is passed on to the caller, which is how
    // the unique index tests see their duplicate.
    void addRow(const QString &code, int qty)
    {
        auto rs = db.openRecordset(QStringLiteral("Items"));
        rs.addNew();
        rs.setValue(QStringLiteral("Code"), code);
        rs.setValue(QStringLiteral("Qty"), qty);
        rs.update();
    }
    // True when a second connection to the file can take the write lock: no
    // transaction of ours is left holding it.
    bool fileIsFree() const
    {
        sqlite3 *other = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite can hand out a handle even when opening fails, and that handle has to be
            // closed as well.
            sqlite3_close(other);
            return false;
        }
        // BEGIN IMMEDIATE asks for the write lock at once, where a plain BEGIN would put it off
        // and succeed even against a held lock. This connection sets no waiting time, so a lock
        // held elsewhere fails it directly.
        const bool ok = sqlite3_exec(other, "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(other);
        return ok;
    }
    QString dir, path;
    Database db;
};

} // namespace

// ---------------------------------------------------------------- conversions

TEST(DaoConvert, AssignmentConvertsAsTheEngineDoes)
{
    // The size is used by the Text rows. A row has either an expected text or an error number, and
    // the loop below checks just the one that applies.
    struct Case {
        FieldType type;
        int size;
        QVariant in;
        QString expected;   // valueText of the stored value
        int error;          // 0 when none
    };
    // Halves go to the even neighbour: " 2.5 " gives 2, "3.5" gives 4, "-2.5" gives -2. A D works
    // as an exponent mark like E, so "12D2" is 12 times 100. Range is a separate error from form:
    // "3000000000" is a proper number but exceeds 2147483647, the largest Long. Currency keeps
    // four decimals. Date number 0 is 1899-12-30. Text length counts characters, so five Chinese
    // characters fit a size of 5 although they take 15 bytes in UTF-8.
    const Case cases[] = {
        {FieldType::Long, 0, QStringLiteral("1,234,567"), QStringLiteral("1234567"), 0},
        {FieldType::Long, 0, QStringLiteral(" 2.5 "), QStringLiteral("2"), 0},      // half to even
        {FieldType::Long, 0, QStringLiteral("3.5"), QStringLiteral("4"), 0},
        {FieldType::Long, 0, QStringLiteral("-2.5"), QStringLiteral("-2"), 0},
        {FieldType::Long, 0, QStringLiteral("1.5E3"), QStringLiteral("1500"), 0},
        {FieldType::Long, 0, QStringLiteral("12D2"), QStringLiteral("1200"), 0},
        {FieldType::Long, 0, QStringLiteral("abc"), QString(), ErrConversion},
        {FieldType::Long, 0, QStringLiteral(""), QString(), ErrConversion},
        {FieldType::Long, 0, QStringLiteral("1,,2"), QString(), ErrConversion},
        {FieldType::Long, 0, QStringLiteral("3000000000"), QString(), ErrOverflow},
        {FieldType::Integer, 0, QStringLiteral("32767"), QStringLiteral("32767"), 0},
        {FieldType::Integer, 0, QStringLiteral("32768"), QString(), ErrOverflow},
        {FieldType::Byte, 0, QStringLiteral("-1"), QString(), ErrOverflow},
        {FieldType::Double, 0, QStringLiteral("1,234.50"), QStringLiteral("1234.5"), 0},
        {FieldType::Double, 0, QStringLiteral("-.25"), QStringLiteral("-0.25"), 0},
        {FieldType::Double, 0, QStringLiteral("1E+20"), QStringLiteral("1E+20"), 0},
        {FieldType::Double, 0, QStringLiteral("0.1"), QStringLiteral("0.1"), 0},
        {FieldType::Double, 0, 1.0 / 3.0, QStringLiteral("0.333333333333333"), 0},
        {FieldType::Double, 0, QStringLiteral("12 34"), QString(), ErrConversion},
        {FieldType::Currency, 0, QStringLiteral("1.23456"), QStringLiteral("1.2346"), 0},
        {FieldType::Boolean, 0, QStringLiteral("True"), QStringLiteral("True"), 0},
        {FieldType::Boolean, 0, QStringLiteral("0"), QStringLiteral("False"), 0},
        {FieldType::Boolean, 0, QStringLiteral("maybe"), QString(), ErrConversion},
        {FieldType::Date, 0, QStringLiteral("1999-12-31"), QStringLiteral("1999-12-31"), 0},
        {FieldType::Date, 0, QStringLiteral("2003/2/5"), QStringLiteral("2003-02-05"), 0},
        {FieldType::Date, 0, QStringLiteral("1999-12-31 12:30"), QStringLiteral("1999-12-31"), 0},
        {FieldType::Date, 0, QStringLiteral("2001-02-30"), QString(), ErrConversion},
        {FieldType::Date, 0, QStringLiteral("yesterday"), QString(), ErrConversion},
        {FieldType::Date, 0, 0, QStringLiteral("1899-12-30"), 0},
        {FieldType::Text, 5, QStringLiteral("中文五个字"), QStringLiteral("中文五个字"), 0},   // counted in characters
        {FieldType::Text, 5, QStringLiteral("六个中文字符"), QString(), ErrFieldTooSmall},
        {FieldType::Text, 10, QStringLiteral("007"), QStringLiteral("007"), 0},
        {FieldType::Text, 10, 2.5, QStringLiteral("2.5"), 0},
        {FieldType::Memo, 0, QString(300, u'x'), QString(300, u'x'), 0},
        {FieldType::Long, 0, QVariant(), QString(), 0},   // Null stays Null
    };
    for (const Case &c : cases) {
        FieldDef f = field(QStringLiteral("F"), c.type, c.size);
        SCOPED_TRACE(c.in.toString().toStdString() + " -> type " + std::to_string(int(c.type)));
        if (c.error) {
            // The result is dropped because the thrown number alone matters here.
            EXPECT_EQ(errorOf([&] { convertForField(f, c.in); }), c.error);
        } else {
            EXPECT_EQ(valueText(convertForField(f, c.in)), c.expected);
        }
    }
}

TEST(DaoConvert, ValueTextOfReads)
{
    EXPECT_EQ(valueText(QVariant()), QString());
    EXPECT_EQ(valueText(QDateTime(QDate(1999, 12, 31), QTime(12, 30), Qt::UTC)), QStringLiteral("1999-12-31"));
    // The second argument asks for the time of day. Without it the same value gives the date
    // alone, as the line above shows.
    EXPECT_EQ(valueText(QDateTime(QDate(1999, 12, 31), QTime(12, 30), Qt::UTC), true), QStringLiteral("1999-12-31 12:30:00"));
    EXPECT_EQ(valueText(123456789012345.0), QStringLiteral("123456789012345"));
    // The sum of 0.1 and 0.2 as doubles is 0.30000000000000004. Showing at most 15 significant
    // digits removes the tail, while the 15-digit whole number above still appears in full.
    EXPECT_EQ(valueText(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(valueText(-1234.5), QStringLiteral("-1234.5"));
    // a float (a Single) in its shortest form that reads back as itself
    EXPECT_EQ(valueText(QVariant(0.1f)), QStringLiteral("0.1"));
    // The float nearest to 1234.5678 is 1234.5677490234375, and 1234.5677 is the shortest text
    // that reads back as that float. The variant has to hold a float for this: the same number
    // held as a double would be shown with up to 15 digits.
    EXPECT_EQ(valueText(QVariant(1234.5678f)), QStringLiteral("1234.5677"));
    EXPECT_EQ(valueText(QVariant(-3e-7f)), QStringLiteral("-3E-7"));
    EXPECT_EQ(valueText(QVariant(1e20f)), QStringLiteral("1E+20"));
    EXPECT_EQ(valueText(QVariant(9999999.0f)), QStringLiteral("9999999"));
    EXPECT_EQ(valueText(QVariant(-0.0f)), QStringLiteral("0"));
}

// Whole tables read as text: a Single as it was written (not the digits of
// the double it is kept as), a date with its time of day when asked for.
TEST_F(DaoTest, ReadTextGivesSinglesAndTimesAsWritten)
{
    // A Single 0.1 kept as a double is about 0.10000000149011612. Formatted as a double it would
    // read 0.100000001490116, so readText has to take the field's type into account. The first
    // record passes its number as a double and the second as text, and both go through the same
    // conversion.
    TableDef t;
    t.name = QStringLiteral("Written");
    t.fields = {field(QStringLiteral("S"), FieldType::Single), field(QStringLiteral("D"), FieldType::Date)};
    db.createTable(t);
    {
        // The inner block ends the recordset's life before the table is read back.
        auto rs = db.openRecordset(t.name, dbOpenTable);
        for (const auto &[s, d] : {std::pair<QVariant, QVariant>{0.1, QStringLiteral("2003-06-30 14:05:06")},
                                   {QStringLiteral("1234.5678"), QStringLiteral("2003-06-30")}}) {
            rs.addNew();
            rs.setValue(QStringLiteral("S"), s);
            rs.setValue(QStringLiteral("D"), d);
            rs.update();
        }
    }
    QStringList values;
    ASSERT_EQ(db.readText(t.name, {QStringLiteral("S"), QStringLiteral("D")}, values), 2);
    // The texts come row after row in one flat list, two per record here, in the order of the
    // requested names.
    EXPECT_EQ(values, QStringList({"0.1", "2003-06-30", "1234.5677", "2003-06-30"}));
    ASSERT_EQ(db.readText(t.name, {QStringLiteral("S"), QStringLiteral("D")}, values, {}, nullptr, true), 2);
    // With times asked for, a date at midnight still reads as the bare date, so only the first
    // record changes.
    EXPECT_EQ(values, QStringList({"0.1", "2003-06-30 14:05:06", "1234.5677", "2003-06-30"}));
}

// ---------------------------------------------------------------- opening

TEST(DaoOpen, ErrorsOfOpen)
{
    const QString dir = testenv::freshDir(QStringLiteral("open"));
    // Missing: 3024, and no file is made.
    const QString missing = dir + QStringLiteral("/none.mdb");
    EXPECT_EQ(errorOf([&] { defaultWorkspace().openDatabase(missing); }), ErrFileNotFound);
    // A plain SQLite open creates a file that is not there. A mistyped path must not leave an
    // empty database behind.
    EXPECT_FALSE(QFile::exists(missing));
    // Not a database: any other file, an SQLite file that is not ours.
    const QString junk = dir + QStringLiteral("/junk.mdb");
    // The 31 bytes are repeated 64 times, 1984 bytes in all, which is longer than the 100-byte
    // header of an SQLite file. The refusal therefore rests on the content and not on the file
    // being too short.
    testenv::writeFile(junk, (QByteArray("Standard Jet DB") + QByteArray(5, '\0') + QByteArray(" not sqlite")).repeated(64));
    EXPECT_EQ(errorOf([&] { defaultWorkspace().openDatabase(junk); }), ErrNotADatabase);
    const QString empty = dir + QStringLiteral("/empty.mdb");
    // SQLite accepts a file of length zero as a new, empty database, so this refusal has to come
    // from the layer's own check.
    testenv::writeFile(empty, QByteArray());
    EXPECT_EQ(errorOf([&] { defaultWorkspace().openDatabase(empty); }), ErrNotADatabase);
    const QString foreign = dir + QStringLiteral("/foreign.mdb");
    {
        // A proper SQLite file with a table in it that this layer did not make. SQLite opens it
        // without complaint, and the layer still has to refuse it.
        sqlite3 *raw = nullptr;
        sqlite3_open(QFile::encodeName(foreign).constData(), &raw);
        sqlite3_exec(raw, "CREATE TABLE t(a)", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    EXPECT_EQ(errorOf([&] { defaultWorkspace().openDatabase(foreign); }), ErrNotADatabase);
}

// Every project file is opened with the file's own schema untrusted and
// its pages and schema out of reach of statements; a file that carries a
// trigger says so, and still reads as before.
TEST_F(DaoTest, ProjectFilesOpenDefensivelyAndTellTheirTriggers)
{
    // Passing -1 asks SQLite for the current setting without changing it. The result starts as -1,
    // so a call that fails matches neither 0 nor 1 in the checks.
    auto config = [](const Database &d, int op) {
        int value = -1;
        sqlite3_db_config(d.connection()->db, op, -1, &value);
        return value;
    };
    EXPECT_FALSE(db.holdsTriggers());
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        // The trigger fires on an insert into Items and would then empty the table. Reading does
        // not set it off, so the count of five further down must still hold.
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TRIGGER planted AFTER INSERT ON Items BEGIN DELETE FROM Items; END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    // Handles on the same file share one connection, so db is closed first and the loop gets a
    // newly opened one, which looks at the file as it is after the trigger was added.
    db.close();
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        Database d = defaultWorkspace().openDatabase(path, false, readOnly);
        EXPECT_EQ(config(d, SQLITE_DBCONFIG_DEFENSIVE), 1);
        EXPECT_EQ(config(d, SQLITE_DBCONFIG_TRUSTED_SCHEMA), 0);
        EXPECT_TRUE(d.holdsTriggers());
        QStringList values;
        EXPECT_EQ(d.readText(QStringLiteral("Items"), {QStringLiteral("Code")}, values), 5);
        d.close();
    }
    // A created file does not pass through openDatabase in this test, so the same two settings are
    // checked on this way in as well.
    Database created = defaultWorkspace().createDatabase(dir + QStringLiteral("/new.mdb"));
    EXPECT_EQ(config(created, SQLITE_DBCONFIG_DEFENSIVE), 1);
    EXPECT_EQ(config(created, SQLITE_DBCONFIG_TRUSTED_SCHEMA), 0);
    EXPECT_FALSE(created.holdsTriggers());
    created.close();
}

TEST(DaoOpen, LockedFileIsErrorLocked)
{
    const QString dir = testenv::freshDir(QStringLiteral("lock"));
    const QString path = dir + QStringLiteral("/p.mdb");
    // Created and closed again straight away, so that the raw connection below is the sole holder
    // of a lock.
    defaultWorkspace().createDatabase(path).close();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // An exclusive transaction keeps out readers too, so the open is stopped at its first look
    // into the file.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The waiting time belongs to the shared workspace. It is kept here and put back at the end,
    // or the tests that follow would run with the short one.
    const int before = defaultWorkspace().busyTimeout();
    defaultWorkspace().setBusyTimeout(50);
    EXPECT_EQ(errorOf([&] { defaultWorkspace().openDatabase(path); }), ErrLocked);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The same path opens once the lock is gone, so the failed attempt left nothing behind that
    // blocks it.
    EXPECT_EQ(errorOf([&] { defaultWorkspace().openDatabase(path).close(); }), 0);
    defaultWorkspace().setBusyTimeout(before);
}

// The programs write paths the Windows way: "\" between the parts, a folder
// ending in "\", names in another letter case than on disk.
static QString windowsForm(const QString &path)
{
    // Only the separators change here; the callers vary the letter case themselves.
    QString p = path;
    p.replace(u'/', u'\\');
    return p;
}

// Covers how a path is resolved. Existing folders and files are found whatever their letter case
// and either way of writing separators, and a new file keeps the name it was given. The table T
// made here later serves to recognise the file.
TEST(DaoOpen, PathsInTheProgramsFormOpenAndCreate)
{
    const QString dir = testenv::freshDir(QStringLiteral("paths"));
    QDir().mkpath(dir + QStringLiteral("/Sub"));
    // The folder's last part in upper case: it differs from the one on disk.
    const QString folder = windowsForm(QFileInfo(dir).path() + u'/' + QFileInfo(dir).fileName().toUpper()) + u'\\';
    Database made = defaultWorkspace().createDatabase(folder + QStringLiteral("UP.MDB"));
    made.createTable(TableDef{QStringLiteral("T"), {field(QStringLiteral("F"), FieldType::Long)}, {}});
    made.close();
    // Checked under the real spelling of the folder: the file has to land there and not in a
    // second folder with an upper-case name.
    ASSERT_TRUE(QFile::exists(dir + QStringLiteral("/UP.MDB")));

    struct Case {
        QString asked;
        int error;
    } cases[] = {
        {folder + QStringLiteral("up.mdb"), 0},
        {folder + QStringLiteral("Up.Mdb"), 0},
        {windowsForm(dir) + QStringLiteral("\\UP.MDB"), 0},
        {folder + QStringLiteral("SUB\\..\\up.mdb"), 0},
        {folder + QStringLiteral("none.mdb"), ErrFileNotFound},
        {folder + QStringLiteral("sub"), ErrFileNotFound},   // a folder is no database
    };
    for (const Case &c : cases) {
        EXPECT_EQ(errorOf([&] {
                      Database db = defaultWorkspace().openDatabase(c.asked);
                      // Runs only when the open succeeds, and confirms through the table name that
                      // the file reached is the one made above.
                      EXPECT_EQ(db.tableNames(), QStringList{QStringLiteral("T")});
                  }),
                  c.error)
            << c.asked.toStdString();
    }
    // Two spellings of one file are one open database.
    Database a = defaultWorkspace().openDatabase(folder + QStringLiteral("up.mdb"));
    Database b = defaultWorkspace().openDatabase(dir + QStringLiteral("/UP.MDB"));
    // Two separate connections to one file could block each other with their locks and would not
    // see each other's uncommitted work. TransactionsNest relies on this sharing for its second
    // handle.
    EXPECT_EQ(a.connection(), b.connection());

    // Creating: the folders resolve, the new name is taken as given; a name
    // that exists in another letter case is the same file.
    EXPECT_EQ(errorOf([&] { defaultWorkspace().createDatabase(folder + QStringLiteral("up.mdb")); }), ErrDatabaseExists);
    // The folder written "sub" resolves to the existing "Sub", while "New.mdb" is a new name and
    // keeps its capital.
    EXPECT_EQ(errorOf([&] { defaultWorkspace().createDatabase(folder + QStringLiteral("sub\\New.mdb")).close(); }), 0);
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/Sub/New.mdb")));
    // The exact list shows that no second folder "sub" and no file "up.mdb" came into being beside
    // the existing ones.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{QStringLiteral("Sub"), QStringLiteral("UP.MDB")}));
}

TEST_F(DaoTest, ReadOnlyOpenGivesNoWritableRecordset)
{
    db.close();
    Database ro = defaultWorkspace().openDatabase(path, false, true);
    EXPECT_TRUE(ro.isReadOnly());
    // Asking for a dynaset on a read-only database is not an error in itself. The set opens for
    // reading, and the refusal comes with the first attempt to write.
    auto rs = ro.openRecordset(QStringLiteral("Items"), dbOpenDynaset);
    EXPECT_FALSE(rs.updatable());
    EXPECT_EQ(errorOf([&] { rs.addNew(); }), ErrReadOnly);
    // Denying others the right to write is a writer's request, so this option is refused at the
    // open, unlike the plain dynaset above.
    EXPECT_EQ(errorOf([&] { ro.openRecordset(QStringLiteral("Items"), dbOpenDynaset, dbDenyWrite); }), ErrReadOnly);
    EXPECT_EQ(errorOf([&] { ro.execute(QStringLiteral("DELETE * FROM Items")); }), ErrReadOnly);
}

// ---------------------------------------------------------------- SQL

TEST(DaoSql, TranslatesTheFormsInUse)
{
    struct Case {
        const char *in;
        const char *out;
    };
    // Names end up in double quotes, whether they were bracketed or bare. A text in double quotes
    // moves to single quotes, where a doubled quote becomes one and an apostrophe is doubled:
    // "Ta""b'le" turns into 'Ta"b''le'. TOP 1 leaves the front and returns as LIMIT 1 at the end,
    // the star after DELETE goes, and a closing semicolon is dropped.
    const Case cases[] = {
        {"SELECT * FROM [TableInf] WHERE [Field1]<>\"Table01\" ORDER BY [Field1]",
         "SELECT * FROM \"TableInf\" WHERE \"Field1\" <> 'Table01' ORDER BY \"Field1\""},
        {"Select Top 1 * From TableEnviron", "SELECT * FROM \"TableEnviron\" LIMIT 1"},
        {"SELECT * FROM [TableColInf] WHERE [Field1]= \"Ta\"\"b'le\" ORDER BY [Field1], [Field2];",
         "SELECT * FROM \"TableColInf\" WHERE \"Field1\" = 'Ta\"b''le' ORDER BY \"Field1\", \"Field2\""},
        {"DELETE * FROM [Table03-02]", "DELETE FROM \"Table03-02\""},
        {"delete from VarList where VarName = ?", "DELETE FROM \"VarList\" WHERE \"VarName\" = ?"},
        {"SELECT VarName FROM VarList ORDER BY VarName", "SELECT \"VarName\" FROM \"VarList\" ORDER BY \"VarName\""},
        {"SELECT COUNT(*) FROM [Table02]", "SELECT COUNT(*) FROM \"Table02\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(translateSql(QString::fromUtf8(c.in)).sql, QString::fromUtf8(c.out)) << c.in;
}

TEST(DaoSql, RefusesEverythingElse)
{
    // What passes is one SELECT or one DELETE in a known form. A second statement, a comment, a
    // UNION, an unclosed text, a bracket inside a bracketed name, a date between number signs and
    // an empty statement all get the same error.
    const char *refused[] = {
        "DROP TABLE TableInf",
        "SELECT * FROM TableInf; DELETE * FROM TableInf",
        "INSERT INTO TableExcel VALUES ('x')",
        "UPDATE TableInf SET Field2 = 'x'",
        "SELECT * FROM TableInf -- comment",
        "SELECT * FROM TableInf /* c */",
        "PRAGMA writable_schema=1",
        "ATTACH DATABASE 'x' AS y",
        "SELECT * FROM a UNION SELECT * FROM b",
        "SELECT * FROM TableInf WHERE Field1 = 'x",
        "SELECT * FROM [Tab[le]",
        "SELECT * FROM TableInf WHERE Field1 = #1/1/2000#",
        "CREATE TABLE x (a)",
        "",
    };
    for (const char *s : refused)
        EXPECT_EQ(errorOf([&] { translateSql(QString::fromUtf8(s)); }), ErrInvalidSql) << s;
}

TEST_F(DaoTest, StatementsRunWithParametersAndRefuseTheStoreInternals)
{
    EXPECT_EQ(column(QStringLiteral("SELECT Code FROM Items WHERE Code = ?"), QStringLiteral("Code"), {QStringLiteral("a")}),
              QStringList({QStringLiteral("A")}));   // text compares ignoring case
    // The whole text between the double quotes stays one value, apostrophes and OR included. No
    // code equals it, so the result is empty; had the text been split, all five records would
    // match.
    EXPECT_EQ(column(QStringLiteral("SELECT * FROM Items WHERE Code = \"x' OR 'a'='a\""), QStringLiteral("Code")),
              QStringList());
    // The limit applies after the sorting. Taken in stored order, the first two would have been b
    // and A.
    EXPECT_EQ(column(QStringLiteral("SELECT TOP 2 * FROM Items ORDER BY Code"), QStringLiteral("Code")),
              QStringList({QStringLiteral("A"), QStringLiteral("a10")}));
    // The store's own tables are not there for statements.
    EXPECT_EQ(errorOf([&] { db.openRecordset(QStringLiteral("SELECT * FROM sqlite_master")); }), ErrNoSuchTable);
    EXPECT_EQ(errorOf([&] { db.openRecordset(QStringLiteral("SELECT * FROM nusk_field")); }), ErrNoSuchTable);
    // The form is refused as invalid although the table is also a hidden one, so here the wording
    // of the statement counts first.
    EXPECT_EQ(errorOf([&] { db.openRecordset(QStringLiteral("SELECT DISTINCT name FROM sqlite_master")); }), ErrInvalidSql);
    EXPECT_EQ(errorOf([&] { db.execute(QStringLiteral("DELETE FROM nusk_field")); }), ErrNoSuchTable);
    EXPECT_EQ(errorOf([&] { db.openRecordset(QStringLiteral("SELECT load_extension('x') FROM Items")); }), ErrInvalidSql);
    // A question mark without a value is an error. SQLite alone would run the statement with Null
    // in that place.
    EXPECT_EQ(errorOf([&] { db.openRecordset(QStringLiteral("SELECT * FROM Items WHERE Code = ?")); }), ErrTooFewParameters);
    EXPECT_EQ(errorOf([&] { db.openRecordset(QStringLiteral("NoSuchTable")); }), ErrNoSuchTable);
    EXPECT_EQ(errorOf([&] { db.openRecordset(QStringLiteral("SELECT * FROM NoSuchTable")); }), ErrNoSuchTable);
    // A table name is a name, never a statement.
    EXPECT_EQ(errorOf([&] { db.openRecordset(QStringLiteral("Items; DROP TABLE Items")); }), ErrNoSuchTable);
    // The text compares ignoring case, so "a" removes the record "A" and nothing else; a10 and a2
    // do not equal it.
    EXPECT_EQ(db.execute(QStringLiteral("DELETE * FROM [Items] WHERE [Code]=\"a\"")), 1);
    EXPECT_EQ(db.openRecordset(QStringLiteral("Items")).recordCount(), 4);
}

TEST_F(DaoTest, HostileStatementsAreRefusedAndLeaveTheDataIntact)
{
    // Names in brackets that hide a second statement, a UNION or a comment,
    // and a bracketed name standing where a function would.
    const char *hostile[] = {
        "SELECT [abs(1) FROM Items; DELETE FROM Items; --](0) FROM Items",
        "SELECT [Code FROM Items UNION SELECT sql FROM sqlite_master --](0) FROM Items",
        "SELECT [Code FROM Items UNION SELECT TableName FROM nusk_field --](0) FROM Items",
        "SELECT * FROM [Items] WHERE [1=1; DELETE FROM Items; --](0)",
        "SELECT * FROM [Items] WHERE [Code] = [x](1)",
        "SELECT [upper](Code) FROM Items",
        "SELECT * FROM pragma_table_info(\"nusk_field\")",
        "SELECT * FROM Items, pragma_index_list(\"Items\")",
        "DELETE * FROM [Items] WHERE [1=1; DROP TABLE Items; --](0)",
        "DELETE * FROM [Items] WHERE [1=1 --](0)",
        "DELETE FROM Items WHERE [Code]=\"A\" OR [1 OR 1=1; --](0)",
    };
    // Each statement is tried on every way it could take: a DELETE through execute, a SELECT
    // through both kinds of recordset and through readText. The split looks for DELETE in
    // capitals, so statements added to the list need that spelling.
    for (const char *sql : hostile) {
        const QString q = QString::fromUtf8(sql);
        if (q.startsWith(u"DELETE")) {
            EXPECT_EQ(errorOf([&] { db.execute(q); }), ErrInvalidSql) << sql;
        } else {
            for (int type : {int(dbOpenSnapshot), int(dbOpenDynaset)})
                EXPECT_EQ(errorOf([&] { db.openRecordset(q, type); }), ErrInvalidSql) << sql << " type " << type;
            QStringList values;
            EXPECT_EQ(errorOf([&] { db.readText(q, {QStringLiteral("Code")}, values); }), ErrInvalidSql) << sql;
            // A refused read must not hand back part of a result.
            EXPECT_TRUE(values.isEmpty()) << sql;
        }
        // The full list in stored order is compared after each statement, so a lost, changed or
        // moved record is pinned to the statement that caused it.
        EXPECT_EQ(column(QStringLiteral("Items"), QStringLiteral("Code")),
                  QStringList({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("a10"),
                               QStringLiteral("a2")}))
            << "after " << sql;
    }

    // The forms the programs use still work, names with odd characters
    // included.
    TableDef odd;
    // Blanks, brackets and semicolons are allowed in a table name. The refusals above therefore
    // cannot rest on such characters alone; inside a proper name they have to be quoted and kept.
    odd.name = QStringLiteral("Table03-02 (x);");
    odd.fields = {field(QStringLiteral("Field1"), FieldType::Text, 20)};
    db.createTable(odd);
    {
        auto rs = db.openRecordset(odd.name);
        for (const char *v : {"Table01", "Table03"}) {
            rs.addNew();
            rs.setValue(QStringLiteral("Field1"), QString::fromLatin1(v));
            rs.update();
        }
    }
    EXPECT_EQ(column(QStringLiteral("SELECT * FROM [Table03-02 (x);] WHERE [Field1]<>\"Table01\" ORDER BY [Field1]"),
                     QStringLiteral("Field1")),
              QStringList({QStringLiteral("Table03")}));
    EXPECT_EQ(column(QStringLiteral("Select Top 1 * From Items"), QStringLiteral("Code")), QStringList({QStringLiteral("b")}));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) AS n FROM [Items];"), QStringLiteral("n")), QStringList({QStringLiteral("5")}));
    EXPECT_EQ(column(QStringLiteral("SELECT * FROM [Items] WHERE [Code] = ? ORDER BY [Code]"), QStringLiteral("Qty"),
                     {QStringLiteral("C")}),
              QStringList({QStringLiteral("3")}));
    // "table03" matches the stored "Table03". That leaves the record "Table01", which the
    // statement after this one removes, so both report one record.
    EXPECT_EQ(db.execute(QStringLiteral("DELETE FROM [Table03-02 (x);] WHERE [Field1] = ?"), {QStringLiteral("table03")}), 1);
    EXPECT_EQ(db.execute(QStringLiteral("DELETE * FROM [Table03-02 (x);]")), 1);
}

TEST_F(DaoTest, TablesOfOddNamesOpenByTheirExactName)
{
    // Each table holds one field of its own and one row with its own name,
    // so that opening the wrong table, or a statement instead, shows.
    const char *names[] = {
        " Lead", "Trail ", "  both  ", "Items ", "select", "Select ", "DELETE", "SELECT * FROM Items",
        "[br]acket]", "qu\"ote", "it's", "semi;colon --", "É", "é", "Tab\tName",
    };
    // The number in the field name identifies the table later on: F3 belongs to "Items " and F4 to
    // "select".
    for (int i = 0; i < int(std::size(names)); ++i) {
        TableDef t;
        t.name = QString::fromUtf8(names[i]);
        t.fields = {field(QStringLiteral("F%1").arg(i), FieldType::Text, 50)};
        db.createTable(t);
        auto rs = db.openRecordset(t.name, dbOpenTable);
        rs.addNew();
        rs.setValue(0, t.name);
        rs.update();
    }
    // The second loop starts once all tables exist, so names that are close to each other, such as
    // "Items" and "Items " or "É" and "é", have the chance to be mixed up.
    const QStringList listed = db.tableNames();
    for (int i = 0; i < int(std::size(names)); ++i) {
        const QString name = QString::fromUtf8(names[i]);
        const QString fieldName = QStringLiteral("F%1").arg(i);
        EXPECT_TRUE(listed.contains(name)) << names[i];
        EXPECT_EQ(db.findTable(name), name) << names[i];
        const QList<FieldDef> fs = db.fields(name);
        ASSERT_EQ(fs.size(), 1) << names[i];
        EXPECT_EQ(fs[0].name, fieldName) << names[i];
        // The table called "SELECT * FROM Items" is the telling one. Opened as a table it has one
        // record, run as a statement it would give the five of Items. A table of that exact name
        // has to win, for each type of recordset.
        for (int type : {0, int(dbOpenTable), int(dbOpenDynaset), int(dbOpenSnapshot)}) {
            // Declared outside the lambda so that the opened set outlives errorOf and can be
            // looked at afterwards.
            Recordset rs;
            ASSERT_EQ(errorOf([&] { rs = db.openRecordset(name, type); }), 0) << names[i] << " type " << type;
            EXPECT_EQ(rs.recordCount(), 1) << names[i];
            EXPECT_EQ(rs.value(fieldName).toString(), name) << names[i] << " type " << type;
        }
        QStringList values;
        EXPECT_EQ(db.readText(name, {fieldName}, values), 1) << names[i];
        EXPECT_EQ(values, QStringList({name})) << names[i];
    }
    // A name is taken as written: blanks are not dropped, and a name that
    // is no table stays no table.
    EXPECT_EQ(db.openRecordset(QStringLiteral("Items")).recordCount(), 5);
    EXPECT_EQ(errorOf([&] { db.openRecordset(QStringLiteral(" Items")); }), ErrNoSuchTable);
    EXPECT_EQ(db.execute(QStringLiteral("DELETE * FROM [ Lead]")), 1);
    EXPECT_EQ(db.openRecordset(QStringLiteral(" Lead")).recordCount(), 0);
    EXPECT_EQ(errorOf([&] { db.openRecordset(QStringLiteral("Lead")); }), ErrNoSuchTable);
    // A statement that names no table still runs as a statement.
    EXPECT_EQ(column(QStringLiteral("SELECT * FROM [Items ]"), QStringLiteral("F3")), QStringList({QStringLiteral("Items ")}));
    EXPECT_EQ(column(QStringLiteral("SELECT * FROM [select]"), QStringLiteral("F4")), QStringList({QStringLiteral("select")}));
}

TEST_F(DaoTest, AFieldNameTheTableLacksIsAnErrorNeverAText)
{
    // A misspelt name must fail as the engine fails (too few parameters),
    // not be taken for a text: "WHERE [Nope] <> ..." would then hold for
    // every row, and the DELETE below would empty the table.
    const char *statements[] = {
        "DELETE * FROM [Items] WHERE [Nope] <> \"x\"",
        "SELECT * FROM [Items] WHERE [Nope] = \"x\"",
        "SELECT [Nope] FROM [Items]",
        "SELECT * FROM [Items] ORDER BY [Nope]",
    };
    // SQLite can take a double-quoted name that matches no column as a text, and the translator
    // puts names in double quotes. The layer therefore has to compare the names with the table's
    // fields itself.
    for (const char *sql : statements) {
        const QString q = QString::fromLatin1(sql);
        const int got = q.startsWith(u"DELETE") ? errorOf([&] { db.execute(q); })
                                                 : errorOf([&] { db.openRecordset(q, dbOpenSnapshot); });
        EXPECT_EQ(got, ErrTooFewParameters) << sql;
        QStringList values;
        // For a DELETE, readText gives another error than execute does: it only reads, so the kind
        // of statement is what it objects to.
        EXPECT_EQ(errorOf([&] { db.readText(q, {QStringLiteral("Code")}, values); }),
                  q.startsWith(u"DELETE") ? ErrInvalidOperation : ErrTooFewParameters)
            << sql;
    }
    EXPECT_EQ(db.openRecordset(QStringLiteral("Items")).recordCount(), 5);
}

// ---------------------------------------------------------------- recordsets

TEST_F(DaoTest, MovesAndPositionFlags)
{
    // The set may stand one step past either end, which is what a loop up to eof needs. From there
    // a read or a further step in the same direction is an error.
    auto rs = db.openRecordset(QStringLiteral("Items"), dbOpenDynaset);
    EXPECT_FALSE(rs.bof());
    EXPECT_EQ(rs.recordCount(), 5);
    // The records come in the order they were stored, and a value can be asked for by name or by
    // position, counted from 0.
    EXPECT_EQ(valueText(rs.value(QStringLiteral("code"))), QStringLiteral("b"));   // name ignoring case
    EXPECT_EQ(valueText(rs.value(1)), QStringLiteral("1"));
    rs.moveLast();
    EXPECT_EQ(valueText(rs.value(QStringLiteral("Code"))), QStringLiteral("a2"));   // stored order
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(errorOf([&] { rs.value(0); }), ErrNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.moveNext(); }), ErrNoCurrentRecord);
    // Moving to the first record leads back from behind the end, so the set is still usable after
    // a loop has run through it.
    rs.moveFirst();
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(errorOf([&] { rs.movePrevious(); }), ErrNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.value(QStringLiteral("Nope")); }), ErrItemNotFound);
    rs.moveFirst();
    // The step counts from the current record: three on from b, past A and c, is a10.
    rs.move(3);
    EXPECT_EQ(valueText(rs.value(QStringLiteral("Code"))), QStringLiteral("a10"));

    db.execute(QStringLiteral("DELETE * FROM Items"));
    auto empty = db.openRecordset(QStringLiteral("Items"));
    EXPECT_TRUE(empty.bof() && empty.eof());
    EXPECT_EQ(empty.recordCount(), 0);
    // An empty set has no first record, so callers have to look at eof before they move.
    EXPECT_EQ(errorOf([&] { empty.moveFirst(); }), ErrNoCurrentRecord);
}

TEST_F(DaoTest, SnapshotIsACopyDynasetIsLive)
{
    // Three sets look at one table: the snapshot holds the values of the moment it was opened, the
    // dynaset holds the records with Qty above 1 (A, c, a10, a2), and a third one does the
    // writing.
    auto snap = db.openRecordset(QStringLiteral("Items"), dbOpenSnapshot);
    auto dyn = db.openRecordset(QStringLiteral("SELECT * FROM Items WHERE Qty > 1"), dbOpenDynaset);
    EXPECT_FALSE(snap.updatable());
    EXPECT_TRUE(dyn.updatable());
    EXPECT_EQ(dyn.recordCount(), 4);
    auto writer = db.openRecordset(QStringLiteral("Items"));
    writer.moveNext();   // "A", also the first record of the dynaset
    writer.edit();
    writer.setValue(QStringLiteral("Code"), QStringLiteral("changed"));
    writer.update();
    snap.moveNext();
    EXPECT_EQ(valueText(snap.value(QStringLiteral("Code"))), QStringLiteral("A"));
    // The dynaset was opened before the change and has not moved since, and still gives the new
    // value. It reads the record from the table when asked, where the snapshot above keeps its
    // "A".
    EXPECT_EQ(valueText(dyn.value(QStringLiteral("Code"))), QStringLiteral("changed"));
    EXPECT_EQ(errorOf([&] { snap.edit(); }), ErrReadOnly);

    // Editing through a dynaset over a statement writes the base table.
    dyn.edit();
    // The text "42" is turned into a Long on assignment, as in the conversion tests.
    dyn.setValue(QStringLiteral("Qty"), QStringLiteral("42"));
    dyn.update();
    EXPECT_EQ(column(QStringLiteral("SELECT Qty FROM Items WHERE Code = 'changed'"), QStringLiteral("Qty")),
              QStringList({QStringLiteral("42")}));
}

TEST_F(DaoTest, FailedAssignmentKeepsTheFieldAndChecksRunAtUpdate)
{
    TableDef t;
    t.name = QStringLiteral("Checked");
    // One rule per field: Name refuses an empty text and is unique, Must cannot stay Null, Amount
    // starts from a default. Each step below runs into one of them.
    FieldDef name = field(QStringLiteral("Name"), FieldType::Text, 4);
    name.allowZeroLength = false;
    FieldDef must = field(QStringLiteral("Must"), FieldType::Long);
    must.required = true;
    FieldDef withDefault = field(QStringLiteral("Amount"), FieldType::Double);
    withDefault.defaultValue = 0;
    t.fields = {name, must, withDefault};
    t.indexes = {IndexDef{QStringLiteral("Name"), {QStringLiteral("Name")}, true}};
    db.createTable(t);

    auto rs = db.openRecordset(QStringLiteral("Checked"));
    rs.addNew();
    EXPECT_EQ(valueText(rs.value(QStringLiteral("Amount"))), QStringLiteral("0"));   // default at AddNew
    rs.setValue(QStringLiteral("Amount"), 7);
    // The conversion comes before the stored value is replaced, so the 7 assigned just before
    // survives the failed attempt.
    EXPECT_EQ(errorOf([&] { rs.setValue(QStringLiteral("Amount"), QStringLiteral("n/a")); }), ErrConversion);
    EXPECT_EQ(valueText(rs.value(QStringLiteral("Amount"))), QStringLiteral("7"));
    EXPECT_EQ(errorOf([&] { rs.setValue(QStringLiteral("Name"), QStringLiteral("toolong")); }), ErrFieldTooSmall);
    // A refused update leaves the new record open for editing. The lines that follow correct the
    // same record and try again without another addNew.
    EXPECT_EQ(errorOf([&] { rs.update(); }), ErrRequired);
    rs.setValue(QStringLiteral("Must"), 1);
    // The form and length of a value are checked on assignment, but an empty text passes here and
    // is refused at the update, together with the other rules about the whole record.
    rs.setValue(QStringLiteral("Name"), QStringLiteral(""));
    EXPECT_EQ(errorOf([&] { rs.update(); }), ErrZeroLength);
    rs.setValue(QStringLiteral("Name"), QStringLiteral("甲乙丙丁"));
    rs.update();
    rs.addNew();
    rs.setValue(QStringLiteral("Must"), 2);
    rs.setValue(QStringLiteral("Name"), QStringLiteral("甲乙丙丁"));
    EXPECT_EQ(errorOf([&] { rs.update(); }), ErrDuplicate);
    // Drops the refused record. With nothing being edited, the next update has its own error, and
    // the table keeps the one record that was saved.
    rs.cancelUpdate();
    EXPECT_EQ(errorOf([&] { rs.update(); }), ErrRecordNotEditing);
    EXPECT_EQ(db.openRecordset(QStringLiteral("Checked")).recordCount(), 1);
}

TEST_F(DaoTest, TextOrdersAndComparesIgnoringCaseAndStoresDates)
{
    // Codes compare character by character and not by the number in them, so "a10" stands before
    // "a2".
    EXPECT_EQ(column(QStringLiteral("SELECT * FROM Items ORDER BY Code"), QStringLiteral("Code")),
              QStringList({QStringLiteral("A"), QStringLiteral("a10"), QStringLiteral("a2"), QStringLiteral("b"),
                           QStringLiteral("c")}));
    auto rs = db.openRecordset(QStringLiteral("Items"));
    rs.edit();
    rs.setValue(QStringLiteral("Day"), QStringLiteral("1999-12-31 12:30"));
    rs.update();
    const QVariant v = rs.value(QStringLiteral("Day"));
    // The time of day is stored and read back with the value; only the text form leaves it out.
    EXPECT_EQ(v.toDateTime().time(), QTime(12, 30));
    EXPECT_EQ(valueText(v), QStringLiteral("1999-12-31"));
    EXPECT_EQ(valueText(rs.value(QStringLiteral("Price"))), QStringLiteral("1.5"));
    EXPECT_FALSE(rs.value(QStringLiteral("Day")).isNull());
    rs.moveNext();
    // Null is read as an invalid variant, so isValid tells a field without a value from one that
    // holds a date.
    EXPECT_FALSE(rs.value(QStringLiteral("Day")).isValid());   // Null
}

// ---------------------------------------------------------------- transactions

TEST_F(DaoTest, TransactionsNest)
{
    // Five records are there at the start. The outer level removes b, the inner one removes c and
    // is rolled back, and the outer commit keeps four. Committing or rolling back with no level
    // open is an error.
    Workspace &ws = defaultWorkspace();
    EXPECT_EQ(errorOf([&] { ws.commitTrans(); }), ErrNoTransaction);
    EXPECT_EQ(errorOf([&] { ws.rollback(); }), ErrNoTransaction);
    ws.beginTrans();
    db.execute(QStringLiteral("DELETE * FROM Items WHERE Code = 'b'"));
    ws.beginTrans();
    db.execute(QStringLiteral("DELETE * FROM Items WHERE Code = 'c'"));
    EXPECT_EQ(ws.transactionLevel(), 2);
    ws.rollback();   // the inner one: "c" comes back
    EXPECT_EQ(db.openRecordset(QStringLiteral("Items")).recordCount(), 4);
    ws.commitTrans();
    EXPECT_EQ(ws.transactionLevel(), 0);
    EXPECT_EQ(db.openRecordset(QStringLiteral("Items")).recordCount(), 4);

    // Another handle on the same file shares the transaction.
    ws.beginTrans();
    // The second handle works on the same connection, so its delete is seen through db at once and
    // is undone by the workspace's rollback.
    Database second = ws.openDatabase(path);
    second.execute(QStringLiteral("DELETE * FROM Items"));
    EXPECT_EQ(db.openRecordset(QStringLiteral("Items")).recordCount(), 0);
    ws.rollback();
    EXPECT_EQ(db.openRecordset(QStringLiteral("Items")).recordCount(), 4);
}

// ---------------------------------------------------------------- structure

TEST_F(DaoTest, StructureChangesKeepDataAndRowOrder)
{
    // Kept as the reference for stored order. It is compared again after fields are removed and
    // inserted, with the added "z" at its end.
    const QStringList codes = column(QStringLiteral("Items"), QStringLiteral("Code"));
    FieldDef added = field(QStringLiteral("NewField5"), FieldType::Double);
    added.defaultValue = 0;
    // The default applies to records added later. Filling it into the existing ones would make
    // values out of fields nobody has entered.
    db.appendField(QStringLiteral("Items"), added);
    // Existing rows stay Null; new rows take the default.
    EXPECT_EQ(column(QStringLiteral("Items"), QStringLiteral("NewField5")), QStringList(5, QString()));
    auto rs = db.openRecordset(QStringLiteral("Items"));
    rs.addNew();
    rs.setValue(QStringLiteral("Code"), QStringLiteral("z"));
    rs.update();
    rs.close();
    EXPECT_EQ(column(QStringLiteral("Items"), QStringLiteral("NewField5")).last(), QStringLiteral("0"));

    db.renameField(QStringLiteral("Items"), QStringLiteral("Qty"), QStringLiteral("Amount"));
    // The sixth record, "z", was added without a Qty, so only the first five are compared.
    EXPECT_EQ(column(QStringLiteral("Items"), QStringLiteral("Amount")).mid(0, 5),
              QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
    db.deleteField(QStringLiteral("Items"), QStringLiteral("Price"));
    EXPECT_EQ(db.tableDef(QStringLiteral("Items")).fieldIndex(QStringLiteral("Price")), -1);
    EXPECT_EQ(column(QStringLiteral("Items"), QStringLiteral("Code")), codes + QStringList{QStringLiteral("z")});

    // A field put at a place rebuilds the table: values and order stay.
    FieldDef placed = field(QStringLiteral("Note"), FieldType::Text, 20);
    // The position counts from 0, so 1 places the new field directly after Code.
    placed.ordinalPosition = 1;
    db.appendField(QStringLiteral("Items"), placed);
    const TableDef def = db.tableDef(QStringLiteral("Items"));
    EXPECT_EQ(def.fields[1].name, QStringLiteral("Note"));
    EXPECT_EQ(def.fields[1].size, 20);
    EXPECT_EQ(column(QStringLiteral("Items"), QStringLiteral("Code")), codes + QStringList{QStringLiteral("z")});
    // Amount moved one place to the right when the field was put in. Its first value is still "1",
    // so the values went along by name and not by column number.
    EXPECT_EQ(column(QStringLiteral("Items"), QStringLiteral("Amount")).first(), QStringLiteral("1"));

    // "code" differs from the existing Code in letter case alone and counts as the same field.
    EXPECT_EQ(errorOf([&] { db.appendField(QStringLiteral("Items"), field(QStringLiteral("code"), FieldType::Long)); }),
              ErrFieldExists);
    EXPECT_EQ(errorOf([&] { db.deleteField(QStringLiteral("Items"), QStringLiteral("Nope")); }), ErrItemNotFound);
    EXPECT_EQ(errorOf([&] { db.tableDef(QStringLiteral("Nope")); }), ErrItemNotFound);
}

TEST_F(DaoTest, IndexNamesArePerTable)
{
    TableDef other;
    other.name = QStringLiteral("Other");
    other.fields = {field(QStringLiteral("Code"), FieldType::Text, 10)};
    db.createTable(other);
    // In SQLite an index name has to be unique in the whole file. Two tables with an index called
    // Code work only if the layer keeps the two apart and shows each table the plain name.
    db.createIndex(QStringLiteral("Items"), IndexDef{QStringLiteral("Code"), {QStringLiteral("Code")}, false});
    db.createIndex(QStringLiteral("Other"), IndexDef{QStringLiteral("Code"), {QStringLiteral("Code")}, false});
    EXPECT_EQ(db.tableDef(QStringLiteral("Other")).indexes.value(0).name, QStringLiteral("Code"));
    // An indexed field has to stay until its index is dropped. Once Items has lost the index, the
    // same call goes through, and the index of Other is not touched.
    EXPECT_EQ(errorOf([&] { db.deleteField(QStringLiteral("Items"), QStringLiteral("Code")); }), ErrFieldInIndex);
    db.deleteIndex(QStringLiteral("Items"), QStringLiteral("Code"));
    EXPECT_TRUE(db.tableDef(QStringLiteral("Items")).indexes.isEmpty());
    EXPECT_EQ(db.tableDef(QStringLiteral("Other")).indexes.size(), 1);
    db.deleteField(QStringLiteral("Items"), QStringLiteral("Code"));
    EXPECT_EQ(db.tableNames(), QStringList({QStringLiteral("Items"), QStringLiteral("Other")}));
}

TEST_F(DaoTest, ChangesRefusedAtCommitLeaveNothingPending)
{
    // Another program holds a read lock for longer than the wait: each
    // commit below is refused, and the change must be undone, not left in an
    // open transaction that later work would silently join.
    const int before = defaultWorkspace().busyTimeout();
    defaultWorkspace().setBusyTimeout(30);
    // Opened again after the waiting time was set, so that this connection works with the short
    // one.
    db.close();
    db = defaultWorkspace().openDatabase(path);
    sqlite3 *reader = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &reader);
    // The SELECT makes the plain BEGIN take its read lock, which then lasts until the COMMIT
    // further down. A writer can prepare its change beside such a reader but cannot finish the
    // commit.
    sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Items;", nullptr, nullptr, nullptr);

    // A structure change outside a transaction has to undo itself when its commit is refused,
    // because the caller has no level of its own to roll back.
    EXPECT_EQ(errorOf([&] { db.appendField(QStringLiteral("Items"), field(QStringLiteral("Extra"), FieldType::Long)); }),
              ErrLocked);
    Workspace &ws = defaultWorkspace();
    ws.beginTrans();
    db.execute(QStringLiteral("DELETE * FROM Items WHERE Code = 'b'"));
    EXPECT_EQ(errorOf([&] { ws.commitTrans(); }), ErrLocked);
    EXPECT_EQ(ws.transactionLevel(), 1);   // still pending: the caller decides
    EXPECT_EQ(errorOf([&] { ws.rollback(); }), 0);
    EXPECT_EQ(ws.transactionLevel(), 0);

    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    defaultWorkspace().setBusyTimeout(before);
    // Neither change may have survived: no field Extra, and the record b is back among the five.
    EXPECT_EQ(db.tableDef(QStringLiteral("Items")).fieldIndex(QStringLiteral("Extra")), -1);
    EXPECT_EQ(column(QStringLiteral("Items"), QStringLiteral("Code")).size(), 5);

    // Later changes reach the file.
    db.appendField(QStringLiteral("Items"), field(QStringLiteral("Later"), FieldType::Long));
    db.execute(QStringLiteral("DELETE * FROM Items WHERE Code = 'c'"));
    sqlite3 *other = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    // Read through a separate connection, which sees committed work only. Naming Later in the
    // statement makes it fail to prepare if the field did not reach the file, and the second
    // column gives the four records left without c.
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(Later), count(*) FROM Items", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 1), 4);
    sqlite3_finalize(s);
    sqlite3_close(other);
}

TEST_F(DaoTest, StructureChangeInsideARolledBackTransactionIsUndone)
{
    Workspace &ws = defaultWorkspace();
    ws.beginTrans();
    // The new name and the new field have to vanish together, both from the file and from what
    // tableDef reports afterwards. A definition remembered from before the rollback would still
    // show Count and Extra.
    db.renameField(QStringLiteral("Items"), QStringLiteral("Qty"), QStringLiteral("Count"));
    db.appendField(QStringLiteral("Items"), field(QStringLiteral("Extra"), FieldType::Long));
    ws.rollback();
    const TableDef def = db.tableDef(QStringLiteral("Items"));
    EXPECT_GE(def.fieldIndex(QStringLiteral("Qty")), 0);
    EXPECT_EQ(def.fieldIndex(QStringLiteral("Extra")), -1);
}

TEST_F(DaoTest, DeleteAndAddThroughAStatementSet)
{
    FieldDef note = field(QStringLiteral("Note"), FieldType::Text, 10);
    note.defaultValue = QStringLiteral("无");
    db.appendField(QStringLiteral("Items"), note);
    // The parameter 4 selects a10 and a2, and the falling order puts a2, with Qty 5, first. Note
    // is not among the selected fields, which matters for the added record below.
    auto rs = db.openRecordset(QStringLiteral("SELECT Code, Qty FROM Items WHERE Qty >= ? ORDER BY Qty DESC"),
                               dbOpenDynaset, 0, {4});
    ASSERT_TRUE(rs.updatable());
    EXPECT_EQ(valueText(rs.value(QStringLiteral("Code"))), QStringLiteral("a2"));
    rs.deleteRecord();
    // After a delete the set stands on no record until it is moved, and the move then leads to the
    // one that followed.
    EXPECT_EQ(errorOf([&] { rs.value(0); }), ErrNoCurrentRecord);
    rs.moveNext();
    EXPECT_EQ(valueText(rs.value(QStringLiteral("Code"))), QStringLiteral("a10"));
    EXPECT_EQ(rs.recordCount(), 1);
    rs.addNew();
    rs.setValue(QStringLiteral("Code"), QStringLiteral("new"));
    rs.setValue(QStringLiteral("Qty"), 9);
    rs.update();
    // The added record joins the open set, which is not run again: one left after the delete, two
    // with the new one.
    EXPECT_EQ(rs.recordCount(), 2);
    // Fields outside the statement take their defaults.
    EXPECT_EQ(column(QStringLiteral("SELECT Note FROM Items WHERE Code = 'new'"), QStringLiteral("Note")),
              QStringList({QStringLiteral("无")}));
    EXPECT_EQ(column(QStringLiteral("Items"), QStringLiteral("Code")),
              QStringList({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("a10"), QStringLiteral("new")}));
    // A statement over more than one table's records can be read, not written.
    auto grouped = db.openRecordset(QStringLiteral("SELECT Qty, COUNT(*) AS N FROM Items GROUP BY Qty"), dbOpenDynaset);
    EXPECT_FALSE(grouped.updatable());
    EXPECT_EQ(grouped.recordCount(), 5);
}

// ---------------------------------------------------------------- whole-table reads

// Reading a whole table as text gives, for every stored form, what a
// recordset's value gives as text: texts in numeric columns, integers in
// double columns, dates with and without a time, days that do not exist,
// years before 1000, and texts beyond the basic plane.
TEST_F(DaoTest, WholeTableTextAgreesWithRecordsetValues)
{
    // The rows go in through SQLite directly, past the layer's conversions, because a recordset
    // would refuse several of these values.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    const char *rows[] = {
        "INSERT INTO Items VALUES ('中文', 7, 2.25, '2003-01-31')",
        "INSERT INTO Items VALUES ('x😀y', '12', '1,234.5', '2003-01-31 08:15:00')",
        "INSERT INTO Items VALUES ('', 3.6, 5, '2003-02-30')",
        "INSERT INTO Items VALUES (NULL, 'abc', 'n/a', '0999-12-31')",
        "INSERT INTO Items VALUES ('é', NULL, 1e-7, 37000.5)",
        "INSERT INTO Items VALUES ('z', 2147483647, 1e20, '2003-1-5')",
        "INSERT INTO Items VALUES ('w', -5, -0.1, 'not a day')",
        "INSERT INTO Items VALUES ('v', 0, 123456789012.345, '9999-12-31')",
        "INSERT INTO Items VALUES ('u', 1, 0.333333333333333333, '2000-02-29')",
    };
    for (const char *sql : rows)
        ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(raw);

    const QStringList names = {QStringLiteral("Code"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Day")};
    QStringList values;
    const int n = db.readText(QStringLiteral("Items"), names, values);
    // The five records from SetUp come first, so the rows inserted here begin at row 5.
    ASSERT_EQ(n, 5 + int(std::size(rows)));
    ASSERT_EQ(values.size(), qsizetype(n) * names.size());
    for (int j = 0; j < names.size(); ++j) {
        // The same column is read once more through a snapshot and serves as the expected value,
        // so the two ways of reading are held against each other.
        const QStringList expected = column(QStringLiteral("Items"), names[j]);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(values[qsizetype(i) * names.size() + j], expected[i]) << qPrintable(names[j]) << " row " << i;
    }
    // A few of the texts as the programs show them.
    EXPECT_EQ(values[5 * 4 + 0], QStringLiteral("中文"));
    EXPECT_EQ(values[6 * 4 + 0], QStringLiteral("x😀y"));
    EXPECT_EQ(values[6 * 4 + 2], QStringLiteral("1234.5"));
    EXPECT_EQ(values[6 * 4 + 3], QStringLiteral("2003-01-31"));
    EXPECT_EQ(values[8 * 4 + 3], QStringLiteral("0999-12-31"));
    EXPECT_EQ(values[9 * 4 + 2], QStringLiteral("1E-7"));
    EXPECT_EQ(values[10 * 4 + 2], QStringLiteral("1E+20"));
    EXPECT_EQ(values[12 * 4 + 2], QStringLiteral("123456789012.345"));
    EXPECT_EQ(values[13 * 4 + 2], QStringLiteral("0.333333333333333"));
}

// Another program may store any number in any column. A number outside the
// range of its field is error 6 of that field wherever it is read (never a
// number made up from it); the record's other fields read as usual and an
// edit of them leaves the stored number as it is.
TEST_F(DaoTest, NumbersOutsideTheirFieldsRangeAreErrorSix)
{
    // One field for each numeric type, and a Note that holds an ordinary text beside them to show
    // that the rest of the record stays readable.
    TableDef t;
    t.name = QStringLiteral("Wide");
    t.fields = {field(QStringLiteral("I"), FieldType::Integer), field(QStringLiteral("L"), FieldType::Long),
                field(QStringLiteral("B"), FieldType::Byte), field(QStringLiteral("S"), FieldType::Single),
                field(QStringLiteral("C"), FieldType::Currency), field(QStringLiteral("D"), FieldType::Double),
                field(QStringLiteral("Note"), FieldType::Text, 20)};
    db.createTable(t);
    // A value is rounded before its range is checked, which is why -32768.4 reads as -32768 in an
    // Integer field. A text holding a number is treated as that number, so '1e300' is out of range
    // too, while 'abc' stays a text.
    struct Case {
        const char *column;
        const char *stored;   // an SQL literal
        const char *text;     // what reads back; nullptr: error 6
    } cases[] = {
        {"I", "1e300", nullptr},
        {"I", "40000", nullptr},
        {"I", "-32769", nullptr},
        {"I", "'1e300'", nullptr},
        {"I", "32767", "32767"},
        {"I", "-32768.4", "-32768"},
        {"I", "2.5", "2"},
        {"L", "3000000000", nullptr},
        {"L", "3e9", nullptr},
        {"L", "-2147483649", nullptr},
        {"L", "'9,999,999,999'", nullptr},
        {"L", "2147483647", "2147483647"},
        {"L", "-2147483648", "-2147483648"},
        {"B", "256", nullptr},
        {"B", "-1", nullptr},
        {"B", "255", "255"},
        {"S", "1e39", nullptr},
        {"S", "1e38", "1E+38"},
        {"C", "1e300", nullptr},
        {"C", "12.5", "12.5"},
        {"D", "9e999", nullptr},   // stored as an infinity
        {"D", "1e300", "1E+300"},
        {"I", "'abc'", "abc"},     // a text that is no number reads as the text
    };
    for (const Case &c : cases) {
        const std::string what = std::string(c.column) + " = " + c.stored;
        const QString col = QString::fromLatin1(c.column);
        {
            sqlite3 *raw = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
            // The table is emptied first, so each case has exactly one record to look at.
            const QByteArray sql = "DELETE FROM Wide; INSERT INTO Wide (" + QByteArray(c.column) + ", Note) VALUES (" +
                                   QByteArray(c.stored) + ", 'n')";
            ASSERT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << what;
            sqlite3_close(raw);
        }
        for (int type : {int(dbOpenDynaset), int(dbOpenSnapshot)}) {
            auto rs = db.openRecordset(QStringLiteral("Wide"), type);
            ASSERT_EQ(rs.recordCount(), 1) << what;
            QString text;
            const int error = errorOf([&] { text = valueText(rs.value(col)); });
            if (c.text) {
                EXPECT_EQ(error, 0) << what << " type " << type;
                EXPECT_EQ(text.toStdString(), c.text) << what << " type " << type;
            } else {
                EXPECT_EQ(error, ErrOverflow) << what << " type " << type;
                try {
                    // Asks again by position, which has to fail like the read by name. The detail
                    // of the error carries the field's name, so a message can tell which field is
                    // wrong.
                    rs.value(rs.fieldIndex(col));
                } catch (const Error &e) {
                    EXPECT_EQ(e.detail(), col) << what;
                }
            }
            // The failed read has not spoilt the current record; its other field still gives its
            // value.
            EXPECT_EQ(valueText(rs.value(QStringLiteral("Note"))), QStringLiteral("n")) << what;
        }
        QStringList values;
        QString text;
        const int error = errorOf([&] {
            // The tested field comes second, so the error arises after another value of the same
            // record has been read. Below, value(1) is used because it gives an empty text for an
            // index outside the list.
            db.readText(QStringLiteral("Wide"), {QStringLiteral("Note"), col}, values);
            text = values.value(1);
        });
        EXPECT_EQ(error, c.text ? 0 : int(ErrOverflow)) << what << " (whole table)";
        if (c.text) {
            EXPECT_EQ(text.toStdString(), c.text) << what << " (whole table)";
        }

        // Editing the record's other fields leaves the stored number alone.
        auto rs = db.openRecordset(QStringLiteral("Wide"), dbOpenDynaset);
        // Only Note is assigned. If the update wrote all fields back, the number out of range
        // would have to be read first, and would then fail or be changed.
        rs.edit();
        rs.setValue(QStringLiteral("Note"), QStringLiteral("m"));
        rs.update();
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        // The comparison runs inside SQLite with the same literal that was stored, so the number
        // is checked without passing through a conversion of the layer.
        const QByteArray check = "SELECT " + QByteArray(c.column) + " = " + QByteArray(c.stored) + ", Note FROM Wide";
        ASSERT_EQ(sqlite3_prepare_v2(raw, check.constData(), -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        if (std::strcmp(c.stored, "9e999") != 0) {
            EXPECT_EQ(sqlite3_column_int(st, 0), 1) << what;
        }
        EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)), "m") << what;
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }
}

// Texts written through a recordset come back byte for byte, whatever
// their characters, also when later records of the same run are shorter or
// longer; numbers and dates come back in the form the programs show.
TEST_F(DaoTest, RecordsWrittenInARunReadBackExactly)
{
    // The price is passed as text or as a double, the day as text in various spellings. The last
    // two members are the texts expected back; the code has to return unchanged.
    struct Case {
        QString code;
        QVariant price;
        QString day;
        QString priceText, dayText;
    };
    // 99999999999999.9 has 15 digits and is shown in full, while 1e15 would need 16 and turns to
    // the form with an exponent. Small numbers do so too: "-0.000012" reads as -1.2E-5. The codes
    // differ in length and in bytes per character, so something left over from a longer record
    // would show in a shorter one.
    const Case cases[] = {
        {QStringLiteral("产成品"), QStringLiteral("1,234.50"), QStringLiteral("2003-1-5"), QStringLiteral("1234.5"), QStringLiteral("2003-01-05")},
        {QStringLiteral("a"), QStringLiteral("0.1"), QStringLiteral("2003/12/31 10:00"), QStringLiteral("0.1"), QStringLiteral("2003-12-31")},
        {QStringLiteral("𠀀𠀁"), QStringLiteral("1.5E3"), QStringLiteral("1900-03-01"), QStringLiteral("1500"), QStringLiteral("1900-03-01")},
        {QString(), QStringLiteral("-0.000012"), QStringLiteral("0100-01-01"), QStringLiteral("-1.2E-5"), QStringLiteral("0100-01-01")},
        {QStringLiteral("ÄÖü€"), 1e15, QStringLiteral("2024-02-29"), QStringLiteral("1E+15"), QStringLiteral("2024-02-29")},
        {QStringLiteral("long text"), 99999999999999.9, QStringLiteral("2003.06.15"), QStringLiteral("99999999999999.9"), QStringLiteral("2003-06-15")},
    };
    db.execute(QStringLiteral("DELETE * FROM Items"));
    {
        // One recordset writes the whole run, so whatever it reuses from record to record is used
        // for all of them.
        auto rs = db.openRecordset(QStringLiteral("Items"));
        for (const Case &c : cases) {
            rs.addNew();
            rs.setValue(QStringLiteral("Code"), c.code);
            rs.setValue(QStringLiteral("Price"), c.price);
            rs.setValue(QStringLiteral("Day"), c.day);
            rs.update();
        }
    }
    QStringList values;
    // Qty is left out of the statement, so each record gives three texts and record i starts at i
    // * 3.
    ASSERT_EQ(db.readText(QStringLiteral("SELECT Code, Price, Day FROM Items"),
                          {QStringLiteral("Code"), QStringLiteral("Price"), QStringLiteral("Day")}, values),
              int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(values[qsizetype(i) * 3], cases[i].code.isNull() ? QString() : cases[i].code) << i;
        EXPECT_EQ(values[qsizetype(i) * 3 + 1], cases[i].priceText) << i;
        EXPECT_EQ(values[qsizetype(i) * 3 + 2], cases[i].dayText) << i;
    }
}

// ---------------------------------------------------------------- slips that would hurt a project

TEST_F(DaoTest, AStructureChangeThatFailsIsUndoneAndLeavesNoTransactionOpen)
{
    IndexDef unique;
    unique.name = QStringLiteral("ByCode");
    unique.fields = {QStringLiteral("Code")};
    unique.unique = true;
    // A second row coded "b" makes the unique index fail inside the change.
    addRow(QStringLiteral("b"), 9);
    EXPECT_EQ(errorOf([&] { db.createIndex(QStringLiteral("Items"), unique); }), ErrDuplicate);
    // The workspace counts its own levels and would show 0 even if SQLite still had a transaction
    // open. That is why the lock on the file is tried as well.
    EXPECT_EQ(defaultWorkspace().transactionLevel(), 0);
    EXPECT_TRUE(db.tableDef(QStringLiteral("Items")).indexes.isEmpty());
    EXPECT_TRUE(fileIsFree());

    // A later change still reaches the file.
    db.appendField(QStringLiteral("Items"), field(QStringLiteral("Note"), FieldType::Text, 20));
    db.close();
    db = defaultWorkspace().openDatabase(path);
    // Read after closing and opening again, so the answer comes from the file. Note follows Code,
    // Qty, Price and Day and so has position 4.
    EXPECT_EQ(db.tableDef(QStringLiteral("Items")).fieldIndex(QStringLiteral("Note")), 4);
}

TEST_F(DaoTest, AFieldInsertedMidTableKeepsTheTablesIndexes)
{
    IndexDef unique;
    unique.name = QStringLiteral("ByCode");
    unique.fields = {QStringLiteral("Code")};
    unique.unique = true;
    db.createIndex(QStringLiteral("Items"), unique);

    FieldDef note = field(QStringLiteral("Note"), FieldType::Text, 20);
    // A place inside the table makes the layer rebuild it. In SQLite the indexes go when the old
    // table is dropped, so the rebuild has to make them again.
    note.ordinalPosition = 1;
    db.appendField(QStringLiteral("Items"), note);

    const TableDef def = db.tableDef(QStringLiteral("Items"));
    EXPECT_EQ(def.fieldIndex(QStringLiteral("Note")), 1);
    ASSERT_EQ(def.indexes.size(), 1);
    EXPECT_EQ(def.indexes[0].name, QStringLiteral("ByCode"));
    EXPECT_TRUE(def.indexes[0].unique);
    // Shows that the index works and is not merely listed: a second "b" is still refused.
    EXPECT_EQ(errorOf([&] { addRow(QStringLiteral("b"), 9); }), ErrDuplicate);
}

TEST_F(DaoTest, AnIndexOnAFieldTheTableLacksIsRefused)
{
    TableDef t;
    t.name = QStringLiteral("Other");
    t.fields = {field(QStringLiteral("Code"), FieldType::Text, 10)};
    IndexDef ix;
    ix.name = QStringLiteral("ByNope");
    ix.fields = {QStringLiteral("Nope")};
    ix.unique = true;
    t.indexes = {ix};
    EXPECT_EQ(errorOf([&] { db.createTable(t); }), ErrItemNotFound);
    // The refused definition must not leave the table behind without its index. Either both exist
    // afterwards or neither does.
    EXPECT_TRUE(db.findTable(QStringLiteral("Other")).isEmpty());
    EXPECT_EQ(errorOf([&] { db.createIndex(QStringLiteral("Items"), ix); }), ErrItemNotFound);
    EXPECT_TRUE(fileIsFree());
}

TEST(DaoValues, RoundingOfAssignedValues)
{
    FieldDef date = field(QStringLiteral("D"), FieldType::Date);
    // A date number whose time rounds up to a whole day is the next day's midnight.
    EXPECT_EQ(convertForField(date, 45000.9999999999).toDateTime(),
              QDateTime(QDate(2023, 3, 16), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(convertForField(date, 45000.5).toDateTime(), QDateTime(QDate(2023, 3, 15), QTime(12, 0), Qt::UTC));

    FieldDef money = field(QStringLiteral("M"), FieldType::Currency);
    // Counted in units of 0.0001, these are 0.5, 1.5, 2.5 and -3.5, which go to the even
    // neighbours 0, 2, 2 and -4. The last one is no half and rounds to the nearest.
    struct Case { const char *text; double expected; } halves[] = {
        {"0.00005", 0.0}, {"0.00015", 0.0002}, {"0.00025", 0.0002}, {"-0.00035", -0.0004}, {"1.23456", 1.2346},
    };
    for (const Case &c : halves)
        EXPECT_DOUBLE_EQ(convertForField(money, QString::fromLatin1(c.text)).toDouble(), c.expected) << c.text;

    FieldDef whole = field(QStringLiteral("L"), FieldType::Long);
    EXPECT_EQ(convertForField(whole, 2.5).toInt(), 2);
    EXPECT_EQ(convertForField(whole, 3.5).toInt(), 4);
    EXPECT_EQ(convertForField(whole, QStringLiteral("1,234")).toInt(), 1234);
    // A trailing separator with no digits after it makes no number.
    for (const char *bad : {"12,", ",12", "1,,2", "12.3.4", ""})
        EXPECT_EQ(errorOf([&] { convertForField(whole, QString::fromLatin1(bad)); }), ErrConversion) << bad;
}

TEST_F(DaoTest, AFractionStoredInAWholeNumberFieldReadsRounded)
{
    // Another program may leave a REAL in a Long column.
    sqlite3 *other = nullptr;
    // Written past the layer, since a recordset would round the fraction on assignment and the
    // column would hold a whole number again.
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "UPDATE Items SET Qty = 2.6 WHERE Qty = 1; UPDATE Items SET Qty = -2.6 WHERE Qty = 2",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    auto rs = db.openRecordset(QStringLiteral("Items"), dbOpenSnapshot);
    // Cutting off the fraction would give 2, so this shows rounding. The negative value below also
    // rules out adding a half and then cutting, which would make -2 out of -2.6.
    EXPECT_EQ(rs.value(QStringLiteral("Qty")), QVariant(3));
    rs.moveNext();
    EXPECT_EQ(rs.value(QStringLiteral("Qty")), QVariant(-3));
}
