/*
 * Supplies the Qt parts that Grid works through: a table view that serves as the scrolling view or
 * as the overlay of frozen columns, a selection model, a delegate for editors and combo arrows,
 * and a style for the line colour. Key presses go to the grid first and reach QTableView only if
 * the grid does not take them. Moves of the current cell pass through the selection model, where
 * leaveCell can stop them. Editors are chosen by column type and write back through the model's
 * setData, which has the final say on an entry.
 */
#include "platform/spread/grid_view.h"

#include "platform/spread/grid.h"
#include "platform/spread/grid_model.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>

namespace spread {

// --- GridView ---------------------------------------------------------------

GridView::GridView(Grid *grid, bool frozen, QWidget *parent)
    : QTableView(parent), grid_(grid), frozen_(frozen)
{
}

bool GridView::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        // The clipboard keys and Delete belong to the grid while it has the
        // focus, not to the window's menu shortcuts.
        if (Grid::isOwnShortcut(k->key(), k->modifiers())) {
            // Accepting the override makes Qt deliver the key as an ordinary press, which then
            // arrives in keyPressEvent, instead of triggering a shortcut.
            e->accept();
            return true;
        }
    }
    return QTableView::event(e);
}

void GridView::keyPressEvent(QKeyEvent *e)
{
    if (grid_->handleKeyPress(e->key(), e->modifiers(), e->isAutoRepeat())) {
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void GridView::keyReleaseEvent(QKeyEvent *e)
{
    grid_->handleKeyRelease(e->key(), e->modifiers(), e->isAutoRepeat());
    QTableView::keyReleaseEvent(e);
}

// The grid is told here as well as from setCurrentIndex, because a click on the cell that is
// already current changes no index and would otherwise not end the row selection.
void GridView::mousePressEvent(QMouseEvent *e)
{
    // A click on a cell moves the active cell and ends a row selection.
    if (indexAt(e->position().toPoint()).isValid())
        grid_->userMovedCell();
    QTableView::mousePressEvent(e);
}

bool GridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Cells of the frozen columns are edited in the overlay, which lies over
    // them; an editor in this view would be hidden beneath it.
    if (!frozen_ && overlay_ && index.isValid() && index.column() < grid_->colsFrozen()
        && !overlay_->isColumnHidden(index.column()) && overlay_->isVisible())
        return overlay_->editCell(index, trigger, event);
    return QTableView::edit(index, trigger, event);
}

void GridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    QScrollBar *h = horizontalScrollBar();
    const int before = h->value();
    QTableView::scrollTo(index, hint);
    if (frozen_ || index.column() < grid_->colsFrozen()) {
        // The frozen columns never scroll sideways.
        h->setValue(before);
        return;
    }
    // Keep the cell clear of the overlay of the frozen columns.
    const int covered = grid_->frozenWidth();
    const QRect r = visualRect(index);
    // If the overlay covers 120 pixels and the cell starts at 90, the scroll value drops by 30 and
    // the cell moves right to 120. This relies on the scroll bar counting in pixels.
    if (r.left() < covered)
        h->setValue(h->value() - (covered - r.left()));
}

void GridView::updateGeometries()
{
    // The base class lays out first, so receivers of the signal see the finished geometry.
    QTableView::updateGeometries();
    emit geometriesUpdated();
}

// --- GridSelectionModel -------------------------------------------------------

GridSelectionModel::GridSelectionModel(Grid *grid, QAbstractItemModel *model)
    : QItemSelectionModel(model, grid), grid_(grid)
{
}

// Asks leaveCell before the move and informs the grid after it. A cancelled move also drops the
// selection command, so the selection stays as it was. The first cell to become current has no
// predecessor, so leaveCell is not raised for it.
void GridSelectionModel::setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
{
    const QModelIndex old = currentIndex();
    if (index == old)
        return QItemSelectionModel::setCurrentIndex(index, command);
    if (old.isValid() && index.isValid()) {
        bool cancel = false;
        // cancel is passed by reference and read right after the emit, so a receiver must be
        // connected directly for its answer to count.
        emit grid_->leaveCell(old.column() + 1, old.row() + 1, index.column() + 1, index.row() + 1, cancel);
        if (cancel)
            return;
    }
    QItemSelectionModel::setCurrentIndex(index, command);
    if (index.isValid())
        grid_->userMovedCell();
}

// --- GridDelegate -------------------------------------------------------------

GridDelegate::GridDelegate(GridModel *model, QObject *parent) : QStyledItemDelegate(parent), model_(model) {}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const CellType &t = model_->columnType(index.column() + 1);
    const Qt::Alignment align = (t.align == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    switch (t.kind) {
    case CellKind::ComboList: {
        auto *combo = new QComboBox(parent);
        combo->setEditable(false);
        combo->addItems(t.items);
        // createEditor is const but the delegate's signals are not, hence the cast. As the
        // connection's context, the delegate also ends the connection when it is destroyed.
        auto *self = const_cast<GridDelegate *>(this);
        // A choice is stored at once and closes the list.
        connect(combo, &QComboBox::activated, self, [self, combo](int) {
            emit self->commitData(combo);
            emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
        });
        return combo;
    }
    case CellKind::Integer: {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setAlignment(align);
        // Limits typing to an optional sign and digits. The range is not checked until the entry
        // is stored, so a lone "-" or a number outside the limits can be typed but is refused by
        // acceptEntry.
        static const QRegularExpression kWhole(QStringLiteral("[-+]?[0-9]*"));
        edit->setValidator(new QRegularExpressionValidator(kWhole, edit));
        return edit;
    }
    case CellKind::Edit:
        break;
    }
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAlignment(align);
    if (t.maxLength > 0)
        edit->setMaxLength(t.maxLength);
    return edit;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = model_->cellText(index.column() + 1, index.row() + 1);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A text that is not in the list gives index -1, which setModelData later recognises as no
        // choice made.
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // A program text longer than the limit is shown whole; only typing
        // is limited.
        if (edit->maxLength() < text.size())
            edit->setMaxLength(int(text.size()));
        // setText also resets the modified flag, so setModelData sees it set only after the user
        // has typed.
        edit->setText(text);
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // No choice made (the cell held a text outside the list): keep it.
        if (combo->currentIndex() < 0)
            return;
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // Untouched editor: nothing to store, so a long program text is not
        // cut to the typing limit.
        if (!edit->isModified())
            return;
        // The result is not used: a refused entry leaves the old text in the cell. Once edited, a
        // 12-character program text in a column limited to 10 is cut to 10 by acceptEntry.
        model->setData(index, edit->text(), Qt::EditRole);
    }
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int col = index.column() + 1;
    const bool combo = model_->columnType(col).kind == CellKind::ComboList && !model_->isLocked(col, index.row() + 1);
    if (!combo) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A row 20 pixels high gives an arrow of 12, one 14 high an arrow of 10. At 12, the text ends
    // 16 pixels before the right edge and the arrow starts 14 before it, so they do not overlap.
    const int side = std::min(option.rect.height() - 4, 12);
    QStyleOptionViewItem textOption(option);
    textOption.rect.setRight(option.rect.right() - side - 4);
    QStyledItemDelegate::paint(painter, textOption, index);
    QStyleOption arrow;
    // initFrom fills in the widget's own rectangle and palette, so the cell's values have to be
    // set after it.
    arrow.initFrom(option.widget);
    arrow.rect = QRect(option.rect.right() - side - 2, option.rect.center().y() - side / 2, side, side);
    arrow.palette = option.palette;
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
}

// --- GridStyle ----------------------------------------------------------------

int GridStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                         QStyleHintReturn *ret) const
{
    // The table view asks the style for its line colour as an integer. Until a valid colour is
    // set, the base style answers.
    if (hint == SH_Table_GridLineColor && color_.isValid())
        return int(color_.rgba());
    return QProxyStyle::styleHint(hint, option, widget, ret);
}

} // namespace spread
