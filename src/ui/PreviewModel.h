#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <string>

#include "behaviour/PreviewColumnWidths.h"
#include "core/PreviewRows.h"

namespace kairon::ui {

// Shows the preview rows ("Filename", "Old date", "New date") to a view, and keeps the
// width each column needs for its widest text.
class PreviewModel : public QAbstractTableModel, private PreviewRows::Listener {
    Q_OBJECT

  public:
    explicit PreviewModel(PreviewRows& rows, QObject* parent = nullptr);
    ~PreviewModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The font the texts are measured in.
    void setFont(const QFont& font);

    // The width of the widest text of the column, in pixels.
    int columnTextWidth(int column) const { return m_widths.width(column); }

  signals:
    // A batch of changes has ended; the column widths are up to date.
    void batchEnded();

  private:
    void rowsReset() override;
    void rowsChanged(int firstRow, int lastRow) override;
    void fit(bool names, bool oldDates, bool newDates);

    PreviewRows& m_rows;
    QFont m_font;
    behaviour::PreviewColumnWidths m_widths;
};

// The text of a file name for display; names that are not UTF-8 are shown as well as can be.
QString DisplayName(const std::string& name);

} // namespace kairon::ui
