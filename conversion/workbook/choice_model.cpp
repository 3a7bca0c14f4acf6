#include "conversion/workbook/choice_model.h"

#include "platform/win/numbers.h"

#include <algorithm>

namespace lirvane {

void ChoiceModel::ClearChoice()
{
    chosen_ = false;
    lines_.clear();
    sheets_.clear();
    tables_.clear();
}

void ChoiceModel::Choose(std::vector<int> lines)
{
    ClearChoice();
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    for (int j : lines) {
        if (j < 0 || j >= lstData[0].size())
            continue;
        lines_.push_back(qint16(j));
        sheets_.push_back(j < lstData[2].size() ? qint16(win::parseNumber(lstData[2][j]).value_or(0)) : qint16(0));
        tables_.push_back(j < lstData[1].size() ? lstData[1][j] : QString());
    }
    chosen_ = true;
    DoRead = true;
}

qint16 ChoiceModel::SelectedIndex(int i) const
{
    if (!chosen_ || i < 0)
        return -1;
    return size_t(i) < lines_.size() ? lines_[size_t(i)] : qint16(0);
}

qint16 ChoiceModel::SheetIndex(int i) const
{
    if (!chosen_ || i < 0)
        return -1;
    return size_t(i) < sheets_.size() ? sheets_[size_t(i)] : qint16(0);
}

QString ChoiceModel::SelectedTable(int i) const
{
    if (!chosen_ || i < 0 || size_t(i) >= size_t(tables_.size()))
        return QString();
    return tables_[i];
}

} // namespace lirvane
