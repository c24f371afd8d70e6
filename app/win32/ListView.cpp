#include "app/win32/ListView.h"

#include "app/behaviour/FormDescription.h"
#include "app/win32/Utf.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <array>

namespace pelmora {

namespace {

// Long tooltips wrap at this width (96 dpi).
constexpr int kToolTipWidth = 600;
// The tooltip control's text buffer (INFOTIPSIZE), its terminating NUL included.
constexpr int kToolTipCharacters = 1024;
constexpr int kLinkColumn = 2;

template <typename T> void Report(const std::function<T>& event, auto... arguments)
{
    if (event)
        event(arguments...);
}

} // namespace

void TListView::Create(HWND parent, int id, UINT dpi, TEvents events)
{
    FEvents = std::move(events);
    FHandle = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | LVS_REPORT |
                                  LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA,
                              0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
    ListView_SetExtendedListViewStyle(FHandle, LVS_EX_FULLROWSELECT);
    for (int column = 0; column < kColumnCount; ++column) {
        const TFormColumn& described = kListView1Columns[size_t(column)];
        std::wstring caption = Wide(described.Caption);
        LVCOLUMNW item{};
        item.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        item.pszText = caption.data();
        item.cx = MulDiv(described.Width, int(dpi), 96);
        item.iSubItem = column;
        SendMessageW(FHandle, LVM_INSERTCOLUMNW, WPARAM(column), LPARAM(&item));
    }
    CreateToolTip(parent, dpi);
}

void TListView::CreateToolTip(HWND parent, UINT dpi)
{
    FToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    // One tool over the whole list; its text asked for as the mouse comes to each cell. The
    // requests go to the parent, which hands them here.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = parent;
    tool.uId = reinterpret_cast<UINT_PTR>(FHandle);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(FToolTip, TTM_ADDTOOLW, 0, LPARAM(&tool));
    SendMessageW(FToolTip, TTM_SETMAXTIPWIDTH, 0, MulDiv(kToolTipWidth, int(dpi), 96));
}

void TListView::SetFont(HFONT font)
{
    SendMessageW(FHandle, WM_SETFONT, WPARAM(font), TRUE);
    SendMessageW(FToolTip, WM_SETFONT, WPARAM(font), TRUE);
}

bool TListView::Notify(NMHDR& header)
{
    if (header.hwndFrom == FHandle) {
        switch (header.code) {
        case NM_DBLCLK:
            Report(FEvents.DblClick);
            break;
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            if ((change.uChanged & LVIF_STATE)
                && ((change.uOldState ^ change.uNewState) & LVIS_SELECTED))
                Report(FEvents.SelectionChanged);
            break;
        }
        case LVN_GETDISPINFOW:
            FillCell(reinterpret_cast<NMLVDISPINFOW&>(header).item);
            break;
        case LVN_COLUMNCLICK:
            Report(FEvents.ColumnClick, reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
            break;
        default:
            break;
        }
        return true;
    }
    if (header.hwndFrom == FToolTip && FToolTip) {
        if (header.code == TTN_GETDISPINFOW)
            FillToolTip(header);
        return true;
    }
    const HWND columnHeader = ListView_GetHeader(FHandle);
    if (header.hwndFrom != columnHeader || !columnHeader)
        return false;
    HeaderNotify(header);
    return true;
}

void TListView::FillCell(LVITEMW& item) const
{
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0)
        return;
    item.pszText[0] = L'\0';
    const int listed = ListedRow(item.iItem);
    if (listed < 0 || item.iSubItem < 0 || item.iSubItem >= kColumnCount)
        return;
    const std::wstring text = Wide(FOrder->Cell(listed, item.iSubItem));
    const size_t copied = std::min(text.size(), size_t(item.cchTextMax) - 1);
    std::copy_n(text.data(), copied, item.pszText);
    item.pszText[copied] = L'\0';
}

void TListView::FillToolTip(NMHDR& header)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(FHandle, &cursor);
    FTipText = Wide(CellToolTipAt(cursor));
    // The control shows at most its buffer's worth; a longer text ends in an ellipsis.
    if (FTipText.size() >= size_t(kToolTipCharacters)) {
        FTipText.resize(size_t(kToolTipCharacters) - 2);
        if (IS_HIGH_SURROGATE(FTipText.back()))
            FTipText.pop_back();
        FTipText += L'\u2026';
    }
    reinterpret_cast<NMTTDISPINFOW&>(header).lpszText = FTipText.data();
}

void TListView::HeaderNotify(const NMHDR& header)
{
    const auto& item = reinterpret_cast<const NMHEADERW&>(header);
    const bool changed = header.code == HDN_ITEMCHANGEDW || header.code == HDN_ITEMCHANGEDA;
    if (changed && item.pitem && (item.pitem->mask & HDI_WIDTH))
        Report(FEvents.ColumnResized, item.iItem, item.pitem->cxy);
    if (header.code == HDN_DIVIDERDBLCLICKW || header.code == HDN_DIVIDERDBLCLICKA) {
        // The list measures its caption and cells; the window decides the width.
        SendMessageW(FHandle, LVM_SETCOLUMNWIDTH, WPARAM(item.iItem), LVSCW_AUTOSIZE_USEHEADER);
        const int content = int(SendMessageW(FHandle, LVM_GETCOLUMNWIDTH, WPARAM(item.iItem), 0));
        Report(FEvents.DividerDblClick, item.iItem, content);
    }
}

void TListView::TrackMouse(const MSG& message)
{
    if (message.message != WM_MOUSEMOVE || message.hwnd != FHandle)
        return;
    const POINT at{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
    const std::pair<int, int> cell = CellAt(at);
    if (cell != FTipCell) {
        FTipCell = cell;
        SendMessageW(FToolTip, TTM_POP, 0, 0);
    }
}

std::pair<int, int> TListView::CellAt(POINT point) const
{
    LVHITTESTINFO hit{};
    hit.pt = point;
    if (SendMessageW(FHandle, LVM_SUBITEMHITTEST, 0, LPARAM(&hit)) < 0 ||
        !(hit.flags & LVHT_ONITEM) || ListedRow(hit.iItem) < 0)
        return {-1, -1};
    return {hit.iItem, hit.iSubItem};
}

std::string TListView::CellToolTipAt(POINT point) const
{
    const auto [row, column] = CellAt(point);
    if (row < 0 || column < 0 || column >= kColumnCount)
        return {};
    const int listed = ListedRow(row);
    return listed >= 0 ? ShownToolTips(FOrder->Row(listed))[size_t(column)] : std::string();
}

std::string TListView::ShownToolTip() const
{
    return Utf8(FTipText);
}

void TListView::ClearRows()
{
    FOrder = nullptr;
    FRowCount = 0;
    FAppendedRows.Clear();
    FTipCell = {-1, -1};
    FRowsChanged = true;
    FlushRows();
}

void TListView::AppendRow(const TFeedRow& cells, const TRowToolTips&)
{
    // The list makes each cell's tip from the row as it shows it.
    FAppendedRows.Append(cells);
    FAppendedRows.Update();
    FOrder = &FAppendedRows;
    FRowCount = int(FAppendedRows.Shown().size());
    FRowsChanged = true;
}

void TListView::ShowRows(const TRowOrder& order)
{
    // The list learns of the rows at once when they are all there (FlushRows).
    FAppendedRows.Clear();
    FOrder = &order;
    FRowCount = int(order.Shown().size());
    FTipCell = {-1, -1};
    FRowsChanged = true;
}

void TListView::FlushRows()
{
    if (!std::exchange(FRowsChanged, false))
        return;
    if (int(SendMessageW(FHandle, LVM_GETITEMCOUNT, 0, 0)) != FRowCount)
        ListView_SetItemCountEx(FHandle, FRowCount, LVSICF_NOINVALIDATEALL);
    InvalidateRect(FHandle, nullptr, TRUE);
}

int TListView::ListedRow(int row) const
{
    // The order may have moved on since it was shown: it is read only as it is now.
    if (!FOrder || row < 0 || row >= FRowCount || size_t(row) >= FOrder->Shown().size())
        return -1;
    return FOrder->Shown()[size_t(row)];
}

int TListView::SelectedRow() const
{
    return int(SendMessageW(FHandle, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

int TListView::FocusedRow() const
{
    return int(SendMessageW(FHandle, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
}

std::string TListView::CellText(int row, int column) const
{
    // The list says how much it copied, not how long the text is: grow until it fits.
    std::wstring text(256, L'\0');
    for (;;) {
        LVITEMW cell{};
        cell.iSubItem = column;
        cell.pszText = text.data();
        cell.cchTextMax = int(text.size());
        const int copied =
            int(SendMessageW(FHandle, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&cell)));
        if (copied < int(text.size()) - 1) {
            text.resize(size_t(copied));
            return Utf8(text);
        }
        text.resize(text.size() * 2);
    }
}

std::string TListView::RowLink(int row) const
{
    return CellText(row, kLinkColumn);
}

TFeedRow TListView::ShownRow(int row) const
{
    TFeedRow shown{CellText(row, 0), CellText(row, 1), CellText(row, kLinkColumn),
                   CellText(row, 3)};
    if (const int listed = ListedRow(row); listed >= 0)
        shown.Enclosures = FOrder->Row(listed).Enclosures;
    return shown;
}

void TListView::SelectLastRowOnly()
{
    FlushRows();
    const int count = RowCount();
    if (count == 0)
        return;
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(FHandle, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&none));
    LVITEMW last{};
    last.state = LVIS_SELECTED;
    last.stateMask = LVIS_SELECTED;
    SendMessageW(FHandle, LVM_SETITEMSTATE, WPARAM(count - 1), LPARAM(&last));
}

void TListView::SetColumnWidths(const TColumnWidths& widths)
{
    for (int column = 0; column < kColumnCount; ++column)
        SendMessageW(FHandle, LVM_SETCOLUMNWIDTH, WPARAM(column), widths[size_t(column)]);
}

void TListView::SetSortIndicator(int column, TSortDirection direction)
{
    // The behaviour sets the indicator once the rows are all appended.
    FlushRows();
    const HWND header = ListView_GetHeader(FHandle);
    for (int index = 0; index < kColumnCount; ++index) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, index, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (index == column && direction == TSortDirection::Ascending)
            item.fmt |= HDF_SORTUP;
        if (index == column && direction == TSortDirection::Descending)
            item.fmt |= HDF_SORTDOWN;
        Header_SetItem(header, index, &item);
    }
}

std::pair<int, TSortDirection> TListView::SortIndicator() const
{
    const HWND header = ListView_GetHeader(FHandle);
    for (int index = 0; index < kColumnCount; ++index) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, index, &item);
        if (item.fmt & HDF_SORTUP)
            return {index, TSortDirection::Ascending};
        if (item.fmt & HDF_SORTDOWN)
            return {index, TSortDirection::Descending};
    }
    return {-1, TSortDirection::None};
}

int TListView::RowAtScreenPoint(POINT point) const
{
    LVHITTESTINFO hit{};
    hit.pt = point;
    ScreenToClient(FHandle, &hit.pt);
    const int row = int(SendMessageW(FHandle, LVM_HITTEST, 0, LPARAM(&hit)));
    return (hit.flags & LVHT_ONITEM) ? row : -1;
}

POINT TListView::RowMenuPoint(int row) const
{
    RECT rect{};
    rect.left = LVIR_BOUNDS;
    const bool placed =
        row >= 0 && SendMessageW(FHandle, LVM_GETITEMRECT, WPARAM(row), LPARAM(&rect));
    POINT at = placed ? POINT{rect.left, rect.bottom} : POINT{0, 0};
    ClientToScreen(FHandle, &at);
    return at;
}

} // namespace pelmora
