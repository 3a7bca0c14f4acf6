#include "conversion/formulas/row_layouts.h"

#include <algorithm>

namespace lirvane {

namespace {

// The table at index p of the run's array, or nullptr when the array does
// not reach p or holds no table there.
const clsTable *tableAt(int p)
{
    if (p < 0 || size_t(p) >= G_Tables.size())
        return nullptr;
    return G_Tables[size_t(p)].get();
}

QString titlePart(int p, int index)
{
    const clsTable *t = tableAt(p);
    return t ? t->szCaption(index) : QString();
}

// First part, separator, second part. The separator stands only between the
// first part and a second part: the full load sets it by the first part, so
// a title without a second part would otherwise end in a bare "--".
QString fullTitle(int p)
{
    const QString second = titlePart(p, 3);
    return titlePart(p, 1) + (second.isEmpty() ? QString() : titlePart(p, 2)) + second;
}

QVariant rowCode(const RowCodeRule &rule, int row)
{
    switch (rule.kind) {
    case RowCodeRule::RowNumber: return row;
    case RowCodeRule::Fixed: return QString::fromUtf8(rule.text);
    case RowCodeRule::Running: return QString::fromUtf8(rule.text) + QString::number(row + rule.offset);
    case RowCodeRule::None: break;
    }
    return QString();
}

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
    return QString(rule.indent, u' ') + QString::fromUtf8(rule.prefix) + title + QString::fromUtf8(rule.suffix);
}

} // namespace

const RowLayout *FindLayout(std::span<const RowLayout> layouts, const QString &code)
{
    const auto it = std::find_if(layouts.begin(), layouts.end(),
                                 [&code](const RowLayout &l) { return code == QString::fromUtf8(l.tableCode); });
    return it == layouts.end() ? nullptr : &*it;
}

void FillLayout(const RowLayout &layout, CaptionGrid &grid)
{
    grid.Redim(layout.rows);
    for (const LayoutLine &line : layout.lines) {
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

void InstallCaptionFillers() { SetCaptionFillers(FillCaptionGeneral, FillCaptionFinance); }

} // namespace lirvane
