/*
 * Fixes the rules for variable names, row numbers and catalogue texts, and how the master database
 * is read and changed. The first three tests feed tables of cases to functions that need no
 * database. The others build on MasterTest, which writes a small master database and fills the
 * global TableTitleList before each test. Their expected values follow from the rows in the
 * fixture's tables(), columns() and vars(), so a change there has to be carried over here.
 */
#include "tests/Report/variables/master_fixture.h"

#include <QFile>

using namespace raxo;
using masterfixture::MasterTest;

TEST(MasterRules, WhatReadsAsANumber)
{
    // The whole text has to read as a number: "1E5" does, "1E5x" does not. Grouping commas,
    // surrounding blanks and D as exponent letter are accepted.
    struct Case { const char *text; bool number; } cases[] = {
        {"12", true},       {"  12  ", true},  {"-1.5", true},   {"+3", true},     {"1,000", true},
        {"1E5", true},      {"1e-5", true},    {"1.5D3", true},  {".5", true},     {"E5x", false},
        {"1E5x", false},    {"1.2.3", false},  {"abc", false},   {"", false},      {"   ", false},
        {"1 2", false},     {"项目1", false},   {"-", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadsAsNumber(QString::fromUtf8(c.text)), c.number);
        // A name may be stored only when, trimmed, it is no number and not empty.
        const bool blank = QString::fromUtf8(c.text).trimmed().isEmpty();
        EXPECT_EQ(IsValidVarName(QString::fromUtf8(c.text)), !c.number && !blank);
    }
    EXPECT_TRUE(IsValidVarName(QStringLiteral("  项目 名称  ")));
}

TEST(MasterRules, RowNumbersRoundHalfToEvenWithinOneTo32767)
{
    // The results are those of rounding first and checking the range afterwards. 32767.4 becomes
    // 32767 and passes, while the tie 32767.5 goes to the even 32768 and is refused; 0.5 goes to 0
    // and is refused too. An empty optional stands for a refusal.
    struct Case { const char *text; std::optional<qint32> row; } cases[] = {
        {"1", 1},        {" 7 ", 7},             {"2.5", 2},          {"1.5", 2},      {"3.5", 4},
        {"2.4", 2},      {"32767", 32767},       {"1,000", 1000},     {"32767.4", 32767},
        {"32768", {}},   {"32767.5", {}},        {"0", {}},           {"0.5", {}},     {"0.4", {}},
        {"-1", {}},      {"abc", {}},            {"", {}},            {"1E5", {}},     {"2x", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseRecordNo(QString::fromUtf8(c.text)), c.row);
    }
}

TEST(MasterRules, TableTitlesAndCaptions)
{
    using masterfixture::table;
    const QString null;
    // The title pads or cuts the number to 11 places while the caption keeps it whole:
    // 123456789012345 shows as 12345678901 in the title and with all 15 digits in the caption.
    struct Case {
        const char *name;
        catalogue::TableInfRow row;
        QString title, caption;
    } cases[] = {
        {"all parts", table("T", "3-2", "货币资金", "银行存款", "清查评估明细表"),
         "3-2        货币资金银行存款清查评估明细表", "3-2(货币资金-银行存款清查评估明细表)"},
        {"second part Null", table("T", "1", "汇总表", null, "附"), "1          汇总表附", "1(汇总表附)"},
        {"second part empty: no dash", table("T", "3", "流动资产", "", "汇总表"), "3          流动资产汇总表",
         "3(流动资产汇总表)"},
        {"second part blank: no dash", table("T", "3", "流动资产", "  ", "汇总表"), "3          流动资产汇总表",
         "3(流动资产汇总表)"},
        {"number cut to 11", table("T", "123456789012345", "长", null, "表"), "12345678901长表",
         "123456789012345(长表)"},
        {"exactly 11", table("T", "12345678901", "甲", "乙", "丙"), "12345678901甲乙丙", "12345678901(甲-乙丙)"},
        {"parts trimmed", table("T", " 4 ", " 固定资产 ", " 设备 ", " 表 "), "4          固定资产设备表",
         "4(固定资产-设备表)"},
        {"every part Null", table("T", null, null, null, null), "           ", "()"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TableTitleText(c.row), c.title);
        EXPECT_EQ(TableCaptionText(c.row), c.caption);
    }
}

TEST_F(MasterTest, TheTableListFollowsTheCodesAndSurvivesNullTitles)
{
    // A row whose title fields are all Null neither stops the list nor
    // loses the tables after it.
    const std::vector<TableTitle> expected = {
        {"Table01", "1          资产评估结果汇总表"},
        {"Table03", "3          流动资产清查评估汇总表"},
        {"Table03-02", "3-2        货币资金银行存款清查评估明细表"},
        {"Table09", "12345678901长编号表"},
        {"Table10", "           "},
        {"Table11", "11         无字段名称"},
        {"TableEnviron", "0          项目基本情况"},
    };
    // Whole vectors are compared, so the order by code is checked along with the texts.
    EXPECT_EQ(TableTitleList, expected);
}

TEST_F(MasterTest, NamesComeSortedAndTrimmed)
{
    {
        // The block closes this connection before the names are read below.
        dao::Database db = OpenMaster();
        AppendVar(db, {"beta  ", "", "Table03", "XM", 1});
        AppendVar(db, {" Gamma", "", "Table03", "XM", 1});
        AppendVar(db, {"Alpha", "", "Table03", "XM", 1});
    }
    QStringList names;
    QString error;
    ASSERT_TRUE(ReadVarNames(names, &error));
    // "Gamma" comes first because it is stored with a leading blank, which sorts before letters;
    // the trimming does not change the order. "beta" precedes "It's" because letter case is
    // ignored.
    EXPECT_EQ(names, QStringList({"Gamma", "Alpha", "beta", "It's", "Orphan", "丢失字段", "现金", "项目名称"}));
}

TEST_F(MasterTest, NamesAreUniqueIgnoringLetterCaseAndMatchedLiterally)
{
    dao::Database db = OpenMaster();
    EXPECT_TRUE(VarNameExists(db, "IT'S"));
    EXPECT_TRUE(VarNameExists(db, "it's"));
    EXPECT_FALSE(VarNameExists(db, "It"));
    // Pasted into a query between quotes, this text would make the condition true for every row.
    // The answer false shows that it is compared as a plain name.
    EXPECT_FALSE(VarNameExists(db, "' OR ''='"));
    try {
        // The fixture already holds "Orphan". ADD_FAILURE is reached when nothing was thrown, so a
        // silent success fails the test as well.
        AppendVar(db, {"ORPHAN", "", "Table03", "XM", 1});
        ADD_FAILURE() << "a name differing only in case was stored";
    } catch (const dao::Error &e) {
        EXPECT_EQ(e.number(), dao::ErrDuplicate);
    }
    const std::optional<VarRow> found = FindVar(db, "it's");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "It's");
    EXPECT_EQ(found->recordNo, 4);

    // The update also renames the row, so the second call no longer finds "It's" and answers false
    // instead of throwing. The two deletions below follow the same pattern.
    ASSERT_TRUE(UpdateVar(db, "It's", {"It's new", "d", "Table03", "ZMJZ", 9}));
    EXPECT_FALSE(UpdateVar(db, "It's", {"x", "", "", "", 1}));
    EXPECT_TRUE(DeleteVar(db, "IT'S NEW"));
    EXPECT_FALSE(DeleteVar(db, "It's new"));
    // Assigning an empty Database lets go of the connection before storedVars opens its own. Of
    // the five stored rows four remain, since ORPHAN was refused and the renamed row deleted.
    db = dao::Database();
    EXPECT_EQ(storedVars().size(), masterfixture::vars().size() - 1);
}

TEST_F(MasterTest, TheCatalogueTextsOfAVariable)
{
    const auto cols = masterfixture::columns();
    const auto tabs = masterfixture::tables();
    EXPECT_EQ(FieldCaptionText(cols, "TableEnviron", "Field1"), "项目名称");
    EXPECT_EQ(FieldCaptionText(cols, "Table03", "PGJZ"), "评估价值");   // stored with blanks
    EXPECT_EQ(FieldCaptionText(cols, "Table03-02", "ZMJZ"), "账面价值");
    EXPECT_EQ(FieldCaptionText(cols, "Table03", "KHYH"), "");           // another table's field
    EXPECT_EQ(FieldCaptionText(cols, "TableGone", "XX"), "");
    ASSERT_NE(FindTable(tabs, "Table03-02"), nullptr);
    EXPECT_EQ(FindTable(tabs, "Table03-02")->code, "Table03-02");
    EXPECT_EQ(FindTable(tabs, "TableGone"), nullptr);
}

TEST_F(MasterTest, AMissingMasterDatabaseLeavesBothListsEmptyWithTheDatabasesError)
{
    ASSERT_TRUE(QFile::remove(program + "/raxo.mst"));
    // Both lists start out filled, the titles by SetUp and the names with "old", so finding them
    // empty later shows that the failed reads cleared them.
    ASSERT_FALSE(TableTitleList.empty());
    QStringList names{"old"};
    QString error;
    EXPECT_FALSE(ReadVarNames(names, &error));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(MasterPath(), MakePath(".", "raxo.mst"));
    // The path is shown with the platform's separators only.
    EXPECT_EQ(error, dao::Error(dao::ErrFileNotFound, win::displayPath(MasterPath())).description());
    EXPECT_FALSE(error.contains(QLatin1Char('\\')));
    // Emptied so that the last check sees the text set by BuildTableTitleList, not the one left by
    // ReadVarNames.
    error.clear();
    EXPECT_FALSE(BuildTableTitleList(&error));
    EXPECT_TRUE(TableTitleList.empty());
    EXPECT_FALSE(error.isEmpty());
    // Raxo never makes the file.
    EXPECT_FALSE(QFile::exists(program + "/raxo.mst"));
}
