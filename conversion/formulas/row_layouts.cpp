/*
 * Turns the written layout lines into rules and applies those rules to a table's grid.
 * ReadLayoutLines splits each line into fields, and readCode and readItem make the rules from
 * them; the two chart functions keep the result for later calls. The fill functions look a table
 * code up there, and FillLayout writes one code and one item per row. The kept rules hold
 * positions, not titles, so G_Tables must already hold the child tables when a grid is filled.
 */
#include "conversion/formulas/row_layouts.h"

#include "conversion/formulas/line_reading.h"
#include "conversion/formulas/layout_lines.h"

#include <algorithm>
#include <stdexcept>

namespace lirvane {

// ---------------------------------------------------------------- reading

namespace {

[[noreturn]] void badLine(const QString &line, const char *what) { BadWrittenLine("layout line", line, what); }

int wholeNumber(QStringView text, const QString &line) { return WrittenNumber(text, "layout line", line); }

// "r", "r+k", "r-k" (the row plus k) or a fixed number.
TablePosition readPosition(QStringView text, const QString &line)
{
    text = text.trimmed();
    if (!text.startsWith(u'r'))
        return {wholeNumber(text, line), false};
    // "r - 3" reads like "r-3": blanks are dropped here and again inside wholeNumber, which sees
    // only the digits after the sign.
    const QStringView rest = text.mid(1).trimmed();
    if (rest.isEmpty())
        return {0, true};
    if (rest.startsWith(u'+'))
        return {wholeNumber(rest.mid(1), line), true};
    if (rest.startsWith(u'-'))
        return {-wholeNumber(rest.mid(1), line), true};
    badLine(line, "a position expected");
}

// Splits a code around its braces: "3-{r-1}" gives head "3-", offset -1 and an empty tail, so
// layout row 5 gets "3-4". A text without braces is taken literally.
RowCodeRule readCode(const QString &text, const QString &line)
{
    RowCodeRule rule;
    if (text == u"none")
        return rule;
    // Only this exact spelling gives RowNumber, which puts an int in the grid; "{r+0}" goes on to
    // Running and puts a string there.
    if (text == u"{r}") {
        rule.kind = RowCodeRule::RowNumber;
        return rule;
    }
    const qsizetype open = text.indexOf(u'{');
    if (open < 0) {
        rule.kind = RowCodeRule::Fixed;
        rule.head = text;
        return rule;
    }
    const qsizetype close = text.indexOf(u'}', open);
    if (close < 0)
        badLine(line, "an unclosed {");
    // The braces share the position notation, which also accepts a fixed number; that is refused
    // because every row of the range would then get the same code.
    const TablePosition number = readPosition(QStringView(text).mid(open + 1, close - open - 1), line);
    if (!number.fromRow)
        badLine(line, "a row number expected in {}");
    rule.kind = RowCodeRule::Running;
    rule.head = text.left(open);
    rule.offset = number.value;
    rule.tail = text.mid(close + 1);
    return rule;
}

// Terms joined by "+": n blanks, 「text」, cap1(P), cap3(P), child(P), row(k).
ItemRule readItem(const QString &text, const QString &line)
{
    // Example: 6+「减：」+cap1(30) gives indent 6, prefix "减：", source FirstPart and fixed position
    // 30.
    ItemRule rule;
    // Set once a title term is read: it sends the next text to the suffix instead of the prefix,
    // and refuses a second title term.
    bool titled = false;
    bool first = true;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && text[i] == u' ')
            ++i;
    };
    for (;;) {
        skipBlanks();
        if (i >= text.size())
            badLine(line, "an item term expected");
        if (text[i] == u'「') {
            const qsizetype end = text.indexOf(u'」', i + 1);
            if (end < 0)
                badLine(line, "an unclosed 「");
            QString &into = titled ? rule.suffix : rule.prefix;
            if (!into.isEmpty() || (!titled && !rule.suffix.isEmpty()))
                badLine(line, "two texts side by side");
            into = text.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (text[i].isDigit()) {
            if (!first)
                badLine(line, "blanks only as the first term");
            qsizetype end = i;
            while (end < text.size() && text[end].isDigit())
                ++end;
            rule.indent = wholeNumber(QStringView(text).mid(i, end - i), line);
            i = end;
        } else {
            const qsizetype open = text.indexOf(u'(', i);
            // Looked for only when a "(" exists; otherwise -1, so one test of close covers both
            // missing brackets.
            const qsizetype close = open < 0 ? -1 : text.indexOf(u')', open);
            if (close < 0 || titled)
                badLine(line, "one title term expected");
            const QString name = text.mid(i, open - i).trimmed();
            const QStringView arg = QStringView(text).mid(open + 1, close - open - 1);
            if (name == u"cap1")
                rule.source = ItemRule::FirstPart;
            else if (name == u"cap3")
                rule.source = ItemRule::SecondPart;
            else if (name == u"child")
                rule.source = ItemRule::FullTitle;
            else if (name == u"row")
                rule.source = ItemRule::EarlierRow;
            else
                badLine(line, "an unknown title term");
            if (rule.source == ItemRule::EarlierRow)
                rule.row = wholeNumber(arg, line);
            else
                rule.position = readPosition(arg, line);
            titled = true;
            i = close + 1;
        }
        // A "+" with nothing after it passes here but fails at the top of the next round, where a
        // term is required.
        first = false;
        skipBlanks();
        if (i >= text.size())
            return rule;
        if (text[i] != u'+')
            badLine(line, "terms are joined by +");
        ++i;
    }
}

} // namespace

// Groups neighbouring lines of one table into one RowLayout, so the lines of a table must stand
// together within their chart. If a table came back after another one, it would get a second
// entry, which FindLayout would not reach.
std::vector<RowLayout> ReadLayoutLines(std::span<const char *const> lines, const QString &chart)
{
    std::vector<RowLayout> layouts;
    for (const char *written : lines) {
        const QString line = QString::fromUtf8(written);
        QStringList fields = line.split(u'|');
        if (fields.size() != 5)
            badLine(line, "five fields expected");
        for (QString &f : fields)
            f = f.trimmed();
        // The other chart's lines are passed over after the field count alone; errors in their
        // rows, code or item show only when that chart is read.
        if (fields[0] != chart)
            continue;
        LayoutLine out;
        const QStringList rows = fields[2].split(u'-');
        if (rows.size() > 2)
            badLine(line, "rows are one number or two joined by -");
        // For a single number front and back are the same element, so "5" gives first = last = 5.
        out.first = wholeNumber(rows.front(), line);
        out.last = wholeNumber(rows.back(), line);
        out.code = readCode(fields[3], line);
        out.item = readItem(fields[4], line);

        const std::string table = fields[1].toStdString();
        if (layouts.empty() || layouts.back().tableCode != table)
            layouts.push_back(RowLayout{table, 0, {}});
        // Overwritten by each line, so the last line decides the row count. Lines must therefore
        // run in ascending order: FillLayout cuts off rows beyond this count.
        layouts.back().rows = out.last;
        layouts.back().lines.push_back(std::move(out));
    }
    return layouts;
}

const std::vector<RowLayout> &GeneralChartLayouts()
{
    // Read on the first call and kept. If a line throws, the static stays uninitialized and the
    // next call reads the lines again.
    static const std::vector<RowLayout> layouts = ReadLayoutLines(LayoutLines(), QStringLiteral("general"));
    return layouts;
}

const std::vector<RowLayout> &SecondChartLayouts()
{
    static const std::vector<RowLayout> layouts = ReadLayoutLines(LayoutLines(), QStringLiteral("second"));
    return layouts;
}

const RowLayout *FindLayout(const std::vector<RowLayout> &layouts, const QString &code)
{
    const std::string wanted = code.toStdString();
    const auto it = std::find_if(layouts.begin(), layouts.end(),
                                 [&wanted](const RowLayout &l) { return l.tableCode == wanted; });
    // Points into the vector passed in, so it holds only while that vector lives unchanged.
    return it == layouts.end() ? nullptr : &*it;
}

// ---------------------------------------------------------------- filling

namespace {

// The table at index p of the run's array, or nullptr when the array does
// not reach p or holds no table there.
const clsTable *tableAt(int p)
{
    if (p < 0 || size_t(p) >= G_Tables.size())
        return nullptr;
    return G_Tables[size_t(p)].get();
}

// Title part by caption index: 1 is the first part, 2 the separator, 3 the second part. No table
// gives an empty string, so the item keeps its indent, prefix and suffix.
QString titlePart(int p, int index)
{
    const clsTable *t = tableAt(p);
    return t ? t->szCaption(index) : QString();
}

// First part, separator, second part. The separator stands only before a
// second part, whatever a table model built some other way holds.
QString fullTitle(int p)
{
    const QString second = titlePart(p, 3);
    return titlePart(p, 1) + (second.isEmpty() ? QString() : titlePart(p, 2)) + second;
}

// RowNumber returns an int, the other kinds a string. None returns an empty string, so the cell is
// still written.
QVariant rowCode(const RowCodeRule &rule, int row)
{
    switch (rule.kind) {
    case RowCodeRule::RowNumber: return row;
    case RowCodeRule::Fixed: return rule.head;
    case RowCodeRule::Running: return rule.head + QString::number(row + rule.offset) + rule.tail;
    case RowCodeRule::None: break;
    }
    return QString();
}

// Builds the item around the title the rule selects. An EarlierRow title is read back from the
// grid as finished, with that row's own indent, prefix and suffix, and this rule's texts are added
// around it.
QString itemName(const ItemRule &rule, int row, const CaptionGrid &grid)
{
    QString title;
    const int p = rule.position.At(row);
    switch (rule.source) {
    case ItemRule::Plain: break;
    case ItemRule::FirstPart: title = titlePart(p, 1); break;
    case ItemRule::SecondPart: title = titlePart(p, 3); break;
    case ItemRule::FullTitle: title = fullTitle(p); break;
    case ItemRule::EarlierRow:
        // Only a row already filled; a later one would still be empty.
        if (rule.row >= 1 && rule.row < row)
            title = grid.Cell(rule.row - 1, 2).toString();
        break;
    }
    return QString(rule.indent, u' ') + rule.prefix + title + rule.suffix;
}

} // namespace

// Rows must be filled in ascending order, since an EarlierRow item reads a cell written before it.
// Where two lines cover the same row, the later one wins.
void FillLayout(const RowLayout &layout, CaptionGrid &grid)
{
    grid.Redim(layout.rows);
    for (const LayoutLine &line : layout.lines) {
        // Keeps r within 1..rows, so that slot r - 1 never falls below 0 or past the size asked
        // for.
        for (int r = std::max(line.first, 1); r <= std::min(line.last, layout.rows); ++r) {
            grid.SetCell(r - 1, 1, rowCode(line.code, r));
            grid.SetCell(r - 1, 2, itemName(line.item, r, grid));
        }
    }
}

void FillCaptionGeneral(const QString &tableCode, CaptionGrid &grid)
{
    if (const RowLayout *layout = FindLayout(GeneralChartLayouts(), tableCode))
        FillLayout(*layout, grid);
}

void FillCaptionFinance(const QString &tableCode, CaptionGrid &grid)
{
    if (const RowLayout *layout = FindLayout(SecondChartLayouts(), tableCode))
        FillLayout(*layout, grid);
}

// The order matters: the general chart's filler goes first, the second chart's filler second.
void InstallCaptionFillers() { SetCaptionFillers(FillCaptionGeneral, FillCaptionFinance); }

} // namespace lirvane
