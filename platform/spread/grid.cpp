/*
 * Shows one table model in two views: the main view, and an overlay laid over its left edge that
 * repeats the frozen columns so that they stay put while the rest scrolls sideways. Both views
 * share the selection model, row height and vertical scroll position, and a change of column
 * width, visibility or frozen count goes through applyColumns and updateFrozen to keep them in
 * step. Columns and rows count from 1, row 0 is the header row, and model indexes count from 0.
 * The selection is kept as a list of blocks, blocks_, and applySelection pushes it to the
 * selection model after a change. Cell moves made by the code itself raise programMove_, so that
 * they are not taken for the user's and do not drop the blocks.
 */
#include "platform/spread/grid.h"

#include "platform/spread/grid_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace spread {

namespace {
// In widths of the digit 0, the unit pixelWidth converts from.
constexpr double kDefaultColWidth = 9.0;

// Run for both views, since the overlay's rows only line up with the main view's when heights and
// scroll modes are the same.
void setUpView(QTableView *v)
{
    // The views must not select by themselves; the selection comes from blocks_ through
    // applySelection.
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                       | QAbstractItemView::AnyKeyPressed);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling by item makes the scroll bar's value a row position, so copying it from one view
    // to the other brings the same row to the top.
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    v->setWordWrap(false);
    v->setCornerButtonEnabled(false);
    v->setTabKeyNavigation(true);
    v->horizontalHeader()->setSectionsClickable(false);
    v->horizontalHeader()->setHighlightSections(false);
    v->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    v->verticalHeader()->setSectionsClickable(false);
    v->verticalHeader()->setHighlightSections(false);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // changeEvent repeats this formula when the font changes; the two must agree.
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 8);
}
} // namespace

Grid::Grid(QWidget *parent) : QWidget(parent)
{
    model_ = new GridModel(this);
    selection_ = new GridSelectionModel(this, model_);

    view_ = new GridView(this, false, this);
    setUpView(view_);
    // The model is set before the selection model, because setModel installs a selection model of
    // its own that would replace the shared one.
    view_->setModel(model_);
    view_->setSelectionModel(selection_);
    view_->setItemDelegate(new GridDelegate(model_, view_));

    // The overlay is a child of the main view, so it moves with it and updateFrozen can place it
    // in the main view's coordinates.
    frozen_ = new GridView(this, true, view_);
    setUpView(frozen_);
    frozen_->setModel(model_);
    frozen_->setSelectionModel(selection_);
    frozen_->setItemDelegate(new GridDelegate(model_, frozen_));
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Focus given to the overlay goes on to the main view, so keys arrive in one place.
    frozen_->setFocusProxy(view_);
    frozen_->hide();
    view_->setOverlay(frozen_);
    view_->viewport()->stackUnder(frozen_);

    // Created after the views, so destroyed after them.
    style_ = new GridStyle;
    // A widget does not take ownership of a style set on it, so the grid has to own it.
    style_->setParent(this);
    view_->setStyle(style_);
    frozen_->setStyle(style_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);

    // The two connections do not run in circles: a scroll bar emits valueChanged only when its
    // value really changes.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(view_, &GridView::geometriesUpdated, this, &Grid::updateFrozen);
    // Sections count from 0, so with two frozen columns sections 0 and 1 pass the test. The
    // overlay is then fitted to the new total width.
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < colsFrozen_)
            frozen_->setColumnWidth(section, size);
        updateFrozen();
    });
    // A header gets its mouse events on its viewport, so the filter has to sit there and not on
    // the header.
    rowHeaderViewport_ = view_->verticalHeader()->viewport();
    rowHeaderViewport_->installEventFilter(this);
    connect(model_, &GridModel::userChanged, this, &Grid::change);
    connect(qApp, &QApplication::focusChanged, this, &Grid::onFocusChanged);
}

Grid::~Grid()
{
    // The views go first, while the grid is whole: their destruction moves
    // the focus and may end an edit.
    disconnect(qApp, nullptr, this, nullptr);
    // The application and the model outlive the views here; without these disconnects their
    // signals could still reach a grid that is being taken apart.
    disconnect(model_, nullptr, this, nullptr);
    if (rowHeaderViewport_)
        rowHeaderViewport_->removeEventFilter(this);
    rowHeaderViewport_ = nullptr;
    // The overlay goes before the main view, its parent, which would otherwise delete it and leave
    // frozen_ dangling. The pointers are nulled because updateFrozen and changeEvent test them.
    delete frozen_;
    frozen_ = nullptr;
    delete view_;
    view_ = nullptr;
}

// --- Geometry -------------------------------------------------------------

void Grid::setMaxRows(int rows)
{
    // Read before the resize, which may lose the current index. The cell is put back clamped: row
    // 50 becomes row 20 when 20 rows are left, and having no active cell (0) becomes 1.
    const int c = activeCol(), r = activeRow();
    model_->resize(model_->maxCols(), rows);
    blocks_.clear();
    applyColumns();
    if (model_->maxCols() > 0 && model_->maxRows() > 0)
        setActiveCell(std::clamp(c, 1, model_->maxCols()), std::clamp(r, 1, model_->maxRows()));
}

int Grid::maxRows() const { return model_->maxRows(); }

void Grid::setMaxCols(int cols)
{
    const int c = activeCol(), r = activeRow();
    model_->resize(cols, model_->maxRows());
    // One entry per column must be there before applyColumns, which indexes both arrays up to
    // maxCols(). Columns that stay keep their values, and added ones start visible at the default
    // width.
    widths_.resize(size_t(std::max(cols, 0)), kDefaultColWidth);
    hidden_.resize(size_t(std::max(cols, 0)), false);
    blocks_.clear();
    applyColumns();
    if (model_->maxCols() > 0 && model_->maxRows() > 0)
        setActiveCell(std::clamp(c, 1, model_->maxCols()), std::clamp(r, 1, model_->maxRows()));
}

int Grid::maxCols() const { return model_->maxCols(); }

void Grid::setColsFrozen(int n)
{
    // A count above the number of columns is kept as given; frozenWidth caps it, so it takes full
    // effect once more columns are added.
    colsFrozen_ = std::max(n, 0);
    applyColumns();
}

// Adding 0.5 before the cut to int rounds to the nearest pixel, and 5 pixels of room follow. With
// a digit 7 pixels wide, 9 characters give 63 + 5 = 68.
int Grid::pixelWidth(double chars) const
{
    const QFontMetricsF fm(font());
    return int(chars * fm.horizontalAdvance(QLatin1Char('0')) + 0.5) + 5;
}

void Grid::setColWidth(int col, double chars)
{
    if (col < 1 || col > maxCols())
        return;
    // A width of 0 still leaves the 5 pixels pixelWidth adds; only setColHidden takes a column
    // away altogether.
    widths_[size_t(col - 1)] = std::max(chars, 0.0);
    applyColumns();
}

double Grid::colWidth(int col) const
{
    return col >= 1 && col <= maxCols() ? widths_[size_t(col - 1)] : 0.0;
}

void Grid::setColHidden(int col, bool hidden)
{
    if (col < 1 || col > maxCols())
        return;
    hidden_[size_t(col - 1)] = hidden;
    applyColumns();
}

bool Grid::isColHidden(int col) const
{
    return col >= 1 && col <= maxCols() && hidden_[size_t(col - 1)];
}

// Brings both views to the state in widths_ and hidden_. Whatever changes those arrays, the frozen
// count or the font has to call it.
void Grid::applyColumns()
{
    for (int c = 1; c <= maxCols(); ++c) {
        const bool hidden = hidden_[size_t(c - 1)];
        const int px = pixelWidth(widths_[size_t(c - 1)]);
        view_->setColumnHidden(c - 1, hidden);
        // The overlay has the same columns as the main view, so all past the frozen ones are
        // hidden in it.
        frozen_->setColumnHidden(c - 1, hidden || c > colsFrozen_);
        // A hidden column gets its width when it is shown again, since setColHidden comes back
        // through here.
        if (!hidden) {
            view_->setColumnWidth(c - 1, px);
            frozen_->setColumnWidth(c - 1, px);
        }
    }
    updateFrozen();
}

// Adds up the widths the main view really has, not widths_, so a column dragged wider by its
// header counts at its dragged size. It is 0 when no frozen column is visible, and updateFrozen
// then hides the overlay.
int Grid::frozenWidth() const
{
    if (!frozen_)
        return 0;
    int w = 0;
    for (int c = 1; c <= std::min(colsFrozen_, maxCols()); ++c)
        if (!isColHidden(c))
            w += view_->columnWidth(c - 1);
    return w;
}

void Grid::updateFrozen()
{
    if (!frozen_ || !view_)
        return;
    const int w = frozenWidth();
    if (w <= 0) {
        frozen_->hide();
        return;
    }
    const int headerHeight = view_->horizontalHeader()->height();
    // Header height and row height are taken over from the main view, otherwise the rows of the
    // overlay would sit higher or lower than their neighbours.
    frozen_->horizontalHeader()->setFixedHeight(headerHeight);
    frozen_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    // Starts right of the row header and inside the frame. The viewport's height leaves out the
    // column header, so that is added: 300 + 24 gives 324.
    frozen_->setGeometry(view_->verticalHeader()->width() + view_->frameWidth(), view_->frameWidth(), w,
                         view_->viewport()->height() + headerHeight);
    frozen_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
    frozen_->show();
    frozen_->raise();
}

void Grid::setGridColor(const QColor &c)
{
    gridColor_ = c;
    style_->setGridColor(c);
    view_->viewport()->update();
    frozen_->viewport()->update();
}

void Grid::setLockBackColor(const QColor &c) { model_->setLockBackColor(c); }

QColor Grid::lockBackColor() const { return model_->lockBackColor(); }

void Grid::setReDraw(bool on)
{
    // Calls do not nest: one call with true turns drawing on again, however often it was turned
    // off.
    reDraw_ = on;
    view_->setUpdatesEnabled(on);
    frozen_->setUpdatesEnabled(on);
    if (on) {
        view_->viewport()->update();
        frozen_->viewport()->update();
    }
}

// --- Cell types -----------------------------------------------------------

namespace {
// Calls f for the column, or for each present column when col is -1. Any other number outside 1 to
// maxCols, 0 included, does nothing.
template <typename F> void forColumns(int col, int maxCols, F f)
{
    if (col == -1) {
        for (int c = 1; c <= maxCols; ++c)
            f(c);
    } else if (col >= 1 && col <= maxCols) {
        f(col);
    }
}
} // namespace

void Grid::setCellTypeEdit(int col, int maxLength, HAlign align)
{
    CellType t;
    t.kind = CellKind::Edit;
    // A negative length is stored as 0.
    t.maxLength = std::max(maxLength, 0);
    t.align = align;
    forColumns(col, maxCols(), [&](int c) { model_->setColumnType(c, t); });
}

void Grid::setCellTypeInteger(int col, int minimum, int maximum, HAlign align)
{
    CellType t;
    t.kind = CellKind::Integer;
    // Limits given the wrong way round are put in order: 10 and 1 give 1 to 10.
    t.minimum = std::min(minimum, maximum);
    t.maximum = std::max(minimum, maximum);
    t.align = align;
    forColumns(col, maxCols(), [&](int c) { model_->setColumnType(c, t); });
}

void Grid::setCellTypeComboList(int col, const QStringList &items)
{
    CellType t;
    t.kind = CellKind::ComboList;
    t.items = items;
    forColumns(col, maxCols(), [&](int c) { model_->setColumnType(c, t); });
}

CellType Grid::cellType(int col) const { return model_->columnType(col); }

// --- Texts and locks --------------------------------------------------------

void Grid::setText(int col, int row, const QString &text)
{
    if (row == 0)
        model_->setHeaderText(col, text);
    else
        model_->setCellText(col, row, text);
}

QString Grid::text(int col, int row, bool *nonEmpty) const
{
    const QString t = row == 0 ? model_->headerText(col) : model_->cellText(col, row);
    if (nonEmpty)
        *nonEmpty = !t.isEmpty();
    return t;
}

// value is overwritten in either case; when false comes back it holds the empty string.
bool Grid::getText(int col, int row, QString &value) const
{
    bool nonEmpty = false;
    value = text(col, row, &nonEmpty);
    return nonEmpty;
}

// Turns a block with -1 for "open" and ends in any order into an ordered one inside the table.
// With 5 columns and 100 rows, {2, -1, 2, -1} becomes {2, 1, 2, 100}, {4, 9, 2, 6} becomes {2, 6,
// 4, 9}, and {-1, 3, -1, 7} stays a whole-row block.
Block Grid::normalized(Block b) const
{
    // Decided first, because the column ends are filled in further down and the mark of a
    // whole-row block would be lost.
    const bool wholeRows = b.col == -1 && b.col2 == -1;
    if (b.row == -1 || b.row2 == -1) {
        if (b.row == -1)
            b.row = 1;
        if (b.row2 == -1)
            b.row2 = maxRows();
    }
    // Swapped before the clamping, not after: rows 105 to 110 of 100 come out as 105 to 100, an
    // empty block that loops and applySelection pass over. A later swap would make it a real one.
    if (b.row > b.row2)
        std::swap(b.row, b.row2);
    b.row = std::max(b.row, 1);
    b.row2 = std::min(b.row2, maxRows());
    if (wholeRows) {
        b.col = b.col2 = -1;
        return b;
    }
    if (b.col == -1)
        b.col = 1;
    if (b.col2 == -1)
        b.col2 = maxCols();
    if (b.col > b.col2)
        std::swap(b.col, b.col2);
    b.col = std::max(b.col, 1);
    b.col2 = std::min(b.col2, maxCols());
    return b;
}

void Grid::lock(int col, int row, bool on) { model_->setLocked(col, row, on); }

void Grid::lockBlock(int col, int row, int col2, int row2, bool on)
{
    const Block b = normalized({col, row, col2, row2});
    const int c1 = b.wholeRows() ? 1 : b.col, c2 = b.wholeRows() ? maxCols() : b.col2;
    for (int r = b.row; r <= b.row2; ++r)
        for (int c = c1; c <= c2; ++c)
            model_->setLocked(c, r, on);
}

bool Grid::isLocked(int col, int row) const { return model_->isLocked(col, row); }

// --- Actions --------------------------------------------------------------

void Grid::setActiveCell(int col, int row)
{
    if (!model_->validCell(col, row))
        return;
    // A counter and not a flag, so that a move made from inside another one does not end the
    // protection early. See userMovedCell.
    ++programMove_;
    // NoUpdate moves the active cell and leaves the selected blocks as they are.
    selection_->setCurrentIndex(model_->index(row - 1, col - 1), QItemSelectionModel::NoUpdate);
    --programMove_;
}

int Grid::activeCol() const
{
    const QModelIndex i = selection_->currentIndex();
    return i.isValid() ? i.column() + 1 : 0;
}

int Grid::activeRow() const
{
    const QModelIndex i = selection_->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void Grid::selectBlock(int col, int row, int col2, int row2)
{
    // An empty table has no row 1 for a block to start at.
    if (maxRows() < 1 || maxCols() < 1)
        return;
    blocks_ = {normalized({col, row, col2, row2})};
    applySelection();
}

void Grid::deleteRow(int row) { model_->deleteRow(row); }

void Grid::insertRow(int row) { model_->insertRow(row); }

void Grid::clearText(int col, int row) { model_->setCellText(col, row, QString()); }

void Grid::clearBlock(int col, int row, int col2, int row2)
{
    if (row == 0 && row2 == 0)
        return; // the header row is never cleared
    // A block starting in the header row begins at row 1 instead. Locked and hidden cells are
    // cleared too, and change is not emitted.
    clearCells(normalized({col, row == 0 ? 1 : row, col2, row2}), false, false);
}

// Expects a normalized block. Cells already empty are skipped, so with raiseChange the signal
// comes only for cells that lost a text.
void Grid::clearCells(const Block &b, bool onlyUnlockedVisible, bool raiseChange)
{
    const int c1 = b.wholeRows() ? 1 : b.col, c2 = b.wholeRows() ? maxCols() : b.col2;
    for (int r = b.row; r <= b.row2; ++r) {
        for (int c = c1; c <= c2; ++c) {
            if (onlyUnlockedVisible && (isLocked(c, r) || isColHidden(c)))
                continue;
            if (model_->cellText(c, r).isEmpty())
                continue;
            model_->setCellText(c, r, QString());
            if (raiseChange)
                emit change(c, r);
        }
    }
}

void Grid::clearSelection()
{
    blocks_.clear();
    applySelection();
}

QList<Block> Grid::selectedBlocks() const
{
    // Whole-row blocks the user let overlap count once, so that a caller
    // working through the blocks never meets a row twice.
    QList<Block> out;
    for (const Block &b : blocks_) {
        bool merged = false;
        if (b.wholeRows()) {
            for (Block &o : out) {
                // Rows that merely touch stay apart: 2 to 3 and 4 to 5 are two blocks, while 2 to
                // 5 and 4 to 8 become 2 to 8.
                if (o.wholeRows() && b.row <= o.row2 && o.row <= b.row2) {
                    o.row = std::min(o.row, b.row);
                    o.row2 = std::max(o.row2, b.row2);
                    merged = true;
                    break;
                }
            }
        }
        if (!merged)
            out.append(b);
    }
    // A merge can make two earlier blocks meet; repeat until none overlap.
    for (bool again = true; again;) {
        // Rows 1 to 2, 5 to 6 and then 2 to 5 leave 1 to 5 and 5 to 6 after the first pass, and
        // this one joins them to 1 to 6. Setting again leaves both inner loops, as removeAt shifts
        // the indexes; each round removes a block, so it ends.
        again = false;
        for (qsizetype i = 0; i < out.size() && !again; ++i)
            for (qsizetype j = i + 1; j < out.size() && !again; ++j)
                if (out[i].wholeRows() && out[j].wholeRows() && out[j].row <= out[i].row2
                    && out[i].row <= out[j].row2) {
                    out[i].row = std::min(out[i].row, out[j].row);
                    out[i].row2 = std::max(out[i].row2, out[j].row2);
                    out.removeAt(j);
                    again = true;
                }
    }
    return out;
}

void Grid::applySelection()
{
    QItemSelection sel;
    for (const Block &b : blocks_) {
        // Blocks that normalized left empty have no cells to select.
        if (b.row < 1 || b.row2 < b.row)
            continue;
        const int c1 = b.wholeRows() ? 1 : b.col, c2 = b.wholeRows() ? maxCols() : b.col2;
        sel.select(model_->index(b.row - 1, c1 - 1), model_->index(b.row2 - 1, c2 - 1));
    }
    selection_->select(sel, QItemSelectionModel::ClearAndSelect);
    view_->verticalHeader()->viewport()->update();
}

// Drops the selected blocks when the active cell moves, unless the grid is moving it itself.
void Grid::userMovedCell()
{
    if (programMove_ > 0 || blocks_.empty())
        return;
    clearSelection();
}

// --- Row header -------------------------------------------------------------

bool Grid::rowHeaderEvent(QEvent *e)
{
    // Returning true keeps the event from the header, so its own mouse handling does not run for
    // presses, moves and releases. Other events go on to it.
    QHeaderView *header = view_->verticalHeader();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *m = static_cast<QMouseEvent *>(e);
        if (m->button() != Qt::LeftButton)
            return true;
        view_->setFocus(Qt::MouseFocusReason);
        // Below the last row logicalIndexAt gives -1, which makes row 0: nothing is selected and
        // no drag begins.
        const int row = header->logicalIndexAt(m->position().toPoint()) + 1;
        if (row >= 1) {
            selectRowsByUser(row, m->modifiers(), false);
            headerDragging_ = true;
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(e);
        if (headerDragging_ && (m->buttons() & Qt::LeftButton)) {
            const int row = header->logicalIndexAt(m->position().toPoint()) + 1;
            if (row >= 1)
                selectRowsByUser(row, m->modifiers(), true);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        headerDragging_ = false;
        return true;
    default:
        return false;
    }
}

// Dragging or Shift stretches the last block from the anchor, Ctrl toggles one row, and a plain
// click selects just that row. A drag comes first, so moving with Ctrl held stretches too.
void Grid::selectRowsByUser(int row, Qt::KeyboardModifiers mods, bool drag)
{
    const auto span = [](int a, int b) { return Block{-1, std::min(a, b), -1, std::max(a, b)}; };
    if (drag || (mods & Qt::ShiftModifier)) {
        // Without an anchor from an earlier click the active row serves, or failing that the
        // clicked one. Stretching does not move the anchor, so with anchor 5 a drag to 2 gives
        // rows 2 to 5 and on to 9 gives 5 to 9.
        if (anchorRow_ < 1)
            anchorRow_ = activeRow() >= 1 ? activeRow() : row;
        if (blocks_.empty() || !blocks_.back().wholeRows())
            blocks_.push_back(span(anchorRow_, row));
        else
            blocks_.back() = span(anchorRow_, row);
    } else if (mods & Qt::ControlModifier) {
        // Ctrl adds a row, or takes a selected one out again.
        bool wasSelected = false;
        std::vector<Block> kept;
        for (const Block &b : blocks_) {
            // Blocks without the row are kept as they are. One that has it is cut around it: 3 to
            // 8 with row 5 taken out leaves 3 to 4 and 6 to 8, and a block of that single row
            // vanishes.
            if (!b.wholeRows() || row < b.row || row > b.row2) {
                kept.push_back(b);
                continue;
            }
            wasSelected = true;
            if (b.row < row)
                kept.push_back(span(b.row, row - 1));
            if (row < b.row2)
                kept.push_back(span(row + 1, b.row2));
        }
        blocks_ = std::move(kept);
        if (!wasSelected)
            blocks_.push_back(span(row, row));
        anchorRow_ = row;
    } else {
        blocks_ = {span(row, row)};
        anchorRow_ = row;
    }
    applySelection();
    // The active cell follows to the clicked row.
    const int col = activeCol() >= 1 ? activeCol() : 1;
    // Without the guard this move would count as the user's and clear the blocks just set.
    ++programMove_;
    selection_->setCurrentIndex(model_->index(row - 1, col - 1), QItemSelectionModel::NoUpdate);
    --programMove_;
}

void Grid::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // view_ is null once the destructor has deleted the views.
    if (e->type() == QEvent::FontChange && view_) {
        // Row heights and the character unit of the column widths follow the font.
        const int h = fontMetrics().height() + 8;
        view_->verticalHeader()->setDefaultSectionSize(h);
        frozen_->verticalHeader()->setDefaultSectionSize(h);
        applyColumns();
    }
}

bool Grid::eventFilter(QObject *watched, QEvent *e)
{
    if (rowHeaderViewport_ && watched == rowHeaderViewport_)
        return rowHeaderEvent(e);
    return QWidget::eventFilter(watched, e);
}

// --- Focus ------------------------------------------------------------------

bool Grid::contains(QWidget *w) const { return w && (w == this || isAncestorOf(w)); }

void Grid::onFocusChanged(QWidget *, QWidget *now)
{
    // The focus moving to another window (a menu, a combo's list, a message
    // box), to the window's menu bar (Alt and a menu's letter) or leaving the
    // application is no loss: it comes back here.
    if (!now)
        return;
    for (QWidget *w = now; w; w = w->parentWidget())
        if (qobject_cast<QMenuBar *>(w))
            return;
    if (contains(now)) {
        // focused_ makes the two signals alternate. Moving between a view and its cell editor
        // stays inside the grid and emits nothing.
        if (!focused_) {
            focused_ = true;
            emit gotFocus();
        }
        return;
    }
    // focused_ stays set here, so coming back from the other window emits no second gotFocus.
    if (now->window() != window())
        return;
    if (focused_) {
        // Cleared before the signal, so that a slot which moves the focus again meets the new
        // state.
        focused_ = false;
        emit lostFocus();
    }
}

// --- Keys -------------------------------------------------------------------

bool Grid::isOwnShortcut(int qtKey, Qt::KeyboardModifiers mods)
{
    if (qtKey == Qt::Key_Delete || qtKey == Qt::Key_Insert)
        return true;
    // Ctrl together with Alt is left out, since AltGr on many keyboards is reported as that pair
    // and types characters.
    const bool ctrl = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    return ctrl && (qtKey == Qt::Key_C || qtKey == Qt::Key_X || qtKey == Qt::Key_V);
}

// Returns true when the key is used up and the view must not see it. Slots of keyDown may change
// k: 0 swallows the key, and another code runs in its place, so 'C' turned into 'V' with Ctrl held
// pastes instead of copying.
bool Grid::handleKeyPress(int qtKey, Qt::KeyboardModifiers mods, bool)
{
    const int code = vkFromQtKey(qtKey);
    if (code == 0)
        return false;
    const int shift = shiftBits(mods);
    int k = code;
    emit keyDown(k, shift);
    if (k == 0)
        return true;
    if (k != code) {
        // The result is not looked at: the key that was pressed has been replaced, so it is used
        // up even if the new one has no action here.
        runOwnKey(k, shift);
        return true;
    }
    return runOwnKey(k, shift);
}

void Grid::handleKeyRelease(int qtKey, Qt::KeyboardModifiers mods, bool autoRepeat)
{
    // A held key produces repeated releases; only the real one is reported.
    if (autoRepeat)
        return;
    const int code = vkFromQtKey(qtKey);
    if (code == 0)
        return;
    int k = code;
    emit keyUp(k, shiftBits(mods));
}

// True means the key was one of the grid's own, even when there was nothing to copy or paste.
// Letter key codes equal the capital letters.
bool Grid::runOwnKey(int keyCode, int shift)
{
    if (!(shift & CtrlMask) || (shift & AltMask))
        return false;
    switch (keyCode) {
    case 'C':
        copy();
        return true;
    case 'X':
        cut();
        return true;
    case 'V':
        paste();
        return true;
    default:
        return false;
    }
}

void Grid::sendKey(int keyCode, int shift)
{
    const int qtKey = qtKeyFromVk(keyCode);
    const Qt::KeyboardModifiers mods = modifiersFromShift(shift);
    if (isEditing()) {
        // An open cell editor takes the key itself, as typed.
        QWidget *target = QApplication::focusWidget();
        // Only a widget inside the grid that is not one of the views can be the editor. The key
        // goes straight to it, with no keyDown or keyUp from here.
        if (qtKey != 0 && contains(target) && target != view_ && target != frozen_) {
            QKeyEvent press(QEvent::KeyPress, qtKey, mods);
            QKeyEvent release(QEvent::KeyRelease, qtKey, mods);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        }
        return;
    }
    int k = keyCode;
    emit keyDown(k, shift);
    // Unlike in handleKeyPress, a code changed by a slot still reaches the view's basic handling
    // when the grid has no action for it. The modifiers remain those passed in.
    if (k != 0 && !runOwnKey(k, shift)) {
        const int key = qtKeyFromVk(k);
        if (key != 0) {
            QKeyEvent press(QEvent::KeyPress, key, mods);
            view_->runBaseKey(&press);
        }
    }
    // keyUp reports the key as sent, whatever keyDown made of it, also when it was swallowed.
    int up = keyCode;
    emit keyUp(up, shift);
}

bool Grid::isEditing() const { return view_->editorOpen() || frozen_->editorOpen(); }

// --- Clipboard --------------------------------------------------------------

Block Grid::sourceBlock() const
{
    // Clipboard actions work on the block added last, or on the active cell when nothing is
    // selected.
    if (!blocks_.empty()) {
        Block b = blocks_.back();
        if (b.wholeRows()) {
            // Whole rows are spelled out as columns, because callers take a column below 1 to mean
            // that there is no source.
            b.col = 1;
            b.col2 = maxCols();
        }
        return b;
    }
    const int c = activeCol(), r = activeRow();
    // No active cell: callers see the 0 and do nothing.
    if (c < 1 || r < 1)
        return {0, 0, -1, -1};
    return {c, r, c, r};
}

void Grid::copy()
{
    const Block b = sourceBlock();
    if (b.col < 1 || b.row < 1)
        return;
    QStringList lines;
    for (int r = b.row; r <= b.row2; ++r) {
        QStringList cells;
        for (int c = b.col; c <= b.col2; ++c)
            if (!isColHidden(c))
                cells << model_->cellText(c, r);
        lines << cells.join(QLatin1Char('\t'));
    }
    QGuiApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

void Grid::cut()
{
    const Block b = sourceBlock();
    if (b.col < 1 || b.row < 1)
        return;
    // Has to come before the clearing. Locked cells are copied but keep their text.
    copy();
    clearCells(b, true, true);
}

void Grid::paste()
{
    const Block b = sourceBlock();
    if (b.col < 1 || b.row < 1)
        return;
    QString t = QGuiApplication::clipboard()->text();
    if (t.isEmpty())
        return;
    // Pairs go first; replacing the single \r first would turn each \r\n into two line ends and
    // put an empty row between the lines.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // A closing line end does not count as a further row, which would otherwise empty the first
    // cell of the row below the pasted ones.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The block only gives the top left corner. The text's own size decides how far it
        // reaches, and what goes past the last row or column is dropped.
        const int r = b.row + int(i);
        if (r > maxRows())
            break;
        int c = b.col;
        for (const QString &value : lines[i].split(QLatin1Char('\t'))) {
            while (c <= maxCols() && isColHidden(c))
                ++c;
            if (c > maxCols())
                break;
            // A locked cell uses up its value, so the values after it still reach their own
            // columns.
            if (!isLocked(c, r))
                model_->userSetText(c, r, value); // Change through the model
            ++c;
        }
    }
}

// --- Access for windows and tests ---------------------------------------------

QTableView *Grid::view() const { return view_; }

QTableView *Grid::frozenView() const { return frozen_; }

QHeaderView *Grid::rowHeader() const { return view_->verticalHeader(); }

QTableView *Grid::viewOf(int col) const
{
    // A frozen column is also present in the main view, but covered; the overlay is the one the
    // user sees and clicks, as long as it is shown.
    if (col >= 1 && col <= colsFrozen_ && !isColHidden(col) && frozen_->isVisible())
        return frozen_;
    return view_;
}

// The rectangle is in the viewport coordinates of the view that viewOf gives for the column, so
// mapping it has to start from that view. It is empty for a cell outside the table.
QRect Grid::cellRect(int col, int row) const
{
    if (!model_->validCell(col, row))
        return {};
    return viewOf(col)->visualRect(model_->index(row - 1, col - 1));
}

QRect Grid::rowHeaderRect(int row) const
{
    QHeaderView *h = view_->verticalHeader();
    if (row < 1 || row > maxRows())
        return {};
    // In the header's viewport coordinates, so a row scrolled off the top has a negative y.
    return QRect(0, h->sectionViewportPosition(row - 1), h->width(), h->sectionSize(row - 1));
}

} // namespace spread
