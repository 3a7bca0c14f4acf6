// What a table choice dialog offers and what the user chose in it. The run's
// list filler writes the lines, the dialog shows them and records the user's
// choice, and the run's steps read the chosen entries after the dialog has
// closed, for as long as the run lasts.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace lirvane {

class ChoiceModel {
public:
    // The dialog's caption; the import's list filler appends the kind of tables.
    QString Caption;
    // 0: the visible lines; 1: the table code of each line; 2: the sheet
    // number of each line as decimal text (imports only; empty for exports).
    std::array<QStringList, 3> lstData;
    // How many work-list entries the run offers; the list filler reads it.
    qint16 ListCount = 0;
    // True only when the dialog was closed with "执行" (or a double click).
    bool DoRead = false;

    // Empties the chosen entries; SelectedIndex then answers -1.
    void ClearChoice();
    // Records the lines selected (positions in lstData[0], any order) as the
    // user's choice, in list order, and sets DoRead.
    void Choose(std::vector<int> lines);

    // The number of lines chosen at the last Choose.
    qint16 SelectedCount() const { return qint16(lines_.size()); }
    // The line position of the i-th chosen line; 0 past the last; -1 when
    // no line has been chosen since the entries were last emptied (a Choose
    // of no line included), or i < 0.
    qint16 SelectedIndex(int i) const;
    // The sheet number of the i-th chosen line (from lstData[2], read as a
    // 16-bit number, 0 when it is none); 0 past the last; -1 as SelectedIndex.
    qint16 SheetIndex(int i) const;
    // The table code of the i-th chosen line; "" past the last or when none.
    QString SelectedTable(int i) const;

private:
    std::vector<qint16> lines_;
    std::vector<qint16> sheets_;
    QStringList tables_;
};

} // namespace lirvane
