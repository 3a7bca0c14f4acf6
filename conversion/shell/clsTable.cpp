/*
 * Builds the run's array of tables from catalogue rows and answers layout questions about each
 * table. LoadTables and LoadTablesAll share one loader, which opens the project database, reads
 * the catalogue as a flat list of texts and has buildList turn it into G_Tables. A table's grid
 * stays empty until InitTableCaption runs a filler registered through SetCaptionFillers, so
 * captions and grid-based row counts mean little before that. G_ChartCode selects the filler and
 * also several fixed row numbers.
 */
#include "conversion/shell/clsTable.h"

#include "conversion/shell/basDBMSTGlobal.h"
#include "platform/dao/dao.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace lirvane {

std::vector<std::unique_ptr<clsTable>> G_Tables;

// ---------------------------------------------------------------- grid

void CaptionGrid::Redim(int n)
{
    // A bound of -1 would wrap to zero slots and break the rule that slot 0 exists, so negative
    // bounds are refused before the cast.
    if (n < 0)
        throw std::out_of_range("caption grid bound");
    slots_.resize(size_t(n) + 1);
}

QVariant CaptionGrid::Cell(int slot, int col) const
{
    if (slot < 0 || slot > UpperBound() || col < 1 || col > 4)
        throw std::out_of_range("caption grid cell");
    // Each slot holds five values and index 0 goes unused, so columns 1 to 4 index it directly.
    return slots_[size_t(slot)][size_t(col)];
}

void CaptionGrid::SetCell(int slot, int col, const QVariant &value)
{
    if (slot < 0 || slot > UpperBound() || col < 1 || col > 4)
        throw std::out_of_range("caption grid cell");
    slots_[size_t(slot)][size_t(col)] = value;
}

static CaptionFiller g_general = nullptr;
static CaptionFiller g_finance = nullptr;

void SetCaptionFillers(CaptionFiller general, CaptionFiller finance)
{
    g_general = general;
    g_finance = finance;
}

// ---------------------------------------------------------------- clsTable

QString clsTable::szCaption(int iIndex) const
{
    if (iIndex < 0 || iIndex > 4)
        throw std::out_of_range("szCaption index");
    return caption_[size_t(iIndex)];
}

void clsTable::SetSzCaption(int iIndex, const QString &szCaptionStr)
{
    if (iIndex < 0 || iIndex > 4)
        throw std::out_of_range("szCaption index");
    caption_[size_t(iIndex)] = szCaptionStr;
}

QString clsTable::szCaptionData(int iCol, int iRow) const
{
    if (type_ <= 2 && !(name_ == u"Table07-01" && G_ChartCode == 0))
        return QString();
    const int n = grid_.UpperBound();
    if (iCol < 1 || iCol > 4 || iRow < 1 || iRow > n)
        return QString();
    // Row 1 comes from slot 0 and row N from slot N - 1; the empty slot N is never reached from
    // here.
    return dao::valueText(grid_.Cell(iRow - 1, iCol));
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
static qint16 clamp16(int v)
{
    return qint16(std::clamp(v, int(std::numeric_limits<qint16>::min()), int(std::numeric_limits<qint16>::max())));
}

qint16 clsTable::TableRow() const { return type_ <= 2 ? 20 : clamp16(grid_.UpperBound()); }
qint16 clsTable::SumRow() const { return type_ <= 2 ? 22 : clamp16(grid_.UpperBound()); }

qint16 clsTable::ReadTableRow() const
{
    if (type_ <= 2)
        return 20;
    const int n = grid_.UpperBound();
    // With N = 12, "Table02" gives 12 and any other table of a type above 2 gives 11.
    return clamp16(name_ == u"Table02" ? n : n - 1);
}

qint16 clsTable::SumCol(int iIndex) const
{
    if (iIndex < 0 || iIndex > 2)
        throw std::out_of_range("SumCol index");
    return sumCol_[size_t(iIndex)];
}

qint16 clsTable::InputRow() const
{
    if (G_ChartCode == 1) {
        if (name_ == u"Table03")
            return 11;
        if (name_ == u"Table04")
            return 3;
        return 0;
    }
    if (name_ == u"Table03")
        return 5;
    if (name_ == u"Table03-02")
        return 4;
    if (name_ == u"Table03-10")
        return 13;
    if (name_ == u"Table04")
        return 5;
    return 0;
}

// Name, type and calculation mode must be set before this call, because they choose the filler and
// the sum columns. The grid is reset first, so a repeated call, or one for which no filler runs,
// keeps no rows of an earlier layout.
void clsTable::InitTableCaption(qint16 iMaxCol)
{
    grid_.Reset();
    QString twoAmount;
    if (G_ChartCode == 1) {
        if (type_ > 2 && g_finance)
            g_finance(name_, grid_);
        twoAmount = QStringLiteral("Table06");
    } else {
        // "Table07-01" gets its fixed rows even with a type of 2 or less; szCaptionData makes the
        // matching exception under chart 0.
        if ((name_ == u"Table07-01" || type_ > 2) && g_general)
            g_general(name_, grid_);
        twoAmount = QStringLiteral("Table05");
    }
    // With iMaxCol = 8 and a chart other than 1, "Table05" gets the sum columns 7 and 8, while
    // "Table04" in mode 1 gets 0 and 8. Sum column 0 is not touched and stays 0.
    sumCol_[1] = (name_ == twoAmount || calcMode_ == 3) ? qint16(iMaxCol - 1) : qint16(0);
    sumCol_[2] = iMaxCol;
}

// ---------------------------------------------------------------- the array

clsTable &TableAt(int p)
{
    if (p < 0 || size_t(p) >= G_Tables.size() || !G_Tables[size_t(p)])
        throw std::out_of_range("no table at this index");
    return *G_Tables[size_t(p)];
}

// A catalogue number: the trimmed text as a decimal number, cut down to the
// whole number below it.
static qint16 catalogueNumber(const QString &text, int field)
{
    auto what = [field] { return catalogue::fieldName(field).toStdString(); };
    const auto v = dao::parseNumber(text.trimmed());
    if (!v || !std::isfinite(*v))
        throw std::invalid_argument(what());
    // Floor rounds towards the lower number: "2.7" gives 2 and "-0.5" gives -1. The range is
    // tested after rounding, so "32767.9" still passes as 32767.
    const double whole = std::floor(*v);
    if (whole < std::numeric_limits<qint16>::min() || whole > std::numeric_limits<qint16>::max())
        throw std::invalid_argument(what());
    return qint16(whole);
}

static void buildList(int n, int f, const QStringList &values, bool all)
{
    // Nine texts are used from each row, hence the minimum of 9 fields. The product is widened
    // before multiplying so that it is not computed in int.
    if (n < 0 || f < 9 || qsizetype(n) * f > values.size())
        throw std::invalid_argument("catalogue rows");
    G_Tables.clear();
    // Two entries more than rows cover both numberings. Three rows fill indexes 1 to 3 in a full
    // load, leaving 0 and 4 null, or indexes 2 to 4 otherwise, leaving 0 and 1 null.
    G_Tables.resize(size_t(n) + 2);
    for (int i = 0; i < n; ++i) {
        const int p = all ? i + 1 : i + 2;
        const catalogue::TableInfRow row = TableInfRequestRow(values, f, i);
        auto t = std::make_unique<clsTable>();
        t->SetSystemCode(clamp16(p));
        t->SetTableName(row.code.trimmed());
        t->SetTableType(catalogueNumber(row.type, catalogue::Inf::Type));
        t->SetFather(row.parent.trimmed());
        // The first row of a full load keeps parent row 0 and its text is not parsed, so a text
        // there that is no number does not fail the load.
        if (!(all && i == 0))
            t->SetFatherRow(catalogueNumber(row.parentRow, catalogue::Inf::ParentRow));
        t->SetCalcMode(catalogueNumber(row.calcMode, catalogue::Inf::CalcMode));
        t->SetSzCaption(0, row.number.trimmed());
        t->SetSzCaption(1, row.title1.trimmed());
        t->SetSzCaption(3, row.title2.trimmed());
        t->SetSzCaption(4, row.title3.trimmed());
        // The separator joins the first title part to a second one, in both
        // loads: a table keeps one title in every workbook, and a title
        // without a second part gets no dangling "--".
        t->SetSzCaption(2, row.title2.trimmed().isEmpty() ? QString() : QStringLiteral("--"));
        G_Tables[size_t(p)] = std::move(t);
    }
}

void CreateTableList(int n, int f, const QStringList &values) { buildList(n, f, values, false); }
void CreateTableListAll(int n, int f, const QStringList &values) { buildList(n, f, values, true); }

static int load(const QString &file, bool all, bool *opened)
{
    if (opened)
        *opened = false;
    // Every load starts from an empty array, so that a failed or empty load
    // never leaves the tables of an earlier run in place.
    G_Tables.clear();
    DbHandle db;
    if (!OpenProjectInDataFolder(db, file))
        return 0;
    // Set before anything is read, so a later error returns -1 with opened still true.
    if (opened)
        *opened = true;
    try {
        TableRequest request;
        const int f = all ? MakeTableInfRequestAll(db, request) : MakeTableInfRequest(db, request);
        QStringList values;
        const int n = ReadTableRows(request, values);
        if (n > 0) {
            if (all)
                CreateTableListAll(n, f, values);
            else
                CreateTableList(n, f, values);
        }
        CloseDbFile(db);
        return n;
    } catch (const std::exception &) {
        // A row that throws partway leaves the array half filled; it is emptied so that callers
        // see no tables along with -1.
        G_Tables.clear();
        CloseDbFile(db);
        return -1;
    }
}

int LoadTables(const QString &file, bool *opened) { return load(file, false, opened); }
int LoadTablesAll(const QString &file, bool *opened) { return load(file, true, opened); }

} // namespace lirvane
