// A small master database for the tests of the reference variables, made
// through the master database module in a fresh program folder.
#pragma once

#include "Report/editor/basProduce.h"
#include "Report/variables/basMaster.h"
#include "platform/win/files.h"
#include "platform/win/prompter.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace masterfixture {

inline catalogue::TableInfRow table(const QString &code, const QString &number, const QString &t1, const QString &t2,
                                    const QString &t3)
{
    catalogue::TableInfRow r;
    r.code = code;
    r.number = number;
    r.title1 = t1;
    r.title2 = t2;
    r.title3 = t3;
    r.type = QStringLiteral("2");
    return r;
}

inline catalogue::TableColInfRow column(const QString &code, int number, const QString &caption,
                                        const QString &field)
{
    catalogue::TableColInfRow c;
    c.code = code;
    c.number = QString::number(number);
    c.caption = caption;
    c.type = QStringLiteral("8");
    c.fieldName = field;
    return c;
}

// The master catalogue: a root with a Null second title part, a table whose
// second part is empty, one with all three parts, the project header, a
// number longer than 11 characters, a row whose title fields are all Null
// (with a table after it), and a table whose columns have no caption.
inline std::vector<catalogue::TableInfRow> tables()
{
    const QString null;
    return {
        table("Table01", "1", "资产评估结果汇总表", null, ""),
        table("Table03", "3", "流动资产", "", "清查评估汇总表"),
        table("Table03-02", " 3-2 ", "货币资金", "银行存款", "清查评估明细表"),
        table("Table09", "123456789012345", "长编号", null, "表"),
        table("Table10", null, null, null, null),
        table("Table11", "11", "无字段名称", "", ""),
        table("TableEnviron", "0", "项目基本情况", null, ""),
    };
}

inline std::vector<catalogue::TableColInfRow> columns()
{
    return {
        column("Table03", 1, "项目", "XM"),
        column("Table03", 2, "账面价值", "ZMJZ"),
        column("Table03", 3, " 评估价值 ", " PGJZ "),
        column("Table03-02", 1, "开户银行", "KHYH"),
        column("Table03-02", 2, QString(), "HIDDEN"),
        column("Table03-02", 3, "账面价值", "ZMJZ"),
        column("Table11", 1, QString(), "F1"),
        column("TableEnviron", 1, "项目名称", "Field1"),
        column("TableEnviron", 2, "委托方", "Field2"),
    };
}

// Stored order: a header variable, a data cell, one whose table has left the
// master catalogue, one whose field has, and a name with an apostrophe.
inline std::vector<raxo::VarRow> vars()
{
    return {
        {"项目名称", "项目的名称", "TableEnviron", "Field1", 1},
        {"现金", "", "Table03-02", "ZMJZ", 2},
        {"Orphan", "表已删除", "TableGone", "XX", 3},
        {"丢失字段", "", "Table03", "GONE", 1},
        {"It's", "撇号", "Table03", "XM", 4},
    };
}

// A program folder with the small raxo.mst, the prompter scripted, and the
// table list built as start-up builds it.
class MasterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = testenv::freshDir("master program");
        raxo::SetProgramFolder(program);
        raxo::CreateMaster(raxo::MasterPath(), tables(), columns(), vars());
        QString error;
        ASSERT_TRUE(raxo::BuildTableTitleList(&error)) << error.toStdString();
    }
    void TearDown() override
    {
        EXPECT_EQ(dao::defaultWorkspace().transactionLevel(), 0);
        raxo::TableTitleList.clear();
        raxo::SetProgramFolder(QString());
    }

    // VarList as stored now, read on a connection of its own.
    std::vector<raxo::VarRow> storedVars() const
    {
        dao::Database db = raxo::OpenMaster();
        return raxo::ReadVarList(db);
    }

    QString program;
    win::ScriptedPrompter prompter;
};

} // namespace masterfixture
