/*
 * Builds a project database from a text description in two stages. parse reads the complete text
 * into a Description, where the latest table, columns or datatable line decides what the following
 * lines belong to. makeProject then optionally replaces the titles, clears the output path, and
 * has write create the tables and rows inside one transaction. Parse errors are therefore found
 * before an existing output is touched. Tables come in two kinds: plain ones with spelled-out
 * fields, and data tables whose columns yield both the real fields and the catalogue rows.
 */
#include "tools/projects/project_maker.h"

#include "platform/dao/catalogue.h"
#include "platform/dao/dao.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <map>

namespace tools {

namespace {

// A plain table; each row holds one value per field, in field order.
struct Table {
    dao::TableDef def;
    QList<QVariantList> rows;
};

// One column of an appraisal table: a TableColInf row and a data field.
struct Column {
    // The order matters: parse fills these members by position from the eleven cells of a col
    // line.
    QString caption, type, width, decimals, total, field, printWidth, align, role, trial, printCaption;
};

// Each row has as many values as there are columns, in the same order; parse checks this when it
// reads the data line.
struct DataTable {
    QString code;
    QList<Column> columns;
    QList<QVariantList> rows;
};

struct Description {
    QList<Table> tables;
    // Named column lists that datatable lines copy. A map keeps its entries in place, so parse can
    // hold a pointer to one of them.
    std::map<QString, QList<Column>> columnSets;
    bool catalogue = false;
    std::vector<catalogue::TableInfRow> tableInf;
    QList<DataTable> data;
};

struct ParseError {
    int line;
    QString what;
};

// An empty rest counts as one empty cell, not as none, which matters for the value counts checked
// in parse.
QStringList cells(const QString &rest)
{
    QStringList out = rest.split(u'|');
    for (QString &c : out)
        c = c.trimmed();
    return out;
}

// Only "~" becomes Null. Everything else stays a text, whatever the type of the field that will
// receive it.
QVariant cellValue(const QString &c)
{
    if (c == u"~")
        return QVariant();
    return c;
}

// A text to store as a text: an empty one is the empty text, never Null.
QString nonNull(const QString &c) { return c.isNull() ? QString(QLatin1String("")) : c; }

// A cell as a catalogue text: "~" Null, anything else a text.
QString cellText(const QString &c) { return c == u"~" ? QString() : nonNull(c); }

dao::FieldDef parseField(const QString &definition, int line)
{
    // The groups are name, type, optional size and the flags. "Code : Text(20) required default=A"
    // gives Code, Text, 20 and the two flags "required" and "default=A".
    static const QRegularExpression re(QStringLiteral("^(\\S+?)\\s*:\\s*(\\w+)(?:\\((\\d+)\\))?(.*)$"));
    const auto m = re.match(definition);
    if (!m.hasMatch())
        throw ParseError{line, QStringLiteral("field \"%1\": want Name:Type").arg(definition)};
    dao::FieldDef f;
    f.name = m.captured(1);
    const QString type = m.captured(2).toLower();
    // The type was lower-cased above, so "Text" and "TEXT" both match.
    static const std::map<QString, dao::FieldType> types = {
        {QStringLiteral("boolean"), dao::FieldType::Boolean}, {QStringLiteral("byte"), dao::FieldType::Byte},
        {QStringLiteral("integer"), dao::FieldType::Integer}, {QStringLiteral("long"), dao::FieldType::Long},
        {QStringLiteral("currency"), dao::FieldType::Currency}, {QStringLiteral("single"), dao::FieldType::Single},
        {QStringLiteral("double"), dao::FieldType::Double}, {QStringLiteral("date"), dao::FieldType::Date},
        {QStringLiteral("text"), dao::FieldType::Text}, {QStringLiteral("memo"), dao::FieldType::Memo},
    };
    const auto it = types.find(type);
    if (it == types.end())
        throw ParseError{line, QStringLiteral("unknown type \"%1\"").arg(m.captured(2))};
    f.type = it->second;
    // Without a size in brackets the group is empty and the size becomes 0.
    f.size = m.captured(3).toInt();
    const QStringList flags = m.captured(4).split(u' ', Qt::SkipEmptyParts);
    // Flags are separated by spaces, so a default value cannot contain one. A default written as
    // '' stands for the empty text.
    for (const QString &flag : flags) {
        if (flag == u"required")
            f.required = true;
        else if (flag == u"noempty")
            f.allowZeroLength = false;
        else if (flag.startsWith(u"default="))
            f.defaultValue = flag.mid(8) == u"''" ? QStringLiteral("") : flag.mid(8);
        else
            throw ParseError{line, QStringLiteral("unknown flag \"%1\"").arg(flag)};
    }
    return f;
}

// The three pointers hold the current context: table for fields, index and row lines, data for
// data lines, columns for col lines. A line that opens a new context resets the others, so a stray
// line is reported instead of landing in an earlier table. The pointers lead into lists that may
// move when they grow, so each append of a table or data table must be followed by setting its
// pointer again.
Description parse(const QString &text)
{
    Description d;
    Table *table = nullptr;
    DataTable *data = nullptr;
    QList<Column> *columns = nullptr;   // where "col" lines go
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int ln = i + 1;
        // Trimming also removes the carriage return of Windows line ends, since the file is read
        // without text translation.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const int sp = line.indexOf(u' ');
        const QString word = sp < 0 ? line : line.left(sp);
        const QString rest = sp < 0 ? QString() : line.mid(sp + 1).trimmed();
        if (word == u"table") {
            d.tables.append(Table{});
            table = &d.tables.last();
            table->def.name = rest;
            data = nullptr;
            columns = nullptr;
        } else if (word == u"fields") {
            if (!table)
                throw ParseError{ln, QStringLiteral("fields outside a table")};
            for (const QString &c : cells(rest))
                table->def.fields.append(parseField(c, ln));
        } else if (word == u"index") {
            if (!table)
                throw ParseError{ln, QStringLiteral("index outside a table")};
            const QStringList parts = rest.split(u' ', Qt::SkipEmptyParts);
            if (parts.size() < 2)
                throw ParseError{ln, QStringLiteral("index: want name [unique] fields")};
            dao::IndexDef ix;
            ix.name = parts[0];
            // "unique" counts only between a name and the fields: "index PK unique A,B" is a
            // unique index on A and B, while "index unique A" is a plain index named unique.
            ix.unique = parts.size() > 2 && parts[1] == u"unique";
            // The field list is the last word alone, so its commas must not be followed by spaces.
            ix.fields = parts.last().split(u',');
            table->def.indexes.append(ix);
        } else if (word == u"row") {
            if (!table)
                throw ParseError{ln, QStringLiteral("row outside a table")};
            const QStringList cs = cells(rest);
            // addRows stores values by position, so a row must match the fields declared above it.
            if (cs.size() != table->def.fields.size())
                throw ParseError{ln, QStringLiteral("row has %1 values for %2 fields").arg(cs.size()).arg(table->def.fields.size())};
            QVariantList row;
            for (const QString &c : cs)
                row.append(cellValue(c));
            table->rows.append(row);
        } else if (word == u"catalogue") {
            d.catalogue = true;
            table = nullptr;
            data = nullptr;
            columns = nullptr;
        } else if (word == u"tableinf") {
            const QStringList cs = cells(rest);
            if (cs.size() != catalogue::Inf::Count)
                throw ParseError{ln, QStringLiteral("tableinf wants %1 values").arg(catalogue::Inf::Count)};
            QStringList texts;
            for (const QString &c : cs)
                texts.append(cellText(c));
            d.tableInf.push_back(catalogue::fromValues<catalogue::TableInfRow>(texts));
        } else if (word == u"columns") {
            if (rest.isEmpty() || rest.contains(u' '))
                throw ParseError{ln, QStringLiteral("columns: want one name")};
            // A repeated name would otherwise reopen the first set and append to it.
            if (d.columnSets.count(rest))
                throw ParseError{ln, QStringLiteral("columns \"%1\" named twice").arg(rest)};
            columns = &d.columnSets[rest];
            table = nullptr;
            data = nullptr;
        } else if (word == u"datatable") {
            const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
            if (words.size() != 1 && !(words.size() == 3 && words[1] == u"like"))
                throw ParseError{ln, QStringLiteral("datatable: want CODE [like COLUMNS]")};
            d.data.append(DataTable{words[0], {}, {}});
            data = &d.data.last();
            if (words.size() == 3) {
                const auto set = d.columnSets.find(words[2]);
                if (set == d.columnSets.end())
                    throw ParseError{ln, QStringLiteral("no columns named \"%1\"").arg(words[2])};
                // This is a copy: col lines that follow extend this table only and leave the named
                // set as it is. The set has to be defined further up.
                data->columns = set->second;
            }
            columns = &data->columns;
            table = nullptr;
        } else if (word == u"col") {
            if (!columns)
                throw ParseError{ln, QStringLiteral("col outside a datatable or columns")};
            // Rows already read were checked against the present column count, so a later column
            // would leave them short. In a columns set data is null and this check does not apply.
            if (data && !data->rows.isEmpty())
                throw ParseError{ln, QStringLiteral("col after data")};
            const QStringList cs = cells(rest);
            if (cs.size() != 11)
                throw ParseError{ln, QStringLiteral("col wants 11 values")};
            columns->append(Column{cs[0], cs[1], cs[2], cs[3], cs[4], cs[5], cs[6], cs[7], cs[8], cs[9], cs[10]});
        } else if (word == u"data") {
            if (!data)
                throw ParseError{ln, QStringLiteral("data outside a datatable")};
            const QStringList cs = cells(rest);
            if (cs.size() != data->columns.size())
                throw ParseError{ln, QStringLiteral("data has %1 values for %2 columns").arg(cs.size()).arg(data->columns.size())};
            QVariantList row;
            for (const QString &c : cs)
                row.append(cellValue(c));
            data->rows.append(row);
        } else {
            throw ParseError{ln, QStringLiteral("unknown word \"%1\"").arg(word)};
        }
    }
    return d;
}

// Values go in by field position, so a row's order must be that of the fields in the table's
// definition.
void addRows(dao::Database &db, const QString &table, const QList<QVariantList> &rows)
{
    auto rs = db.openRecordset(table, dao::dbOpenTable);
    for (const QVariantList &row : rows) {
        rs.addNew();
        for (int j = 0; j < row.size(); ++j)
            rs.setValue(j, row[j]);
        rs.update();
    }
}

// Chooses the real field from the type code of the column; a code other than the four tested
// becomes a Memo. colInfRow describes the same column in the catalogue, so the two must stay in
// step.
dao::FieldDef dataField(const Column &c)
{
    dao::FieldDef f;
    f.name = c.field;
    if (c.type == u"8") {
        f.type = dao::FieldType::Text;
        // A text field gets at least one character: a width of "0", or one that is no number,
        // gives 1.
        f.size = qMax(1, c.width.toInt());
        f.allowZeroLength = true;
        f.defaultValue = QStringLiteral("");
    } else if (c.type == u"2") {
        f.type = dao::FieldType::Long;
    } else if (c.type == u"5") {
        f.type = dao::FieldType::Double;
    } else if (c.type == u"7") {
        f.type = dao::FieldType::Date;
    } else {
        f.type = dao::FieldType::Memo;
    }
    return f;
}

// Fills a catalogue row from one column; several cells serve twice, such as the width for input
// and for the field. n is the column's place in its table, counted from 1.
catalogue::TableColInfRow colInfRow(const QString &code, int n, const Column &c)
{
    catalogue::TableColInfRow row;
    row.code = code;
    row.number = QString::number(n);
    row.caption = c.caption;
    row.type = c.type;
    row.inputWidth = c.width;
    row.decimals = c.decimals;
    // The print width divided by 254, with four decimals: "635" gives "2.5000".
    row.displayWidth = QString::number(c.printWidth.toDouble() / 254.0, 'f', 4);
    // Null here only for the moment; the loop at the end turns it into the empty text.
    row.format = QString();
    row.total = c.total;
    row.fieldName = c.field;
    row.fieldType = c.type;
    row.fieldWidth = c.width;
    row.fieldDecimals = c.decimals;
    row.printWidth = c.printWidth;
    row.printPosition = c.align;
    row.password = QStringLiteral("0");
    row.noPassword = QStringLiteral("1");
    row.role = c.role;
    row.trial = c.trial;
    row.printCaption = c.printCaption;
    row.defaultWidth = c.printWidth;
    // Every field is written, as a text even where the description left it empty.
    QStringList texts = catalogue::values(row);
    for (QString &t : texts)
        t = nonNull(t);
    return catalogue::fromValues<catalogue::TableColInfRow>(texts);
}

// Titles that name the tables' places in the catalogue, for projects whose
// tables must be told apart by their titles.
void nameTitlesByPosition(std::vector<catalogue::TableInfRow> &rows)
{
    // Pointers are sorted instead of the rows, so the rows keep the order of the description. They
    // stay valid because the vector does not grow here.
    std::vector<catalogue::TableInfRow *> byCode;
    for (catalogue::TableInfRow &row : rows)
        byCode.push_back(&row);
    // Code order as the database sorts texts: by their code units.
    std::sort(byCode.begin(), byCode.end(), [](const auto *a, const auto *b) { return a->code < b->code; });
    // With the codes B, A, C in that order, A gets place 1, B place 2 and C place 3.
    for (size_t i = 0; i < byCode.size(); ++i) {
        const QString place = QString::number(i + 1);
        catalogue::TableInfRow &row = *byCode[i];
        row.title1 = QStringLiteral("表位置") + place;
        // A blank second title stays blank, so a table without one does not gain one.
        if (!row.title2.trimmed().isEmpty())
            row.title2 = QStringLiteral("细目") + place;
    }
}

// Creates each table before its rows are added. Data tables are made even without a catalogue
// line; they then have no rows describing them.
void write(const Description &d, dao::Database &db)
{
    for (const Table &t : d.tables) {
        db.createTable(t.def);
        addRows(db, t.def.name, t.rows);
    }
    if (d.catalogue) {
        db.createTable(catalogue::tableInfDef());
        catalogue::appendRows(db, d.tableInf);
        db.createTable(catalogue::tableColInfDef());
        std::vector<catalogue::TableColInfRow> colRows;
        for (const DataTable &t : d.data)
            for (int i = 0; i < t.columns.size(); ++i)
                colRows.push_back(colInfRow(t.code, i + 1, t.columns[i]));
        catalogue::appendRows(db, colRows);
        db.createTable(catalogue::tableExcelDef());
    }
    for (const DataTable &t : d.data) {
        dao::TableDef def;
        def.name = t.code;
        for (const Column &c : t.columns)
            def.fields.append(dataField(c));
        db.createTable(def);
        addRows(db, t.code, t.rows);
    }
}

} // namespace

QString makeProject(const QString &descriptionPath, const QString &outputPath, bool overwrite)
{
    return makeProject(descriptionPath, outputPath, overwrite, Titles::AsWritten);
}

QString makeProject(const QString &descriptionPath, const QString &outputPath, bool overwrite, Titles titles)
{
    QFile in(descriptionPath);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1").arg(descriptionPath);
    const QString text = QString::fromUtf8(in.readAll());
    Description d;
    try {
        d = parse(text);
    } catch (const ParseError &e) {
        return QStringLiteral("%1:%2: %3").arg(descriptionPath).arg(e.line).arg(e.what);
    }
    // Done on the parsed rows, before the output is touched, so write needs to know nothing of the
    // choice.
    if (titles == Titles::NamingPositions)
        nameTitlesByPosition(d.tableInf);
    // Reached only with a description that parsed, so a faulty one cannot cost the user an
    // existing output.
    if (QFileInfo::exists(outputPath)) {
        if (!overwrite)
            return QStringLiteral("%1 exists (use --force to overwrite)").arg(outputPath);
        if (!QFile::remove(outputPath))
            return QStringLiteral("cannot remove %1").arg(outputPath);
    }
    try {
        dao::Database db = dao::defaultWorkspace().createDatabase(outputPath);
        dao::Workspace &ws = dao::defaultWorkspace();
        // All tables and rows form one transaction. The inner handler rolls back on any exception
        // and passes it on; the outer one turns database errors into the returned text.
        ws.beginTrans();
        try {
            write(d, db);
            ws.commitTrans();
        } catch (...) {
            ws.rollback();
            throw;
        }
    } catch (const dao::Error &e) {
        // db went out of scope with the try block, so the incomplete file is removed after its
        // database object is gone.
        QFile::remove(outputPath);
        return QStringLiteral("%1: %2").arg(outputPath, e.description());
    }
    return QString();
}

} // namespace tools
