// Project databases of the earlier product in the Jet format: read through
// the layer (tables, field types, rows in stored order, Jet 3 text in the
// Chinese code page), never written, converted into our form, and damaged
// copies refused with an error.
#include "platform/dao/dao.h"
#include "platform/dao/jet.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Genuine Jet files kept with the tests; NUSK_JET_FIXTURES names another
// folder of them.
QString fixtureDir()
{
    // An unset variable and an empty one look the same here, and both fall back to the folder in
    // the source tree.
    const QString given = QString::fromLocal8Bit(qgetenv("NUSK_JET_FIXTURES"));
    if (!given.isEmpty())
        return given;
    return QDir(testenv::sourceDir()).filePath(QStringLiteral("tests/platform/dao/fixtures_jet"));
}

// This is a macro because ASSERT_TRUE returns only from the function it stands in: inside a helper
// it would leave the helper and let the test run on. It checks the folder, not the single files in
// it.
#define NEED_FIXTURES() \
    ASSERT_TRUE(QFileInfo(fixtureDir()).isDir()) << "the Jet fixture folder " << fixtureDir().toStdString() << " is absent"

// A writable copy of a fixture (the shared folder is read-only, which would
// hide a write attempt).
QString copyOf(const QString &fixture, const QString &dirName, qint64 length = -1)
{
    // A negative length copies the whole fixture; otherwise the copy holds the first length bytes,
    // or the whole file when length is larger than it.
    const QByteArray bytes = testenv::readFile(QDir(fixtureDir()).filePath(fixture));
    const QString path = testenv::freshDir(dirName) + u'/' + fixture;
    testenv::writeFile(path, length < 0 ? bytes : bytes.left(length));
    // Write access is given explicitly, so that a refused change comes from the layer and not from
    // the file's permissions.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// The name is a borrowed pointer, so what it points to must outlive the case: a string literal, or
// the static store in numberedTextFields. For types other than Text the size stands at 0 and is
// not compared.
struct FieldCase {
    const char *name;
    dao::FieldType type;
    int size;   // Text only
};

// Each row must hold one value per field, in the order of fields, because expectContents indexes
// the row by field number. An empty rows list means the table must have no rows.
struct TableCase {
    const char *name;
    std::vector<FieldCase> fields;
    std::vector<std::vector<QString>> rows;   // as valueText gives them
};

// The tables stand in the order tableNames() must return them, since the two name lists are
// compared as wholes.
struct FileCase {
    const char *file;
    std::vector<TableCase> tables;
};

// Gives n Text fields of size 50 named column1, column2 and so on; n = 89 ends at column89.
std::vector<FieldCase> numberedTextFields(int n)
{
    // The names live as long as the program: the cases point into them.
    static std::vector<QByteArray> names;
    // The store only grows, and a later call reuses the names already there. When the vector
    // reallocates, the QByteArray handles move but their character buffers stay in place, so
    // pointers handed out earlier remain valid. The number comes from the size before the append,
    // so the first name is column1.
    while (int(names.size()) < n)
        names.push_back(QByteArray("column") + QByteArray::number(int(names.size()) + 1));
    std::vector<FieldCase> out;
    for (int i = 0; i < n; ++i)
        out.push_back({names[size_t(i)].constData(), dao::FieldType::Text, 50});
    return out;
}

// The expected contents of each fixture, shared by the reading, converting and damage tests. The
// first entry must stay jet3-gbk.mdb, because the write test takes it as fileCases()[0].
std::vector<FileCase> fileCases()
{
    using T = dao::FieldType;
    return {
        {"jet3-gbk.mdb",
         {
             {"Table1",
              {{"A", T::Text, 50}, {"B", T::Text, 100}, {"C", T::Byte, 0}, {"D", T::Integer, 0}, {"E", T::Long, 0},
               {"F", T::Double, 0}, {"G", T::Date, 0}, {"H", T::Currency, 0}, {"I", T::Boolean, 0}},
              {{"a", "b", "0", "0", "0", "0", "1981-12-12", "0", "False"},
               {QStringLiteral("明细表1"), QStringLiteral("资产评估X"), "2", "222", "333333333", "444.555", "1974-09-21", "3.5",
                "True"}}},
             {"Table2", numberedTextFields(89), {}},
             {"Table3", {{"a", T::Long, 0}, {"b", T::Text, 50}}, {}},
             {"Table4", {{"name", T::Text, 50}, {"data", T::Text, 38}}, {}},
         }},
        // The same file with a text outside GB2312 (GBK D9 59 AE 61 ...):
        // read in the Chinese code page as a whole.
        {"jet3-gbk-wide.mdb",
         {
             {"Table1",
              {{"A", T::Text, 50}, {"B", T::Text, 100}, {"C", T::Byte, 0}, {"D", T::Integer, 0}, {"E", T::Long, 0},
               {"F", T::Double, 0}, {"G", T::Date, 0}, {"H", T::Currency, 0}, {"I", T::Boolean, 0}},
              {{"a", "b", "0", "0", "0", "0", "1981-12-12", "0", "False"},
               {QStringLiteral("明细表1"), QStringLiteral("資產评估X"), "2", "222", "333333333", "444.555", "1974-09-21", "3.5",
                "True"}}},
             {"Table2", numberedTextFields(89), {}},
             {"Table3", {{"a", T::Long, 0}, {"b", T::Text, 50}}, {}},
             {"Table4", {{"name", T::Text, 50}, {"data", T::Text, 38}}, {}},
         }},
        {"jet4-basic.mdb",
         {
             {"Table1",
              {{"id", T::Long, 0}, {"id2", T::Long, 0}, {"data", T::Text, 50}, {"data2", T::Text, 50}},
              {{"0", "2", "foo", "foo2"}, {"3", "5", "bar", "bar2"}}},
         }},
        {"jet4-numeric.mdb",
         {
             {"test",
              {{"col1", T::Memo, 0}, {"col2", T::Double, 0}, {"col3", T::Double, 0}, {"col4", T::Double, 0},
               {"col5", T::Double, 0}, {"col6", T::Double, 0}, {"col7", T::Double, 0}},
              {{"some data", "1", "0", "0", "4", "-1", "1"}}},
         }},
    };
}

// Compares every table, field and row of an open database with a case.
void expectContents(const dao::Database &db, const FileCase &fc)
{
    // The ASSERT checks below leave only this function when they fail, so the calling test goes on
    // to its next step or file.
    QStringList names;
    for (const TableCase &t : fc.tables)
        names.append(QString::fromUtf8(t.name));
    // The order of the tables counts as well as their names.
    EXPECT_EQ(db.tableNames(), names) << fc.file;
    for (const TableCase &t : fc.tables) {
        SCOPED_TRACE(std::string(fc.file) + " " + t.name);
        const dao::TableDef def = db.tableDef(QString::fromUtf8(t.name));
        // Must hold before the loop, which indexes def.fields by the number of fields in the case.
        ASSERT_EQ(def.fields.size(), qsizetype(t.fields.size()));
        QStringList fieldNames;
        for (size_t i = 0; i < t.fields.size(); ++i) {
            const dao::FieldDef &f = def.fields[qsizetype(i)];
            EXPECT_EQ(f.name, QString::fromUtf8(t.fields[i].name));
            // Compared as integers, so a mismatch prints the two type numbers.
            EXPECT_EQ(int(f.type), int(t.fields[i].type)) << t.fields[i].name;
            if (t.fields[i].type == dao::FieldType::Text) {
                EXPECT_EQ(f.size, t.fields[i].size) << t.fields[i].name;
            }
            // The rows are asked for by the names the database itself reports, so a wrong name
            // shows up once above and does not also spoil the reading of the rows.
            fieldNames.append(f.name);
        }
        QStringList values;
        // The values come back as one flat list, row after row, and n is the number of rows. In
        // Table1 of jet3-gbk.mdb, with 9 fields, field C (index 2) of the second row is at 1 * 9 +
        // 2 = 11 and must be "2".
        const int n = db.readText(def.name, fieldNames, values);
        // Guards the indexing below: one row too many would run past the end of t.rows. For an
        // empty table n is 0 and the loop does nothing.
        ASSERT_EQ(n, int(t.rows.size()));
        for (int r = 0; r < n; ++r)
            for (size_t j = 0; j < t.fields.size(); ++j)
                EXPECT_EQ(values[r * fieldNames.size() + qsizetype(j)], t.rows[size_t(r)][j])
                    << "row " << r << " field " << t.fields[j].name;
    }
}

TEST(JetFiles, EveryTableFieldAndRowReadsAsStored)
{
    NEED_FIXTURES();
    for (const FileCase &fc : fileCases()) {
        dao::Database db = dao::defaultWorkspace().openDatabase(QDir(fixtureDir()).filePath(QString::fromUtf8(fc.file)));
        // Nothing has tried to write yet: the database must report itself read-only from the
        // moment it is opened.
        EXPECT_TRUE(db.isReadOnly()) << fc.file;
        expectContents(db, fc);
        db.close();
    }
}

TEST(JetFiles, ValuesComeWithTheirFieldTypes)
{
    NEED_FIXTURES();
    dao::Database db = dao::defaultWorkspace().openDatabase(QDir(fixtureDir()).filePath(QStringLiteral("jet3-gbk.mdb")));
    dao::Recordset rs = db.openRecordset(QStringLiteral("Table1"), dao::dbOpenSnapshot);
    // Table1 has two rows. The last one is used because its values are not zeros, so a value that
    // was lost or defaulted would be noticed.
    rs.moveLast();
    EXPECT_EQ(rs.value(QStringLiteral("A")).toString(), QStringLiteral("明细表1"));
    // The text comparison in expectContents cannot tell a number from its text form. Here the
    // variant itself must hold a 32-bit int for a Long field.
    EXPECT_EQ(rs.value(QStringLiteral("E")).metaType().id(), QMetaType::Int);
    EXPECT_EQ(rs.value(QStringLiteral("E")).toInt(), 333333333);
    EXPECT_DOUBLE_EQ(rs.value(QStringLiteral("F")).toDouble(), 444.555);
    // A Date field arrives as a date with a time; only the date part is checked.
    EXPECT_EQ(rs.value(QStringLiteral("G")).toDateTime().date(), QDate(1974, 9, 21));
    EXPECT_EQ(rs.value(QStringLiteral("I")).toBool(), true);
    // A statement of the programs' kind works on it, text compared ignoring case.
    dao::Recordset found = db.openRecordset(QStringLiteral("SELECT B FROM Table1 WHERE A = \"A\""));
    // The stored value is the small "a" of the first row, so the capital "A" in the statement
    // finds a row only if case is ignored. Its B is "b", checked next. ASSERT stops the test
    // before a value is read from an empty result.
    ASSERT_FALSE(found.eof());
    EXPECT_EQ(found.value(0).toString(), QStringLiteral("b"));
}

// Every change is refused with the read-only error; the file keeps every byte.
TEST(JetFiles, WritesAreRefusedAndTheFileStaysAsItWas)
{
    NEED_FIXTURES();
    const QString path = copyOf(QStringLiteral("jet3-gbk.mdb"), QStringLiteral("jet-write"));
    // Contents and modification time are taken before the open, so a change made by merely opening
    // or closing the file would be caught too.
    const QByteArray before = testenv::readFile(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    dao::Database db = dao::defaultWorkspace().openDatabase(path);
    // The changes below drop a table and delete rows, so the test stops here if the database does
    // not call itself read-only.
    ASSERT_TRUE(db.isReadOnly());

    // The new table and the new field have names the file does not use, so a refusal cannot be put
    // down to a duplicate name.
    dao::TableDef t;
    t.name = QStringLiteral("TableExcel");
    dao::FieldDef text;
    text.name = QStringLiteral("Field1");
    text.size = 50;
    t.fields.append(text);
    dao::FieldDef extra;
    extra.name = QStringLiteral("Z");
    extra.type = dao::FieldType::Long;
    // Each entry is run later, in this order, on the same open database. The tables and fields
    // they name exist in the fixture, which leaves read-only access as the reason to refuse.
    const std::vector<std::pair<const char *, std::function<void()>>> writes = {
        {"create table", [&] { db.createTable(t); }},
        {"drop table", [&] { db.dropTable(QStringLiteral("Table1")); }},
        {"append field", [&] { db.appendField(QStringLiteral("Table1"), extra); }},
        {"delete field", [&] { db.deleteField(QStringLiteral("Table3"), QStringLiteral("b")); }},
        {"rename field", [&] { db.renameField(QStringLiteral("Table1"), QStringLiteral("A"), QStringLiteral("AA")); }},
        {"create index", [&] { db.createIndex(QStringLiteral("Table1"), {QStringLiteral("ix"), {QStringLiteral("A")}, true}); }},
        {"delete rows", [&] { db.execute(QStringLiteral("DELETE * FROM Table1")); }},
        {"add a record",
         [&] {
             // The refusal may come at any step, from opening the recordset to update(); the test
             // only asks that the sequence as a whole ends in the read-only error. The same goes
             // for the two entries that follow.
             dao::Recordset rs = db.openRecordset(QStringLiteral("Table1"), dao::dbOpenTable);
             rs.addNew();
             rs.setValue(QStringLiteral("A"), QStringLiteral("x"));
             rs.update();
         }},
        {"edit a record",
         [&] {
             dao::Recordset rs = db.openRecordset(QStringLiteral("Table1"), dao::dbOpenDynaset);
             rs.edit();
             rs.setValue(QStringLiteral("A"), QStringLiteral("x"));
             rs.update();
         }},
        {"delete a record",
         [&] {
             dao::Recordset rs = db.openRecordset(QStringLiteral("Table1"), dao::dbOpenTable);
             rs.deleteRecord();
         }},
    };
    // ADD_FAILURE records the failure without throwing, so one change that gets through does not
    // keep the others from being tried.
    for (const auto &[what, write] : writes) {
        try {
            write();
            ADD_FAILURE() << what << " was allowed";
        } catch (const dao::Error &e) {
            EXPECT_EQ(e.number(), dao::ErrReadOnly) << what << ": " << e.what();
        }
    }
    // A transaction around reads still works.
    dao::defaultWorkspace().beginTrans();
    // Four is the number of tables in jet3-gbk.mdb, so this also shows that neither the create nor
    // the drop above took effect.
    EXPECT_EQ(db.tableNames().size(), 4);
    dao::defaultWorkspace().rollback();

    expectContents(db, fileCases()[0]);
    // Closed before the bytes are compared, so that a change held back until closing would still
    // show.
    db.close();
    EXPECT_EQ(testenv::readFile(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
}

TEST(JetFiles, ConvertedProjectOpensAsOurOwnWithTheSameRows)
{
    NEED_FIXTURES();
    const QString dir = testenv::freshDir(QStringLiteral("jet-convert"));
    for (const FileCase &fc : fileCases()) {
        SCOPED_TRACE(fc.file);
        // The converter is given a writable copy, so the comparison of its bytes afterwards means
        // something: a write to the input would not be stopped by its permissions.
        const QString in = copyOf(QString::fromUtf8(fc.file), QStringLiteral("jet-convert-in"));
        const QByteArray before = testenv::readFile(in);
        // The output gets a name of its own per fixture, jet3-gbk.mdb becoming jet3-gbk-new.mdb,
        // because the converter refuses an output file that exists.
        const QString out = dir + u'/' + QString::fromUtf8(fc.file).replace(QStringLiteral(".mdb"), QStringLiteral("-new.mdb"));
        dao::convertJetDatabase(in, out);
        EXPECT_EQ(testenv::readFile(in), before);
        // Shows that the result is in another format, so the open below cannot be reading Jet data
        // once more.
        EXPECT_FALSE(dao::isJetFile(out));

        dao::Database db = dao::defaultWorkspace().openDatabase(out);
        EXPECT_FALSE(db.isReadOnly());
        // Has to come before the rows are deleted further down.
        expectContents(db, fc);
        // Text compares ignoring case, as in every project database of ours.
        const TableCase &first = fc.tables.front();
        // The first value of the first table is looked up in capitals: "a" as "A" in the Jet 3
        // files, "some data" as "SOME DATA" in jet4-numeric.mdb. It occurs once in its column,
        // hence the expected single row. In jet4-basic.mdb the value is "0", which capitals leave
        // as it is.
        QStringList values;
        const QString field = QString::fromUtf8(first.fields.front().name);
        const QString value = first.rows.empty() ? QString() : first.rows.front().front();
        if (!value.isEmpty()) {
            // readText takes a SELECT as well as a table name. The value is bound to the question
            // mark, not pasted into the text, so it needs no quoting.
            EXPECT_EQ(db.readText(QStringLiteral("SELECT %1 FROM [%2] WHERE %1 = ?").arg(field, QString::fromUtf8(first.name)),
                                  {field}, values, {value.toUpper()}),
                      1);
        }
        // And it takes changes.
        db.execute(QStringLiteral("DELETE * FROM [%1]").arg(QString::fromUtf8(first.name)));
        db.close();
    }
}

TEST(JetFiles, ConverterKeepsAnExistingOutputFile)
{
    NEED_FIXTURES();
    const QString dir = testenv::freshDir(QStringLiteral("jet-exists"));
    const QString out = dir + QStringLiteral("/P.mdb");
    // The content is no database at all: the converter has to refuse because the file exists,
    // whatever is in it.
    testenv::writeFile(out, "someone's work");
    try {
        dao::convertJetDatabase(QDir(fixtureDir()).filePath(QStringLiteral("jet4-basic.mdb")), out);
        ADD_FAILURE() << "an existing file was overwritten";
    } catch (const dao::Error &e) {
        EXPECT_EQ(e.number(), dao::ErrDatabaseExists);
    }
    EXPECT_EQ(testenv::readFile(out), QByteArray("someone's work"));
    // Another letter case names the same file.
    EXPECT_THROW(dao::convertJetDatabase(QDir(fixtureDir()).filePath(QStringLiteral("jet4-basic.mdb")),
                                         dir + QStringLiteral("/p.MDB")),
                 dao::Error);
    // Checked again after the second attempt, which must not have replaced the file under its
    // other spelling.
    EXPECT_EQ(testenv::readFile(out), QByteArray("someone's work"));
}

TEST(JetFiles, ConverterRefusesWhatIsNoJetFile)
{
    NEED_FIXTURES();
    const QString dir = testenv::freshDir(QStringLiteral("jet-notjet"));
    const QString ours = dir + QStringLiteral("/ours.mdb");
    // Creates an empty database in our own form and closes it at once, so it exists as a file that
    // is not a Jet file.
    dao::defaultWorkspace().createDatabase(ours).close();
    // The two ways an input can be wrong carry different error numbers: a path where nothing
    // exists, and a file that exists in another format.
    const struct {
        QString in;
        int error;
    } cases[] = {
        {dir + QStringLiteral("/missing.mdb"), dao::ErrFileNotFound},
        {ours, dao::ErrNotADatabase},
    };
    for (const auto &c : cases) {
        const QString out = dir + QStringLiteral("/out.mdb");
        try {
            dao::convertJetDatabase(c.in, out);
            ADD_FAILURE() << c.in.toStdString();
        } catch (const dao::Error &e) {
            EXPECT_EQ(e.number(), c.error) << c.in.toStdString();
        }
        // Both cases use the same output name, so this also makes sure the second one starts
        // without a file left by the first.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

// Cut short or overwritten copies of the fixtures open or fail with an
// error of the layer; nothing crashes and a failed conversion leaves no file.
TEST(JetFiles, DamagedFilesGiveAnErrorNeverACrash)
{
    NEED_FIXTURES();
    // Some of these copies make the reader loop for good: it is given up soon.
    dao::setJetReading(500);
    // The setting outlives this test, so the guard puts it back however the test ends, a failed
    // assertion included.
    auto restore = qScopeGuard([] { dao::setJetReading(20000); });
    int refused = 0;
    for (const FileCase &fc : fileCases()) {
        const QString name = QString::fromUtf8(fc.file);
        const QByteArray whole = testenv::readFile(QDir(fixtureDir()).filePath(name));
        std::vector<QByteArray> copies;
        // The short lengths end inside the first page, 2047 stops one byte before a full 2 KB
        // page, 2048 is exactly one such page, and 4096 is two of them or one page of 4 KB.
        for (qsizetype len : {qsizetype(20), qsizetype(100), qsizetype(2047), qsizetype(2048), qsizetype(4096)})
            copies.push_back(whole.left(len));
        // The step is no multiple of a page, so the cuts fall at changing places within the pages:
        // after 4096 comes 7097, which is 953 bytes into a 2 KB page.
        for (qsizetype len = 4096; len < whole.size(); len += 3001)
            copies.push_back(whole.left(len));
        // Each copy has one patch of up to 48 bytes overwritten, and the patches start at 64,
        // 2595, 5126 and so on through the file.
        for (qsizetype at = 0x40; at < whole.size(); at += 2531) {
            QByteArray b = whole;
            // The bytes depend only on their position, so a failing copy comes out the same on
            // every run: at 64 the value is 0xff ^ 448 = 0x13f, stored as 0x3f. The bound keeps
            // the last patch inside the file.
            for (qsizetype i = at; i < std::min(at + 48, b.size()); ++i)
                b[i] = char(0xff ^ (i * 7));
            copies.push_back(b);
        }
        const QString dir = testenv::freshDir(QStringLiteral("jet-damaged"));
        for (size_t i = 0; i < copies.size(); ++i) {
            const QString path = dir + QStringLiteral("/%1.mdb").arg(i);
            testenv::writeFile(path, copies[i]);
            // Tells a copy refused by the open from one that opened and failed only while its
            // tables were read.
            bool opened = false;
            try {
                dao::Database db = dao::defaultWorkspace().openDatabase(path);
                opened = true;
                // The values are not compared, since a damaged copy may still be readable with
                // other contents; it is enough that reading ends.
                for (const QString &t : db.tableNames()) {
                    QStringList values;
                    db.readText(t, {QStringLiteral("A")}, values);
                }
                db.close();
            } catch (const dao::Error &e) {
                ++refused;
                EXPECT_EQ(e.number(), dao::ErrNotADatabase) << name.toStdString() << " copy " << i << ": " << e.what();
            }
            // Copies that opened are all converted; of those that did not, only numbers 0, 8, 16
            // and so on, which keeps the number of conversions down.
            if (!opened && i % 8 != 0)
                continue;
            const QString out = dir + QStringLiteral("/%1-new.mdb").arg(i);
            try {
                // Success is accepted here without a look at the result; only a failed conversion
                // has something to prove, that it left no output.
                dao::convertJetDatabase(path, out);
            } catch (const dao::Error &) {
                EXPECT_FALSE(QFileInfo::exists(out)) << name.toStdString() << " copy " << i;
            }
        }
    }
    // Without this the test would pass even if none of the damage were ever noticed.
    EXPECT_GT(refused, 0);
}

// A page of this file's object list wiped with zeros makes libmdb read its
// properties for good: the open ends in an error (the list is seen to be
// damaged before libmdb reads it, else the reader is given up) and the
// program goes on.
TEST(JetFiles, AReaderThatNeverFinishesIsGivenUp)
{
    NEED_FIXTURES();
    dao::setJetReading(500);
    auto restore = qScopeGuard([] { dao::setJetReading(20000); });
    QByteArray bytes = testenv::readFile(QDir(fixtureDir()).filePath(QStringLiteral("jet3-gbk.mdb")));
    // The wiped range ends at byte 47 * 2048 = 96256, so the file must be at least that long for
    // the fill to stay inside it.
    ASSERT_GE(bytes.size(), 47 * 2048);
    // Wipes the page with number 46, counted from zero: bytes 94208 to 96255.
    std::fill(bytes.begin() + 46 * 2048, bytes.begin() + 47 * 2048, '\0');
    const QString path = testenv::freshDir(QStringLiteral("jet-loop")) + QStringLiteral("/P.mdb");
    testenv::writeFile(path, bytes);
    try {
        // The open alone must fail; no table is read, and the returned database is not kept.
        dao::defaultWorkspace().openDatabase(path);
        ADD_FAILURE() << "opened";
    } catch (const dao::Error &e) {
        EXPECT_EQ(e.number(), dao::ErrNotADatabase);
        // The message has to name the file, so that the user can tell which one was refused.
        EXPECT_TRUE(e.description().contains(path)) << e.what();
    }
}

// The converter as the user runs it: its exit code, what it wrote to
// stderr.
struct ConverterRun {
    // Stays at -1 when the program did not start, ran too long or crashed, which no caller takes
    // for success or for an orderly refusal.
    int exitCode = -1;
    QString errors;
};

ConverterRun runConverter(const QString &in, const QString &out)
{
    QProcess p;
    // The arguments go over as a list, without a shell, so spaces in the paths need no quoting.
    p.start(testenv::binaryDir() + QStringLiteral("/bin/nusk_convert_mdb"), {in, out});
    ConverterRun r;
    // waitForFinished also returns false when the program could not be started. The limit is
    // 120000 ms, two minutes; errors stays empty in these cases.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A file too short to hold the byte at 0x14 counts as having 4 KB pages.
int pageSizeOf(const QByteArray &file)
{
    // Byte 0x14 of the header: 0 for Jet 3 (2 KB pages), otherwise 4 KB.
    return file.size() > 0x14 && file[0x14] == 0 ? 2048 : 4096;
}

// A file cut short at any page is refused whole (3343, the file named) or
// reads exactly as the whole file, through the layer and through the
// converter, which then leaves no file behind. libmdb alone takes a page
// past the end for the end of a table and gives fewer rows.
TEST(JetFiles, AFileCutShortAtAnyPageIsRefusedOrReadWhole)
{
    NEED_FIXTURES();
    dao::setJetReading(5000);
    auto restore = qScopeGuard([] { dao::setJetReading(20000); });
    for (const FileCase &fc : fileCases()) {
        const QString name = QString::fromUtf8(fc.file);
        const QByteArray whole = testenv::readFile(QDir(fixtureDir()).filePath(name));
        const int page = pageSizeOf(whole);
        // Makes sure the loop cuts exactly between pages and that len / page is a true page
        // number.
        ASSERT_EQ(whole.size() % page, 0) << fc.file;
        const QString dir = testenv::freshDir(QStringLiteral("jet-cut"));
        // Counted per fixture, and more than half of the cuts must be refused: with 9 cuts, 9 / 2
        // is 4, so at least 5.
        int refused = 0, cuts = 0;
        // Runs from one page up to one page less than the whole, so a file of 10 pages is cut in 9
        // ways and the full file is not among them.
        for (qsizetype len = page; len < whole.size(); len += page) {
            ++cuts;
            const std::string trace = std::string(fc.file) + " cut at page " + std::to_string(len / page);
            SCOPED_TRACE(trace);
            // chopped(4) takes off ".mdb", so jet3-gbk.mdb cut after 5 pages is saved as
            // jet3-gbk-5.mdb, and its conversion below goes to jet3-gbk-5-new.mdb.
            const QString path = dir + QStringLiteral("/%1-%2.mdb").arg(name.chopped(4)).arg(len / page);
            testenv::writeFile(path, whole.left(len));

            // Keeps the layer's verdict so that the converter's can be held against it: both must
            // refuse a cut file, or both must read it.
            bool layerRefused = false;
            try {
                dao::Database db = dao::defaultWorkspace().openDatabase(path);
                // Missing rows do not throw, they fail the checks in here. A file that opens but
                // reads short is therefore a failure and does not count as refused.
                expectContents(db, fc);
                db.close();
            } catch (const dao::Error &e) {
                layerRefused = true;
                ++refused;
                EXPECT_EQ(e.number(), dao::ErrNotADatabase) << e.what();
                EXPECT_TRUE(e.description().contains(path)) << e.what();
            }

            const QString out = path.chopped(4) + QStringLiteral("-new.mdb");
            // The converter runs as a process of its own, so the shorter reading limit set in this
            // one does not apply to it.
            const ConverterRun run = runConverter(path, out);
            if (run.exitCode == 0) {
                EXPECT_FALSE(layerRefused) << "converted what the layer refuses";
                dao::Database db = dao::defaultWorkspace().openDatabase(out);
                expectContents(db, fc);
                db.close();
            } else {
                // An orderly refusal ends with exit code 1; a crash or a timeout arrives as -1 and
                // fails here.
                EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
                EXPECT_TRUE(layerRefused) << "refused what the layer reads: " << run.errors.toStdString();
                EXPECT_FALSE(QFileInfo::exists(out));
                EXPECT_TRUE(run.errors.contains(path)) << run.errors.toStdString();
            }
        }
        // Most cuts lose something the file refers to.
        EXPECT_GT(refused, cuts / 2) << fc.file;
    }
}

} // namespace
