#pragma once

#include <string>
#include <vector>

namespace kairon {

// One preview row: the FileList entry and its two date texts.
struct PreviewRow {
    std::string fileName;
    std::string oldDate;
    std::string newDate;
};

// The FileList and the preview rows in one: row i always shows entry i. Changes made
// inside an update are announced once, when the outermost update ends.
class PreviewRows {
  public:
    // Told about changed rows; the window's model is the one listener.
    class Listener {
      public:
        virtual ~Listener() = default;
        virtual void rowsReset() = 0;
        virtual void rowsChanged(int firstRow, int lastRow) = 0;
    };

    void setListener(Listener* listener) { m_listener = listener; }

    int count() const { return static_cast<int>(m_rows.size()); }
    const PreviewRow& operator[](int row) const { return m_rows[static_cast<size_t>(row)]; }
    const std::string& fileName(int row) const { return (*this)[row].fileName; }

    // Replaces every row (and so the FileList).
    void assign(std::vector<PreviewRow> rows);

    // Releases the FileList and its rows.
    void clear() { assign({}); }

    void setOldDate(int row, std::string text);
    void setNewDate(int row, std::string text);

    // Exchanges the file names and Old dates of two rows; the New dates stay in place.
    void exchange(int rowA, int rowB);

    // Holds back announcements until the matching endUpdate.
    void beginUpdate() { ++m_updateDepth; }
    void endUpdate();

    // The columns of the row texts (file name, Old date, New date) as bits of a mask.
    static constexpr unsigned kFileNameColumn = 1, kOldDateColumn = 2, kNewDateColumn = 4;

    // Which columns the change being announced touched (every one for a reset); valid
    // while the listener is told.
    unsigned announcedColumns() const { return m_announcedColumns; }

  private:
    void touched(int row, unsigned columns);

    std::vector<PreviewRow> m_rows;
    Listener* m_listener = nullptr;
    int m_updateDepth = 0;
    bool m_reset = false;
    int m_firstChanged = -1;
    int m_lastChanged = -1;
    unsigned m_changedColumns = 0;
    unsigned m_announcedColumns = 0;
};

// Begins an update of the rows and ends it however the scope is left.
class RowsUpdate {
  public:
    explicit RowsUpdate(PreviewRows& rows, bool active = true) : m_rows(active ? &rows : nullptr)
    {
        if (m_rows)
            m_rows->beginUpdate();
    }
    ~RowsUpdate()
    {
        if (m_rows)
            m_rows->endUpdate();
    }
    RowsUpdate(const RowsUpdate&) = delete;
    RowsUpdate& operator=(const RowsUpdate&) = delete;

  private:
    PreviewRows* m_rows;
};

} // namespace kairon
