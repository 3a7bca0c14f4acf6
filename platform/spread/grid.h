// The grid control: a fixed number of rows and columns of text cells, with a
// cell type per column (edit, integer, combo list), cell locks, whole-row
// selection by the user, row insertion and deletion that keep the row count,
// its own clipboard commands and Windows-style key events.
//
// Coordinates are (column, row) counted from 1. Row 0 is the header row of
// column captions; the row headers show 1..n. Where a block is given, -1 for
// a column or row stands for all columns or all rows (the header row is never
// part of a block).
#pragma once

#include "platform/spread/grid_model.h"
#include "platform/spread/keys.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <vector>

class QHeaderView;
class QTableView;

namespace spread {

class GridView;
class GridDelegate;
class GridSelectionModel;
class GridStyle;

// A selected block. A block of whole rows has col == col2 == -1.
struct Block {
    int col = -1;
    int row = -1;
    int col2 = -1;
    int row2 = -1;
    bool wholeRows() const { return col == -1; }
    bool operator==(const Block &) const = default;
};

class Grid : public QWidget {
    Q_OBJECT
public:
    explicit Grid(QWidget *parent = nullptr);
    ~Grid() override;

    // --- Geometry -------------------------------------------------------
    void setMaxRows(int rows);
    int maxRows() const;
    void setMaxCols(int cols);
    int maxCols() const;
    // The first n columns stay in place while the grid scrolls sideways.
    void setColsFrozen(int n);
    int colsFrozen() const { return colsFrozen_; }
    // Width in characters of the grid's font.
    void setColWidth(int col, double chars);
    double colWidth(int col) const;
    void setColHidden(int col, bool hidden);
    bool isColHidden(int col) const;
    void setGridColor(const QColor &c);
    QColor gridColor() const { return gridColor_; }
    void setLockBackColor(const QColor &c);
    QColor lockBackColor() const;
    // Off: no painting until it is switched on again.
    void setReDraw(bool on);
    bool reDraw() const { return reDraw_; }

    // --- Cell types, per column (col -1: every column) ------------------
    // Free text; maxLength limits what the user types (0: no limit).
    void setCellTypeEdit(int col, int maxLength = 0, HAlign align = HAlign::Left);
    // Whole numbers from minimum to maximum, or empty.
    void setCellTypeInteger(int col, int minimum, int maximum, HAlign align = HAlign::Right);
    // A choice among fixed texts; not typed into.
    void setCellTypeComboList(int col, const QStringList &items);
    CellType cellType(int col) const;

    // --- Texts ----------------------------------------------------------
    // Stores the text exactly as given (row 0: the column caption). No type
    // check, no cut, no change event.
    void setText(int col, int row, const QString &text);
    // The cell's text; *nonEmpty tells whether the cell holds any text.
    QString text(int col, int row, bool *nonEmpty = nullptr) const;
    // Reads the cell into value; true when it holds text.
    bool getText(int col, int row, QString &value) const;

    // --- Locks ----------------------------------------------------------
    void lock(int col, int row, bool on = true);
    void lockBlock(int col, int row, int col2, int row2, bool on = true);
    bool isLocked(int col, int row) const;

    // --- Actions --------------------------------------------------------
    // Makes (col, row) the active cell; the selection stays.
    void setActiveCell(int col, int row);
    int activeCol() const;
    int activeRow() const;
    // Selects one block of cells (or whole rows with col -1) in place of
    // the present selection.
    void selectBlock(int col, int row, int col2, int row2);
    // Deletes the row: the rows below move up, an empty locked row comes in
    // at the bottom.
    void deleteRow(int row);
    // Inserts an empty locked row before row; the last row falls out.
    void insertRow(int row);
    // Clears the text of one cell / of a block. Types and locks stay; the
    // header row is never cleared; locked cells are cleared too.
    void clearText(int col, int row);
    void clearBlock(int col, int row, int col2, int row2);
    // Cancels the selection of blocks (the active cell stays).
    void clearSelection();
    bool isBlockSelected() const { return !blocks_.empty(); }
    // The selected blocks in the order they were selected.
    QList<Block> selectedBlocks() const;

    // --- Clipboard ------------------------------------------------------
    // Copies the last selected block, or the active cell, as text: cells
    // separated by tabs, rows by CR LF, visible columns only.
    void copy();
    // Copies, then clears the unlocked visible cells of the block (or the
    // active cell); Change for each cell that changed.
    void cut();
    // Pastes the clipboard text from the top left of the last selected
    // block (column 1 for whole rows) or from the active cell: right and
    // down, clipped at the edges; hidden columns take no text, locked cells
    // and entries the cell type refuses are skipped. Change for each cell
    // that changed.
    void paste();

    // Runs a key through the grid's key path (KeyDown, the grid's own
    // handling, KeyUp) at once, as menu and toolbar commands need.
    void sendKey(int keyCode, int shift = 0);

    bool isEditing() const;

    // --- For windows and tests ------------------------------------------
    // Width in pixels that the frozen columns cover.
    int frozenWidth() const;
    QTableView *view() const;       // the scrolling view
    QTableView *frozenView() const; // the overlay of the frozen columns
    QHeaderView *rowHeader() const;
    // The view showing the column and the cell's rectangle in its viewport.
    QTableView *viewOf(int col) const;
    QRect cellRect(int col, int row) const;
    // The row header's section rectangle in its viewport.
    QRect rowHeaderRect(int row) const;
    GridModel *model() const { return model_; }

signals:
    // The user changed the cell's text (editor, cut, paste).
    void change(int col, int row);
    // Before the grid handles a key; set keyCode to 0 to swallow it.
    void keyDown(int &keyCode, int shift);
    void keyUp(int &keyCode, int shift);
    void gotFocus();
    void lostFocus();
    // Before the active cell moves; cancel keeps it where it is.
    void leaveCell(int col, int row, int newCol, int newRow, bool &cancel);

private:
    friend class GridView;
    friend class GridSelectionModel;

    // Key path of the views.
    bool handleKeyPress(int qtKey, Qt::KeyboardModifiers mods, bool autoRepeat);
    void handleKeyRelease(int qtKey, Qt::KeyboardModifiers mods, bool autoRepeat);
    bool runOwnKey(int keyCode, int shift);
    static bool isOwnShortcut(int qtKey, Qt::KeyboardModifiers mods);

    // Row header mouse handling.
    bool rowHeaderEvent(QEvent *e);
    void selectRowsByUser(int row, Qt::KeyboardModifiers mods, bool drag);
    void applySelection();
    void userMovedCell();

    void onFocusChanged(QWidget *old, QWidget *now);
    bool contains(QWidget *w) const;

    void updateFrozen();
    void applyColumns();
    int pixelWidth(double chars) const;
    Block normalized(Block b) const;
    Block sourceBlock() const;
    void clearCells(const Block &b, bool onlyUnlockedVisible, bool raiseChange);

    bool eventFilter(QObject *watched, QEvent *e) override;
    void changeEvent(QEvent *e) override;

    GridModel *model_ = nullptr;
    GridView *view_ = nullptr;
    GridView *frozen_ = nullptr;
    GridSelectionModel *selection_ = nullptr;
    GridStyle *style_ = nullptr;
    QWidget *rowHeaderViewport_ = nullptr;
    int colsFrozen_ = 0;
    std::vector<double> widths_;
    std::vector<bool> hidden_;
    QColor gridColor_;
    bool reDraw_ = true;
    bool focused_ = false;
    int programMove_ = 0;
    std::vector<Block> blocks_;
    int anchorRow_ = 0;
    bool headerDragging_ = false;
};

} // namespace spread
