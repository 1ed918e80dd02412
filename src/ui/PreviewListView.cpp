#include "ui/PreviewListView.h"

#include <QHeaderView>
#include <QMouseEvent>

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
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows()
                                                  : QModelIndexList{};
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

void PreviewListView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listClicked();
}

void PreviewListView::fitColumns()
{
    if (!m_model)
        return;
    // Room for the cell's margins around the text.
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
    for (int column = 0; column < 3; ++column)
        setColumnWidth(column, m_model->columnTextWidth(column) + padding);
}

} // namespace kairon::ui
