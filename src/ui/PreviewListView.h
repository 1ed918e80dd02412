#pragma once

#include <QTreeView>

namespace kairon::ui {

class PreviewModel;

// The report-style preview list: whole rows selected, at most one, no sorting, no editing;
// its columns are fitted to their widest texts whenever a batch of changes ends.
class PreviewListView : public QTreeView {
    Q_OBJECT

  public:
    explicit PreviewListView(QWidget* parent = nullptr);

    void setPreviewModel(PreviewModel* model);

    // The selected row, or -1 when none is selected.
    int selectedIndex() const;

    // Makes the row the selected and the current one (-1 clears the selection).
    void selectRow(int row);

  signals:
    // A mouse click on the list, after the list has handled it.
    void listClicked();

  protected:
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

  private:
    void fitColumns();

    PreviewModel* m_model = nullptr;
};

} // namespace kairon::ui
