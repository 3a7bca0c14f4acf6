/*
 * Holds the grid's cells row after row in one vector and answers the Qt views from it. Program
 * calls write straight into it and ignore coordinates outside the grid, while an editor's entry
 * arrives at setData and goes through userSetText, which checks the lock and the column type
 * before storing and emitting userChanged. Cells, captions and column types all get their size
 * from resize, so nothing can be stored before it has run. Row insertion and deletion shift cells
 * inside the vector, so its size stays the same and dataChanged is enough to refresh the views.
 */
#include "platform/spread/grid_model.h"

#include "platform/win/cellref.h"

namespace spread {

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

// Cells inside both the old and the new size keep text and lock; new ones start empty and locked.
// The copy goes cell by cell because the width is part of each position: going from 3 to 5 columns
// moves column 1, row 2 from index 3 to index 5.
void GridModel::resize(int cols, int rows)
{
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    if (cols == cols_ && rows == rows_)
        return;
    beginResetModel();
    std::vector<Cell> cells(size_t(cols) * size_t(rows));
    for (int r = 1; r <= std::min(rows, rows_); ++r)
        for (int c = 1; c <= std::min(cols, cols_); ++c)
            cells[size_t(r - 1) * size_t(cols) + size_t(c - 1)] = at(c, r);
    cells_ = std::move(cells);
    // at() computes positions with cols_, so the size may change only after the loop has read the
    // old layout.
    cols_ = cols;
    rows_ = rows;
    while (headers_.size() > cols_)
        headers_.removeLast();
    while (headers_.size() < cols_)
        headers_.append(QString());
    types_.resize(size_t(cols_));
    endResetModel();
}

void GridModel::setCellText(int col, int row, const QString &text)
{
    if (!validCell(col, row))
        return;
    Cell &cell = at(col, row);
    if (cell.text == text)
        return;
    cell.text = text;
    const QModelIndex i = index(row - 1, col - 1);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

QString GridModel::cellText(int col, int row) const
{
    return validCell(col, row) ? at(col, row).text : QString();
}

void GridModel::setHeaderText(int col, const QString &text)
{
    if (col < 1 || col > cols_ || headers_[col - 1] == text)
        return;
    headers_[col - 1] = text;
    emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
}

QString GridModel::headerText(int col) const
{
    return col >= 1 && col <= cols_ ? headers_[col - 1] : QString();
}

void GridModel::setLocked(int col, int row, bool on)
{
    if (!validCell(col, row))
        return;
    Cell &cell = at(col, row);
    if (cell.locked == on)
        return;
    cell.locked = on;
    const QModelIndex i = index(row - 1, col - 1);
    emit dataChanged(i, i, {Qt::BackgroundRole});
}

bool GridModel::isLocked(int col, int row) const
{
    return validCell(col, row) ? at(col, row).locked : true;
}

// Texts already in the column are not checked against the new type; only the alignment is
// announced as changed.
void GridModel::setColumnType(int col, const CellType &t)
{
    if (col < 1 || col > cols_)
        return;
    types_[size_t(col - 1)] = t;
    if (rows_ > 0)
        emit dataChanged(index(0, col - 1), index(rows_ - 1, col - 1), {Qt::TextAlignmentRole});
}

// The reference points into types_, so it must not be kept across a resize. A column outside the
// grid gets the default type, free text without a limit.
const CellType &GridModel::columnType(int col) const
{
    static const CellType kDefault;
    return col >= 1 && col <= cols_ ? types_[size_t(col - 1)] : kDefault;
}

void GridModel::setLockBackColor(const QColor &c)
{
    lockBack_ = c;
    if (rows_ > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::BackgroundRole});
}

// Writes *stored only when it returns true. With an integer range of 1 to 50, " 007 " is stored as
// "7", while "51" and "4x" are refused.
bool GridModel::acceptEntry(int col, const QString &entry, QString *stored) const
{
    const CellType &t = columnType(col);
    switch (t.kind) {
    case CellKind::Edit:
        *stored = t.maxLength > 0 ? entry.left(t.maxLength) : entry;
        return true;
    case CellKind::Integer: {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty()) {
            stored->clear();
            return true;
        }
        bool ok = false;
        // Parsing in 64 bits lets a number too large for int still be compared with the limits;
        // one too large even for that clears ok.
        const qlonglong v = trimmed.toLongLong(&ok);
        if (!ok || v < t.minimum || v > t.maximum)
            return false;
        *stored = QString::number(v);
        return true;
    }
    case CellKind::ComboList:
        if (!entry.isEmpty() && !t.items.contains(entry))
            return false;
        *stored = entry;
        return true;
    }
    return false;
}

bool GridModel::userSetText(int col, int row, const QString &entry)
{
    if (!validCell(col, row) || at(col, row).locked)
        return false;
    QString stored;
    if (!acceptEntry(col, entry, &stored))
        return false;
    // Compares the converted text, so typing "007" over "7" in an integer column succeeds without
    // userChanged.
    if (at(col, row).text == stored)
        return true;
    setCellText(col, row, stored);
    emit userChanged(col, row);
    return true;
}

void GridModel::rowsChanged(int first, int last)
{
    if (first > last || cols_ == 0)
        return;
    emit dataChanged(index(first - 1, 0), index(last - 1, cols_ - 1));
}

void GridModel::deleteRow(int row)
{
    if (row < 1 || row > rows_)
        return;
    // With 3 columns, deleting row 2 erases indexes 3 to 5; the blank row appended below restores
    // the size.
    const auto begin = cells_.begin() + ptrdiff_t(row - 1) * cols_;
    cells_.erase(begin, begin + cols_);
    cells_.insert(cells_.end(), size_t(cols_), Cell{});
    rowsChanged(row, rows_);
}

void GridModel::insertRow(int row)
{
    if (row < 1 || row > rows_)
        return;
    // The last row goes first, so inserting at the last row lands exactly at the new end of the
    // vector.
    cells_.erase(cells_.end() - cols_, cells_.end());
    cells_.insert(cells_.begin() + ptrdiff_t(row - 1) * cols_, size_t(cols_), Cell{});
    rowsChanged(row, rows_);
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : cols_;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int col = index.column() + 1;
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return at(col, row).text;
    case Qt::TextAlignmentRole: {
        const Qt::Alignment h = columnType(col).align == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(Qt::Alignment(h | Qt::AlignVCenter));
    }
    case Qt::BackgroundRole:
        if (at(col, row).locked && lockBack_.isValid())
            return lockBack_;
        return {};
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return userSetText(index.column() + 1, index.row() + 1, value.toString());
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Locked cells can still be selected and become current, but the views open no editor on them.
    if (!at(index.column() + 1, index.row() + 1).locked)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (o == Qt::Vertical)
        return QString::number(section + 1);
    if (section < 0 || section >= cols_)
        return {};
    const QString &h = headers_[section];
    return h.isEmpty() ? cellref::columnLetters(section) : h;
}

} // namespace spread
