// The item-view pieces under the grid: the two views (the scrolling one and
// the overlay of the frozen columns), their shared selection model that asks
// before the active cell moves, the cell editors and the grid-line style.
#pragma once

#include <QColor>
#include <QItemSelectionModel>
#include <QPointer>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QTableView>

namespace spread {

class Grid;
class GridModel;

class GridView : public QTableView {
    Q_OBJECT
public:
    GridView(Grid *grid, bool frozen, QWidget *parent);

    bool isFrozenView() const { return frozen_; }
    void setOverlay(GridView *frozen) { overlay_ = frozen; }
    bool editorOpen() const { return state() == QAbstractItemView::EditingState; }
    bool editCell(const QModelIndex &index, EditTrigger trigger, QEvent *event)
    {
        return QTableView::edit(index, trigger, event);
    }
    void runBaseKey(QKeyEvent *e) { QTableView::keyPressEvent(e); }

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    void geometriesUpdated();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void updateGeometries() override;

private:
    Grid *grid_;
    bool frozen_;
    QPointer<GridView> overlay_;
};

class GridSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    GridSelectionModel(Grid *grid, QAbstractItemModel *model);
    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;

private:
    Grid *grid_;
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(GridModel *model, QObject *parent);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // Open combo-list cells show a drop-down arrow at their right edge.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    GridModel *model_;
};

// Draws the grid lines in the grid's colour.
class GridStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    void setGridColor(const QColor &c) { color_ = c; }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override;

private:
    QColor color_;
};

} // namespace spread
