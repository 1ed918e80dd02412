#include "ui/PreviewListView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

#include "ui/PreviewModel.h"

namespace kairon::ui {

PreviewListView::PreviewListView(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
}

void PreviewListView::setPreviewModel(PreviewModel* model)
{
    m_model = model;
    setModel(model);
    model->setFont(font());
    connect(model, &PreviewModel::batchEnded, this, &PreviewListView::fitColumns);
    fitColumns();
}

int PreviewListView::selectedIndex() const
{
    const QModelIndexList rows =
        selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
    return rows.isEmpty() ? -1 : rows.first().row();
}

void PreviewListView::selectRow(int row)
{
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

void PreviewListView::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_model) {
        m_model->setFont(font());
        fitColumns();
    }
}

void PreviewListView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listClicked();
}

void PreviewListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles)
{
    // The tree view works out the area of a change row by row, which for a pass over
    // every row of a long list costs more than the pass; rows out of sight need no
    // repaint, so only the changed rows in sight are handed on.
    const QModelIndex firstShown = indexAt(QPoint(0, 0));
    if (!topLeft.isValid() || !bottomRight.isValid() || !firstShown.isValid())
        return QTreeView::dataChanged(topLeft, bottomRight, roles);
    const QModelIndex lastShown = indexAt(QPoint(0, viewport()->height() - 1));
    const int lastShownRow = lastShown.isValid() ? lastShown.row() : model()->rowCount() - 1;
    const int first = std::max(topLeft.row(), firstShown.row());
    const int last = std::min(bottomRight.row(), lastShownRow);
    if (first > last)
        return;
    QTreeView::dataChanged(topLeft.siblingAtRow(first), bottomRight.siblingAtRow(last), roles);
}

void PreviewListView::fitColumns()
{
    if (!m_model)
        return;
    // Room for the cell's margins around the text.
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
    // A column is never narrower than its header's caption, which would show clipped (in the
    // empty list a long first reading shows); the header measures it with its own margins.
    for (int column = 0; column < 3; ++column)
        setColumnWidth(column, std::max(m_model->columnTextWidth(column) + padding,
                                        header()->sectionSizeHint(column)));
}

} // namespace kairon::ui
