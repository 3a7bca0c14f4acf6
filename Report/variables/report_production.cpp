#include "Report/variables/report_production.h"

#include "Report/editor/basFiles.h"
#include "Report/editor/basProduce.h"
#include "platform/dao/dao.h"
#include "platform/richedit/rich_document.h"
#include "platform/win/files.h"

#include <QHash>
#include <QStringMatcher>

#include <algorithm>
#include <map>
#include <memory>

namespace raxo {

namespace {

const QString kEnviron = QStringLiteral("TableEnviron");
const QString kFirmField = QStringLiteral("Field11");
// What a marker bound to a table without records becomes.
const QString kNoRecordValue = QStringLiteral("     ");

// One table of the project as far as production has read it: the stored
// names, the record count and the columns read, each as valueText gives its
// values in stored record order.
struct TableData {
    QString stored;
    QStringList fields;
    int records = -1;                 // -1 until a column has been read
    std::map<QString, QStringList> columns; // by stored field name
    std::optional<dao::Error> error;  // reading failed; raised when a variable needs it
};

class ProjectData {
public:
    explicit ProjectData(dao::Database db) : db_(std::move(db)), tables_(db_.tableNames()) {}

    // The table of that name (ignoring case, as the engine opens tables);
    // nullptr when the project has none.
    TableData *table(const QString &name)
    {
        const QString key = name.toLower();
        auto it = byName_.find(key);
        if (it != byName_.end())
            return it->second.get();
        QString stored;
        for (const QString &t : tables_)
            if (t.compare(name, Qt::CaseInsensitive) == 0) {
                stored = t;
                break;
            }
        if (stored.isEmpty())
            return nullptr;
        auto data = std::make_unique<TableData>();
        data->stored = stored;
        for (const dao::FieldDef &f : db_.fields(stored))
            data->fields << f.name;
        return byName_.emplace(key, std::move(data)).first->second.get();
    }

    // The stored name of a field of t (ignoring case); empty when absent.
    static QString findField(const TableData &t, const QString &name)
    {
        for (const QString &f : t.fields)
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        return QString();
    }

    // Reads the given fields of t (those not read yet) in one pass over the
    // table; with none asked for, reads the first to learn the record count.
    void read(TableData &t, QStringList fields)
    {
        fields.removeIf([&](const QString &f) { return t.columns.count(f) != 0; });
        if (fields.isEmpty()) {
            if (t.records >= 0)
                return;
            fields << t.fields.value(0);
        }
        QStringList values;
        int n = 0;
        try {
            n = db_.readText(t.stored, fields, values, {}, nullptr, true);
        } catch (const dao::Error &e) {
            t.error = e;
            return;
        }
        t.records = n;
        const int width = int(fields.size());
        for (int j = 0; j < width; ++j) {
            QStringList column;
            column.reserve(n);
            for (int i = 0; i < n; ++i)
                column << values.at(qsizetype(i) * width + j);
            t.columns[fields[j]] = std::move(column);
        }
    }

private:
    dao::Database db_;
    QStringList tables_;
    std::map<QString, std::unique_ptr<TableData>> byName_;
};

// One marker of the template that production replaces: where it stands and
// the catalogue row (by index) whose value it takes.
struct MarkerHit {
    int start = 0;
    int length = 0;
    size_t variable = 0;
};

// The markers of the template as loaded that production replaces, in text
// order. The catalogue rows take their turns in the given order; each
// replaces its markers left to right, every search going on after the
// marker just replaced, and never sees a value put in before: a marker
// counts only where all of its characters stand in the template and none
// of them went out with an earlier replacement. (A row whose name was
// taken by an earlier row finds nothing left.)
std::vector<MarkerHit> markersIn(const QString &text, const std::vector<ReferenceVariable> &variables)
{
    const QString open = QStringLiteral(" {_");
    const QString close = QStringLiteral("_} ");
    QHash<QString, size_t> byName; // the first row of each name
    qsizetype longest = 0;
    for (size_t i = 0; i < variables.size(); ++i) {
        const QString name = variables[i].name.trimmed();
        if (!byName.contains(name)) {
            byName.insert(name, i);
            longest = std::max(longest, name.size());
        }
    }
    // Every place where a catalogue name's marker stands, by row.
    std::vector<std::vector<std::pair<int, int>>> candidates(variables.size());
    const QStringMatcher openMatcher(open);
    const QStringMatcher closeMatcher(close);
    for (qsizetype pos = openMatcher.indexIn(text, 0); pos >= 0; pos = openMatcher.indexIn(text, pos + 1)) {
        const qsizetype nameStart = pos + open.size();
        const qsizetype limit = std::min(text.size(), nameStart + longest + close.size());
        const QStringView window = QStringView(text).mid(nameStart, limit - nameStart);
        for (qsizetype end = closeMatcher.indexIn(window, 0); end >= 0; end = closeMatcher.indexIn(window, end + 1)) {
            const auto it = byName.constFind(window.left(end).toString());
            if (it != byName.constEnd())
                candidates[*it].emplace_back(int(pos), int(end + open.size() + close.size()));
        }
    }
    // The characters replaced so far, as [start, end) by start.
    std::map<int, int> taken;
    const auto isFree = [&taken](int start, int end) {
        auto after = taken.lower_bound(start);
        if (after != taken.end() && after->first < end)
            return false;
        return after == taken.begin() || std::prev(after)->second <= start;
    };
    std::vector<MarkerHit> hits;
    for (size_t i = 0; i < candidates.size(); ++i) {
        auto &mine = candidates[i];
        std::sort(mine.begin(), mine.end());
        int searchFrom = 0;
        for (const auto &[start, length] : mine) {
            if (start < searchFrom || !isFree(start, start + length))
                continue;
            taken.emplace(start, start + length);
            hits.push_back({start, length, i});
            searchFrom = start + length;
        }
    }
    std::sort(hits.begin(), hits.end(), [](const MarkerHit &a, const MarkerHit &b) { return a.start < b.start; });
    return hits;
}

// Whether a variable takes the firm's name instead of a field: bound to
// TableEnviron.Field11 of a project whose TableEnviron lacks that column.
bool takesFirmName(const QString &table, const QString &field, const TableData &t)
{
    return table == kEnviron && field == kFirmField && !t.fields.contains(kFirmField);
}

ProductionResult failure(ProductionResult::Outcome outcome, const QString &message, const QString &variable = {})
{
    ProductionResult r;
    r.outcome = outcome;
    r.message = message;
    r.variable = variable;
    return r;
}

} // namespace

QString RowErrorText(const QString &name)
{
    return QStringLiteral("参照变量") + name + QStringLiteral("所在纪录行数有误！");
}

std::vector<ReferenceVariable> ReadVariables(const dao::Database &master) { return ReadVarList(master); }

std::vector<ReferenceVariable> ReadMasterVariables(QStringList *leftOut)
{
    dao::Database master = OpenMaster();
    std::vector<ReferenceVariable> rows = ReadVarList(master, leftOut);
    master.close();
    return rows;
}

QString FirmFullName()
{
    return ReadIniString(GetWindowsDir() + QStringLiteral("Nusk.dat"), QStringLiteral("Welb"),
                         QStringLiteral("评估机构全称"));
}

ProjectSummary ReadProjectSummary(const QString &projectPath, const QString &firmName)
{
    ProjectSummary summary;
    dao::Database db = dao::defaultWorkspace().openDatabase(projectPath, false, true);
    if (!db.tableNames().contains(kEnviron))
        return summary;
    summary.hasEnviron = true;
    bool hasFirm = false;
    for (const dao::FieldDef &f : db.fields(kEnviron))
        hasFirm = hasFirm || f.name == kFirmField;
    const QStringList fields{QStringLiteral("Field1"), QStringLiteral("Field2"), QStringLiteral("Field3"),
                             QStringLiteral("Field4"), QStringLiteral("Field5"), QStringLiteral("Field8"),
                             QStringLiteral("Field9"), QStringLiteral("Field10"), kFirmField};
    QStringList values;
    const int n = db.readText(kEnviron, hasFirm ? fields : fields.mid(0, 8), values);
    db.close();
    if (n == 0)
        return summary;
    const auto at = [&](int i) { return values.at(i).trimmed(); };
    const QStringList lines{
        QStringLiteral("评估机构名称  ：") + (hasFirm ? values.at(8) : firmName),
        QStringLiteral("评估项目名称  ：") + at(0),
        QStringLiteral("资产占有单位  ：") + at(5),
        QStringLiteral("委托方        ：") + at(1),
        QStringLiteral("项目负责人    ：") + at(6),
        QStringLiteral("签字资产评估师：") + at(7),
        QStringLiteral("评估基准日    ：") + at(2) + QStringLiteral("年") + at(3) + QStringLiteral("月") + at(4) +
            QStringLiteral("日"),
    };
    summary.text = lines.join(QStringLiteral("\r\n"));
    return summary;
}

ProductionResult ProduceReport(const ProductionInput &input)
{
    using Outcome = ProductionResult::Outcome;
    if (input.catalogueError)
        return failure(Outcome::Failed, *input.catalogueError);
    richedit::RichDocument doc;
    QString error;
    if (!LoadRichTextFile(doc, input.templatePath, &error))
        return failure(Outcome::Failed,
                       QStringLiteral("模板文件无法读取：") + ShownPath(input.templatePath) + QStringLiteral("\r\n") + error);

    std::unique_ptr<ProjectData> project;
    try {
        project = std::make_unique<ProjectData>(
            dao::defaultWorkspace().openDatabase(input.projectPath, false, true));
    } catch (const dao::Error &e) {
        return failure(Outcome::Failed, e.description());
    }

    const QString firm = input.firmName.trimmed();
    const richedit::CharColor black = richedit::CharColor::of(0, 0, 0);

    // The markers that stand in the template; the rows that have one there
    // take their turns, the others cost nothing.
    const std::vector<MarkerHit> hits = markersIn(doc.text(), input.variables);
    std::vector<bool> used(input.variables.size(), false);
    for (const MarkerHit &h : hits)
        used[h.variable] = true;

    // Each table the markers need is read once, with every field they name.
    {
        std::map<TableData *, QStringList> wanted;
        for (size_t i = 0; i < input.variables.size(); ++i) {
            if (!used[i])
                continue;
            const ReferenceVariable &v = input.variables[i];
            TableData *t = nullptr;
            try {
                t = project->table(v.table.trimmed());
            } catch (const dao::Error &) {
                continue; // met again, and reported, in its turn
            }
            if (!t)
                continue;
            QStringList &fields = wanted[t];
            const QString f = ProjectData::findField(*t, v.field.trimmed());
            if (!f.isEmpty() && !fields.contains(f))
                fields << f;
        }
        for (auto &[t, fields] : wanted)
            project->read(*t, fields);
    }

    // The value of a variable, or why it has none.
    const auto valueOf = [&](const ReferenceVariable &v, const QString &name,
                             QString &value) -> std::optional<ProductionResult> {
        const QString tableName = v.table.trimmed();
        const QString fieldName = v.field.trimmed();
        TableData *t = nullptr;
        try {
            t = project->table(tableName);
        } catch (const dao::Error &e) {
            return failure(Outcome::Failed, e.description(), name);
        }
        if (!t)
            return failure(Outcome::Failed,
                           QStringLiteral("参照变量") + name + QStringLiteral("所引用的数据表") + tableName +
                               QStringLiteral("在项目数据文件中不存在！"),
                           name);
        const bool firmSource = takesFirmName(tableName, fieldName, *t);
        // A table without records gives its blanks before any field is read.
        project->read(*t, {});
        if (t->error)
            return failure(Outcome::Failed, t->error->description(), name);
        if (t->records == 0) {
            value = firmSource ? firm : kNoRecordValue;
            return std::nullopt;
        }
        if (!v.recordNo || *v.recordNo < 1 || *v.recordNo > t->records)
            return failure(Outcome::RowError, RowErrorText(name), name);
        if (firmSource) {
            value = firm;
            return std::nullopt;
        }
        const QString field = ProjectData::findField(*t, fieldName);
        if (field.isEmpty())
            return failure(Outcome::Failed,
                           QStringLiteral("参照变量") + name + QStringLiteral("所引用的字段") + fieldName +
                               QStringLiteral("在数据表") + tableName + QStringLiteral("中不存在！"),
                           name);
        project->read(*t, {field});
        if (t->error)
            return failure(Outcome::Failed, t->error->description(), name);
        value = t->columns.at(field).at(qsizetype(*v.recordNo - 1));
        return std::nullopt;
    };

    // The values, row by row in the catalogue's order: the first row that
    // has none ends the production.
    std::vector<QString> values(input.variables.size());
    for (size_t i = 0; i < input.variables.size(); ++i) {
        if (!used[i])
            continue;
        const ReferenceVariable &v = input.variables[i];
        if (std::optional<ProductionResult> failed = valueOf(v, v.name.trimmed(), values[i]))
            return *failed;
    }

    std::vector<richedit::RichDocument::Replacement> replacements;
    replacements.reserve(hits.size());
    for (const MarkerHit &h : hits)
        replacements.push_back({h.start, h.length, values[h.variable]});
    const int replaced = doc.replaceRanges(replacements, true, black);
    project.reset();

    // A report that was there stays as it was when the new one cannot be
    // written; the message says so only then.
    const bool hadReport = win::fileExists(input.reportPath);
    if (!SaveRichTextFile(doc, input.reportPath, &error))
        return failure(Outcome::Failed, QStringLiteral("报告文件无法保存") +
                                            (hadReport ? QStringLiteral("，原有的报告文件保持不变") : QString()) +
                                            QStringLiteral("：") + ShownPath(input.reportPath) +
                                            QStringLiteral("\r\n") + error);
    ProductionResult r;
    r.outcome = Outcome::Written;
    r.reportPath = input.reportPath;
    r.replaced = replaced;
    return r;
}

} // namespace raxo
