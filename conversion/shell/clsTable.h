// The appraisal-table model and the table array of a run.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace lirvane {

// The fixed rows of a summary table: columns 1 to 4 (1 row code, 2 item
// name), row slots 0 to N; layout row r lies in slot r - 1 and slot N stays
// empty, so N (UpperBound) is the number of layout rows.
class CaptionGrid {
public:
    CaptionGrid() { Reset(); }
    // Back to the single empty slot 0 (N = 0).
    void Reset() { slots_.assign(1, Slot{}); }
    // Resizes to the slots 0 to n, keeping the values of the slots kept.
    void Redim(int n);
    int UpperBound() const { return int(slots_.size()) - 1; }
    // Column 1..4 of slot; throws std::out_of_range outside the grid.
    QVariant Cell(int slot, int col) const;
    void SetCell(int slot, int col, const QVariant &value);

private:
    using Slot = std::array<QVariant, 5>;
    std::vector<Slot> slots_;
};

// The fillers of the fixed row layouts of the two charts of accounts: they
// leave the grid with the layout of the code (N = 0 when they know none).
using CaptionFiller = void (*)(const QString &tableCode, CaptionGrid &grid);
void SetCaptionFillers(CaptionFiller general, CaptionFiller finance);

class clsTable {
public:
    void SetTableName(const QString &cTableName) { name_ = cTableName; }
    QString TableName() const { return name_; }
    void SetSystemCode(qint16 iSystemCode) { systemCode_ = iSystemCode; }
    void SetFather(const QString &szFather) { father_ = szFather; }
    QString Father() const { return father_; }
    void SetFatherRow(qint16 iFatherRow) { fatherRow_ = iFatherRow; }
    qint16 FatherRow() const { return fatherRow_; }
    void SetTableType(qint16 iTableType) { type_ = iTableType; }
    qint16 TableType() const { return type_; }
    bool DataFlg() const { return false; }
    void SetCalcMode(qint16 iCalcMode) { calcMode_ = iCalcMode; }
    qint16 CalcMode() const { return calcMode_; }

    // Title parts 0..4 (0 sheet name, 1 first part, 2 separator, 3 second,
    // 4 third part); any other index throws std::out_of_range.
    QString szCaption(int iIndex) const;
    void SetSzCaption(int iIndex, const QString &szCaptionStr);

    // Column iCol (1..4) of layout row iRow (1..N) of a summary table, as
    // text; "" for a table with free rows (but "Table07-01" under chart 0)
    // and for any cell outside the layout.
    QString szCaptionData(int iCol, int iRow) const;
    qint16 TableRow() const;
    qint16 SumRow() const;
    qint16 ReadTableRow() const;
    // Sum column 0..2; any other index throws std::out_of_range.
    qint16 SumCol(int iIndex) const;
    qint16 InputRow() const;

    // Lays out the fixed rows for the run's chart and sets the sum columns;
    // iMaxCol is the index of the table's last column.
    void InitTableCaption(qint16 iMaxCol);

private:
    QString name_;
    qint16 systemCode_ = 0;
    QString father_;
    qint16 fatherRow_ = 0;
    qint16 type_ = 0;
    qint16 calcMode_ = 0;
    std::array<QString, 5> caption_;
    std::array<qint16, 3> sumCol_{};
    CaptionGrid grid_;
};

// The table array of the run: index p holds the p-th table of TableInf in
// code order ("Table01" counting as 1); empty entries are nullptr.
extern std::vector<std::unique_ptr<clsTable>> G_Tables;
// The table at index p; throws std::out_of_range for an index outside the
// array or an empty entry.
clsTable &TableAt(int p);

// Builds G_Tables from the texts of MakeTableInfRequest (n rows of f
// fields): indexes 2..n+1; throws std::invalid_argument for a type, parent
// row or calculation mode that is no number.
void CreateTableList(int n, int f, const QStringList &values);
// As CreateTableList from MakeTableInfRequestAll: indexes 1..n.
void CreateTableListAll(int n, int f, const QStringList &values);

// Reads the catalogue of the project database file (in the data folder)
// into G_Tables, which is emptied first. Returns the number of tables, 0
// when the database cannot be opened or has no table, -1 on an error.
// opened, when given, tells whether the database could be opened at all
// (when it could not, the user has been told why).
int LoadTables(const QString &file, bool *opened = nullptr);
int LoadTablesAll(const QString &file, bool *opened = nullptr);

} // namespace lirvane
