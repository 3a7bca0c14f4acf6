/*
 * Builds a small project database from code: the catalogue tables first, then one environment row,
 * the table and column descriptions, and finally the data tables with a few rows. The catalogue
 * drives the structure, because a data table gets its fields by reading back the column rows
 * stored under its code. Those column rows therefore have to be written before the data table is
 * created. Rows are handed over as plain value lists matched to fields by position, so the order
 * of values matters throughout.
 */
#include "tests/structure_editor/sample_project.h"

#include "platform/dao/catalogue.h"

namespace quarno::sample {

namespace {

// Values go to fields by index, with no names checked. The loop stops at the shorter of the two:
// surplus values are dropped, and trailing fields without a value are left unset.
void addRow(dao::Database &db, const QString &table, const QVariantList &fields)
{
    dao::Recordset rs = db.openRecordset(table, dao::dbOpenTable);
    rs.addNew();
    for (int i = 0; i < fields.size() && i < rs.fieldCount(); ++i)
        rs.setValue(i, fields[i]);
    // In DAO a record begun with AddNew sits in a buffer until Update, so closing without this
    // call would lose the row.
    rs.update();
    rs.close();
}

} // namespace

// The text size applies only to the table and column descriptions; the environment and Excel
// tables keep the sizes in their own definitions.
void CreateCatalogue(dao::Database &db, int textSize)
{
    db.createTable(catalogue::tableEnvironDef());
    // The loop variable is a copy on purpose: elements of a braced list are const, and the sizes
    // are changed below before the table is created.
    for (dao::TableDef def : {catalogue::tableInfDef(), catalogue::tableColInfDef()}) {
        for (dao::FieldDef &f : def.fields)
            if (f.type == dao::FieldType::Text)
                f.size = textSize;
        db.createTable(def);
    }
    db.createTable(catalogue::tableExcelDef());
}

void AddTable(dao::Database &db, const QVariantList &fields) { addRow(db, catalogue::TableInf, fields); }

void AddColumnRow(dao::Database &db, const QVariantList &fields) { addRow(db, catalogue::TableColInf, fields); }

// Turns a few arguments into a full column description, with fixed texts for the layout settings a
// caller cannot choose. Numbers are stored as text: width 14 with 2 decimals gives "14" and "2",
// while 0 decimals gives an empty string, not "0".
QVariantList ColumnRow(const QString &code, int number, const QString &caption, const QString &type,
                       const QString &fieldName, int inputWidth, int decimals, const QString &trial,
                       const QString &role)
{
    // These are the two type codes that CreateDataTable maps to Double and Long, so the two lists
    // must stay in step.
    const bool numeric = type == QLatin1String("5") || type == QLatin1String("2");
    catalogue::TableColInfRow row;
    row.code = code;
    row.number = QString::number(number);
    row.caption = caption;
    row.type = type;
    row.inputWidth = QString::number(inputWidth);
    row.decimals = decimals > 0 ? QString::number(decimals) : QString();
    row.displayWidth = QStringLiteral("0.5906");
    row.total = numeric ? QStringLiteral("2") : QStringLiteral("1");
    row.fieldName = fieldName;
    row.fieldType = type;
    // Copied from values set above, so the input width and decimals must be assigned first.
    row.fieldWidth = row.inputWidth;
    row.fieldDecimals = row.decimals;
    row.printWidth = QStringLiteral("150");
    row.printPosition = numeric ? QStringLiteral("2") : QStringLiteral("0");
    row.password = QStringLiteral("0");
    row.noPassword = QStringLiteral("1");
    row.trial = trial;
    row.printCaption = caption;
    row.defaultWidth = QStringLiteral("150");
    // Every field is written as a text (an unset one empty), but a role not
    // given stays Null.
    QVariantList out;
    for (const QString &v : catalogue::values(row))
        out.append(QVariant(v));
    // Only a null string becomes Null; an empty but non-null role is stored as empty text. The
    // index must match the position of the role in the list that values() returns.
    out[catalogue::ColInf::Role] = role.isNull() ? QVariant() : QVariant(role);
    return out;
}

// Creates the table named by code from its catalogue columns, then fills it. Fields follow the
// order in which readTableColInf returns the columns, and each row must list its values in that
// same order.
void CreateDataTable(dao::Database &db, const QString &code, const QList<QVariantList> &rows)
{
    dao::TableDef def;
    def.name = code;
    for (const catalogue::TableColInfRow &column : catalogue::readTableColInf(db, code)) {
        dao::FieldDef f;
        f.name = column.fieldName;
        const QString type = column.type.trimmed();
        if (type == QLatin1String("5")) {
            f.type = dao::FieldType::Double;
        } else if (type == QLatin1String("2")) {
            f.type = dao::FieldType::Long;
        } else if (type == QLatin1String("7")) {
            f.type = dao::FieldType::Date;
        } else {
            // Any code not matched above ends up here, including the "8" used for the sample's
            // text columns.
            f.type = dao::FieldType::Text;
            // toInt() gives 0 for text that is not a number, so the lower bound keeps the size at
            // 1 or more: "40" gives 40, an empty width gives 1.
            f.size = std::max(column.inputWidth.toInt(), 1);
        }
        def.fields.append(f);
    }
    db.createTable(def);
    for (const QVariantList &row : rows)
        addRow(db, code, row);
}

// Returns true once everything is written and the database is closed. A dao::Error becomes false
// plus its description; other exceptions pass through to the caller.
bool MakeSampleProject(const QString &path, QString *error)
{
    try {
        dao::Database db = dao::defaultWorkspace().createDatabase(path);
        CreateCatalogue(db);
        addRow(db, catalogue::TableEnviron,
               {QStringLiteral("示例评估项目"), QStringLiteral("示例委托单位"), QStringLiteral("2026"),
                QStringLiteral("6"), QStringLiteral("30"), QString(), QString(), QStringLiteral("示例资产占有单位"),
                QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("示例评估机构"), QStringLiteral("0")});

        // Fills the ten fields of a table description in order. A null parent is stored as Null,
        // which marks a table with nothing above it, and t4 is a QVariant so that it can be Null
        // too.
        auto table = [&](const char *code, const char *number, const char *t3, const QVariant &t4, const char *t5,
                         const char *type, const char *method, const char *parent) {
            AddTable(db, {QString::fromUtf8(code), QString::fromUtf8(number), QString::fromUtf8(t3), t4,
                          QString::fromUtf8(t5), QString::fromUtf8(type), QString::fromUtf8(method),
                          parent ? QVariant(QString::fromUtf8(parent)) : QVariant(), QStringLiteral("0"),
                          QStringLiteral("0")});
        };
        // The parents form a tree: Table01 is the root, Table02, Table03 and Table04 hang below
        // it, and the two detail tables below Table03. Only Table03-01, Table03-02 and Table04 get
        // columns and data further on.
        table("Table01", "1", "资产评估", QVariant(), "结果汇总表", "3", "0", nullptr);
        table("Table02", "2", "资产评估", QVariant(), "结果分类汇总表", "3", "0", "Table01");
        table("Table03", "3", "流动资产", QVariant(), "清查评估汇总表", "3", "0", "Table01");
        table("Table03-01", "3-1", "货币资金", QVariant(QStringLiteral("—")), "现金清查评估明细表", "1", "26",
              "Table03");
        table("Table03-02", "3-2", "货币资金", QVariant(QStringLiteral("—")), "银行存款清查评估明细表", "1", "27",
              "Table03");
        table("Table04", "4", "长期投资", QVariant(), "清查评估明细表", "2", "26", "Table01");

        const QString s1 = QStringLiteral("Table03-01");
        const QList<QVariantList> cash = {
            ColumnRow(s1, 1, QStringLiteral("编号"), QStringLiteral("8"), QStringLiteral("BH"), 10, 0, QStringLiteral("0"), QStringLiteral("6")),
            ColumnRow(s1, 2, QStringLiteral("存放部门"), QStringLiteral("8"), QStringLiteral("BM"), 40, 0),
            ColumnRow(s1, 3, QStringLiteral("币种"), QStringLiteral("8"), QStringLiteral("BZ"), 10, 0),
            ColumnRow(s1, 4, QStringLiteral("外币金额"), QStringLiteral("5"), QStringLiteral("WBJE"), 14, 2),
            ColumnRow(s1, 5, QStringLiteral("账面价值"), QStringLiteral("5"), QStringLiteral("ZMJZ"), 14, 2, QStringLiteral("1")),
            ColumnRow(s1, 6, QStringLiteral("调整后账面值"), QStringLiteral("5"), QStringLiteral("TZJZ"), 14, 2, QStringLiteral("1")),
            ColumnRow(s1, 7, QStringLiteral("评估价值"), QStringLiteral("5"), QStringLiteral("PGJZ"), 14, 2, QStringLiteral("2")),
            ColumnRow(s1, 8, QStringLiteral("增减值"), QStringLiteral("5"), QStringLiteral("ZJZ"), 14, 2, QStringLiteral("2")),
        };
        // Must run before CreateDataTable, which would otherwise find no columns for this code.
        for (const QVariantList &c : cash)
            AddColumnRow(db, c);
        // Eight values per row, one for each column above. The last is the appraised value less
        // the adjusted one: 6680 - 6600 = 80 in the third row.
        CreateDataTable(db, s1,
                        {{QStringLiteral("1"), QStringLiteral("财务部"), QStringLiteral("人民币"), 0.0, 12000.5, 12000.5, 12000.5, 0.0},
                         {QStringLiteral("2"), QStringLiteral("营业部"), QStringLiteral("人民币"), 0.0, 3500.0, 3500.0, 3500.0, 0.0},
                         {QStringLiteral("3"), QStringLiteral("财务部"), QStringLiteral("美元"), 800.0, 6600.0, 6600.0, 6680.0, 80.0}});

        const QString s2 = QStringLiteral("Table03-02");
        const QList<QVariantList> bank = {
            ColumnRow(s2, 1, QStringLiteral("编号"), QStringLiteral("8"), QStringLiteral("BH"), 10, 0, QStringLiteral("0"), QStringLiteral("6")),
            ColumnRow(s2, 2, QStringLiteral("开户银行"), QStringLiteral("8"), QStringLiteral("KHYH"), 40, 0),
            ColumnRow(s2, 3, QStringLiteral("账号"), QStringLiteral("8"), QStringLiteral("ZH"), 30, 0),
            ColumnRow(s2, 4, QStringLiteral("币种"), QStringLiteral("8"), QStringLiteral("BZ"), 10, 0),
            ColumnRow(s2, 5, QStringLiteral("开户日期"), QStringLiteral("7"), QStringLiteral("KHRQ"), 8, 0),
            ColumnRow(s2, 6, QStringLiteral("账面价值"), QStringLiteral("5"), QStringLiteral("ZMJZ"), 14, 2, QStringLiteral("1")),
            ColumnRow(s2, 7, QStringLiteral("评估价值"), QStringLiteral("5"), QStringLiteral("PGJZ"), 14, 2, QStringLiteral("2")),
        };
        for (const QVariantList &c : bank)
            AddColumnRow(db, c);
        // The opening date is passed as text although its column has type "7" and so becomes a
        // Date field.
        CreateDataTable(db, s2,
                        {{QStringLiteral("1"), QStringLiteral("工商银行城西支行"), QStringLiteral("6222-0001"), QStringLiteral("人民币"),
                          QStringLiteral("2019-03-01"), 250000.0, 250000.0}});

        const QString s4 = QStringLiteral("Table04");
        const QList<QVariantList> invest = {
            ColumnRow(s4, 1, QStringLiteral("被投资单位"), QStringLiteral("8"), QStringLiteral("DW"), 40, 0),
            ColumnRow(s4, 2, QStringLiteral("投资日期"), QStringLiteral("7"), QStringLiteral("RQ"), 8, 0),
            ColumnRow(s4, 3, QStringLiteral("持股比例"), QStringLiteral("5"), QStringLiteral("NewField3"), 12, 4, QStringLiteral("0"), QStringLiteral("-1")),
            ColumnRow(s4, 4, QStringLiteral("账面价值"), QStringLiteral("5"), QStringLiteral("ZMJZ"), 14, 2, QStringLiteral("1")),
            ColumnRow(s4, 5, QStringLiteral("评估价值"), QStringLiteral("5"), QStringLiteral("PGJZ"), 14, 2, QStringLiteral("2")),
        };
        for (const QVariantList &c : invest)
            AddColumnRow(db, c);
        CreateDataTable(db, s4,
                        {{QStringLiteral("示例科技有限公司"), QStringLiteral("2018-05-20"), 0.35, 1500000.0, 1820000.0}});
        db.close();
        return true;
    } catch (const dao::Error &e) {
        // The caller may pass a null pointer when it only needs the result; on success the string
        // is left untouched.
        if (error)
            *error = e.description();
        return false;
    }
}

} // namespace quarno::sample
