/*
 * Moves the column definitions of one table between TableColInf and an editing grid. Loading turns
 * stored codes into display texts and widths into display units, then unlocks cells according to
 * the kind of table; saving converts back and replaces the stored rows. One fixed map between grid
 * columns and stored fields serves both directions. The conversions work on a Sheet, so they serve
 * a live grid through GridSheet as well as a SheetCopy in memory. InitColumnGrid needs the field
 * definitions and must lay out the grid before the first load.
 */
#include "structure_editor/basMain.h"

#include "platform/dao/catalogue.h"
#include "platform/dao/dao.h"
#include "platform/spread/grid.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace quarno {

// ---------------------------------------------------------------- sheets

int GridSheet::maxRows() const { return grid_->maxRows(); }
QString GridSheet::text(int col, int row) const { return grid_->text(col, row); }
void GridSheet::setText(int col, int row, const QString &text) { grid_->setText(col, row, text); }
void GridSheet::lock(int col, int row, bool on) { grid_->lock(col, row, on); }
bool GridSheet::isLocked(int col, int row) const { return grid_->isLocked(col, row); }

// Negative sizes become 0, and all cells start empty and locked. locks_ takes its length from
// texts_, so the class must declare texts_ first.
SheetCopy::SheetCopy(int cols, int rows)
    : cols_(std::max(cols, 0)), rows_(std::max(rows, 0)), texts_(size_t(cols_) * size_t(rows_)),
      locks_(texts_.size(), true)
{
}

SheetCopy::SheetCopy(const spread::Grid *grid) : cols_(grid->maxCols()), rows_(grid->maxRows())
{
    texts_.resize(size_t(cols_) * size_t(rows_));
    locks_.resize(texts_.size());
    // Cells count from 1; the captions in row 0 are not copied.
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c) {
            texts_[at(c, r)] = grid->text(c, r);
            locks_[at(c, r)] = grid->isLocked(c, r);
        }
}

QString SheetCopy::text(int col, int row) const { return valid(col, row) ? texts_[at(col, row)] : QString(); }

void SheetCopy::setText(int col, int row, const QString &text)
{
    if (valid(col, row))
        texts_[at(col, row)] = text;
}

void SheetCopy::lock(int col, int row, bool on)
{
    if (valid(col, row))
        locks_[at(col, row)] = on;
}

// A cell outside the sheet counts as locked, while its text reads as empty and writes to it are
// ignored.
bool SheetCopy::isLocked(int col, int row) const { return !valid(col, row) || locks_[at(col, row)]; }

void SheetCopy::writeTo(spread::Grid *grid) const
{
    // Only the number of rows is adjusted. The grid must already have the cols_ columns written
    // below.
    if (grid->maxRows() != rows_)
        grid->setMaxRows(rows_);
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c) {
            // An unchanged text is not written again; the lock is set in either case.
            if (grid->text(c, r) != texts_[at(c, r)])
                grid->setText(c, r, texts_[at(c, r)]);
            grid->lock(c, r, locks_[at(c, r)]);
        }
}

// ---------------------------------------------------------------- columns

namespace {

// Field number by grid column (index 0 unused).
using catalogue::ColInf;
// Catalogue positions count from 0 and field numbers from 1, which leaves 0 to mean no field.
constexpr int fieldNumber(int position) { return position + 1; }
// The order must be the one InitColumnGrid produces: the nine shown fields, then the twelve hidden
// ones. Otherwise values land under the wrong caption.
const int kFieldOfColumn[kGridCols + 1] = {
    0,
    fieldNumber(ColInf::Caption),       fieldNumber(ColInf::Type),          fieldNumber(ColInf::InputWidth),
    fieldNumber(ColInf::Decimals),      fieldNumber(ColInf::DisplayWidth),  fieldNumber(ColInf::Total),
    fieldNumber(ColInf::PrintWidth),    fieldNumber(ColInf::PrintPosition), fieldNumber(ColInf::PrintCaption),
    fieldNumber(ColInf::Code),          fieldNumber(ColInf::Number),        fieldNumber(ColInf::Format),
    fieldNumber(ColInf::FieldName),     fieldNumber(ColInf::FieldType),     fieldNumber(ColInf::FieldWidth),
    fieldNumber(ColInf::FieldDecimals), fieldNumber(ColInf::Password),      fieldNumber(ColInf::NoPassword),
    fieldNumber(ColInf::Role),          fieldNumber(ColInf::Trial),         fieldNumber(ColInf::DefaultWidth),
};

QString u8(const char *s) { return QString::fromUtf8(s); }

struct Pair {
    const char *code;
    const char *text;
};
// The texts must equal the list items set in InitColumnGrid, or a chosen item would not be turned
// back into its code.
const Pair kTypes[] = {{"8", "文本"}, {"2", "整数"}, {"5", "小数"}, {"7", "日期"}};
const Pair kPositions[] = {{"0", "居左"}, {"1", "居中"}, {"2", "居右"}};

QString codeToText(const QString &code, const Pair *pairs, size_t n)
{
    const QString c = code.trimmed();
    for (size_t i = 0; i < n; ++i)
        if (c == QLatin1String(pairs[i].code))
            return u8(pairs[i].text);
    // An unknown code gives an empty text, so its cell shows blank.
    return QString();
}

QString textToCode(const QString &text, const Pair *pairs, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (text == u8(pairs[i].text))
            return QLatin1String(pairs[i].code);
    // A text without a match is returned as it is. This lets a cell that already holds a code,
    // such as "8" in the field type column, pass through a save unchanged.
    return text;
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. nearbyint obeys the current
// rounding mode, which is set for this one call and then put back for other code.
double roundHalfEven(double v)
{
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(mode);
    return r;
}

} // namespace

int FieldOfColumn(int col) { return col >= 1 && col <= kGridCols ? kFieldOfColumn[col] : 0; }

// The reverse of FieldOfColumn, with 0 for a field that has no column.
int ColumnOfField(int field)
{
    for (int c = 1; c <= kGridCols; ++c)
        if (kFieldOfColumn[c] == field)
            return c;
    return 0;
}

QString TypeText(const QString &code) { return codeToText(code, kTypes, std::size(kTypes)); }
QString TypeCode(const QString &text) { return textToCode(text, kTypes, std::size(kTypes)); }
QString PositionText(const QString &code) { return codeToText(code, kPositions, std::size(kPositions)); }
QString PositionCode(const QString &text) { return textToCode(text, kPositions, std::size(kPositions)); }

QString TotalText(const QString &code)
{
    const QString c = code.trimmed();
    // Both codes show the same text and TotalCode returns "1" for it, so a stored "0" becomes "1"
    // after a load and save.
    if (c == QLatin1String("0") || c == QLatin1String("1"))
        return u8("不合计");
    if (c == QLatin1String("2"))
        return u8("合计");
    return QString();
}

QString TotalCode(const QString &text)
{
    if (text == u8("不合计"))
        return QStringLiteral("1");
    if (text == u8("合计"))
        return QStringLiteral("2");
    return text;
}

// Stored "2.5" gives 635. Stored "5" gives 1270 and is cut to 1016, which a save writes back as
// "4.0000". Stored "200" gives 50800, beyond the 16-bit range, and returns false. On false, *shown
// is left untouched.
bool DisplayWidthShown(const QString &stored, int *shown)
{
    const auto w = dao::parseNumber(stored.trimmed());
    if (!w || !std::isfinite(*w))
        return false;
    // The small addition lifts an exact half over the edge: 100.5 becomes 100.505 and rounds to
    // 101, where half-even alone would give 100.
    const double v = roundHalfEven(*w * 254.0 + 0.005);
    if (v < -32768.0 || v > 32767.0)
        return false;
    *shown = std::min(int(v), 1016);
    return true;
}

// The reverse of DisplayWidthShown: "635" gives "2.5000". A blank or non-numeric text is returned
// unchanged.
QString DisplayWidthStored(const QString &shown)
{
    const QString t = shown.trimmed();
    if (t.isEmpty())
        return shown;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return shown;
    QString s = QString::number(v / 254.0, 'f', 4);
    // Drops the sign of a value that rounds to zero: "-0.01" would otherwise give "-0.0000".
    if (s.startsWith(u'-') && s.mid(1).toDouble() == 0.0)
        s = s.mid(1);
    return s;
}

// ---------------------------------------------------------------- layout

void InitColumnGrid(spread::Grid *grid)
{
    grid->setMaxRows(kGridRows);
    grid->setMaxCols(kGridCols);
    grid->setColsFrozen(1);
    int c = 0;
    // c counts only the fields that are shown, so the col constants used below must follow the
    // order of those fields.
    for (const FieldDefinition &f : TableColInfFields) {
        if (f.kind != 1 && f.kind != 2)
            continue;
        ++c;
        grid->setText(c, 0, f.caption);
        grid->setColWidth(c, f.width);
        // The last branch takes any other list field as a print position, so a new field of kind 2
        // needs a branch of its own.
        if (f.kind == 2) {
            QStringList items;
            if (f.name == catalogue::fieldName(catalogue::ColInf::Type))
                items = {u8("文本"), u8("整数"), u8("小数"), u8("日期")};
            else if (f.name == catalogue::fieldName(catalogue::ColInf::Total))
                items = {u8("合计"), u8("不合计")};
            else
                items = {u8("居左"), u8("居中"), u8("居右")};
            grid->setCellTypeComboList(c, items);
        } else if (c == colCaption) {
            grid->setCellTypeEdit(c, f.length, spread::HAlign::Left);
        } else if (c == colInputWidth) {
            grid->setCellTypeInteger(c, 0, 100);
        } else if (c == colDecimals) {
            grid->setCellTypeInteger(c, -1, 8);
        } else if (c == colDisplayWidth) {
            grid->setCellTypeInteger(c, 1, 1016);
        } else if (c == colPrintWidth) {
            grid->setCellTypeInteger(c, 1, 1000);
        }
        // The print caption keeps the grid's default cell: free text,
        // including the "\" of a line break.
    }
    // Goes on counting from the last shown column, which puts the hidden fields behind the visible
    // ones. They still travel with their row, so a save can write them back.
    for (const FieldDefinition &f : TableColInfFields) {
        if (f.kind != 0)
            continue;
        ++c;
        grid->setCellTypeEdit(c, f.length, spread::HAlign::Right);
        grid->setColHidden(c, true);
    }
    grid->setGridColor(QApplication::palette().color(QPalette::WindowText));
    // Four times -1 addresses the whole grid. LoadColumnDefinitions later unlocks single cells.
    grid->lockBlock(-1, -1, -1, -1, true);
}

// ---------------------------------------------------------------- load

void FillColumnSheet(Sheet &sheet, const TableValues &rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = int(i) + 1;
        // Rows beyond the sheet are dropped, so the caller must make it large enough first.
        if (r > sheet.maxRows())
            break;
        for (int c = 1; c <= kGridCols; ++c) {
            const size_t f = size_t(FieldOfColumn(c) - 1);
            // Also catches a column without a field: 0 - 1 turns into a huge size_t and is
            // skipped.
            if (f >= rows[i].size())
                continue;
            const QVariant &v = rows[i][f];
            // Null writes nothing and would leave an old text standing, which is why
            // FillColumnGrid clears the grid before the fill.
            if (!v.isValid() || v.isNull())
                continue;
            QString t = ValueText(v);
            if (c == colType)
                t = TypeText(t);
            else if (c == colTotal)
                t = TotalText(t);
            else if (c == colPrintPosition)
                t = PositionText(t);
            sheet.setText(c, r, t);
        }
    }
}

void FillColumnGrid(spread::Grid *grid, const TableValues &rows)
{
    grid->clearBlock(-1, -1, -1, -1);
    grid->setReDraw(false);
    GridSheet sheet(grid);
    FillColumnSheet(sheet, rows);
    grid->setReDraw(true);
}

bool LoadColumnDefinitions(spread::Grid *grid)
{
    // Takes back what was unlocked for the previous table, before any of the returns below.
    grid->lockBlock(-1, -1, -1, -1, true);
    if (DatabasePath.isEmpty())
        return true;

    // A table that cannot be shown leaves nothing of the previous one behind,
    // so that nothing of it can be saved under the new code.
    auto fail = [grid] {
        grid->setMaxRows(kGridRows);
        grid->clearBlock(-1, -1, -1, -1);
        grid->lockBlock(-1, -1, -1, -1, true);
        return false;
    };

    const int kind = GetTableKind();
    TableValues rows;
    if (kind == -1 || !LoadTableRows(DatabasePath, catalogue::TableColInf, TableColInfFields, rows, true))
        return fail();

    using catalogue::ColInf;
    auto field = [](const ValueRow &row, int position) { return ValueText(row[size_t(position)]); };

    // The grid row, counted from 1, of the first record with trial mark 1 or 2. It stays 0 if
    // there is none, and then the row tests below unlock no captions.
    int t = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString trial = field(rows[i], ColInf::Trial);
        if (trial == QLatin1String("1") || trial == QLatin1String("2")) {
            t = int(i) + 1;
            break;
        }
    }
    // Widths are converted before the grid is filled, so one unusable width refuses the whole
    // table instead of leaving it half shown. An empty width stays empty.
    for (ValueRow &row : rows) {
        const QString w = field(row, ColInf::DisplayWidth);
        if (w.isEmpty())
            continue;
        int shown = 0;
        if (!DisplayWidthShown(w, &shown))
            return fail();
        row[ColInf::DisplayWidth] = QString::number(shown);
    }

    // Room for every column of the table.
    grid->setMaxRows(std::max(kGridRows, int(rows.size())));
    // Locked again because rows just added were not there for the first lock.
    grid->lockBlock(-1, -1, -1, -1, true);
    FillColumnGrid(grid, rows);

    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = int(i) + 1;
        const ValueRow &d = rows[i];
        const bool userAdded = field(d, ColInf::Role) == QLatin1String("-1");
        // Everything stays locked for kind 1.
        if (kind == 1)
            continue;
        if (kind == 2) {
            // With the first trial row at 6, kind 2 opens the captions of rows 1 to 3, while kind
            // 0 below opens rows 1 to 5.
            if (r < t - 2) {
                grid->lock(colCaption, r, false);
                grid->lock(colPrintCaption, r, false);
            }
            if (userAdded)
                for (int c = colType; c <= kGridCols; ++c)
                    grid->lock(c, r, c == colDecimals && field(d, ColInf::Decimals).isEmpty());
        } else {
            if (r < t) {
                grid->lock(colCaption, r, false);
                grid->lock(colPrintCaption, r, false);
            }
            if (userAdded)
                for (int c = colType; c <= kGridCols; ++c)
                    grid->lock(c, r, c == colType || c == colInputWidth || c == colDecimals);
        }
    }
    return true;
}

// ---------------------------------------------------------------- save

bool IsRowFilled(const Sheet &sheet, int row)
{
    if (row < 1 || row > sheet.maxRows())
        return false;
    QString v;
    return sheet.getText(colCaption, row, v);
}

// Searches from the bottom, hidden columns included, so blank rows above the last used one count
// as used. An empty sheet gives 0.
int LastUsedRow(const Sheet &sheet)
{
    for (int r = sheet.maxRows(); r >= 1; --r)
        for (int c = 1; c <= kGridCols; ++c)
            if (!sheet.text(c, r).isEmpty())
                return r;
    return 0;
}

// Finds the same kind of row as t in LoadColumnDefinitions, but in a sheet that may have been
// edited since, and ignores blanks around the mark.
int FirstTrialRow(const Sheet &sheet)
{
    for (int r = 1; r <= sheet.maxRows(); ++r) {
        const QString v = sheet.text(colTrialMark, r).trimmed();
        if (v == QLatin1String("1") || v == QLatin1String("2"))
            return r;
    }
    return 0;
}

void ReadColumnGrid(const Sheet &sheet, TableValues &rows)
{
    const int n = LastUsedRow(sheet);
    rows.assign(size_t(n), ValueRow(size_t(kGridCols)));
    for (int r = 1; r <= n; ++r) {
        ValueRow &row = rows[size_t(r - 1)];
        for (int c = 1; c <= kGridCols; ++c) {
            QString v;
            const bool data = sheet.getText(c, r, v);
            switch (c) {
            case colType:
            case colFieldType: v = TypeCode(v); break;
            case colInputWidth:
                // A cell with data but only blanks becomes "-1" for any type; a cell without data
                // does so only if the row's type code is "5". That code must already be in row, so
                // the type column has to be read before this one.
                if ((data && v.trimmed().isEmpty())
                    || (!data && ValueText(row[size_t(FieldOfColumn(colType) - 1)]) == QLatin1String("5")))
                    v = QStringLiteral("-1");
                break;
            case colDecimals:
                // Zero decimals are saved as empty. On the next load of a kind 2 table, this keeps
                // the decimals cell of a user-added row locked.
                if (v.trimmed() == QLatin1String("0"))
                    v.clear();
                break;
            case colDisplayWidth: v = DisplayWidthStored(v); break;
            case colTotal: v = TotalCode(v); break;
            case colPrintPosition: v = PositionCode(v); break;
            default: break;
            }
            row[size_t(FieldOfColumn(c) - 1)] = v;
        }
    }
}

bool SaveColumnDefinitions(const Sheet &sheet)
{
    TableValues rows;
    // An empty sheet gives no rows, and the save then deletes all rows of the current table code.
    ReadColumnGrid(sheet, rows);
    return SaveTableRows(DatabasePath, catalogue::TableColInf, TableColInfFields, rows);
}

void InitNewColumnRows(Sheet &sheet, const std::vector<int> &rows, int lastRow)
{
    for (int r : rows) {
        sheet.lock(colType, r, true);
        sheet.lock(colInputWidth, r, true);
        sheet.lock(colDecimals, r, true);
        // The open table's own code: row 1 may itself be a new row.
        sheet.setText(colTableCode, r, CurrentTableCode);
        sheet.setText(colFieldFormat, r, QString());
        // The name comes from the row number: row 12 gets NewField12.
        sheet.setText(colFieldName, r, QStringLiteral("NewField") + QString::number(r));
        sheet.setText(colPassword, r, QStringLiteral("1"));
        sheet.setText(colNonPassword, r, QStringLiteral("0"));
        // The mark by which LoadColumnDefinitions later recognises a user-added row.
        sheet.setText(colRole, r, QStringLiteral("-1"));
        // Keeps the new row from being taken as the first trial row.
        sheet.setText(colTrialMark, r, QStringLiteral("0"));
    }
    // All rows up to lastRow are renumbered, not just the new ones, so that the column number
    // equals the grid row again.
    for (int r = 1; r <= lastRow; ++r)
        sheet.setText(colColumnNumber, r, QString::number(r));
}

// Gives -1 if TableInf cannot be read, 1 for a type above 2, 2 for method 27 and 0 otherwise, also
// when the code has no row. The type is tested first, so type 3 with method 27 gives 1. A blank or
// non-numeric value meets neither test.
int GetTableKind()
{
    TableValues rows;
    if (!LoadTableRows(DatabasePath, catalogue::TableInf, TableInfFields, rows, true))
        return -1;
    if (rows.empty())
        return 0;
    const auto type = dao::parseNumber(ValueText(rows[0][catalogue::Inf::Type]).trimmed());
    const auto method = dao::parseNumber(ValueText(rows[0][catalogue::Inf::Method]).trimmed());
    if (type && *type > 2)
        return 1;
    if (method && *method == 27)
        return 2;
    return 0;
}

} // namespace quarno
