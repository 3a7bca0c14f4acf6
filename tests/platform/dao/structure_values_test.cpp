// The database layer at the places where a small slip would hurt a project:
// structure changes that fail half-way, indexes kept through a rebuild,
// rounding of stored values, and what counts as a number.
#include "platform/dao/dao.h"
#include "tests/support/test_env.h"

#include <QDateTime>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace dao;

namespace {

FieldDef field(const QString &name, FieldType t, int size = 0)
{
    FieldDef f;
    f.name = name;
    f.type = t;
    f.size = size;
    return f;
}

int errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.number();
    }
    return 0;
}

// A project file with one table "Items" (Code text, Qty long) of three rows,
// two of which share the code "a".
class StructureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testenv::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        path = dir + QStringLiteral("/p.mdb");
        db = defaultWorkspace().createDatabase(path);
        TableDef t;
        t.name = QStringLiteral("Items");
        t.fields = {field(QStringLiteral("Code"), FieldType::Text, 10), field(QStringLiteral("Qty"), FieldType::Long)};
        db.createTable(t);
        addRow(QStringLiteral("a"), 1);
        addRow(QStringLiteral("b"), 2);
        addRow(QStringLiteral("a"), 3);
    }
    void TearDown() override
    {
        while (defaultWorkspace().transactionLevel() > 0)
            defaultWorkspace().rollback();
        db.close();
    }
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
            sqlite3_close(other);
            return false;
        }
        const bool ok = sqlite3_exec(other, "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(other);
        return ok;
    }
    QString dir, path;
    Database db;
};

} // namespace

TEST_F(StructureTest, AStructureChangeThatFailsIsUndoneAndLeavesNoTransactionOpen)
{
    IndexDef unique;
    unique.name = QStringLiteral("ByCode");
    unique.fields = {QStringLiteral("Code")};
    unique.unique = true;
    // The two rows coded "a" make the unique index fail inside the change.
    EXPECT_EQ(errorOf([&] { db.createIndex(QStringLiteral("Items"), unique); }), ErrDuplicate);
    EXPECT_EQ(defaultWorkspace().transactionLevel(), 0);
    EXPECT_TRUE(db.tableDef(QStringLiteral("Items")).indexes.isEmpty());
    EXPECT_TRUE(fileIsFree());

    // A later change still reaches the file.
    db.appendField(QStringLiteral("Items"), field(QStringLiteral("Note"), FieldType::Text, 20));
    db.close();
    db = defaultWorkspace().openDatabase(path);
    EXPECT_EQ(db.tableDef(QStringLiteral("Items")).fieldIndex(QStringLiteral("Note")), 2);
}

TEST_F(StructureTest, AFieldInsertedMidTableKeepsTheTablesIndexes)
{
    auto rs = db.openRecordset(QStringLiteral("Items"));
    rs.moveLast();
    rs.edit();
    rs.setValue(QStringLiteral("Code"), QStringLiteral("c"));
    rs.update();
    rs.close();
    IndexDef unique;
    unique.name = QStringLiteral("ByCode");
    unique.fields = {QStringLiteral("Code")};
    unique.unique = true;
    db.createIndex(QStringLiteral("Items"), unique);

    FieldDef note = field(QStringLiteral("Note"), FieldType::Text, 20);
    note.ordinalPosition = 1;
    db.appendField(QStringLiteral("Items"), note);

    const TableDef def = db.tableDef(QStringLiteral("Items"));
    EXPECT_EQ(def.fieldIndex(QStringLiteral("Note")), 1);
    ASSERT_EQ(def.indexes.size(), 1);
    EXPECT_EQ(def.indexes[0].name, QStringLiteral("ByCode"));
    EXPECT_TRUE(def.indexes[0].unique);
    EXPECT_EQ(errorOf([&] { addRow(QStringLiteral("b"), 9); }), ErrDuplicate);
}

TEST_F(StructureTest, AnIndexOnAFieldTheTableLacksIsRefused)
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

TEST_F(StructureTest, AFractionStoredInAWholeNumberFieldReadsRounded)
{
    // Another program may leave a REAL in a Long column.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "UPDATE Items SET Qty = 2.6 WHERE Qty = 1; UPDATE Items SET Qty = -2.6 WHERE Qty = 2",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    auto rs = db.openRecordset(QStringLiteral("Items"), dbOpenSnapshot);
    EXPECT_EQ(rs.value(QStringLiteral("Qty")), QVariant(3));
    rs.moveNext();
    EXPECT_EQ(rs.value(QStringLiteral("Qty")), QVariant(-3));
}
