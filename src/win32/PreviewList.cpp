#include "win32/PreviewList.h"

#include <algorithm>
#include <cwchar>

#include "behaviour/FormDesign.h"
#include "win32/Scoped.h"
#include "win32/WideText.h"

namespace kairon::win32 {
namespace {

// Room beside a cell's text, as the list view's own fitting leaves it (design pixels).
constexpr int kCellPadding = 14;
constexpr int kHeaderPadding = 24;

// The most characters of a cell that the list view draws: it asks for a cell's text with
// room for 260 (MAX_PATH, its terminating zero included).
constexpr size_t kDrawnCell = MAX_PATH - 1;

bool IsLowSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The text in at most room characters: as it is when it fits, else cut in the middle with
// an ellipsis so that its end (a file's own name, from its last separator on) shows whole;
// a character outside the Basic Multilingual Plane is never cut in two.
std::wstring FittedCell(const std::wstring& text, size_t room)
{
    if (text.size() <= room)
        return text;
    if (room == 0)
        return {};
    const size_t separator = text.find_last_of(L"\\/");
    const size_t ownName = separator == std::wstring::npos ? 0 : text.size() - separator;
    size_t head = room - 1 - std::min(ownName, room - 1);
    if (head > 0 && IsLowSurrogate(text[head]))
        --head;
    size_t tail = text.size() - (room - 1 - head);
    if (IsLowSurrogate(text[tail]))
        ++tail;
    return text.substr(0, head) + L'\u2026' + text.substr(tail);
}

// Whether the text starts with the typed letters, case ignored.
bool StartsWithTyped(const std::wstring& text, const wchar_t* typed)
{
    const int length = lstrlenW(typed);
    return length > 0 && static_cast<int>(text.size()) >= length &&
           CompareStringOrdinal(text.c_str(), length, typed, length, TRUE) == CSTR_EQUAL;
}

} // namespace

PreviewList::PreviewList(HWND parent, int id, PreviewRows& rows) : m_rows(rows)
{
    const std::wstring name = Wide(behaviour::FindControl("PreviewListView")->accessibleName);
    m_list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, name.c_str(),
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                                 LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                             0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetModuleHandleW(nullptr), nullptr);
    ListView_SetExtendedListViewStyle(m_list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int column = 0; column < 3; ++column) {
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        std::wstring header = Wide(behaviour::kPreviewColumnHeaders[static_cast<size_t>(column)]);
        info.pszText = header.data();
        info.cx = 60;
        info.iSubItem = column;
        ListView_InsertColumn(m_list, column, &info);
    }
    m_rows.setListener(this);
}

PreviewList::~PreviewList()
{
    m_rows.setListener(nullptr);
}

int PreviewList::selectedIndex() const
{
    return ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
}

void PreviewList::selectRow(int row)
{
    ListView_SetItemState(m_list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row < 0 || row >= m_rows.count())
        return;
    ListView_SetItemState(m_list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(m_list, row, FALSE);
}

std::optional<LRESULT> PreviewList::onNotify(const NMHDR& header)
{
    if (header.hwndFrom != m_list)
        return std::nullopt;
    if (header.code == LVN_GETDISPINFOW) {
        fillCell(const_cast<LVITEMW&>(reinterpret_cast<const NMLVDISPINFOW&>(header).item));
        return 0;
    }
    // An owner-data list leaves type-ahead to its owner.
    if (header.code == LVN_ODFINDITEMW)
        return findRow(reinterpret_cast<const NMLVFINDITEMW&>(header));
    return std::nullopt;
}

void PreviewList::fillCell(LVITEMW& item)
{
    if (!(item.mask & LVIF_TEXT) || item.iItem < 0 || item.iItem >= m_rows.count() ||
        item.cchTextMax <= 0)
        return;
    const PreviewRow& row = m_rows[item.iItem];
    const std::string& text = item.iSubItem == 0   ? row.fileName
                              : item.iSubItem == 1 ? row.oldDate
                                                   : row.newDate;
    m_textBuffer = FittedCell(Wide(text), static_cast<size_t>(item.cchTextMax - 1));
    std::copy(m_textBuffer.begin(), m_textBuffer.end(), item.pszText);
    item.pszText[m_textBuffer.size()] = L'\0';
}

int PreviewList::findRow(const NMLVFINDITEMW& find) const
{
    const LVFINDINFOW& info = find.lvfi;
    const int count = m_rows.count();
    if (!(info.flags & (LVFI_STRING | LVFI_PARTIAL)) || info.psz == nullptr || count == 0)
        return -1;
    const int start = find.iStart >= 0 && find.iStart < count ? find.iStart : 0;
    const int end = info.flags & LVFI_WRAP ? start + count : count;
    for (int at = start; at < end; ++at) {
        const int row = at % count;
        const std::wstring name = Wide(m_rows.fileName(row));
        if (info.flags & LVFI_PARTIAL ? StartsWithTyped(name, info.psz)
                                      : lstrcmpiW(name.c_str(), info.psz) == 0)
            return row;
    }
    return -1;
}

void PreviewList::fontChanged(int dpi)
{
    m_dpi = dpi;
    m_widths.forgetShapes();
    fitColumns(true, true, true);
}

void PreviewList::rowsReset()
{
    ListView_SetItemCountEx(m_list, m_rows.count(), 0);
    InvalidateRect(m_list, nullptr, TRUE);
    fitColumns(true, true, true);
}

void PreviewList::rowsChanged(int firstRow, int lastRow)
{
    // Only the rows on the screen are drawn again: the list marks each row of a range
    // apart, a call to the window system each, ten thousand after a pass.
    const int top = ListView_GetTopIndex(m_list);
    const int bottom = top + ListView_GetCountPerPage(m_list);
    if (firstRow <= bottom && lastRow >= top)
        ListView_RedrawItems(m_list, std::max(firstRow, top), std::min(lastRow, bottom));
    // A column none of whose texts changed keeps its width; an exchange of rows keeps the
    // set of names.
    const unsigned columns = m_rows.announcedColumns();
    fitColumns(false, columns & PreviewRows::kOldDateColumn, columns & PreviewRows::kNewDateColumn);
}

void PreviewList::fitColumns(bool names, bool oldDates, bool newDates)
{
    int headers[3];
    {
        const ScopedGetDC dc(m_list);
        const auto measure = [&dc](const std::wstring& text) {
            SIZE size{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            return static_cast<int>(size.cx);
        };
        const ScopedSelectObject cellFont(
            dc, reinterpret_cast<HFONT>(SendMessageW(m_list, WM_GETFONT, 0, 0)));
        m_widths.fit(m_rows, names, oldDates, newDates, [&measure](const std::string& text) {
            return measure(FittedCell(Wide(text), kDrawnCell));
        });
        // A column is never narrower than its header's caption, which would show clipped; the
        // header draws it in its own font, with a wider margin than the cells.
        SelectObject(dc, reinterpret_cast<HFONT>(
                             SendMessageW(ListView_GetHeader(m_list), WM_GETFONT, 0, 0)));
        for (int column = 0; column < 3; ++column)
            headers[column] =
                measure(Wide(behaviour::kPreviewColumnHeaders[static_cast<size_t>(column)]));
    }
    const int padding = MulDiv(kCellPadding, m_dpi, 96);
    const int headerPadding = MulDiv(kHeaderPadding, m_dpi, 96);
    for (int column = 0; column < 3; ++column)
        ListView_SetColumnWidth(
            m_list, column,
            std::max(m_widths.width(column) + padding, headers[column] + headerPadding));
}

} // namespace kairon::win32
