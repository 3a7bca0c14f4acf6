/*
 * Checks the making of master databases in two ways: by direct calls of tools::makeMaster and by
 * running the finished program as a child process. A test lets one of them write a master file
 * into a fresh folder, then reads it back and compares it with a project database read by the same
 * helper, or with fixed expectations. The direct call reports failure by a non-empty text, the
 * program by its exit code. The program folder and TableTitleList are global to the process, so
 * TearDown resets both, and it also checks that no workspace transaction was left open.
 */
#include "tests/Report/variables/master_fixture.h"

#include "tools/master/master_maker.h"
#include "tools/projects/project_maker.h"

#include <QFile>
#include <QProcess>

using namespace raxo;

namespace {

class MakeMaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testenv::freshDir("make master");
        seed = testenv::sourceDir() + "/tools/master/raxo.txt";
    }
    void TearDown() override
    {
        EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 0);
        TableTitleList.clear();
        SetProgramFolder(QString());
    }

    struct Contents {
        std::vector<VarRow> vars;
        std::vector<catalogue::TableInfRow> tables;
        std::vector<catalogue::TableColInfRow> columns;
    };
    static Contents read(const QString &path)
    {
        dao::Database db = dao::defaultWorkspace().openDatabase(path, false, true);
        Contents c{{}, catalogue::readTableInf(db), catalogue::readTableColInf(db)};
        // A database without a VarList table leaves vars empty, so one reader serves project and
        // master files alike.
        if (!db.findTable(kVarList).isEmpty())
            c.vars = ReadVarList(db);
        db.close();
        return c;
    }
    // Keeps the stored order, so comparing two results also compares the order of the columns. A
    // code without columns gives an empty list.
    static std::vector<catalogue::TableColInfRow> columnsOf(const Contents &c, const QString &code)
    {
        std::vector<catalogue::TableColInfRow> out;
        for (const auto &r : c.columns)
            if (r.code == code)
                out.push_back(r);
        return out;
    }
    // Gives -1 when the program does not start, crashes or runs longer than 60 seconds, which no
    // test takes for one of the expected codes 0, 1 and 2. The arguments go over as a list without
    // a shell, so a path with blanks needs no quoting.
    static int run(const QStringList &args, QString *err = nullptr)
    {
        QProcess p;
        p.start(testenv::binaryDir() + "/bin/nusk_make_master", args);
        if (!p.waitForFinished(60000))
            return -1;
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString dir, seed;
};

// The result points into the vector passed in, so that vector must outlive it and stay unchanged;
// a temporary would leave it dangling.
const VarRow *findVar(const std::vector<VarRow> &vars, const QString &name)
{
    for (const VarRow &v : vars)
        if (v.name == name)
            return &v;
    return nullptr;
}

} // namespace

TEST_F(MakeMaster, TheSampleCatalogueIsTheSampleProjectsWithTheProjectHeader)
{
    const QString out = dir + "/raxo.mst";
    ASSERT_EQ(tools::makeMaster(seed, out, QString(), false), QString());

    const QString project = dir + "/general.mdb";
    ASSERT_EQ(tools::makeProject(testenv::sourceDir() + "/tools/projects/general.txt", project, false), QString());
    const Contents sample = read(project);
    const Contents master = read(out);

    // Every table and column of the sample project, plus TableEnviron.
    std::vector<catalogue::TableInfRow> expectedTables = sample.tables;
    // The count and the look-ups below work together: with n distinct sample tables, n + 1 rows
    // that hold each of them and TableEnviron leave no place for an unexpected table.
    ASSERT_EQ(master.tables.size(), expectedTables.size() + 1);
    const catalogue::TableInfRow *env = FindTable(master.tables, "TableEnviron");
    ASSERT_NE(env, nullptr);
    for (const auto &t : expectedTables)
        EXPECT_NE(FindTable(master.tables, t.code), nullptr) << t.code.toStdString();
    for (const auto &t : sample.tables)
        EXPECT_EQ(columnsOf(master, t.code), columnsOf(sample, t.code)) << t.code.toStdString();

    const auto header = columnsOf(master, "TableEnviron");
    ASSERT_EQ(header.size(), 11u);
    // The index starts at 0 and the field names at 1: i = 0 must be Field1 and i = 10 must be
    // Field11. The size is asserted first because the loop indexes without a check.
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(header[size_t(i)].fieldName, QStringLiteral("Field%1").arg(i + 1));
        EXPECT_FALSE(header[size_t(i)].caption.trimmed().isEmpty());
    }

    // The sample variables point at cells the sample project has.
    const VarRow *name = findVar(master.vars, "项目名称");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, (VarRow{"项目名称", "评估项目的名称", "TableEnviron", "Field1", 1}));
    EXPECT_NE(findVar(master.vars, "委托方"), nullptr);
    EXPECT_NE(findVar(master.vars, "评估基准日年"), nullptr);
    // An unknown table or field gives an empty caption, so a non-empty one proves that the
    // variable's target exists in the catalogue. recordNo is optional and is tested before it is
    // read.
    for (const VarRow &v : master.vars) {
        SCOPED_TRACE(v.name.toStdString());
        EXPECT_FALSE(FieldCaptionText(master.columns, v.table, v.field).isEmpty());
        EXPECT_TRUE(IsValidVarName(v.name));
        EXPECT_TRUE(v.recordNo && *v.recordNo >= 1);
    }
}

TEST_F(MakeMaster, FromAProjectTakesThatProjectsCatalogue)
{
    const QString project = dir + "/second.mdb";
    ASSERT_EQ(tools::makeProject(testenv::sourceDir() + "/tools/projects/second.txt", project, false), QString());
    const QString out = dir + "/raxo.mst";
    ASSERT_EQ(tools::makeMaster(seed, out, project, false), QString());

    const Contents source = read(project);
    const Contents master = read(out);
    // The project's own catalogue does not list the header table, so it is taken out of the
    // master's list first. The remaining rows must then agree in content and in order.
    std::vector<catalogue::TableInfRow> withoutHeader;
    for (const auto &t : master.tables)
        if (t.code != "TableEnviron")
            withoutHeader.push_back(t);
    EXPECT_EQ(withoutHeader, source.tables);
    for (const auto &t : source.tables)
        EXPECT_EQ(columnsOf(master, t.code), columnsOf(source, t.code)) << t.code.toStdString();
    EXPECT_EQ(columnsOf(master, "TableEnviron").size(), 11u);

    // A project database that is not there: nothing is written.
    const QString none = dir + "/none.mst";
    EXPECT_FALSE(tools::makeMaster(seed, none, dir + "/missing.mdb", false).isEmpty());
    EXPECT_FALSE(QFile::exists(none));
}

TEST_F(MakeMaster, TheProgramRefusesToOverwriteUnlessForced)
{
    const QString out = dir + "/raxo.mst";
    ASSERT_TRUE(testenv::writeFile(out, "someone's work"));
    QString err;
    // The refusal has its own exit code, names the option that lifts it, and must leave the old
    // file's bytes as they were.
    EXPECT_EQ(run({out}, &err), 1);
    EXPECT_TRUE(err.contains("--force")) << err.toStdString();
    EXPECT_EQ(testenv::readFile(out), QByteArray("someone's work"));

    EXPECT_EQ(run({out, "--force"}), 0);
    // Thirteen variables read back show that the plain text was replaced by a real database.
    EXPECT_EQ(read(out).vars.size(), 13u);

    // Usage errors touch nothing.
    EXPECT_EQ(run({}), 2);
    // The option without its path ends with 2, apart from the 1 of a refused overwrite.
    EXPECT_EQ(run({out, "--from-project"}), 2);

    // --from-project through the program.
    const QString project = dir + "/general.mdb";
    ASSERT_EQ(tools::makeProject(testenv::sourceDir() + "/tools/projects/general.txt", project, false), QString());
    const QString second = dir + "/second.mst";
    EXPECT_EQ(run({second, "--from-project", project}), 0);
    EXPECT_EQ(read(second).tables.size(), read(project).tables.size() + 1);
}

TEST_F(MakeMaster, RaxoReadsAMasterDatabaseTheToolWrote)
{
    ASSERT_EQ(run({dir + "/raxo.mst"}), 0);
    // The reading functions look for raxo.mst in the program folder, so the file written above
    // must bear exactly that name.
    SetProgramFolder(dir);
    QStringList names;
    QString error;
    ASSERT_TRUE(ReadVarNames(names, &error)) << error.toStdString();
    EXPECT_TRUE(names.contains("项目名称"));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
    ASSERT_TRUE(BuildTableTitleList(&error)) << error.toStdString();
    ASSERT_FALSE(TableTitleList.empty());
    EXPECT_EQ(TableTitleList.front().code, "Table01");
    EXPECT_EQ(TableTitleList.back().code, "TableEnviron");
    // The number takes up 11 places, so "0" is followed by ten blanks before the title.
    EXPECT_EQ(TableTitleList.back().title, "0          项目基本情况");
}

TEST_F(MakeMaster, ASeedWithFaultsIsRefusedWithItsLine)
{
    struct Case { const char *name; QByteArray text; const char *says; } cases[] = {
        {"number as name", "var 12 | | Table01 | Field1 | 1\n", ":1:"},
        {"row out of range", "# c\nvar 甲 | | T | F | 40000\n", ":2:"},
        {"field before its table", "field TableEnviron | 名 | Field1\n", ":1:"},
        {"unknown statement", "tabel x\n", ":1:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString s = dir + "/seed.txt";
        ASSERT_TRUE(testenv::writeFile(s, c.text));
        const QString out = dir + "/bad.mst";
        const QString error = tools::makeMaster(s, out, QString(), false);
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}
