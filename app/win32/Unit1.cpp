#include "app/win32/Unit1.h"

#include "app/behaviour/AccessibleTexts.h"
#include "app/behaviour/ErrorText.h"
#include "app/behaviour/InputDuringFetch.h"
#include "app/win32/FormLayout.h"
#include "app/win32/MessageLoop.h"
#include "app/win32/RowMenu.h"
#include "app/win32/Utf.h"
#include "feed/WorkFile.h"
#include "platform/Exceptions.h"

#include <commctrl.h>
#include <windowsx.h>
#include <shellapi.h>

#include <exception>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

using pelmora::Utf8;
using pelmora::Wide;
using pelmora::WindowText;

constexpr wchar_t kClassName[] = L"TForm1";
constexpr UINT kTaskMessage = WM_APP + 1;
constexpr UINT_PTR kTimer1 = 1;
constexpr int kButton1Id = 100;
constexpr int kComboBox1Id = 101;
constexpr int kListView1Id = 102;
constexpr int kStatusBar1Id = 103;
constexpr int kFindEdit1Id = 104;
constexpr int kFindClose1Id = 105;
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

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
    const pelmora::TFormRect& form = pelmora::kForm1;
    CreateWindowExW(0, kClassName, Wide(pelmora::kForm1Caption).c_str(), kStyle, form.Left,
                    form.Top, form.Width, form.Height, nullptr, nullptr,
                    GetModuleHandleW(nullptr), this);
    if (!FHandle)
        throw pelmora::Exception("Okno nelze vytvořit.");
    FDpi = GetDpiForWindow(FHandle);
    // The form's place and client size, in the monitor's pixels.
    RECT frame{0, 0, Scaled(form.Width), Scaled(form.Height)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, FDpi);
    SetWindowPos(FHandle, nullptr, Scaled(form.Left), Scaled(form.Top), frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    pelmora::KeepInsideWorkArea(FHandle);
    CreateControls();
    // The timer counts from here: its first tick comes a second after the window's creation.
    SetTimer(FHandle, kTimer1, UINT(pelmora::kTimer1Interval), nullptr);
    if (!Form1)
        Form1 = this;
    FormCreate();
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
    Label1 = child(0, L"STATIC", Wide(pelmora::kLabel1Caption).c_str(), SS_CENTER | SS_NOPREFIX,
                   0);
    Label2 = child(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0);
    Label3 = child(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0);
    FList.Create(FHandle, kListView1Id, FDpi, ListEvents());
    ListView1 = FList.Handle();
    StatusBar1 = child(0, STATUSCLASSNAMEW, L"", SBARS_SIZEGRIP, kStatusBar1Id);
    ComboBox1 = child(0, WC_COMBOBOXW, L"",
                      WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, kComboBox1Id);
    Button1 = child(0, WC_BUTTONW, Wide(pelmora::kButton1Caption).c_str(),
                    WS_TABSTOP | BS_PUSHBUTTON, kButton1Id);
    FindLabel1 = CreateWindowExW(0, WC_STATICW, Wide(pelmora::kFindLabelCaption).c_str(),
                                 WS_CHILD | SS_LEFT | SS_CENTERIMAGE, 0, 0, 0, 0, FHandle,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    FindEdit1 = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"",
                                WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0, FHandle,
                                reinterpret_cast<HMENU>(INT_PTR(kFindEdit1Id)),
                                GetModuleHandleW(nullptr), nullptr);
    FindClose1 = CreateWindowExW(0, WC_BUTTONW, Wide(pelmora::kFindCloseCaption).c_str(),
                                 WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, FHandle,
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
    NameControls();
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

pelmora::TListView::TEvents TForm1::ListEvents()
{
    pelmora::TListView::TEvents events;
    events.DblClick = [this] { ListView1DblClick(); };
    // The selection moved: the behaviour names the selected row's enclosures.
    events.SelectionChanged = [this] { FReader.RowSelectionChanged(); };
    events.ColumnClick = [this](int column) { FReader.ColumnClicked(column); };
    events.ColumnResized = [this](int column, int width) {
        FReader.Columns().ColumnResized(column, width);
    };
    events.DividerDblClick = [this](int column, int contentWidth) {
        FReader.Columns().FitColumn(column, contentWidth);
    };
    return events;
}

void TForm1::ApplyFont()
{
    const HFONT old = FFont;
    FFont = pelmora::MakeFormFont(Label1, FDpi);
    for (HWND control : {Label1, Label2, Label3, StatusBar1, ComboBox1, Button1, FindLabel1,
                         FindEdit1, FindClose1})
        SendMessageW(control, WM_SETFONT, WPARAM(FFont), TRUE);
    FList.SetFont(FFont);
    SendMessageW(ComboBox1, CB_SETITEMHEIGHT, 0, Scaled(pelmora::kComboBox1ItemHeight));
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
    return pelmora::Scaled(pixels, FDpi);
}

pelmora::TFormControls TForm1::Controls() const
{
    return {FHandle,    Bevel1,    Label1,  Label2,     Label3,    ListView1,
            StatusBar1, ComboBox1, Button1, FindLabel1, FindEdit1, FindClose1};
}

void TForm1::Layout()
{
    const int listWidth = pelmora::LayOutControls(Controls(), FFont, FDpi, FFindShown);
    FReader.Columns().ListResized(listWidth);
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
    return form->LastResort(LRESULT(0), [&] { return form->Handle(message, wParam, lParam); });
}

template <typename TResult, typename THandler>
TResult TForm1::LastResort(TResult failed, const THandler& handler)
{
    // A C++ exception must not unwind through the system's frames that called the window:
    // ours is shown as the error display shows one; anything else is a fault that ends here.
    try {
        return handler();
    } catch (const std::exception& error) {
        ShowError(pelmora::ErrorDisplayText(error.what()));
    } catch (...) {
        std::terminate();
    }
    return failed;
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
        // The list's, its header's and its tooltip's; the answer to each is 0.
        FList.Notify(*reinterpret_cast<NMHDR*>(lParam));
        return 0;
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

void TForm1::ShowRowMenu(LPARAM where)
{
    const bool keys = GET_X_LPARAM(where) == -1 && GET_Y_LPARAM(where) == -1;
    POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    int row = -1;
    if (keys) {
        row = FReader.KeyMenuRow();
        at = FList.RowMenuPoint(row);
    } else {
        row = FList.RowAtScreenPoint(at);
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
    return LastResort(true, [&] { return TranslateInput(message); });
}

bool TForm1::TranslateInput(MSG& message)
{
    if (!IsOwnWindow(message.hwnd))
        return false;
    if (FInputBlocked) {
        const pelmora::TInputVerdict verdict =
            pelmora::InputDuringFetch(pelmora::InputKind(message));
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
    FList.TrackMouse(message);
    return IsDialogMessageW(FHandle, &message) != FALSE;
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
    FList.ClearRows();
}

void TForm1::AppendRow(const pelmora::TFeedRow& cells, const pelmora::TRowToolTips& tips)
{
    FList.AppendRow(cells, tips);
}

void TForm1::ShowRows(const pelmora::TRowOrder& order)
{
    FList.ShowRows(order);
}

int TForm1::RowCount() const
{
    return FList.RowCount();
}

int TForm1::SelectedRow() const
{
    return FList.SelectedRow();
}

int TForm1::FocusedRow() const
{
    return FList.FocusedRow();
}

std::string TForm1::RowLink(int row) const
{
    return FList.RowLink(row);
}

pelmora::TFeedRow TForm1::ShownRow(int row) const
{
    return FList.ShownRow(row);
}

void TForm1::SelectLastRowOnly()
{
    FList.SelectLastRowOnly();
}

void TForm1::SetColumnWidths(const pelmora::TColumnWidths& widths)
{
    FList.SetColumnWidths(widths);
}

void TForm1::SetSortIndicator(int column, pelmora::TSortDirection direction)
{
    FList.SetSortIndicator(column, direction);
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
    SetWindowTextW(Label3, Wide(lines.Clock).c_str());
    pelmora::SizeClockLabels(Controls(), FFont, FDpi);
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
    FList.FlushRows();
    pelmora::PumpWaitingMessages([this](MSG& message) { return PreTranslate(message); });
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
