/*
 * Holds the preview's rows and gathers changes into one announcement. The setters write a row and
 * report it to touched, which widens the pending range; endUpdate passes that range to the
 * listener, at once or when the outermost update closes. Row indexes are not checked, so callers
 * must pass valid ones.
 */
#include "core/PreviewRows.h"

#include <algorithm>
#include <utility>

namespace kairon {

void PreviewRows::assign(std::vector<PreviewRow> rows)
{
    m_rows = std::move(rows);
    m_reset = true;
    if (m_updateDepth == 0)
        endUpdate();
}

void PreviewRows::setOldDate(int row, std::string text)
{
    m_rows[static_cast<size_t>(row)].oldDate = std::move(text);
    touched(row, kOldDateColumn);
}

void PreviewRows::setNewDate(int row, std::string text)
{
    m_rows[static_cast<size_t>(row)].newDate = std::move(text);
    touched(row, kNewDateColumn);
}

void PreviewRows::exchange(int rowA, int rowB)
{
    auto& a = m_rows[static_cast<size_t>(rowA)];
    auto& b = m_rows[static_cast<size_t>(rowB)];
    std::swap(a.fileName, b.fileName);
    std::swap(a.oldDate, b.oldDate);
    // One update around both calls makes a single announcement: exchanging rows 7 and 2 on its own
    // reports rowsChanged(2, 7).
    beginUpdate();
    touched(rowA, kFileNameColumn | kOldDateColumn);
    touched(rowB, kFileNameColumn | kOldDateColumn);
    endUpdate();
}

void PreviewRows::touched(int row, unsigned columns)
{
    m_changedColumns |= columns;
    m_firstChanged = m_firstChanged < 0 ? row : std::min(m_firstChanged, row);
    m_lastChanged = std::max(m_lastChanged, row);
    if (m_updateDepth == 0)
        endUpdate();
}

void PreviewRows::endUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth > 0)
        return;
    // The pending state is cleared before the listener is called, so a change made from its
    // callback starts a fresh range.
    const bool reset = std::exchange(m_reset, false);
    const int first = std::exchange(m_firstChanged, -1);
    const int last = std::exchange(m_lastChanged, -1);
    const unsigned columns = std::exchange(m_changedColumns, 0u);
    if (!m_listener)
        return;
    m_announcedColumns = reset ? kFileNameColumn | kOldDateColumn | kNewDateColumn : columns;
    if (reset)
        m_listener->rowsReset();
    else if (first >= 0)
        m_listener->rowsChanged(first, last);
}

} // namespace kairon
