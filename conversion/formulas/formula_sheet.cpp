/*
 * Turns the written formula lines into formula cells for the tables of a run and lists them as
 * text on an added workbook sheet. Each line is parsed once into a Rule holding a list of Terms;
 * expand replays those terms for one table position and one layout row. WriteFormulaSheet drives
 * the output: it adds and selects the sheet, resets G_FormulaRow, builds the cells of one table
 * after another and passes them to WriteFormulaRows. G_Tables has to be filled beforehand, since
 * references are resolved against the captions, columns and row counts the tables have at that
 * moment.
 */
#include "conversion/formulas/formula_sheet.h"

#include "platform/win/cellref.h"

#include "conversion/formulas/line_reading.h"
#include "conversion/formulas/formula_lines.h"
#include "conversion/shell/basDBMSTGlobal.h"
#include "conversion/shell/clsTable.h"
#include "platform/xlscrt/xlscrt.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace lirvane {

// Shared by successive WriteFormulaRows calls, so the rows of one table continue below those of
// the table before it.
qint16 G_FormulaRow = 1;

namespace {

// ---------------------------------------------------------------- reading

[[noreturn]] void badLine(const QString &line, const char *what) { BadWrittenLine("formula line", line, what); }

int wholeNumber(QStringView text, const QString &line) { return WrittenNumber(text, "formula line", line); }

// A table position or a sheet row: (q) + (r) + k.
struct Offset {
    bool fromOwn = false;   // q, the table's own position
    bool fromRow = false;   // r, the layout row
    int k = 0;
    // "q+r-1" for the table at position 37 and layout row 2 gives 37 + 2 - 1 = 38; a plain number
    // has neither flag set and gives k whatever q and r are.
    int At(int q, int r) const { return (fromOwn ? q : 0) + (fromRow ? r : 0) + k; }
};

// "n", "q", "q+k", "q-k", "q+r", "q+r+k", "q+r-k" (with q allowed) or
// "r", "r+k", "r-k".
Offset readOffset(QStringView text, bool allowOwn, const QString &line)
{
    Offset o;
    text = text.trimmed();
    if (allowOwn && text.startsWith(u'q')) {
        o.fromOwn = true;
        text = text.mid(1);
        // "+r" has to come off before the sign is looked at, or its "+" would be taken for the
        // start of k. "q+r-3" leaves "-3" here and so gets k = -3.
        if (text.startsWith(u"+r")) {
            o.fromRow = true;
            text = text.mid(2);
        }
    } else if (text.startsWith(u'r')) {
        // Also open to positions, not just sheet rows: total(r+16) on layout row 35 means position
        // 51.
        o.fromRow = true;
        text = text.mid(1);
    } else {
        o.k = wholeNumber(text, line);
        return o;
    }
    if (text.isEmpty())
        return o;
    if (text.startsWith(u'+'))
        o.k = wholeNumber(text.mid(1), line);
    else if (text.startsWith(u'-'))
        o.k = -wholeNumber(text.mid(1), line);
    else
        badLine(line, "a position expected");
    return o;
}

// One term of a formula: text as it stands, a reference to another table's
// sheet, or a cell of the table's own sheet.
struct Term {
    enum Kind { Text, Total, Cell, Own };
    Kind kind = Text;
    QString text;
    bool firstColumn = false;   // total1 / cell1 / Y
    // Total and Cell: kept relative, because one parsed term serves every layout row of its line.
    Offset position;
    Offset row;                 // Cell: the sheet row
    int ownRow = 0;             // Own: the sheet row
};

// The line as written, for FormulaLinesOf, beside its parsed terms, for expand.
struct Rule {
    FormulaLine line;
    std::vector<Term> terms;
};

std::vector<Term> readFormula(const QString &formula, const QString &line)
{
    static const struct {
        // The names include the "(", so "total(" cannot match the start of "total1(" and the order
        // of the entries does not matter.
        const char16_t *name;
        Term::Kind kind;
        bool first;
    } kRefs[] = {{u"total1(", Term::Total, true},
                 {u"total(", Term::Total, false},
                 {u"cell1(", Term::Cell, true},
                 {u"cell(", Term::Cell, false}};
    std::vector<Term> terms;
    qsizetype i = 0;
    while (i < formula.size()) {
        const QStringView rest = QStringView(formula).mid(i);
        bool matched = false;
        for (const auto &ref : kRefs) {
            const QStringView name(ref.name);
            if (!rest.startsWith(name))
                continue;
            // The first ")" ends the reference, which works because arguments hold no parentheses.
            // In SUM(total(q+1),total(q+2)) the outer ")" is left over and becomes text.
            const qsizetype close = rest.indexOf(u')');
            if (close < 0)
                badLine(line, "a reference without its \")\"");
            const QStringView args = rest.mid(name.size(), close - name.size());
            Term t;
            t.kind = ref.kind;
            t.firstColumn = ref.first;
            if (ref.kind == Term::Total) {
                t.position = readOffset(args, true, line);
            } else {
                const qsizetype comma = args.indexOf(u',');
                if (comma < 0)
                    badLine(line, "cell() takes a position and a row");
                t.position = readOffset(args.left(comma), true, line);
                // q is refused here: a sheet row may depend on the layout row but not on the
                // table's position.
                t.row = readOffset(args.mid(comma + 1), false, line);
            }
            terms.push_back(t);
            i += close + 1;
            matched = true;
            break;
        }
        if (matched)
            continue;
        const QChar c = rest.front();
        // Without a digit behind it, X or Y falls through to the character check below and is
        // rejected.
        if ((c == u'X' || c == u'Y') && rest.size() > 1 && rest[1].isDigit()) {
            qsizetype end = 1;
            while (end < rest.size() && rest[end].isDigit())
                ++end;
            Term t;
            t.kind = Term::Own;
            t.firstColumn = c == u'Y';
            t.ownRow = wholeNumber(rest.mid(1, end - 1), line);
            terms.push_back(t);
            i += end;
            continue;
        }
        if (!QStringView(u"SUM(),:-+").contains(c))
            badLine(line, "an unknown character in the formula");
        // Neighbouring plain characters are gathered in one Text term: SUM(X28,X29) becomes
        // "SUM(", X28, ",", X29 and ")".
        if (terms.empty() || terms.back().kind != Term::Text)
            terms.push_back(Term{});
        terms.back().text += c;
        ++i;
    }
    if (terms.empty())
        badLine(line, "an empty formula");
    return terms;
}

std::vector<Rule> readLines(const QString &chart)
{
    std::vector<Rule> rules;
    for (const char *raw : FormulaLines()) {
        const QString line = QString::fromUtf8(raw);
        const QStringList f = line.split(u'|');
        if (f.size() != 5)
            badLine(line, "five fields expected");
        const QString lineChart = f[0].trimmed();
        if (lineChart != u"general" && lineChart != u"second")
            badLine(line, "an unknown chart");
        // Lines of the other chart are dropped before their column, rows and formula are checked;
        // those checks run when that chart's own lines are read.
        if (lineChart != chart)
            continue;
        Rule rule;
        rule.line.tableCode = f[1].trimmed().toStdString();
        const QString column = f[2].trimmed();
        if (column != u"X" && column != u"Y")
            badLine(line, "column X or Y expected");
        rule.line.firstAmountColumn = column == u"Y";
        const QString rows = f[3].trimmed();
        const qsizetype dash = rows.indexOf(u'-');
        rule.line.first = wholeNumber(dash < 0 ? QStringView(rows) : QStringView(rows).left(dash), line);
        rule.line.last = dash < 0 ? rule.line.first : wholeNumber(QStringView(rows).mid(dash + 1), line);
        if (rule.line.first < 1 || rule.line.last < rule.line.first)
            badLine(line, "a row range expected");
        rule.line.formula = f[4].trimmed();
        rule.terms = readFormula(rule.line.formula, line);
        rules.push_back(std::move(rule));
    }
    return rules;
}

// The first call parses both charts, so a malformed line of either one throws whichever chart was
// asked for. The lists then stay unchanged, and the returned reference remains valid for the rest
// of the run.
const std::vector<Rule> &rulesOf(int chartCode)
{
    static const std::vector<Rule> general = readLines(QStringLiteral("general"));
    static const std::vector<Rule> second = readLines(QStringLiteral("second"));
    return chartCode == 1 ? second : general;
}

// ---------------------------------------------------------------- expanding

const clsTable *tableAt(int p)
{
    // A position outside G_Tables and an empty slot inside it both give null, so callers need one
    // check for either case.
    if (p < 0 || size_t(p) >= G_Tables.size())
        return nullptr;
    return G_Tables[size_t(p)].get();
}

// A sheet column of the 26 the table sheets use (A to Z).
std::optional<QString> letter(int col)
{
    if (col < 0 || col > 25)
        return std::nullopt;
    return cellref::columnLetters(col);
}

// The last sheet row of a table's rows: its layout or free rows and, below
// them, its total row.
int lastSheetRow(const clsTable &t) { return std::max(t.TableRow(), t.SumRow()) + 7; }

// The formula of layout row r of the table at q, or nothing when a
// reference cannot be resolved.
std::optional<QString> expand(const Rule &rule, int chartCode, int q, const clsTable &own, int r)
{
    // One unresolved term discards the whole text; a partly built formula is never returned.
    QString out;
    for (const Term &t : rule.terms) {
        switch (t.kind) {
        case Term::Text:
            out += t.text;
            break;
        case Term::Own: {
            const int n = own.TableRow();
            // SumCol is asked with 1 for the first amount column and 2 for the last.
            const auto col = letter(own.SumCol(t.firstColumn ? 1 : 2));
            // Layout rows start at sheet row 8, so a table of 17 rows accepts own rows 8 to 24.
            if (!col || t.ownRow < 8 || t.ownRow > n + 7)
                return std::nullopt;
            out += *col + QString::number(t.ownRow);
            break;
        }
        case Term::Total:
        case Term::Cell: {
            const clsTable *other = tableAt(t.position.At(q, r));
            if (!other)
                return std::nullopt;
            const auto col = letter(other->SumCol(t.firstColumn ? 1 : 2));
            // A referenced table whose SumRow is 0 would give row 7, which the check below turns
            // down as lying above the first layout row. For Cell, r-19 on layout row 27 gives
            // sheet row 8.
            const int row = t.kind == Term::Total ? other->SumRow() + 7 : t.row.At(q, r);
            if (!col || row < 8 || row > lastSheetRow(*other))
                return std::nullopt;
            const QString sheet = other->szCaption(0);
            const QString cell = *col + QString::number(row);
            // The general chart names the sheet even when its name is empty;
            // the second names none then.
            if (chartCode == 1 && sheet.isEmpty())
                out += cell;
            else
                out += QStringLiteral("'") + sheet + QStringLiteral("'!") + cell;
            break;
        }
        }
    }
    return out;
}

} // namespace

// Copies the lines without their terms, once per chart, so the returned reference stays valid.
// Inside project, 0 stands for every code but 1.
const std::vector<FormulaLine> &FormulaLinesOf(int chartCode)
{
    static const auto project = [](int chart) {
        std::vector<FormulaLine> lines;
        for (const Rule &r : rulesOf(chart))
            lines.push_back(r.line);
        return lines;
    };
    static const std::vector<FormulaLine> general = project(0);
    static const std::vector<FormulaLine> second = project(1);
    return chartCode == 1 ? second : general;
}

// Entries follow the order of the lines, then of the rows. A cell whose formula cannot be resolved
// still gets an entry, with empty text, so that WriteFormulaSheet can report it.
std::vector<FormulaCell> BuildFormulaCells(int chartCode, int q)
{
    std::vector<FormulaCell> cells;
    const clsTable *own = tableAt(q);
    if (!own)
        return cells;
    const std::string code = own->TableName().toStdString();
    const int n = own->TableRow();
    for (const Rule &rule : rulesOf(chartCode)) {
        if (rule.line.tableCode != code)
            continue;
        const qint16 col = own->SumCol(rule.line.firstAmountColumn ? 1 : 2);
        // Rows past the table's row count are cut off, not reported: a line for rows 35-38 on a
        // table of 36 rows yields entries for 35 and 36 only.
        for (int r = rule.line.first; r <= std::min(rule.line.last, n); ++r)
            cells.push_back({col, qint16(r), expand(rule, chartCode, q, *own, r).value_or(QString())});
    }
    return cells;
}

// Writes to whatever sheet is current, so the caller has to select it first.
void WriteFormulaRows(int q, std::span<const FormulaCell> list)
{
    const clsTable *own = tableAt(q);
    if (!own)
        return;
    const QString sheet = own->szCaption(0);
    for (const FormulaCell &c : list) {
        const auto col = letter(c.Col);
        // Skipped entries use up no sheet row, which keeps the list free of gaps.
        if (c.Formula.isEmpty() || !col)
            continue;
        const QString row = QString::number(G_FormulaRow);
        xlscrt::XlsPutStr(sheet, xlscrt::CELL(QStringLiteral("A") + row, 0, 0));
        xlscrt::XlsPutStr(*col + QString::number(c.Row + 7), xlscrt::CELL(QStringLiteral("B") + row, 0, 0));
        xlscrt::XlsPutStr(QStringLiteral("\"") + c.Formula + QStringLiteral("\""), xlscrt::CELL(QStringLiteral("C") + row, 0, 0));
        ++G_FormulaRow;
    }
}

FormulaSheetResult WriteFormulaSheet(int32_t book, int tableCount)
{
    FormulaSheetResult result;
    xlscrt::XlsSelectBook(book);
    // The order matters: the sheet must exist before it can be selected, and it must be selected
    // before it is named and filled.
    if (xlscrt::XlsAddSheet(1) == 0 || xlscrt::XlsSheetNo(tableCount + 5) == 0)
        return result;
    result.written = true;
    xlscrt::XlsPutSheetName(QStringLiteral("计算公式"));
    // Without the reset a second workbook in the same run would start its list below the last row
    // of the first.
    G_FormulaRow = 1;
    const int chart = G_ChartCode == 1 ? 1 : 0;
    for (size_t p = 2; p < G_Tables.size(); ++p) {
        // Empty positions and tables of type 2 or less are passed over and add nothing to leftOut.
        const clsTable *t = G_Tables[p].get();
        if (!t || t->TableType() <= 2)
            continue;
        const std::vector<FormulaCell> cells = BuildFormulaCells(chart, int(p));
        WriteFormulaRows(int(p), cells);
        for (const FormulaCell &c : cells) {
            // The exact opposite of the condition under which WriteFormulaRows writes an entry, so
            // each cell is either listed or reported; change the two together. The column goes
            // through columnLetters directly, since letter gives nothing past Z, and a negative
            // column is reported as A.
            if (c.Formula.isEmpty() || !letter(c.Col))
                result.leftOut.push_back({t->szCaption(0), t->TableName(),
                                          cellref::columnLetters(std::max<int>(c.Col, 0)) + QString::number(c.Row + 7)});
        }
    }
    return result;
}

} // namespace lirvane
