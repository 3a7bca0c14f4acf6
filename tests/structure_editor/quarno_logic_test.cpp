// The grid binding's conversions and the restructuring of data tables.
#include "quarno_fixture.h"

#include "structure_editor/basDatabaseProcess.h"
#include "structure_editor/basMain.h"
#include "tests/support/test_env.h"

#include <QTreeWidget>

namespace quarno::test {
namespace {

// A stored width is a text with four decimals; the shown one is a whole number, 254 times as large
// and at most 1016.
TEST(QuarnoConversions, DisplayWidths)
{
    struct Case {
        const char *stored;
        int shown;
        const char *back;
    };
    // 0.33 * 254 is 83.82, shown as 84, and 84 / 254 goes back as 0.3307, so a stored text need
    // not survive the round trip. 4.5 would give 1143, is held at 1016 and goes back as 4.0000.
    for (const Case &c : {Case{"1.0000", 254, "1.0000"}, Case{"0.5906", 150, "0.5906"}, Case{"4.5000", 1016, "4.0000"},
                          Case{"0.33", 84, "0.3307"}, Case{" 0.5 ", 127, "0.5000"}}) {
        int shown = 0;
        ASSERT_TRUE(DisplayWidthShown(QString::fromLatin1(c.stored), &shown)) << c.stored;
        EXPECT_EQ(shown, c.shown) << c.stored;
        EXPECT_EQ(DisplayWidthStored(QString::number(shown)), QString::fromLatin1(c.back)) << c.stored;
    }
    // Starting from the shown side nothing is lost: one step is 1/254, about 0.0039, while four
    // decimals are off by at most 0.00005, so rounding finds the same number again.
    for (int v = 1; v <= 1016; ++v) {
        int shown = 0;
        ASSERT_TRUE(DisplayWidthShown(DisplayWidthStored(QString::number(v)), &shown));
        ASSERT_EQ(shown, v);
    }
    int shown = 0;
    EXPECT_FALSE(DisplayWidthShown(QStringLiteral("abc"), &shown));
    // 200 * 254 is 50800, above the signed limit of 32767. Such a width is refused, not held at
    // 1016 as 4.5 is.
    EXPECT_FALSE(DisplayWidthShown(QStringLiteral("200"), &shown)); // beyond 16 bits
    EXPECT_EQ(DisplayWidthStored(QString()), QString());
}

TEST(QuarnoConversions, Codes)
{
    // Blanks around a code are ignored, and a code or text without a counterpart gives an empty
    // string, not an error.
    EXPECT_EQ(TypeText(QStringLiteral(" 5 ")), QStringLiteral("小数"));
    EXPECT_EQ(TypeText(QStringLiteral("9")), QString());
    EXPECT_EQ(TypeCode(QStringLiteral("日期")), QStringLiteral("7"));
    EXPECT_EQ(TypeCode(QString()), QString());
    // Code 0 is shown with the same text as code 1, but that text always goes back as 1, so a
    // stored 0 does not survive an edit.
    EXPECT_EQ(TotalText(QStringLiteral("0")), QStringLiteral("不合计"));
    EXPECT_EQ(TotalCode(QStringLiteral("不合计")), QStringLiteral("1"));
    EXPECT_EQ(TotalCode(QStringLiteral("合计")), QStringLiteral("2"));
    EXPECT_EQ(PositionText(QStringLiteral("2")), QStringLiteral("居右"));
    EXPECT_EQ(PositionCode(QStringLiteral("居中")), QStringLiteral("1"));
    EXPECT_EQ(PositionText(QStringLiteral("3")), QString());
}

// Runs the restructuring on a project file without any window; each test gets a newly made
// project.
class SyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No main window is started here, so the field definitions are set up by hand before the
        // catalogue is used.
        InitFieldDefinitions();
        path = makeProject(testenv::freshDir(QStringLiteral("sync")));
    }
    QString path;
};

// An entry is matched to the table's field by name. What happens next depends on whether the
// definition is the same too.
TEST_F(SyncTest, EqualEntryKeepsFieldDifferentEntryReplacesItInPlace)
{
    const QString t = QStringLiteral("Table06");
    FieldDefs same;
    // Entries are filled from index 1. The last argument is true when the field is to be removed.
    SetFieldDefinition(same, 1, QStringLiteral("NewField3"), dbDouble, 0, false, 1, 0, false);
    ASSERT_TRUE(SyncTableFields(path, t, same));
    EXPECT_FALSE(DbError);
    // -1 marks an entry the table already satisfies; its field is not rebuilt, so 0.25 is still
    // there.
    EXPECT_EQ(same[1].ordinalPosition, -1);
    EXPECT_EQ(readRows(path, t)[0][2], QStringLiteral("0.25"));

    FieldDefs other;
    // The same name as text of size 20 replaces the number field. The values are not converted:
    // the column comes back empty, but in its old place, so 100 is still found at index 3.
    SetFieldDefinition(other, 1, QStringLiteral("NewField3"), dbText, 20, false, 2, 0, false);
    ASSERT_TRUE(SyncTableFields(path, t, other));
    EXPECT_FALSE(DbError);
    EXPECT_EQ(fieldNames(path, t), (QStringList{"DW", "RQ", "NewField3", "NewField4", "ZMJZ", "PGJZ"}));
    EXPECT_EQ(readRows(path, t)[0][2], QString());
    EXPECT_EQ(readRows(path, t)[0][3], QStringLiteral("100"));
}

TEST_F(SyncTest, UnknownTableChangesNothingAndMissingFileSetsError)
{
    FieldDefs del;
    SetFieldDefinition(del, 1, QStringLiteral("DW"), 0, 0, false, 0, 0, true);
    // A table that is not found counts as success with nothing to do, so a true result does not
    // prove that a field was dropped.
    EXPECT_TRUE(SyncTableFields(path, QStringLiteral("table06"), del)); // names compare exactly
    EXPECT_FALSE(DbError);
    EXPECT_TRUE(fieldNames(path, QStringLiteral("Table06")).contains(QStringLiteral("DW")));
    EXPECT_FALSE(SyncTableFields(path + QStringLiteral(".none"), QStringLiteral("Table06"), del));
    EXPECT_TRUE(DbError);
    // A field that does not exist makes the rename fail. The successful rename after it also shows
    // that DbError is cleared and does not stick from the missing file.
    EXPECT_FALSE(RenamePhysicalField(path, QStringLiteral("Table06"), QStringLiteral("XX"), QStringLiteral("YY")));
    EXPECT_TRUE(RenamePhysicalField(path, QStringLiteral("Table06"), QStringLiteral("DW"), QStringLiteral("DW2")));
    EXPECT_FALSE(DbError);
}

// Codes and names with quotes and brackets reach the schema only as quoted
// identifiers, and keyed reads take the code as a value.
TEST_F(SyncTest, AwkwardCodesAndNamesAreQuoted)
{
    // Holds the characters that end a quoted name (\" and ]) or a string ('), followed by a
    // statement that would drop TableInf if the code were ever run as SQL.
    const QString code = QStringLiteral("Tab\"le]07'; DROP TABLE TableInf; --");
    {
        // The block closes this connection before the functions under test open the same file by
        // its path.
        dao::Database db = dao::defaultWorkspace().openDatabase(path);
        sample::AddColumnRow(db, sample::ColumnRow(code, 1, QStringLiteral("甲"), QStringLiteral("8"),
                                                   QStringLiteral("A\"b]c"), 10, 0, QStringLiteral("1")));
        sample::CreateDataTable(db, code, {{QStringLiteral("x")}});
        db.close();
    }
    // LoadTableRows is not handed the code; with true as its last argument it reads the rows of
    // CurrentTableCode.
    CurrentTableCode = code;
    TableValues rows;
    ASSERT_TRUE(LoadTableRows(path, QStringLiteral("TableColInf"), TableColInfFields, rows, true));
    ASSERT_EQ(rows.size(), 1u);
    FieldDefs add;
    SetFieldDefinition(add, 1, QStringLiteral("New\"Field]2"), dbLong, 0, false, 1, 0, false);
    ASSERT_TRUE(SyncTableFields(path, code, add));
    EXPECT_FALSE(DbError) << DbErrorText.toStdString();
    // The renamed field keeps its place and the added one goes to the end, which gives the order
    // checked below.
    EXPECT_TRUE(RenamePhysicalField(path, code, QStringLiteral("A\"b]c"), QStringLiteral("x'y")));
    EXPECT_FALSE(DbError);
    EXPECT_EQ(fieldNames(path, code), (QStringList{"x'y", "New\"Field]2"}));
    ASSERT_TRUE(SaveTableRows(path, QStringLiteral("TableColInf"), TableColInfFields, rows));
    // Still one row: saving the loaded rows replaces them and does not add a second set.
    EXPECT_EQ(columnRows(path, code).size(), 1);
    // The five tables of makeProject are all there, so the DROP TABLE in the code was not
    // executed.
    EXPECT_EQ(readRows(path, QStringLiteral("TableInf")).size(), 5);
    // SyncTest has no TearDown, so the program-wide code is cleared here.
    CurrentTableCode.clear();
}

// The tree fill over TableInf rows (code, number, parent); a Null stays Null.
TEST(QuarnoTree, FillFromTableInf)
{
    InitFieldDefinitions();
    // Rows are placed in code order, and a parent has to be in the tree before its child: Table02
    // under Table09 fails because Table09 sorts later. Only the first row may lack a parent.
    struct Case {
        const char *name;
        QList<QVariantList> rows; // Field1, Field2, Field8
        bool ok;
        int nodes;
    };
    const QVariant null;
    const QList<Case> cases = {
        {"three levels", {{"Table01", "1", null}, {"Table03", "3", "Table01"}, {"Table03-02", "3-2", "Table03"}}, true, 3},
        {"parent sorts after child", {{"Table01", "1", null}, {"Table02", "2", "Table09"}, {"Table09", "9", "Table01"}}, false, 0},
        {"same code twice", {{"Table01", "1", null}, {"Table02", "2", "Table01"}, {"Table02", "2b", "Table01"}}, false, 0},
        {"no rows", {}, false, 0},
        {"child without parent code", {{"Table01", "1", null}, {"Table02", "2", null}}, false, 0},
        {"blanks around a code", {{"Table01", "1", null}, {"Table02  ", " 2 ", "Table01"}}, true, 2},
    };
    for (const Case &c : cases) {
        // The address difference is the case's index, 0 to 5, which gives each case its own
        // folder. It works only because c is a reference into cases.
        const QString dir = testenv::freshDir(QStringLiteral("tree_") + QString::number(&c - cases.data()));
        // FillTableTree takes no path; it reads the file that DatabasePath names.
        DatabasePath = dir + QStringLiteral("/p.mdb");
        {
            dao::Database db = dao::defaultWorkspace().createDatabase(DatabasePath);
            dao::TableDef inf;
            inf.name = QStringLiteral("TableInf");
            // TableInf has ten fields, but the rows below give only the first eight, with the
            // parent's code last as Field8.
            for (int i = 1; i <= 10; ++i) {
                dao::FieldDef f;
                f.name = QStringLiteral("Field%1").arg(i);
                f.size = 50;
                inf.fields.append(f);
            }
            db.createTable(inf);
            for (const QVariantList &r : c.rows)
                sample::AddTable(db, {r[0], r[1], QStringLiteral("名"), null, QStringLiteral("表"), QStringLiteral("1"),
                                      QStringLiteral("0"), r[2]});
            db.close();
        }
        QTreeWidget tree;
        const ImageList images;
        // A refused fill must leave no nodes, even when the root had been placed before the bad
        // row was met.
        EXPECT_EQ(FillTableTree(&tree, images), c.ok) << c.name;
        EXPECT_EQ(int(AllNodes(&tree).size()), c.nodes) << c.name;
        if (QString::fromLatin1(c.name) == QLatin1String("three levels")) {
            QTreeWidgetItem *deep = FindNode(&tree, QStringLiteral("Table03-02"));
            ASSERT_NE(deep, nullptr);
            EXPECT_TRUE(deep->parent()->isExpanded() && deep->parent()->parent()->isExpanded());
            // The caption is Field3 and Field5 joined.
            EXPECT_EQ(TableCaptionOf(QStringLiteral("Table03")), QStringLiteral("名表"));
        }
        if (QString::fromLatin1(c.name) == QLatin1String("blanks around a code")) {
            // The node's key is trimmed, but the caption lookup compares with the stored code,
            // blanks included, so it finds no row and gives an empty text.
            EXPECT_NE(FindNode(&tree, QStringLiteral("Table02")), nullptr);
            EXPECT_EQ(TableCaptionOf(QStringLiteral("Table02")), QString());
        }
    }
    DatabasePath.clear();
}

} // namespace
} // namespace quarno::test

namespace quarno::test {
namespace {

// Every image key of the tree and the toolbar finds its picture in the
// resources, and a button that cannot be used looks different.
TEST(QuarnoImages, EveryKeyHasItsPicture)
{
    const ImageList images = MakeImageList();
    const char *const keys[] = {"Open", "Save", "Cut", "Copy", "Paste", "Insert", "Delete", "TableUnOpen", "TableOpen"};
    for (const char *key : keys) {
        // An unknown key gives an empty icon and so a null image. The size is checked as well
        // because QIcon may return a pixmap smaller than asked for.
        const QImage image = images.value(QLatin1String(key)).pixmap(16, 16).toImage();
        ASSERT_FALSE(image.isNull()) << key;
        EXPECT_EQ(image.size(), QSize(16, 16)) << key;
        const QString disabled = QStringLiteral("Disable") + QLatin1String(key);
        if (!images.contains(disabled))
            continue;
        const QImage grey = images.value(disabled).pixmap(16, 16).toImage();
        ASSERT_FALSE(grey.isNull()) << key;
        // QImage also compares unequal when only the formats differ; converting both makes this a
        // test of the pixels.
        EXPECT_NE(grey.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32)) << key;
    }
    // The loop above skips a key without a disabled picture; this one makes sure that these five
    // do have one.
    for (const char *key : {"Cut", "Copy", "Paste", "Insert", "Delete"})
        EXPECT_TRUE(images.contains(QStringLiteral("Disable") + QLatin1String(key))) << key;
    EXPECT_NE(images.value(QStringLiteral("TableOpen")).pixmap(16, 16).toImage(),
              images.value(QStringLiteral("TableUnOpen")).pixmap(16, 16).toImage());
}

} // namespace
} // namespace quarno::test
