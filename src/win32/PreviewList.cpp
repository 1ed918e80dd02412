#include "win32/PreviewList.h"

#include <algorithm>
#include <cwchar>

#include "win32/WideText.h"

namespace kairon::win32 {
namespace {

const wchar_t* const kHeaders[] = {L"Filename", L"Old date", L"New date"};

// Room beside a cell's text, as the list view's own fitting leaves it (design pixels).
constexpr int kCellPadding = 14;
constexpr int kHeaderPadding = 24;

// The widest name is looked for among at most this many of the longest names.
constexpr size_t kNamesMeasured = 256;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Date texts differ from row to row only in their digits, which share one width in the
// fonts in use: a text's shape (digits as 0) decides its width.
bool HasShape(const std::string& text, const std::string& shape)
{
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != shape[i] && !(IsDigit(text[i]) && shape[i] == '0'))
            return false;
    return true;
}

std::string Shape(std::string text)
{
    std::replace_if(text.begin(), text.end(), IsDigit, '0');
    return text;
}

// The rows whose names are measured: the longest few (measuring every name of a long
// list is slow, and a much shorter name is not the widest).
std::vector<int> NamesToMeasure(const PreviewRows& rows)
{
    size_t longest = 0;
    for (int i = 0; i < rows.count(); ++i)
        longest = std::max(longest, rows.fileName(i).size());
    std::vector<int> chosen;
    for (int i = 0; i < rows.count(); ++i)
        if (rows.fileName(i).size() * 4 >= longest * 3)
            chosen.push_back(i);
    if (chosen.size() > kNamesMeasured) {
        const auto longer = [&rows](int a, int b) {
            return rows.fileName(a).size() > rows.fileName(b).size();
        };
        std::nth_element(chosen.begin(), chosen.begin() + kNamesMeasured, chosen.end(), longer);
        chosen.resize(kNamesMeasured);
    }
    return chosen;
}

} // namespace

PreviewList::PreviewList(HWND parent, int id, PreviewRows& rows) : m_rows(rows)
{
    m_list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"Preview",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                                 LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                             0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetModuleHandleW(nullptr), nullptr);
    ListView_SetExtendedListViewStyle(m_list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int column = 0; column < 3; ++column) {
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        info.pszText = const_cast<wchar_t*>(kHeaders[column]);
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

bool PreviewList::onNotify(const NMHDR& header)
{
    if (header.hwndFrom != m_list || header.code != LVN_GETDISPINFOW)
        return false;
    auto& item = const_cast<LVITEMW&>(reinterpret_cast<const NMLVDISPINFOW&>(header).item);
    if (!(item.mask & LVIF_TEXT) || item.iItem < 0 || item.iItem >= m_rows.count() ||
        item.cchTextMax <= 0)
        return true;
    const PreviewRow& row = m_rows[item.iItem];
    const std::string& text = item.iSubItem == 0   ? row.fileName
                              : item.iSubItem == 1 ? row.oldDate
                                                   : row.newDate;
    m_textBuffer = Wide(text);
    const size_t count = std::min(m_textBuffer.size(), static_cast<size_t>(item.cchTextMax - 1));
    std::copy_n(m_textBuffer.begin(), count, item.pszText);
    item.pszText[count] = L'\0';
    return true;
}

void PreviewList::fontChanged(int dpi)
{
    m_dpi = dpi;
    m_dateShapeWidths.clear();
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
    ListView_RedrawItems(m_list, firstRow, lastRow);
    // A column none of whose texts changed keeps its width; an exchange of rows keeps the
    // set of names.
    const unsigned columns = m_rows.announcedColumns();
    fitColumns(false, columns & PreviewRows::kOldDateColumn, columns & PreviewRows::kNewDateColumn);
}

void PreviewList::fitColumns(bool names, bool oldDates, bool newDates)
{
    const HDC dc = GetDC(m_list);
    const HGDIOBJ former =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(m_list, WM_GETFONT, 0, 0)));
    if (names) {
        m_widths[0] = 0;
        for (int i : NamesToMeasure(m_rows))
            m_widths[0] = std::max(m_widths[0], textWidth(dc, m_rows.fileName(i)));
    }
    int oldWidest = 0, newWidest = 0;
    for (int i = 0; i < m_rows.count() && (oldDates || newDates); ++i) {
        if (oldDates)
            oldWidest = std::max(oldWidest, dateWidth(dc, m_rows[i].oldDate));
        if (newDates)
            newWidest = std::max(newWidest, dateWidth(dc, m_rows[i].newDate));
    }
    if (oldDates)
        m_widths[1] = oldWidest;
    if (newDates)
        m_widths[2] = newWidest;
    // A column is never narrower than its header's caption, which would show clipped; the
    // header draws it in its own font.
    int headers[3];
    const HWND header = ListView_GetHeader(m_list);
    const HGDIOBJ listFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
    for (int column = 0; column < 3; ++column) {
        SIZE size{};
        GetTextExtentPoint32W(dc, kHeaders[column], static_cast<int>(wcslen(kHeaders[column])),
                              &size);
        headers[column] = size.cx;
    }
    SelectObject(dc, listFont);
    SelectObject(dc, former);
    ReleaseDC(m_list, dc);
    const int padding = MulDiv(kCellPadding, m_dpi, 96);
    // The header draws its caption with a wider margin than the cells (and a sort mark's room).
    const int headerPadding = MulDiv(kHeaderPadding, m_dpi, 96);
    for (int column = 0; column < 3; ++column) {
        LVCOLUMNW info{};
        info.mask = LVCF_WIDTH;
        info.cx = std::max(m_widths[column] + padding, headers[column] + headerPadding);
        ListView_SetColumn(m_list, column, &info);
    }
}

int PreviewList::textWidth(HDC dc, const std::string& text) const
{
    const std::wstring wide = Wide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

int PreviewList::dateWidth(HDC dc, const std::string& text)
{
    // Few shapes occur, and the one found last is nearly always the next one's too.
    for (auto it = m_dateShapeWidths.rbegin(); it != m_dateShapeWidths.rend(); ++it) {
        if (!HasShape(text, it->shape))
            continue;
        if (it != m_dateShapeWidths.rbegin())
            std::iter_swap(it, m_dateShapeWidths.rbegin());
        return m_dateShapeWidths.back().width;
    }
    const int width = textWidth(dc, text);
    m_dateShapeWidths.push_back({Shape(text), width});
    return width;
}

} // namespace kairon::win32
