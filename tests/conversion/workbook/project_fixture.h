// Small project databases and sheets for the tests of the column layouts
// and the sheet readers.
#pragma once

#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/basReadWrite.h"
#include "platform/dao/catalogue.h"
#include "platform/dao/dao.h"
#include "platform/win/prompter.h"
#include "tests/support/test_env.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace fixture {

// The head of a sample-project description (the format of tools/projects):
// the project header of the given chart code, then the catalogue's start.
inline QByteArray projectDescriptionHead(int chart = 0)
{
    return QStringLiteral(
               "table TableEnviron\n"
               "fields Field1:Text(100) | Field2:Text(100) | Field3:Text(4) | Field4:Text(2) | Field5:Text(2) | "
               "Field6:Text(50) | Field7:Text(50) | Field8:Text(100) | Field9:Text(20) | Field10:Text(20) | "
               "Field11:Text(100) | Field12:Long\n"
               "row 华夏机械厂整体资产评估 | 华夏机械厂 | 2003 | 6 | 30 | ~ | ~ | 华夏机械厂 | 张立 | 王红梅 | "
               "中正资产评估事务所 | %1\n"
               "catalogue\n")
        .arg(chart)
        .toUtf8();
}

// One TableColInf row: caption, type, input width, decimals, total flag,
// field name, role.
struct Col {
    const char *caption;
    const char *type;
    const char *inputWidth;
    const char *decimals;
    const char *total;
    const char *field;
    const char *role;
};

inline catalogue::TableColInfRow colRow(const QString &code, int number, const Col &c)
{
    catalogue::TableColInfRow r;
    r.code = code;
    r.number = QString::number(number);
    r.caption = QString::fromUtf8(c.caption);
    r.type = QString::fromUtf8(c.type);
    r.inputWidth = QString::fromUtf8(c.inputWidth);
    r.decimals = QString::fromUtf8(c.decimals);
    r.total = QString::fromUtf8(c.total);
    r.fieldName = QString::fromUtf8(c.field);
    r.printWidth = QStringLiteral("300");
    r.printPosition = QStringLiteral("0");
    r.role = QString::fromUtf8(c.role);
    r.printCaption = QString::fromUtf8(c.caption);
    return r;
}

// The columns of a table, numbered 1, 2, ... in order.
inline std::vector<catalogue::TableColInfRow> columns(const QString &code, const std::vector<Col> &cols)
{
    std::vector<catalogue::TableColInfRow> rows;
    for (size_t i = 0; i < cols.size(); ++i)
        rows.push_back(colRow(code, int(i) + 1, cols[i]));
    return rows;
}

inline dao::FieldDef field(const char *name, dao::FieldType type, int size = 0)
{
    dao::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    return f;
}

// A project database at path with the catalogue and the column rows given.
inline dao::Database makeProject(const QString &path, const std::vector<catalogue::TableColInfRow> &cols)
{
    dao::Database db = dao::defaultWorkspace().createDatabase(path);
    catalogue::createCatalogue(db);
    catalogue::appendRows(db, cols);
    return db;
}

// The data table of code that the fixtures' detail tables use: key text F1
// (unique), amount F2, date F3 and short text F4.
inline void createDetailTable(dao::Database &db, const QString &code)
{
    dao::TableDef t;
    t.name = code;
    t.fields = {field("F1", dao::FieldType::Text, 20), field("F2", dao::FieldType::Double),
                field("F3", dao::FieldType::Date), field("F4", dao::FieldType::Text, 20)};
    t.indexes = {dao::IndexDef{"F1", {"F1"}, true}};
    db.createTable(t);
}

// A fresh folder of the test's name as the data folder, and scripted
// message boxes.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prompter = std::make_unique<win::ScriptedPrompter>();
        dir = testenv::freshDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())) +
              u'/';
        const QString folder = dir;
        lirvane::SetDataFolderSource([folder] { return folder; });
    }
    void TearDown() override { lirvane::SetDataFolderSource(nullptr); }
    std::unique_ptr<win::ScriptedPrompter> prompter;
    QString dir;
};

// Every record of source, fields joined by "|", records by "/".
inline QString tableText(const QString &folder, const QString &file, const QString &source, const QStringList &fields)
{
    lirvane::DbHandle h;
    if (!lirvane::OpenDbFile(h, folder, file))
        return QStringLiteral("<not opened>");
    QStringList values;
    const int n = lirvane::ReadTableRows(lirvane::TableRequest{h, source, QString(), fields}, values);
    lirvane::CloseDbFile(h);
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows << values.mid(i * fields.size(), fields.size()).join(u'|');
    return rows.join(u'/');
}

} // namespace fixture
