#include "app/win32/Unit1.h"

#include "app/behaviour/AccessibleTexts.h"
#include "app/behaviour/ErrorText.h"
#include "app/behaviour/InputDuringFetch.h"
#include "app/win32/RowMenu.h"
#include "app/win32/Utf.h"
#include "feed/WorkFile.h"
#include "platform/Exceptions.h"

#include <commctrl.h>
#include <windowsx.h>
#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

using pelmora::Utf8;
using pelmora::Wide;

constexpr wchar_t kClassName[] = L"TForm1";
constexpr wchar_t kCaption[] = L"Pelmora  ";
constexpr UINT kTaskMessage = WM_APP + 1;
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kTimerIntervalMs = 1000;
constexpr int kButton1Id = 100;
constexpr int kComboBox1Id = 101;
constexpr int kListView1Id = 102;
constexpr int kStatusBar1Id = 103;
constexpr int kFindEdit1Id = 104;
constexpr int kFindClose1Id = 105;
// The find line's height and its label's width, at 96 dpi.
constexpr int kFindLineHeight = 24;
constexpr int kFindLabelWidth = 40;

// The form at 96 dpi.
constexpr int kLeft = 249;
constexpr int kTop = 178;
constexpr int kClientWidth = pelmora::kFormClientWidth;
constexpr int kClientHeight = pelmora::kFormClientHeight;
constexpr int kBevelHeight = pelmora::kBandHeight;
constexpr int kFontHeight = 11;
constexpr int kComboRowHeight = 13;
// How far the combo box's drop-down list reaches below its field.
constexpr int kComboDropHeight = 200;
constexpr const wchar_t* kColumnCaptions[] = {L"Titulek", L"Popis", L"URL", L"Datum"};
// The left column of the band ends before the address box and the clock line begin.
constexpr int kBandLeftColumnWidth = 136 - 8 - 2;
// The form's font first; where it is missing or drawn wider (under Wine), a face whose
// caption of the first label fits the form's label, as the Qt window substitutes one.
constexpr const wchar_t* kFontFaces[] = {L"MS Sans Serif", L"Microsoft Sans Serif",
                                         L"DejaVu Sans Condensed", L"Liberation Sans Narrow",
                                         L"Arial"};
constexpr int kLabel1FormWidth = 121;
// Long tooltips wrap at this width (96 dpi).
constexpr int kToolTipWidth = 600;
// The tooltip control's text buffer (INFOTIPSIZE), its terminating NUL included.
constexpr int kToolTipCharacters = 1024;
constexpr int kLinkColumn = 2;
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// The kind of input a queued message is, as the behaviour's rule sorts it.
pelmora::TInputKind InputKind(const MSG& message)
{
    using pelmora::TInputKind;
    const UINT id = message.message;
    if (id == WM_KEYDOWN && message.wParam == VK_ESCAPE)
        return TInputKind::EscapePress;
    if ((id >= WM_KEYFIRST && id <= WM_KEYLAST) || (id >= WM_IME_STARTCOMPOSITION &&
                                                    id <= WM_IME_KEYLAST) ||
        (id >= WM_IME_SETCONTEXT && id <= WM_IME_KEYUP) || id == WM_HOTKEY || id == WM_APPCOMMAND)
        return TInputKind::Key;
    // The frame's own clicks (moving, sizing, closing) keep the window alive and go through.
    if (id >= WM_MOUSEFIRST && id <= WM_MOUSELAST)
        return TInputKind::Pointer;
    if (id == WM_MOUSEHOVER || id == WM_MOUSELEAVE || id == WM_CONTEXTMENU)
        return TInputKind::Pointer;
    if ((id >= WM_POINTERUPDATE && id <= WM_POINTERWHEEL) || id == WM_TOUCH || id == WM_GESTURE)
        return TInputKind::Touch;
    if (id == WM_DROPFILES)
        return TInputKind::Drag;
    return TInputKind::Other;
}

std::wstring WindowText(HWND window)
{
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

} // namespace

TForm1::TForm1()
    : FReader(*this, pelmora::BesideProgram(pelmora::ExecutableFolder()))
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES |
                                                            ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
        windowClass.hIconSm = static_cast<HICON>(
            LoadImageW(windowClass.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
    CreateWindowExW(0, kClassName, kCaption, kStyle, kLeft, kTop, kClientWidth, kClientHeight,
                    nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!FHandle)
        throw pelmora::Exception("Okno nelze vytvořit.");
    FDpi = GetDpiForWindow(FHandle);
    // The form's place and client size, in the monitor's pixels.
    RECT frame{0, 0, Scaled(kClientWidth), Scaled(kClientHeight)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, FDpi);
    SetWindowPos(FHandle, nullptr, Scaled(kLeft), Scaled(kTop), frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    KeepInsideWorkArea();
    CreateControls();
    // The timer counts from here: its first tick comes a second after the window's creation.
    SetTimer(FHandle, kTimer1, kTimerIntervalMs, nullptr);
    if (!Form1)
        Form1 = this;
    FormCreate();
}

void TForm1::KeepInsideWorkArea()
{
    RECT frame{};
    GetWindowRect(FHandle, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    // As large as the form asks, as long as the work area holds it.
    const int width = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int height = std::min<int>(frame.bottom - frame.top, work.bottom - work.top);
    const int left = std::max<int>(work.left, std::min<int>(frame.left, work.right - width));
    const int top = std::max<int>(work.top, std::min<int>(frame.top, work.bottom - height));
    if (left != frame.left || top != frame.top || width != frame.right - frame.left ||
        height != frame.bottom - frame.top)
        SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
    if (FHandle)
        DestroyWindow(FHandle);
    if (FFont)
        DeleteObject(FFont);
}

void TForm1::CreateControls()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto child = [&](DWORD exStyle, const wchar_t* className, const wchar_t* text,
                           DWORD style, int id) {
        return CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS |
                                                             style,
                               0, 0, 0, 0, FHandle,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                               nullptr);
    };
    // In the form's order.
    Bevel1 = child(0, L"STATIC", L"", SS_SUNKEN, 0);
    Label1 = child(0, L"STATIC", L"URL adresa RRS kanálu:", SS_CENTER | SS_NOPREFIX, 0);
    Label2 = child(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0);
    Label3 = child(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0);
    // A virtual list: the rows stay in the window once, the list asks for the cells it draws.
    ListView1 = child(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                      WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA,
                      kListView1Id);
    StatusBar1 = child(0, STATUSCLASSNAMEW, L"", SBARS_SIZEGRIP, kStatusBar1Id);
    ComboBox1 = child(0, WC_COMBOBOXW, L"",
                      WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, kComboBox1Id);
    Button1 = child(0, WC_BUTTONW, L"OK", WS_TABSTOP | BS_PUSHBUTTON, kButton1Id);
    FindLabel1 = CreateWindowExW(0, WC_STATICW, L"Najít:", WS_CHILD | SS_LEFT | SS_CENTERIMAGE,
                                 0, 0, 0, 0, FHandle, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
    FindEdit1 = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"",
                                WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0, FHandle,
                                reinterpret_cast<HMENU>(INT_PTR(kFindEdit1Id)),
                                GetModuleHandleW(nullptr), nullptr);
    FindClose1 = CreateWindowExW(0, WC_BUTTONW, L"\u00D7", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON,
                                 0, 0, 0, 0, FHandle,
                                 reinterpret_cast<HMENU>(INT_PTR(kFindClose1Id)),
                                 GetModuleHandleW(nullptr), nullptr);
    // The z-order is the focus order: address, OK, list, each label just before what it
    // names; the bevel is drawn under the controls that stand on it.
    HWND previous = HWND_TOP;
    for (HWND control : {Label1, ComboBox1, Button1, Label2, Label3, ListView1, FindLabel1,
                         FindEdit1, FindClose1, StatusBar1}) {
        SetWindowPos(control, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = control;
    }
    SetWindowPos(Bevel1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // One part across the whole width, its text read back as it was set.
    const int parts[] = {-1};
    SendMessageW(StatusBar1, SB_SETPARTS, 1, LPARAM(parts));
    // The cells' tooltips are the window's own, for every column.
    ListView_SetExtendedListViewStyle(ListView1, LVS_EX_FULLROWSELECT);
    for (int column = 0; column < int(std::size(kColumnCaptions)); ++column) {
        LVCOLUMNW item{};
        item.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        item.pszText = const_cast<wchar_t*>(kColumnCaptions[column]);
        item.cx = Scaled(pelmora::kFormColumnWidths[size_t(column)]);
        item.iSubItem = column;
        SendMessageW(ListView1, LVM_INSERTCOLUMNW, WPARAM(column), LPARAM(&item));
    }
    NameControls();
    CreateToolTip();
    ApplyFont();
    Layout();
}

void TForm1::NameControls()
{
    // The list shows no window text; the system names the list by it.
    SetWindowTextW(ListView1, Wide(pelmora::kListView1Accessible.Name).c_str());
    FAccessible.Name(FHandle, pelmora::kFormAccessible);
    FAccessible.Name(Bevel1, pelmora::kBevelAccessible);
    FAccessible.Name(Label1, pelmora::kLabel1Accessible);
    FAccessible.Name(Label2, pelmora::kLabel2Accessible);
    FAccessible.Name(Label3, pelmora::kLabel3Accessible);
    FAccessible.Name(ComboBox1, pelmora::kComboBox1Accessible);
    FAccessible.Name(Button1, pelmora::kButton1Accessible);
    FAccessible.Name(ListView1, pelmora::kListView1Accessible);
    // The status bar's window text is its message, which the system reads as its name.
    FAccessible.Name(StatusBar1, {"", pelmora::kStatusBar1Accessible.Description});
}

void TForm1::CreateToolTip()
{
    FToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FHandle, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    // One tool over the whole list; its text asked for as the mouse comes to each cell.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = FHandle;
    tool.uId = reinterpret_cast<UINT_PTR>(ListView1);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(FToolTip, TTM_ADDTOOLW, 0, LPARAM(&tool));
    SendMessageW(FToolTip, TTM_SETMAXTIPWIDTH, 0, Scaled(kToolTipWidth));
}

std::pair<int, int> TForm1::CellAt(POINT point) const
{
    LVHITTESTINFO hit{};
    hit.pt = point;
    if (SendMessageW(ListView1, LVM_SUBITEMHITTEST, 0, LPARAM(&hit)) < 0 ||
        !(hit.flags & LVHT_ONITEM) || ListedRow(hit.iItem) < 0)
        return {-1, -1};
    return {hit.iItem, hit.iSubItem};
}

int TForm1::ListedRow(int row) const
{
    // The order may have moved on since it was shown: it is read only as it is now.
    if (!FOrder || row < 0 || row >= FRowCount || size_t(row) >= FOrder->Shown().size())
        return -1;
    return FOrder->Shown()[size_t(row)];
}

std::string TForm1::ShownToolTip() const
{
    return Utf8(FTipText);
}

std::string TForm1::CellToolTipAt(POINT point) const
{
    const auto [row, column] = CellAt(point);
    if (row < 0 || column < 0 || column >= pelmora::kColumnCount)
        return {};
    const int listed = ListedRow(row);
    return listed >= 0 ? pelmora::ShownToolTips(FOrder->Row(listed))[size_t(column)]
                       : std::string();
}

void TForm1::ApplyFont()
{
    const HFONT old = FFont;
    const std::wstring caption = WindowText(Label1);
    const HDC context = GetDC(Label1);
    FFont = nullptr;
    HFONT narrowest = nullptr;
    int narrowestWidth = 0;
    for (const wchar_t* face : kFontFaces) {
        const HFONT font = CreateFontW(-Scaled(kFontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                       DEFAULT_PITCH | FF_DONTCARE, face);
        const HGDIOBJ previous = SelectObject(context, font);
        SIZE size{};
        GetTextExtentPoint32W(context, caption.data(), int(caption.size()), &size);
        SelectObject(context, previous);
        if (size.cx <= Scaled(kLabel1FormWidth)) {
            FFont = font;
            break;
        }
        if (!narrowest || size.cx < narrowestWidth) {
            if (narrowest)
                DeleteObject(narrowest);
            narrowest = font;
            narrowestWidth = size.cx;
        } else {
            DeleteObject(font);
        }
    }
    ReleaseDC(Label1, context);
    if (FFont) {
        if (narrowest)
            DeleteObject(narrowest);
    } else {
        FFont = narrowest;
    }
    for (HWND control : {Label1, Label2, Label3, ListView1, StatusBar1, ComboBox1, Button1,
                         FindLabel1, FindEdit1, FindClose1})
        SendMessageW(control, WM_SETFONT, WPARAM(FFont), TRUE);
    SendMessageW(FToolTip, WM_SETFONT, WPARAM(FFont), TRUE);
    SendMessageW(ComboBox1, CB_SETITEMHEIGHT, 0, Scaled(kComboRowHeight));
    if (old)
        DeleteObject(old);
}

std::string TForm1::FontFace() const
{
    LOGFONTW font{};
    GetObjectW(FFont, sizeof(font), &font);
    return Utf8(font.lfFaceName);
}

int TForm1::Scaled(int pixels) const
{
    return MulDiv(pixels, int(FDpi), 96);
}

void TForm1::SizeLabel(HWND label, int left, int top, int maxWidth)
{
    // Sized to its text, an empty label to one blank's size.
    std::wstring text = WindowText(label);
    if (text.empty())
        text = L" ";
    const HDC context = GetDC(label);
    const HGDIOBJ previous = SelectObject(context, FFont);
    SIZE size{};
    GetTextExtentPoint32W(context, text.data(), int(text.size()), &size);
    SelectObject(context, previous);
    ReleaseDC(label, context);
    // Never over the control beside it, whatever the font draws.
    const int width = maxWidth > 0 ? std::min<int>(size.cx, Scaled(maxWidth)) : size.cx;
    SetWindowPos(label, nullptr, Scaled(left), Scaled(top), width, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(label, nullptr, TRUE);
}

void TForm1::Layout()
{
    RECT client{};
    GetClientRect(FHandle, &client);
    const int width = client.right;
    // The bevel spans the top, the status bar the bottom and the list the space between them;
    // the rest keep their place from the top left corner.
    SetWindowPos(Bevel1, nullptr, 0, 0, width, Scaled(kBevelHeight),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SizeLabel(Label1, 8, 8, kBandLeftColumnWidth);
    SizeLabel(Label2, 8, 40, kBandLeftColumnWidth);
    SizeLabel(Label3, 136, 40);
    SetWindowPos(ComboBox1, nullptr, Scaled(136), Scaled(8), Scaled(449),
                 Scaled(21 + kComboDropHeight), SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(Button1, nullptr, Scaled(592), Scaled(8), Scaled(81), Scaled(25),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(StatusBar1, WM_SIZE, 0, 0);
    RECT status{};
    GetWindowRect(StatusBar1, &status);
    const int listTop = Scaled(kBevelHeight);
    // The find line, while open, takes its height from the list's bottom.
    const int findHeight = FFindShown ? Scaled(kFindLineHeight) : 0;
    const int listHeight = client.bottom - listTop - (status.bottom - status.top) - findHeight;
    SetWindowPos(ListView1, nullptr, 0, listTop, width, listHeight > 0 ? listHeight : 0,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (FFindShown) {
        const int top = listTop + std::max(listHeight, 0);
        const int margin = Scaled(2);
        const int inner = findHeight - 2 * margin;
        const int labelWidth = Scaled(kFindLabelWidth);
        SetWindowPos(FindLabel1, nullptr, Scaled(4), top + margin, labelWidth, inner,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        const int editLeft = Scaled(4) + labelWidth;
        const int editWidth = std::max(width - editLeft - inner - Scaled(8), 0);
        SetWindowPos(FindEdit1, nullptr, editLeft, top + margin, editWidth, inner,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(FindClose1, nullptr, editLeft + editWidth + Scaled(4), top + margin, inner,
                     inner, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    FReader.Columns().ListResized(width);
}

void TForm1::Show(int command)
{
    ShowWindow(FHandle, command);
    UpdateWindow(FHandle);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->FHandle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    return form->Handle(message, wParam, lParam);
}

LRESULT TForm1::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (Bevel1)
            Layout();
        return 0;
    case WM_DPICHANGED: {
        const UINT old = FDpi;
        FDpi = HIWORD(wParam);
        if (FDpi != old)
            FReader.Columns().SetDpi(int(FDpi));
        ApplyFont();
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(FHandle, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
        return 0;
    }
    case WM_GETMINMAXINFO: {
        // The smallest window that shows the whole top band.
        RECT frame{0, 0, Scaled(pelmora::kMinimumClientWidth),
                   Scaled(pelmora::kMinimumClientHeight)};
        AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, FDpi);
        auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
        limits.ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_ACTIVATE:
        // Focus comes back where it was when the window is activated again.
        if (LOWORD(wParam) == WA_INACTIVE && IsOwnWindow(GetFocus()))
            FFocus = GetFocus();
        break;
    case WM_SETFOCUS:
        SetFocus(FFocus && IsOwnWindow(FFocus) ? FFocus : ComboBox1);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kButton1Id && HIWORD(wParam) == BN_CLICKED)
            Button1Click();
        if (LOWORD(wParam) == kFindClose1Id && HIWORD(wParam) == BN_CLICKED)
            FReader.CloseFind();
        if (LOWORD(wParam) == kFindEdit1Id && HIWORD(wParam) == EN_CHANGE && !FFindClearing)
            FReader.FindChanged(Utf8(WindowText(FindEdit1)));
        return 0;
    case WM_NOTIFY:
        return Notify(*reinterpret_cast<NMHDR*>(lParam));
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == ListView1) {
            ShowRowMenu(lParam);
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == kTimer1)
            Timer1Timer();
        return 0;
    case WM_SETCURSOR:
        if (FBusy) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case kTaskMessage:
        if (!FTasks.empty()) {
            const std::function<void()> task = std::move(FTasks.front());
            FTasks.pop_front();
            task();
        }
        return 0;
    case WM_CLOSE:
        if (FReader.AskClose())
            DestroyWindow(FHandle);
        return 0;
    case WM_DESTROY:
        KillTimer(FHandle, kTimer1);
        FAccessible.Clear();
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        FHandle = nullptr;
        Bevel1 = nullptr;
        FTasks.clear();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

LRESULT TForm1::Notify(NMHDR& header)
{
    if (header.hwndFrom == ListView1 && header.code == NM_DBLCLK) {
        ListView1DblClick();
        return 0;
    }
    // The selection moved: the behaviour names the selected row's enclosures.
    if (header.hwndFrom == ListView1 && header.code == LVN_ITEMCHANGED) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if ((change.uChanged & LVIF_STATE)
            && ((change.uOldState ^ change.uNewState) & LVIS_SELECTED))
            FReader.RowSelectionChanged();
        return 0;
    }
    if (header.hwndFrom == ListView1 && header.code == LVN_GETDISPINFOW) {
        auto& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
            item.pszText[0] = L'\0';
            const int listed = ListedRow(item.iItem);
            if (listed >= 0 && item.iSubItem >= 0 && item.iSubItem < pelmora::kColumnCount) {
                const std::wstring text = Wide(FOrder->Cell(listed, item.iSubItem));
                const size_t copied = std::min(text.size(), size_t(item.cchTextMax) - 1);
                std::copy_n(text.data(), copied, item.pszText);
                item.pszText[copied] = L'\0';
            }
        }
        return 0;
    }
    if (header.hwndFrom == ListView1 && header.code == LVN_COLUMNCLICK) {
        FReader.ColumnClicked(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
        return 0;
    }
    if (header.hwndFrom == FToolTip && header.code == TTN_GETDISPINFOW) {
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(ListView1, &cursor);
        FTipText = Wide(CellToolTipAt(cursor));
        // The control shows at most its buffer's worth; a longer text ends in an ellipsis.
        if (FTipText.size() >= size_t(kToolTipCharacters)) {
            FTipText.resize(size_t(kToolTipCharacters) - 2);
            if (IS_HIGH_SURROGATE(FTipText.back()))
                FTipText.pop_back();
            FTipText += L'\u2026';
        }
        auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
        info.lpszText = FTipText.data();
        return 0;
    }
    const HWND columnHeader = ListView_GetHeader(ListView1);
    if (header.hwndFrom != columnHeader || !columnHeader)
        return 0;
    const auto& item = reinterpret_cast<const NMHEADERW&>(header);
    const bool changed = header.code == HDN_ITEMCHANGEDW || header.code == HDN_ITEMCHANGEDA;
    if (changed && item.pitem && (item.pitem->mask & HDI_WIDTH))
        FReader.Columns().ColumnResized(item.iItem, item.pitem->cxy);
    if (header.code == HDN_DIVIDERDBLCLICKW || header.code == HDN_DIVIDERDBLCLICKA) {
        // The list measures its caption and cells; the behaviour decides the width.
        SendMessageW(ListView1, LVM_SETCOLUMNWIDTH, WPARAM(item.iItem),
                     LVSCW_AUTOSIZE_USEHEADER);
        const int content =
            int(SendMessageW(ListView1, LVM_GETCOLUMNWIDTH, WPARAM(item.iItem), 0));
        FReader.Columns().FitColumn(item.iItem, content);
    }
    return 0;
}

void TForm1::ShowRowMenu(LPARAM where)
{
    const bool keys = GET_X_LPARAM(where) == -1 && GET_Y_LPARAM(where) == -1;
    POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    int row = -1;
    if (keys) {
        row = FReader.KeyMenuRow();
        RECT rect{};
        rect.left = LVIR_BOUNDS;
        const bool placed =
            row >= 0 && SendMessageW(ListView1, LVM_GETITEMRECT, WPARAM(row), LPARAM(&rect));
        at = placed ? POINT{rect.left, rect.bottom} : POINT{0, 0};
        ClientToScreen(ListView1, &at);
    } else {
        LVHITTESTINFO hit{};
        hit.pt = at;
        ScreenToClient(ListView1, &hit.pt);
        row = int(SendMessageW(ListView1, LVM_HITTEST, 0, LPARAM(&hit)));
        if (!(hit.flags & LVHT_ONITEM))
            row = -1;
    }
    FMenuEntries = FReader.RowMenu(row);
    FMenuRow = row;
    if (FMenuEntries.empty())
        return;
    HMENU menu = pelmora::MakeRowMenu(FMenuEntries);
    if (!menu)
        return;
    const UINT command = UINT(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x,
                                               at.y, FHandle, nullptr));
    DestroyMenu(menu);
    // The list may have changed meanwhile; the behaviour checks the row again.
    if (const pelmora::TRowMenuEntry* entry = pelmora::RowMenuEntryOf(FMenuEntries, command))
        FReader.RunRowMenuEntry(row, *entry);
}

bool TForm1::IsOwnWindow(HWND window) const
{
    return FHandle && (window == FHandle || IsChild(FHandle, window));
}

bool TForm1::PreTranslate(MSG& message)
{
    if (!IsOwnWindow(message.hwnd))
        return false;
    if (FInputBlocked) {
        const pelmora::TInputVerdict verdict = pelmora::InputDuringFetch(InputKind(message));
        if (verdict == pelmora::TInputVerdict::CancelAndDrop)
            FReader.CancelFetch();
        if (verdict != pelmora::TInputVerdict::Deliver)
            return true;
    }
    const bool inAddressBox = message.hwnd == ComboBox1 || GetParent(message.hwnd) == ComboBox1;
    // The Menu key and Shift+F10 on the list pop up the row's menu here, on the press; their
    // releases are taken too, so that the system's own menu request never follows.
    const UINT id = message.message;
    const bool keyMessage =
        id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_SYSKEYUP;
    const bool menuKey = message.wParam == VK_APPS
                         || (message.wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0);
    if (keyMessage && menuKey && message.hwnd == ListView1) {
        if (id == WM_KEYDOWN || id == WM_SYSKEYDOWN)
            ShowRowMenu(LPARAM(-1));
        return true;
    }
    if (message.message == WM_KEYDOWN) {
        const WPARAM key = message.wParam;
        // Ctrl+L and F6 take the focus back to the address, as a browser's do.
        if ((key == 'L' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) ||
            key == VK_F6) {
            FReader.FocusAddress();
            return true;
        }
        // Enter in the address box (its field is the combo box's child) presses OK, and the
        // focus stays in the box for what is typed next.
        if (key == VK_RETURN && inAddressBox) {
            if (SendMessageW(ComboBox1, CB_GETDROPPEDSTATE, 0, 0))
                SendMessageW(ComboBox1, CB_SHOWDROPDOWN, FALSE, 0);
            Button1Click();
            return true;
        }
        const bool control = GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
        // Ctrl+F opens the find line, Ctrl+0 (either row of keys) puts back the document's order.
        if (key == 'F' && control) {
            FReader.OpenFind();
            return true;
        }
        if ((key == '0' || key == VK_NUMPAD0) && control) {
            FReader.DocumentOrder();
            return true;
        }
        // Esc in the find line closes it.
        if (key == VK_ESCAPE && message.hwnd == FindEdit1) {
            FReader.CloseFind();
            return true;
        }
        // Enter on the list opens the row as a double-click does.
        if (key == VK_RETURN && message.hwnd == ListView1) {
            ListView1DblClick();
            return true;
        }
        // Tab and the arrows move the focus between the controls as in a dialog; Enter and
        // Esc elsewhere do nothing.
        if (key == VK_RETURN || key == VK_ESCAPE)
            return !inAddressBox && message.hwnd != Button1;
    }
    // The cell under the mouse changed: the tooltip asks for its text again.
    if (message.message == WM_MOUSEMOVE && message.hwnd == ListView1) {
        const POINT at{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
        const std::pair<int, int> cell = CellAt(at);
        if (cell != FTipCell) {
            FTipCell = cell;
            SendMessageW(FToolTip, TTM_POP, 0, 0);
        }
    }
    return IsDialogMessageW(FHandle, &message) != FALSE;
}

void TForm1::Dispatch(MSG& message)
{
    if (PreTranslate(message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void TForm1::SetClock(TClock clock)
{
    FReader.SetClock(std::move(clock));
}

void TForm1::OpenAtStart(const std::string& address)
{
    FReader.OpenAtStart(address);
}

void TForm1::FormCreate()
{
    FReader.Start(int(FDpi));
}

void TForm1::ListView1DblClick()
{
    FReader.OpenChosenLink();
}

void TForm1::Time_procedure()
{
    FReader.ShowTime();
}

void TForm1::Timer1Timer()
{
    Time_procedure();
}

void TForm1::Button1Click()
{
    FReader.FetchAndList();
}

std::string TForm1::AddressText() const
{
    return Utf8(WindowText(ComboBox1));
}

void TForm1::SetAddressText(const std::string& text)
{
    SetWindowTextW(ComboBox1, Wide(text).c_str());
}

void TForm1::SetAddresses(const std::vector<std::string>& addresses, int selected)
{
    SendMessageW(ComboBox1, CB_RESETCONTENT, 0, 0);
    for (const std::string& address : addresses)
        SendMessageW(ComboBox1, CB_ADDSTRING, 0, LPARAM(Wide(address).c_str()));
    SendMessageW(ComboBox1, CB_SETCURSEL, WPARAM(selected), 0);
}

void TForm1::FocusAddressBox()
{
    FFocus = ComboBox1;
    SetFocus(ComboBox1);
    SendMessageW(ComboBox1, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void TForm1::ClearRows()
{
    FOrder = nullptr;
    FRowCount = 0;
    FAppendedRows.Clear();
    FTipCell = {-1, -1};
    FRowsChanged = true;
    FlushRows();
}

void TForm1::FlushRows()
{
    if (!std::exchange(FRowsChanged, false))
        return;
    if (int(SendMessageW(ListView1, LVM_GETITEMCOUNT, 0, 0)) != FRowCount)
        ListView_SetItemCountEx(ListView1, FRowCount, LVSICF_NOINVALIDATEALL);
    InvalidateRect(ListView1, nullptr, TRUE);
}

void TForm1::AppendRow(const pelmora::TFeedRow& cells, const pelmora::TRowToolTips&)
{
    // The list makes each cell's tip from the row as it shows it.
    FAppendedRows.Append(cells);
    FAppendedRows.Update();
    FOrder = &FAppendedRows;
    FRowCount = int(FAppendedRows.Shown().size());
    FRowsChanged = true;
}

void TForm1::ShowRows(const pelmora::TRowOrder& order)
{
    // The list learns of the rows at once when they are all there (FlushRows).
    FAppendedRows.Clear();
    FOrder = &order;
    FRowCount = int(order.Shown().size());
    FTipCell = {-1, -1};
    FRowsChanged = true;
}

int TForm1::RowCount() const
{
    return FRowCount;
}

int TForm1::SelectedRow() const
{
    return int(SendMessageW(ListView1, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

int TForm1::FocusedRow() const
{
    return int(SendMessageW(ListView1, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
}

std::string TForm1::CellText(int row, int column) const
{
    // The list says how much it copied, not how long the text is: grow until it fits.
    std::wstring text(256, L'\0');
    for (;;) {
        LVITEMW cell{};
        cell.iSubItem = column;
        cell.pszText = text.data();
        cell.cchTextMax = int(text.size());
        const int copied = int(SendMessageW(ListView1, LVM_GETITEMTEXTW, WPARAM(row),
                                            LPARAM(&cell)));
        if (copied < int(text.size()) - 1) {
            text.resize(size_t(copied));
            return Utf8(text);
        }
        text.resize(text.size() * 2);
    }
}

std::string TForm1::RowLink(int row) const
{
    return CellText(row, kLinkColumn);
}

pelmora::TFeedRow TForm1::ShownRow(int row) const
{
    pelmora::TFeedRow shown{CellText(row, 0), CellText(row, 1), CellText(row, 2),
                            CellText(row, 3)};
    if (const int listed = ListedRow(row); listed >= 0)
        shown.Enclosures = FOrder->Row(listed).Enclosures;
    return shown;
}

void TForm1::SelectLastRowOnly()
{
    FlushRows();
    const int count = RowCount();
    if (count == 0)
        return;
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(ListView1, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&none));
    LVITEMW last{};
    last.state = LVIS_SELECTED;
    last.stateMask = LVIS_SELECTED;
    SendMessageW(ListView1, LVM_SETITEMSTATE, WPARAM(count - 1), LPARAM(&last));
}

void TForm1::SetColumnWidths(const pelmora::TColumnWidths& widths)
{
    for (int column = 0; column < pelmora::kColumnCount; ++column)
        SendMessageW(ListView1, LVM_SETCOLUMNWIDTH, WPARAM(column), widths[size_t(column)]);
}

void TForm1::SetSortIndicator(int column, pelmora::TSortDirection direction)
{
    // The behaviour sets the indicator once the rows are all appended.
    FlushRows();
    const HWND header = ListView_GetHeader(ListView1);
    for (int index = 0; index < pelmora::kColumnCount; ++index) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, index, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (index == column && direction == pelmora::TSortDirection::Ascending)
            item.fmt |= HDF_SORTUP;
        if (index == column && direction == pelmora::TSortDirection::Descending)
            item.fmt |= HDF_SORTDOWN;
        Header_SetItem(header, index, &item);
    }
}

std::pair<int, pelmora::TSortDirection> TForm1::SortIndicator() const
{
    const HWND header = ListView_GetHeader(ListView1);
    for (int index = 0; index < pelmora::kColumnCount; ++index) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, index, &item);
        if (item.fmt & HDF_SORTUP)
            return {index, pelmora::TSortDirection::Ascending};
        if (item.fmt & HDF_SORTDOWN)
            return {index, pelmora::TSortDirection::Descending};
    }
    return {-1, pelmora::TSortDirection::None};
}

void TForm1::ShowFindLine(bool shown)
{
    const bool hadFocus = GetFocus() == FindEdit1 || GetFocus() == FindClose1;
    FFindShown = shown;
    if (!shown) {
        FFindClearing = true;
        SetWindowTextW(FindEdit1, L"");
        FFindClearing = false;
    }
    for (HWND control : {FindLabel1, FindEdit1, FindClose1})
        ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
    Layout();
    if (shown) {
        FFocus = FindEdit1;
        SetFocus(FindEdit1);
        SendMessageW(FindEdit1, EM_SETSEL, 0, -1);
    } else if (hadFocus) {
        FFocus = ListView1;
        SetFocus(ListView1);
    }
}

void TForm1::SetStatus(const std::string& text)
{
    const std::wstring message = Wide(text);
    // The same text again would only cost a repaint.
    if (Utf8(message) != StatusText())
        SendMessageW(StatusBar1, SB_SETTEXTW, 0, LPARAM(message.c_str()));
}

std::string TForm1::StatusText() const
{
    const int length = LOWORD(SendMessageW(StatusBar1, SB_GETTEXTLENGTHW, 0, 0));
    std::wstring text(size_t(length) + 1, L'\0');
    SendMessageW(StatusBar1, SB_GETTEXTW, 0, LPARAM(text.data()));
    text.resize(size_t(length));
    return Utf8(text);
}

void TForm1::SetClockLines(const pelmora::TClockLines& lines)
{
    SetWindowTextW(Label2, Wide(lines.Date).c_str());
    SizeLabel(Label2, 8, 40, kBandLeftColumnWidth);
    SetWindowTextW(Label3, Wide(lines.Clock).c_str());
    SizeLabel(Label3, 136, 40);
}

void TForm1::SetBusy(bool busy)
{
    FBusy = busy;
    POINT cursor{};
    GetCursorPos(&cursor);
    if (IsOwnWindow(WindowFromPoint(cursor)))
        SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void TForm1::BlockInput(bool blocked)
{
    if (!blocked)
        PumpEvents(); // the input that came while the handler did not run the loop is dropped
    FInputBlocked = blocked;
}

void TForm1::ShowError(const std::string& text)
{
    MessageBoxW(FHandle, Wide(text).c_str(), Wide(pelmora::kApplicationTitle).c_str(),
                MB_ICONERROR | MB_OK);
}

void TForm1::OpenLink(const std::string& link)
{
    ShellExecuteW(FHandle, L"open", Wide(link).c_str(), nullptr, nullptr, SW_SHOW);
}

void TForm1::CopyToClipboard(const std::string& text)
{
    pelmora::CopyToClipboard(FHandle, text);
}

void TForm1::PumpEvents()
{
    FlushRows();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The main loop ends on it, once the running handler has unwound.
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));
            return;
        }
        Dispatch(message);
    }
}

void TForm1::Post(std::function<void()> task)
{
    if (!FHandle)
        return;
    FTasks.push_back(std::move(task));
    PostMessageW(FHandle, kTaskMessage, 0, 0);
}

void TForm1::Close()
{
    if (FHandle)
        SendMessageW(FHandle, WM_CLOSE, 0, 0);
}
