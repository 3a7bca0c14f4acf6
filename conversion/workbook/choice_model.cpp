/*
 * Keeps the user's choice as three parallel lists, so that one index i gives the line, sheet
 * number and table code of the same entry. Choose replaces them as a whole; the getters answer
 * out-of-range indexes with fixed values instead of failing.
 */
#include "conversion/workbook/choice_model.h"

#include "conversion/shell/basMisc.h"

#include <algorithm>

namespace lirvane {

void ChoiceModel::ClearChoice()
{
    // DoRead and the offered lines in lstData stay as they are.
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
        // A sheet number that is no 16-bit number reads as 0, never as a
        // wrapped value that would name another sheet.
        sheets_.push_back(j < lstData[2].size() ? SafeCInt(lstData[2][j]) : qint16(0));
        tables_.push_back(j < lstData[1].size() ? lstData[1][j] : QString());
    }
    DoRead = true;
}

qint16 ChoiceModel::SelectedIndex(int i) const
{
    if (lines_.empty() || i < 0)
        return -1;
    // The 0 past the end is also the first line's position, so loops must stop at SelectedCount.
    return size_t(i) < lines_.size() ? lines_[size_t(i)] : qint16(0);
}

qint16 ChoiceModel::SheetIndex(int i) const
{
    if (lines_.empty() || i < 0)
        return -1;
    return size_t(i) < sheets_.size() ? sheets_[size_t(i)] : qint16(0);
}

QString ChoiceModel::SelectedTable(int i) const
{
    if (i < 0 || i >= tables_.size())
        return QString();
    return tables_[i];
}

} // namespace lirvane
