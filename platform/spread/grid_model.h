// The cells of the grid: texts, locks and the cell type of each column.
// Grid coordinates are (column, row) counted from 1; row 0 is the header
// row. The Qt model underneath counts from 0 (model row = grid row - 1).
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <vector>

namespace spread {

enum class CellKind { Edit, Integer, ComboList };
enum class HAlign { Left, Right };

struct CellType {
    CellKind kind = CellKind::Edit;
    int maxLength = 0; // Edit: 0 = no limit
    HAlign align = HAlign::Left;
    int minimum = 0;   // Integer
    int maximum = 0;
    QStringList items; // ComboList
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);

    void resize(int cols, int rows);
    int maxCols() const { return cols_; }
    int maxRows() const { return rows_; }

    bool validCell(int col, int row) const { return col >= 1 && col <= cols_ && row >= 1 && row <= rows_; }

    // Program access: stored exactly as given, no checks, no signal but the
    // model's own dataChanged.
    void setCellText(int col, int row, const QString &text);
    QString cellText(int col, int row) const;
    void setHeaderText(int col, const QString &text);
    QString headerText(int col) const;

    void setLocked(int col, int row, bool on);
    bool isLocked(int col, int row) const;

    void setColumnType(int col, const CellType &t);
    const CellType &columnType(int col) const;

    void setLockBackColor(const QColor &c);
    QColor lockBackColor() const { return lockBack_; }

    // The text a user entry stores in the cell, or false when the column's
    // type refuses it (an integer out of range or not whole, a text that is
    // not one of the list's).
    bool acceptEntry(int col, const QString &entry, QString *stored) const;
    // A user entry: checked by the column type, stored, then userChanged when
    // the text changed. Returns whether the cell now holds the entry.
    bool userSetText(int col, int row, const QString &entry);

    void deleteRow(int row);
    void insertRow(int row);

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

signals:
    void userChanged(int col, int row);

private:
    struct Cell {
        QString text;
        bool locked = true;
    };
    Cell &at(int col, int row) { return cells_[size_t(row - 1) * size_t(cols_) + size_t(col - 1)]; }
    const Cell &at(int col, int row) const { return cells_[size_t(row - 1) * size_t(cols_) + size_t(col - 1)]; }
    void rowsChanged(int first, int last);

    int cols_ = 0;
    int rows_ = 0;
    std::vector<Cell> cells_;
    QStringList headers_;
    std::vector<CellType> types_;
    QColor lockBack_ = QColor(Qt::white);
};

} // namespace spread
