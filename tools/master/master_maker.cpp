/*
 * Turns a line-based seed text into a master database. readSeed parses the whole seed into memory
 * first; then makeMaster takes a catalogue from a given project, or from a temporary one built
 * from the seed's project description, or starts with an empty one. Seed tables missing there are
 * appended, and the result goes to a scratch file that is renamed over the output at the end. The
 * helpers report trouble by exceptions, which makeMaster turns into the returned text.
 */
#include "tools/master/master_maker.h"

#include "Report/variables/basMaster.h"
#include "platform/dao/catalogue.h"
#include "platform/dao/dao.h"
#include "tools/projects/project_maker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <filesystem>
#include <map>

namespace tools {

namespace {

// Row and columns stay together so that makeMaster can take or skip a table as a whole.
struct SeedTable {
    catalogue::TableInfRow row;
    std::vector<catalogue::TableColInfRow> columns;
};

struct Seed {
    QString project;                 // absolute path of the description, or empty
    std::vector<SeedTable> tables;   // in the order of the seed
    std::vector<raxo::VarRow> vars;
};

struct SeedError {
    int line;
    QString what;
};

// An empty rest still gives one empty cell, and "a||b" gives three, so the callers' counts include
// empty cells.
QStringList cells(const QString &rest)
{
    QStringList out = rest.split(u'|');
    for (QString &c : out)
        c = c.trimmed();
    return out;
}

// "~" is Null; anything else a text (an empty cell the empty text).
QString cellText(const QString &c)
{
    if (c == u"~")
        return QString();
    return c.isNull() ? QStringLiteral("") : c;
}

Seed readSeed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw SeedError{0, QStringLiteral("cannot read %1").arg(path)};
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    Seed seed;
    std::map<QString, size_t> tableIndex;   // lower-case code -> place in seed.tables
    int lineNo = 0;
    while (!in.atEnd()) {
        ++lineNo;
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype space = line.indexOf(u' ');
        const QString word = space < 0 ? line : line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
        const QStringList c = cells(rest);
        if (word == u"project") {
            if (rest.isEmpty())
                throw SeedError{lineNo, QStringLiteral("project: a path is needed")};
            // A relative path counts from the seed's folder, not from the working directory; an
            // absolute one is kept.
            seed.project = QFileInfo(path).dir().absoluteFilePath(rest);
        } else if (word == u"tableinf") {
            // The values are matched to the row by position, so the count must be exact before
            // fromValues sees them.
            if (c.size() != catalogue::Inf::Count)
                throw SeedError{lineNo, QStringLiteral("tableinf: want %1 values").arg(catalogue::Inf::Count)};
            QStringList values;
            for (const QString &v : c)
                values << cellText(v);
            SeedTable t;
            t.row = catalogue::fromValues<catalogue::TableInfRow>(values);
            if (t.row.code.isEmpty())
                throw SeedError{lineNo, QStringLiteral("tableinf: a table code is needed")};
            // Codes differing only in case count as the same table, here and in the lookup for
            // field lines.
            if (tableIndex.count(t.row.code.toLower()))
                throw SeedError{lineNo, QStringLiteral("tableinf: %1 given twice").arg(t.row.code)};
            tableIndex[t.row.code.toLower()] = seed.tables.size();
            seed.tables.push_back(t);
        } else if (word == u"field") {
            if (c.size() != 3)
                throw SeedError{lineNo, QStringLiteral("field: want code | caption | field name")};
            // A field line can only follow the tableinf line of its table, because the index holds
            // just the tables read so far.
            const auto at = tableIndex.find(c[0].toLower());
            if (at == tableIndex.end())
                throw SeedError{lineNo, QStringLiteral("field: no tableinf line for %1").arg(c[0])};
            SeedTable &t = seed.tables[at->second];
            catalogue::TableColInfRow col;
            // The spelling of the tableinf line is used, even if the field line wrote the code in
            // another case.
            col.code = t.row.code;
            // Numbers follow the order of the field lines, from 1: with two columns present the
            // next one becomes "3".
            col.number = QString::number(t.columns.size() + 1);
            col.caption = cellText(c[1]);
            col.type = QStringLiteral("8");
            col.fieldName = cellText(c[2]);
            col.fieldType = QStringLiteral("8");
            t.columns.push_back(col);
        } else if (word == u"var") {
            if (c.size() != 5)
                throw SeedError{lineNo, QStringLiteral("var: want name | description | table | field | row")};
            raxo::VarRow v{c[0], c[1], c[2], c[3], std::nullopt};
            if (!raxo::IsValidVarName(v.name))
                throw SeedError{lineNo, QStringLiteral("var: \"%1\" is no valid name").arg(c[0])};
            // "~" leaves the record number unset; any other text has to parse as one.
            if (c[4] != u"~") {
                v.recordNo = raxo::ParseRecordNo(c[4]);
                if (!v.recordNo)
                    throw SeedError{lineNo, QStringLiteral("var: row \"%1\" is not 1 to 32767").arg(c[4])};
            }
            seed.vars.push_back(v);
        } else {
            throw SeedError{lineNo, QStringLiteral("unknown statement \"%1\"").arg(word)};
        }
    }
    return seed;
}

struct Catalogue {
    std::vector<catalogue::TableInfRow> tables;
    std::vector<catalogue::TableColInfRow> columns;
};

Catalogue readCatalogue(const QString &path)
{
    dao::Database db = dao::defaultWorkspace().openDatabase(path, false, true);
    Catalogue out;
    try {
        out.tables = catalogue::readTableInf(db);
        out.columns = catalogue::readTableColInf(db);
    } catch (...) {
        // The database is closed on failure too, before the error travels on to makeMaster.
        db.close();
        throw;
    }
    db.close();
    return out;
}

// A path beside the output that does not exist yet.
QString scratchPath(const QString &outputPath)
{
    const QFileInfo out(outputPath);
    for (int i = 0;; ++i) {
        // For raxo.mst the first candidate is .raxo.mst.new0, then .raxo.mst.new1 and so on.
        // Staying in the output's folder lets the final rename work within one file system.
        const QString p = out.dir().filePath(QStringLiteral(".%1.new%2").arg(out.fileName()).arg(i));
        if (!QFileInfo::exists(p))
            return p;
    }
}

} // namespace

QString makeMaster(const QString &seedPath, const QString &outputPath, const QString &fromProject, bool overwrite)
{
    if (QFileInfo::exists(outputPath) && !overwrite)
        return QStringLiteral("%1 exists; give --force to replace it").arg(outputPath);
    Seed seed;
    try {
        seed = readSeed(seedPath);
    } catch (const SeedError &e) {
        return e.line > 0 ? QStringLiteral("%1:%2: %3").arg(seedPath).arg(e.line).arg(e.what) : e.what;
    }

    Catalogue cat;
    try {
        if (!fromProject.isEmpty()) {
            // A project given by the caller takes precedence, and the seed's own project is then
            // not built at all.
            cat = readCatalogue(fromProject);
        } else if (!seed.project.isEmpty()) {
            // The folder is deleted when this branch ends, so the catalogue must be read into
            // memory before that.
            QTemporaryDir scratch;
            if (!scratch.isValid())
                return QStringLiteral("no temporary folder");
            const QString project = scratch.filePath(QStringLiteral("project.mdb"));
            const QString error = makeProject(seed.project, project, false);
            if (!error.isEmpty())
                return error;
            cat = readCatalogue(project);
        }
    } catch (const dao::Error &e) {
        // For a project built from the seed the message names its description, as the temporary
        // file will be gone.
        return QStringLiteral("%1: %2").arg(fromProject.isEmpty() ? seed.project : fromProject, e.description());
    }

    // The seed's own tables join where the catalogue taken lacks them.
    for (const SeedTable &t : seed.tables) {
        bool known = false;
        // Only codes are compared, ignoring case and blanks around the catalogue's code. A table
        // found there keeps its own row and columns, and the seed's columns for it are not merged
        // in.
        for (const catalogue::TableInfRow &r : cat.tables)
            known = known || r.code.trimmed().compare(t.row.code, Qt::CaseInsensitive) == 0;
        if (known)
            continue;
        cat.tables.push_back(t.row);
        cat.columns.insert(cat.columns.end(), t.columns.begin(), t.columns.end());
    }

    // Written beside the output first, so that a failure leaves an existing
    // file as it was.
    const QString scratch = scratchPath(outputPath);
    try {
        raxo::CreateMaster(scratch, cat.tables, cat.columns, seed.vars);
    } catch (const dao::Error &e) {
        QFile::remove(scratch);
        return QStringLiteral("%1: %2").arg(outputPath, e.description());
    }
    std::error_code ec;
    // Renaming replaces an existing output in one step, so no half-written file appears under the
    // final name.
    std::filesystem::rename(QFile::encodeName(scratch).toStdString(), QFile::encodeName(outputPath).toStdString(), ec);
    if (ec) {
        QFile::remove(scratch);
        return QStringLiteral("%1: %2").arg(outputPath, QString::fromLocal8Bit(ec.message().c_str()));
    }
    return QString();
}

} // namespace tools
