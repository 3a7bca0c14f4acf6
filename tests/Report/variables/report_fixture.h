// Small project databases, master databases and templates for the tests of
// report production.
#pragma once

#include "Report/editor/basProduce.h"
#include "Report/variables/basMaster.h"
#include "Report/variables/report_production.h"
#include "platform/dao/dao.h"
#include "platform/richedit/rich_document.h"
#include "platform/win/files.h"
#include "platform/win/profile.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace reportfix {

inline dao::FieldDef field(const char *name, dao::FieldType type, int size = 0)
{
    dao::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    return f;
}

// The header of a project: Field1 .. Field12, values by position (an
// invalid QVariant is Null).
struct Header {
    bool withField11 = true;
    std::vector<QVariant> values{QStringLiteral("华夏机械厂整体资产评估"), QStringLiteral("华夏机械厂"),
                                 QStringLiteral("2003"), QStringLiteral("6"), QStringLiteral("30"),
                                 QVariant(), QVariant(), QStringLiteral("华夏机械厂资产部"), QStringLiteral("张立"),
                                 QStringLiteral("王红梅"), QStringLiteral("中正资产评估事务所"), 0};
    bool withRecord = true;
};

// A data table row of Table03: F1 text, F2 double, F3 date, F4 long.
struct Row {
    QVariant f1, f2, f3, f4;
};

inline void addRecord(dao::Database &db, const QString &table, const QStringList &names, const std::vector<QVariant> &values)
{
    dao::Recordset rs = db.openRecordset(table, dao::dbOpenTable);
    rs.addNew();
    for (size_t i = 0; i < values.size() && i < size_t(names.size()); ++i)
        if (values[i].isValid())
            rs.setValue(names[qsizetype(i)], values[i]);
    rs.update();
    rs.close();
}

// A project database with TableEnviron and the data table Table03 (and an
// empty table Table04 of the same shape).
inline void makeProject(const QString &path, const Header &header, const std::vector<Row> &rows)
{
    dao::Database db = dao::defaultWorkspace().createDatabase(path);
    dao::TableDef env;
    env.name = QStringLiteral("TableEnviron");
    QStringList names;
    for (int i = 1; i <= 12; ++i) {
        if (i == 11 && !header.withField11)
            continue;
        dao::FieldDef f;
        f.name = QStringLiteral("Field%1").arg(i);
        f.type = i == 12 ? dao::FieldType::Long : dao::FieldType::Text;
        f.size = i == 12 ? 0 : 100;
        env.fields << f;
    }
    db.createTable(env);
    if (header.withRecord) {
        QStringList fieldNames;
        std::vector<QVariant> values;
        for (int i = 1; i <= 12; ++i) {
            if (i == 11 && !header.withField11)
                continue;
            fieldNames << QStringLiteral("Field%1").arg(i);
            values.push_back(header.values[size_t(i - 1)]);
        }
        addRecord(db, env.name, fieldNames, values);
    }
    for (const char *code : {"Table03", "Table04"}) {
        dao::TableDef t;
        t.name = QString::fromLatin1(code);
        t.fields = {field("F1", dao::FieldType::Text, 40), field("F2", dao::FieldType::Double),
                    field("F3", dao::FieldType::Date), field("F4", dao::FieldType::Long)};
        db.createTable(t);
    }
    const QStringList dataNames{"F1", "F2", "F3", "F4"};
    for (const Row &r : rows)
        addRecord(db, QStringLiteral("Table03"), dataNames, {r.f1, r.f2, r.f3, r.f4});
    db.close();
}

// The three rows of Table03 most tests use.
inline std::vector<Row> sampleRows()
{
    return {
        {QStringLiteral("车床"), 1234.5, QStringLiteral("2003-06-30"), 7},
        {QStringLiteral("铣床"), 0.1, QStringLiteral("1999-12-01"), QVariant()},
        {QStringLiteral("磨床"), -20.0, QVariant(), 123456},
    };
}

inline raxo::ReferenceVariable var(const QString &name, const QString &table, const QString &field,
                                   std::optional<qint64> recordNo)
{
    return raxo::ReferenceVariable{name, QString(), table, field, recordNo};
}

// The master database "raxo.mst" in folder with the given catalogue rows.
inline void makeMaster(const QString &folder, const std::vector<raxo::ReferenceVariable> &rows)
{
    dao::Database db = dao::defaultWorkspace().createDatabase(folder + QStringLiteral("/raxo.mst"));
    const dao::TableDef t = raxo::varListDef();
    db.createTable(t);
    const QStringList names{"VarName", "VarDescribe", "TableName", "FieldName", "RecordNo"};
    for (const raxo::ReferenceVariable &v : rows)
        addRecord(db, t.name, names,
                  {v.name, v.describe, v.table, v.field, v.recordNo ? QVariant(*v.recordNo) : QVariant()});
    db.close();
}

// A template: texts and markers in turn, built as the editor builds them
// (markers through insertMarker at the caret).
struct Chunk {
    QString text;
    bool marker = false;
};
inline Chunk text(const QString &t) { return {t, false}; }
inline Chunk marker(const QString &name) { return {name, true}; }

inline void appendChunks(richedit::RichDocument &doc, const std::vector<Chunk> &chunks)
{
    for (const Chunk &p : chunks) {
        doc.setSelStart(doc.length());
        if (p.marker)
            EXPECT_EQ(doc.insertMarker(p.text), richedit::MarkerResult::Done) << p.text.toStdString();
        else
            EXPECT_TRUE(doc.setSelText(p.text));
    }
}

inline void makeTemplate(const QString &path, const std::vector<Chunk> &chunks)
{
    richedit::RichDocument doc;
    appendChunks(doc, chunks);
    ASSERT_TRUE(doc.saveFile(path));
}

// The plain text of a rich-text file; "<not loaded>" when it cannot be read.
inline QString reportText(const QString &path)
{
    richedit::RichDocument doc;
    if (!doc.loadFile(path))
        return QStringLiteral("<not loaded>");
    return doc.text();
}

// The firm's name in the product's settings file, or no file at all.
inline void setFirmName(const std::optional<QString> &name)
{
    const QString file = raxo::GetWindowsDir() + QStringLiteral("Nusk.dat");
    win::deleteFile(file);
    if (name) {
        ASSERT_TRUE(win::writeProfileString(file, QStringLiteral("Welb"), QStringLiteral("评估机构全称"), *name));
    }
}

} // namespace reportfix
