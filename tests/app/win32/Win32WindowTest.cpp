// The Win32 window made in-process and driven through its messages under Wine: its start
// state, Enter's fetch with the rows the Linux window shows, the clock and the input block
// during a slow fetch against a loopback server, Esc and close cancelling it, and the links a
// double-click hands to the shell.
#include <winsock2.h> // before windows.h, which the window's header brings

#include "app/win32/Unit1.h"
#include "app/win32/Utf.h"
#include "feed/StartLink.h"
#include "platform/Exceptions.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <oleacc.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using pelmora::TFeedRow;
using pelmora::testsupport::TScratchDirectory;

void DropQuit();

std::string Text(HWND window)
{
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return pelmora::Utf8(text);
}

// A message box as it came up: its caption and its message.
struct TMessageBox {
    std::string Caption;
    std::string Text;
};

// Every message box the window opens in the test's thread, read and closed from a thread of
// its own: a box runs a loop of its own, where no condition of PumpUntil is asked again.
class TMessageBoxWatch {
public:
    TMessageBoxWatch() : FOwner(GetCurrentThreadId()), FWatcher([this] { Watch(); }) {}
    ~TMessageBoxWatch()
    {
        FStop = true;
        FWatcher.join();
    }
    TMessageBoxWatch(const TMessageBoxWatch&) = delete;
    TMessageBoxWatch& operator=(const TMessageBoxWatch&) = delete;

    // How many boxes have been closed so far.
    int Count() const { return FCount; }
    // The boxes closed since the last call, taken away.
    std::vector<TMessageBox> Take()
    {
        const std::lock_guard<std::mutex> hold(FLock);
        return std::exchange(FBoxes, {});
    }

private:
    void Watch()
    {
        while (!FStop) {
            EnumThreadWindows(FOwner, Visit, LPARAM(this));
            Sleep(20);
        }
    }
    static BOOL CALLBACK Visit(HWND window, LPARAM watch)
    {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (std::wstring(name) == L"#32770" && IsWindowVisible(window))
            reinterpret_cast<TMessageBoxWatch*>(watch)->Close(window);
        return TRUE;
    }
    static BOOL CALLBACK AddStaticText(HWND child, LPARAM text)
    {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (_wcsicmp(name, L"Static") == 0)
            *reinterpret_cast<std::string*>(text) += Text(child);
        return TRUE;
    }
    // Writes the box down and presses its OK; Esc's close if it has none.
    void Close(HWND box)
    {
        TMessageBox seen{Text(box), ""};
        EnumChildWindows(box, AddStaticText, LPARAM(&seen.Text));
        {
            const std::lock_guard<std::mutex> hold(FLock);
            FBoxes.push_back(seen);
        }
        ++FCount;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        for (int wait = 0; IsWindow(box) && wait < 100 && !FStop; ++wait) {
            if (wait == 50)
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            Sleep(20);
        }
    }

    const DWORD FOwner;
    std::mutex FLock;
    std::vector<TMessageBox> FBoxes;
    std::atomic<int> FCount{0};
    std::atomic<bool> FStop{false};
    std::thread FWatcher;
};

// The running test's watch, for PumpUntil.
TMessageBoxWatch* GMessageBoxes = nullptr;

// Runs the window's messages until done says so or the time is up; false then, and false at
// once when a message box came up meanwhile (the test's teardown reports it).
bool PumpUntil(TForm1& form, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 10s)
{
    DropQuit();
    const int boxes = GMessageBoxes ? GMessageBoxes->Count() : 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (!form.Destroyed())
            form.PumpEvents();
        if (done())
            return true;
        if (GMessageBoxes && GMessageBoxes->Count() != boxes)
            return false;
        Sleep(10);
    }
    return false;
}

// Every case watches for message boxes; one that no case took fails it with its text.
class Win32WindowTest : public ::testing::Test {
protected:
    Win32WindowTest() { GMessageBoxes = &FBoxes; }
    ~Win32WindowTest() override { GMessageBoxes = nullptr; }
    void TearDown() override
    {
        for (const TMessageBox& box : FBoxes.Take())
            ADD_FAILURE() << "a message box came up: \"" << box.Caption << "\": " << box.Text;
    }

    TMessageBoxWatch FBoxes;
};

// A window closed before leaves the quit message meant for the program's loop, which would stop
// this window's loop at once: taken away.
void DropQuit()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// The program's manifest makes it per-monitor aware of the dpi; this test asks for the same, so
// that its window is laid out as the program's is (refused where the process already is).
[[maybe_unused]] const bool kDpiAsked =
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);

std::vector<TFeedRow> Rows(const TForm1& form)
{
    std::vector<TFeedRow> rows;
    for (int row = 0; row < form.RowCount(); ++row) {
        rows.push_back({form.CellText(row, 0), form.CellText(row, 1), form.CellText(row, 2),
                        form.CellText(row, 3)});
        rows.back().Enclosures = form.ShownRow(row).Enclosures;
    }
    return rows;
}

// The address the program makes of a local file.
std::string FileAddress(const std::string& path)
{
    return pelmora::AddressFromLink(path, pelmora::WorkingFolder());
}

// The combo box's edit field, where the user types.
HWND AddressField(const TForm1& form)
{
    return GetWindow(form.ComboBox1, GW_CHILD);
}

void PostKey(HWND window, WPARAM key)
{
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, LPARAM(0xC0000001));
}

int ColumnWidth(const TForm1& form, int column)
{
    return int(SendMessageW(form.ListView1, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
}

// A window's rectangle in its parent's client area.
RECT PlaceInParent(HWND control)
{
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

bool Overlap(const RECT& a, const RECT& b)
{
    RECT both{};
    return IntersectRect(&both, &a, &b) != FALSE;
}

// Lists a feed of one entry per cell set, through the window's own fetch.
bool ListRows(TForm1& form, const TScratchDirectory& folder,
              const std::vector<std::vector<std::string>>& entries)
{
    std::string feed = "<rss><channel><title>cells</title>";
    for (const auto& entry : entries)
        feed += "<item><title>" + entry[0] + "</title><link>" + entry[1] + "</link><pubDate>" +
                entry[2] + "</pubDate></item>";
    feed += "</channel></rss>\n";
    form.SetAddressText(FileAddress(folder.Write("cells.xml", feed)));
    PostMessageW(form.Button1, BM_CLICK, 0, 0);
    return PumpUntil(form, [&] { return form.RowCount() == int(entries.size()) + 1; });
}

// Gives the row the selection and the focus, as a click on it does.
void ChooseRow(const TForm1& form, int row)
{
    ListView_SetItemState(form.ListView1, row, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
}

// A loopback server that answers every request with headers at once and then one byte of the
// body every 100 ms, so that a fetch of it runs for seconds.
class TTrickleServer {
public:
    explicit TTrickleServer(std::string body) : FBody(std::move(body))
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        FListener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int size = sizeof address;
        getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size);
        FPort = ntohs(address.sin_port);
        listen(FListener, 8);
        FThread = std::thread([this] { Run(); });
    }
    ~TTrickleServer()
    {
        FStop = true;
        closesocket(FListener);
        FThread.join();
        WSACleanup();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/slow.xml"; }
    int Requests() const { return FRequests; }

private:
    void Run()
    {
        for (;;) {
            const SOCKET client = accept(FListener, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            ++FRequests;
            char request[4096];
            recv(client, request, sizeof request, 0);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\n"
                                     "Content-Length: " +
                                     std::to_string(FBody.size()) + "\r\n\r\n";
            bool open = send(client, head.data(), int(head.size()), 0) > 0;
            for (size_t at = 0; open && !FStop && at < FBody.size(); ++at) {
                open = send(client, FBody.data() + at, 1, 0) > 0;
                Sleep(100);
            }
            closesocket(client);
        }
    }

    std::string FBody;
    SOCKET FListener = INVALID_SOCKET;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::thread FThread;
};

TEST_F(Win32WindowTest, StartsWithTheFormsControlsAndTexts)
{
    TForm1 form;
    EXPECT_EQ(Text(form.Handle()), "Pelmora  ");
    EXPECT_EQ(Text(form.Label1), "URL adresa RRS kanálu:");
    EXPECT_EQ(Text(form.Button1), "OK");
    EXPECT_EQ(form.AddressText(), "http://www.novinky.cz/index2.php?option=com_rss");
    ASSERT_EQ(SendMessageW(form.ComboBox1, CB_GETCOUNT, 0, 0), 2);
    wchar_t second[256] = {};
    SendMessageW(form.ComboBox1, CB_GETLBTEXT, 1, LPARAM(second));
    EXPECT_EQ(pelmora::Utf8(second), "http://www.idnes.cz/XML/macro/rss20.xml");
    EXPECT_EQ(Rows(form), (std::vector<TFeedRow>{{"Autor:", "Tým Pelmora",
                                                   "mailto:pelmora@example.org", "2006.1.12"}}));
    EXPECT_EQ(form.StatusText(), "");
    EXPECT_EQ(Text(form.Label2), "");
    EXPECT_EQ(Text(form.Label3), "");
    // Typing right after start replaces the address in the box.
    EXPECT_EQ(GetFocus(), AddressField(form));
    DWORD start = 0, end = 0;
    SendMessageW(form.ComboBox1, CB_GETEDITSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, DWORD(form.AddressText().size()));
    // The columns at 96 dpi, scaled as the window is.
    const int dpi = int(GetDpiForWindow(form.Handle()));
    const int widths[] = {250, 200, 50, 150};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(SendMessageW(form.ListView1, LVM_GETCOLUMNWIDTH, column, 0),
                  MulDiv(widths[column], dpi, 96));
    RECT client{};
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, MulDiv(684, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(329, dpi, 96));
    // The first tick fills both clock lines.
    EXPECT_TRUE(PumpUntil(form, [&] { return !Text(form.Label3).empty(); }, 3s));
    EXPECT_EQ(Text(form.Label2).rfind("Datum: ", 0), 0u);
}

TEST_F(Win32WindowTest, ResizingKeepsTheBandAndFillsTheList)
{
    TForm1 form;
    const int dpi = int(GetDpiForWindow(form.Handle()));
    RECT frame{};
    GetWindowRect(form.Handle(), &frame);
    SetWindowPos(form.Handle(), nullptr, 0, 0, frame.right - frame.left + 200,
                 frame.bottom - frame.top + 100, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{}, list{}, status{}, button{};
    GetClientRect(form.Handle(), &client);
    GetWindowRect(form.ListView1, &list);
    GetWindowRect(form.StatusBar1, &status);
    GetWindowRect(form.Button1, &button);
    MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&list), 2);
    MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&status), 2);
    MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(list.left, 0);
    EXPECT_EQ(list.top, MulDiv(65, dpi, 96));
    EXPECT_EQ(list.right, client.right);
    EXPECT_EQ(list.bottom, status.top);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.right, client.right);
    EXPECT_EQ(button.left, MulDiv(592, dpi, 96));
    EXPECT_EQ(button.top, MulDiv(8, dpi, 96));
}

TEST_F(Win32WindowTest, RunsAwareOfTheDpiAsTheProgramDoes)
{
    EXPECT_NE(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_UNAWARE);
    TForm1 form;
    EXPECT_EQ(GetDpiForWindow(form.Handle()), UINT(GetDpiForSystem()));
    RecordProperty("dpi", int(GetDpiForWindow(form.Handle())));
}

// The labels stand beside their controls, never over them, in whatever font the system has.
TEST_F(Win32WindowTest, LabelsNeverCoverAControl)
{
    TForm1 form;
    form.Show(SW_SHOWNOACTIVATE);
    form.SetClockLines({"Datum: 28-12-2026", "CET: 23:59:59. - GMT: 22:59:59. - ET: 17:59:59."});
    for (HWND label : {form.Label1, form.Label2, form.Label3}) {
        for (HWND control : {form.ComboBox1, form.Button1, form.Label3, form.ListView1}) {
            if (label == control)
                continue;
            EXPECT_FALSE(Overlap(PlaceInParent(label), PlaceInParent(control)))
                << Text(label) << " over " << Text(control) << " in " << form.FontFace();
        }
    }
    // The first label shows its whole caption.
    const HDC context = GetDC(form.Label1);
    const HGDIOBJ previous =
        SelectObject(context, HGDIOBJ(SendMessageW(form.Label1, WM_GETFONT, 0, 0)));
    const std::wstring caption = pelmora::Wide(Text(form.Label1));
    SIZE size{};
    GetTextExtentPoint32W(context, caption.data(), int(caption.size()), &size);
    SelectObject(context, previous);
    ReleaseDC(form.Label1, context);
    const RECT label = PlaceInParent(form.Label1);
    EXPECT_GE(label.right - label.left, size.cx) << form.FontFace();
}

// What a screen reader asks the system of a control: its name, description, child count and
// a child's name and description (CHILDID_SELF for the control itself).
struct TAccessibleFacts {
    bool Found = false;
    std::string Name;
    std::string Description;
    long Children = 0;
};

TAccessibleFacts AccessibleFacts(HWND control, long child = CHILDID_SELF)
{
    TAccessibleFacts facts;
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return facts;
    facts.Found = true;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = child;
    const auto text = [&](HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
        BSTR value = nullptr;
        std::string out;
        if (SUCCEEDED((accessible->*get)(self, &value)) && value)
            out = pelmora::Utf8(value);
        SysFreeString(value);
        return out;
    };
    facts.Name = text(&IAccessible::get_accName);
    facts.Description = text(&IAccessible::get_accDescription);
    if (child == CHILDID_SELF)
        accessible->get_accChildCount(&facts.Children);
    accessible->Release();
    return facts;
}

// Wine's accessibility runtime names controls by their window text alone and keeps no
// annotations; what it leaves out is checked where the system gives it.
bool UnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// A screen reader finds each control's name where the system looks for it: the label just
// before the address box, the button's caption, the list's window text; and its description.
// The list's items are its rows.
TEST_F(Win32WindowTest, ControlsHaveTheNamesAScreenReaderReads)
{
    TForm1 form;
    form.Show(SW_SHOWNOACTIVATE);
    // The system looks back in z-order for the static control that labels the box.
    const HWND label = GetWindow(form.ComboBox1, GW_HWNDPREV);
    EXPECT_EQ(label, form.Label1);
    wchar_t className[32] = {};
    GetClassNameW(label, className, int(std::size(className)));
    EXPECT_EQ(std::wstring(className), L"Static");
    EXPECT_EQ(Text(form.ListView1), "Položky kanálu");
    EXPECT_EQ(AccessibleFacts(form.Button1).Name, "OK");
    const TAccessibleFacts list = AccessibleFacts(form.ListView1);
    ASSERT_TRUE(list.Found);
    EXPECT_EQ(list.Name, "Položky kanálu");
    EXPECT_EQ(list.Children, 1);
    const TAccessibleFacts box = AccessibleFacts(form.ComboBox1);
    const TAccessibleFacts row = AccessibleFacts(form.ListView1, 1);
    RecordProperty("address box's name", box.Name);
    RecordProperty("row's name", row.Name);
    RecordProperty("annotated", form.Annotated() ? "yes" : "no");
    if (UnderWine())
        return;
    EXPECT_EQ(box.Name.rfind("URL adresa RRS kanálu", 0), 0u) << box.Name;
    EXPECT_EQ(row.Name, "Autor:");
    EXPECT_NE(row.Description.find("Tým Pelmora"), std::string::npos) << row.Description;
    EXPECT_TRUE(form.Annotated());
    for (HWND control : {form.Handle(), form.Label1, form.Label2, form.Label3, form.ComboBox1,
                         form.Button1, form.ListView1, form.StatusBar1})
        EXPECT_FALSE(AccessibleFacts(control).Description.empty()) << Text(control);
}

TEST_F(Win32WindowTest, OpensInsideTheWorkArea)
{
    TForm1 form;
    RECT frame{};
    GetWindowRect(form.Handle(), &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTONEAREST),
                                &monitor));
    const RECT& work = monitor.rcWork;
    EXPECT_GE(frame.left, work.left);
    EXPECT_GE(frame.top, work.top);
    EXPECT_LE(frame.right, work.right) << "dpi " << GetDpiForWindow(form.Handle());
    EXPECT_LE(frame.bottom, work.bottom);
}

// Tab runs address, OK, list; Ctrl+L and F6 bring the focus back with the address selected.
TEST_F(Win32WindowTest, FocusKeysRunInOrderAndBackToTheAddress)
{
    TForm1 form;
    form.Show();
    SetForegroundWindow(form.Handle());
    ASSERT_TRUE(PumpUntil(form, [&] { return GetFocus() == AddressField(form); }, 3s));
    const HWND order[] = {form.Button1, form.ListView1, AddressField(form)};
    for (HWND next : order) {
        PostKey(GetFocus(), VK_TAB);
        EXPECT_TRUE(PumpUntil(form, [&] { return GetFocus() == next; }, 3s))
            << "focus on " << GetFocus();
    }
    struct TKeys {
        const char* Name;
        WPARAM Key;
        bool Control;
    };
    for (const TKeys keys : {TKeys{"F6", VK_F6, false}, TKeys{"Ctrl+L", 'L', true}}) {
        SCOPED_TRACE(keys.Name);
        SetFocus(form.ListView1);
        // The key state the thread reads, as a held Ctrl leaves it.
        BYTE state[256] = {};
        GetKeyboardState(state);
        state[VK_CONTROL] = keys.Control ? 0x80 : 0;
        SetKeyboardState(state);
        PostKey(form.ListView1, keys.Key);
        EXPECT_TRUE(PumpUntil(form, [&] { return GetFocus() == AddressField(form); }, 3s));
        state[VK_CONTROL] = 0;
        SetKeyboardState(state);
        DWORD start = 1, end = 0;
        SendMessageW(form.ComboBox1, CB_GETEDITSEL, WPARAM(&start), LPARAM(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, DWORD(form.AddressText().size()));
    }
}

// Enter on a chosen row opens it as the double-click does: the link shown and handed on.
TEST_F(Win32WindowTest, EnterOnTheListOpensTheChosenRow)
{
    const TScratchDirectory folder;
    TForm1 form;
    form.Show();
    ASSERT_TRUE(ListRows(form, folder, {{"a", "https://example.org/a", ""},
                                        {"b", "https://example.org/b", ""}}));
    for (const int row : {2, 1}) {
        SetFocus(form.ListView1);
        ChooseRow(form, row);
        PostKey(form.ListView1, VK_RETURN);
        const std::string link = form.CellText(row, 2);
        EXPECT_TRUE(PumpUntil(form, [&] { return form.StatusText() == link; }, 3s))
            << form.StatusText();
        EXPECT_EQ(GetFocus(), form.ListView1);
    }
}

TEST_F(Win32WindowTest, DescriptionTakesTheWidthTheWindowGains)
{
    TForm1 form;
    const int dpi = int(GetDpiForWindow(form.Handle()));
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    const int formWidths[] = {250, 200, 50, 150};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(ColumnWidth(form, column), scaled(formWidths[column]));
    RECT frame{};
    GetWindowRect(form.Handle(), &frame);
    // No window grows past the screen.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
    const int room = std::min<int>(scaled(300), (monitor.rcWork.right - monitor.rcWork.left) -
                                                    (frame.right - frame.left));
    ASSERT_GT(room, 1);
    for (const int gain : {room, room / 2, 0}) {
        SCOPED_TRACE(gain);
        SetWindowPos(form.Handle(), nullptr, 0, 0, frame.right - frame.left + gain,
                     frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ(ColumnWidth(form, 1), scaled(200) + gain);
        for (int column : {0, 2, 3})
            EXPECT_EQ(ColumnWidth(form, column), scaled(formWidths[column]));
    }
}

TEST_F(Win32WindowTest, SmallestWindowShowsTheWholeBand)
{
    TForm1 form;
    form.Show(SW_SHOWNOACTIVATE);
    SetWindowPos(form.Handle(), nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(form.Handle(), &client);
    const int dpi = int(GetDpiForWindow(form.Handle()));
    EXPECT_GE(client.right, MulDiv(681, dpi, 96));
    EXPECT_GE(client.bottom, MulDiv(131, dpi, 96));
    // The address box by its field, not by the reach of its drop-down list.
    for (HWND control : {form.Label1, AddressField(form), form.Button1, form.Label3}) {
        RECT place{};
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_LE(place.right, client.right) << Text(control);
        EXPECT_LE(place.bottom, client.bottom) << Text(control);
    }
}

// A double-click on a header divider fits the column before it to its contents.
TEST_F(Win32WindowTest, DividerDoubleClickFitsTheColumn)
{
    const TScratchDirectory folder;
    const std::string link = "https://example.org/a/link/much/longer/than/its/column";
    TForm1 form;
    form.Show(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(ListRows(form, folder, {{"t", link, ""}}));
    const HWND header = ListView_GetHeader(form.ListView1);
    ASSERT_TRUE(header);
    RECT item{};
    Header_GetItemRect(header, 2, &item);
    const LPARAM at = MAKELPARAM(item.right - 1, (item.top + item.bottom) / 2);
    PostMessageW(header, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(header, WM_LBUTTONUP, 0, at);
    const int before = ColumnWidth(form, 2);
    PumpUntil(form, [&] { return ColumnWidth(form, 2) != before; }, 3s);
    const int textWidth = int(SendMessageW(form.ListView1, LVM_GETSTRINGWIDTHW, 0,
                                           LPARAM(pelmora::Wide(link).c_str())));
    const int dpi = int(GetDpiForWindow(form.Handle()));
    EXPECT_GE(ColumnWidth(form, 2), textWidth);
    EXPECT_LE(ColumnWidth(form, 2), textWidth + MulDiv(40, dpi, 96));
    // The others keep theirs.
    EXPECT_EQ(ColumnWidth(form, 3), MulDiv(150, dpi, 96));
}

// Every cell's tooltip gives its whole text, and hovering a cell shows it.
TEST_F(Win32WindowTest, EveryCellsTooltipIsItsWholeText)
{
    const TScratchDirectory folder;
    const std::string link = "https://example.org/a/link/much/longer/than/its/column";
    const std::string date = "Wed, 02 Apr 2014 20:48:32 +0200";
    TForm1 form;
    form.Show();
    ASSERT_TRUE(ListRows(form, folder, {{"a title", link, date}}));
    for (int column = 0; column < 4; ++column) {
        RECT cell{};
        ListView_GetSubItemRect(form.ListView1, 1, column, LVIR_LABEL, &cell);
        const POINT centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
        const std::string tip = form.CellToolTipAt(centre);
        // The date's adds the instant it names in local time.
        if (column == 3)
            EXPECT_EQ(tip.rfind(date + "\nMístní čas: 2. 4. 2014 ", 0), 0u) << tip;
        else
            EXPECT_EQ(tip, form.CellText(1, column)) << "column " << column;
    }
    // Below the rows there is no tip.
    RECT list{};
    GetClientRect(form.ListView1, &list);
    EXPECT_EQ(form.CellToolTipAt({10, list.bottom - 5}), "");
}

// The mouse resting on a cell shows its tip; a text longer than the control holds (1,023
// characters) is cut short with an ellipsis.
TEST_F(Win32WindowTest, HoveringACellShowsItsTooltip)
{
    const TScratchDirectory folder;
    const std::string link = "https://example.org/a/link/much/longer/than/its/column";
    const std::string longTitle = "Dlouh\xC3\xBD" + std::string(2000, 'x');
    TForm1 form;
    form.Show();
    ASSERT_TRUE(ListRows(form, folder, {{"a title", link, ""}, {longTitle, "", ""}}));
    struct TCase {
        int Row;
        int Column;
        std::string Shown;
    };
    // 1,022 characters and the ellipsis: 1,023 bytes, as "ý" takes two.
    const TCase cases[] = {{1, 2, link},
                           {2, 0, longTitle.substr(0, 1023) + "\xE2\x80\xA6"}};
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Row);
        RECT cell{};
        ListView_GetSubItemRect(form.ListView1, test.Row, test.Column, LVIR_LABEL, &cell);
        POINT centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
        ClientToScreen(form.ListView1, &centre);
        SetCursorPos(centre.x, centre.y);
        EXPECT_TRUE(PumpUntil(form, [&] {
            return IsWindowVisible(form.ToolTip()) && form.ShownToolTip() == test.Shown;
        }, 5s)) << form.ShownToolTip().substr(0, 80);
    }
}

// Enter in the address field fetches what it names; the rows are those the Linux window shows.
TEST_F(Win32WindowTest, EnterListsTheFeedAsTheLinuxWindowDoes)
{
    struct TCase {
        const char* Sample;
        const std::vector<TFeedRow>& Rows;
    };
    const TCase cases[] = {{"atom.xml", pelmora::testsupport::kAtomShownRows},
                           {"rss1.xml", pelmora::testsupport::kRss1Rows}};
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Sample);
        TForm1 form;
        form.SetAddressText(FileAddress(pelmora::testsupport::SamplePath(test.Sample)));
        SetFocus(AddressField(form));
        PostKey(AddressField(form), VK_RETURN);
        ASSERT_TRUE(PumpUntil(form, [&] { return form.RowCount() != 1; }));
        EXPECT_EQ(Rows(form), test.Rows);
        EXPECT_EQ(form.SelectedRow(), form.RowCount() - 1);
        EXPECT_EQ(form.FocusedRow(), -1);
        // What is typed next goes into the box again.
        EXPECT_EQ(GetFocus(), AddressField(form));
    }
}

// A local page that names a local feed: the feed is listed and its address heads the drop-down.
TEST_F(Win32WindowTest, PageFeedsHeadTheDropDownList)
{
    const TScratchDirectory folder;
    const std::string feed = FileAddress(pelmora::testsupport::SamplePath("rss1.xml"));
    {
        std::ofstream page(folder.File("index.html"), std::ios::binary);
        page << "<html><head><link rel=alternate type=application/rss+xml href=\"" << feed
             << "\"></head><body></body></html>";
    }
    TForm1 form;
    form.SetAddressText(FileAddress(folder.File("index.html")));
    SetFocus(AddressField(form));
    PostKey(AddressField(form), VK_RETURN);
    ASSERT_TRUE(PumpUntil(form, [&] { return form.RowCount() != 1; }));

    EXPECT_EQ(Rows(form), pelmora::testsupport::kRss1Rows);
    ASSERT_EQ(SendMessageW(form.ComboBox1, CB_GETCOUNT, 0, 0), 3);
    wchar_t first[1024] = {};
    SendMessageW(form.ComboBox1, CB_GETLBTEXT, 0, LPARAM(first));
    EXPECT_EQ(pelmora::Utf8(first), feed);
    EXPECT_EQ(Text(AddressField(form)), feed);
    EXPECT_EQ(form.StatusText(), "Na stránce nalezen 1 kanál; zobrazen.");
}

// A slow fetch: the clock goes on, input starts nothing, and Esc or a close ends it.
TEST_F(Win32WindowTest, DuringASlowFetchTheClockTicksInputIsDroppedAndEscOrCloseCancels)
{
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close" : "Esc");
        TTrickleServer server(pelmora::testsupport::kOneRowFeed);
        auto form = std::make_unique<TForm1>();
        // The window's own timer reads the clock: counted while the fetch runs.
        std::atomic<int> ticksDuringFetch{0};
        form->SetClock([&] {
            ticksDuringFetch += form->FetchRunning() ? 1 : 0;
            return std::chrono::system_clock::now();
        });
        form->SetAddressText(server.Url());
        const HWND field = AddressField(*form);
        const HWND window = form->Handle();
        const HWND list = form->ListView1;
        PostMessageW(form->Button1, BM_CLICK, 0, 0);
        // Posted from another thread while the fetch runs the loop, as the user's input comes,
        // once the clock has ticked twice during the fetch (within 30 s).
        std::thread user([=, &ticksDuringFetch] {
            for (int wait = 0; ticksDuringFetch < 2 && wait < 3000; ++wait)
                Sleep(10);
            PostMessageW(field, WM_CHAR, 'x', 1);
            PostKey(field, VK_RETURN);
            PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 30));
            PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(10, 30));
            Sleep(300);
            if (byClose)
                PostMessageW(window, WM_CLOSE, 0, 0);
            else
                PostKey(field, VK_ESCAPE);
        });
        const std::string address = form->AddressText();
        // The fetch runs inside the loop's handling of the click, until it ends.
        const bool ended = PumpUntil(*form, [&] {
            return form->Destroyed() || (!form->FetchRunning() && form->StatusText() != "");
        });
        user.join();
        ASSERT_TRUE(ended) << "status " << form->StatusText();
        // The timer went on ticking through the fetch.
        EXPECT_GE(ticksDuringFetch.load(), 2);
        if (byClose) {
            // The window closes once OK's handler has unwound.
            EXPECT_TRUE(PumpUntil(*form, [&] { return form->Destroyed(); }, 3s));
            DropQuit();
        } else {
            EXPECT_EQ(form->StatusText(), "Zrušeno");
            EXPECT_EQ(form->AddressText(), address);
            EXPECT_EQ(form->RowCount(), 1);
            // The Enter typed meanwhile starts no second fetch afterwards.
            PumpUntil(*form, [] { return false; }, 1s);
            EXPECT_FALSE(form->FetchRunning());
        }
        EXPECT_EQ(server.Requests(), 1);
        form.reset();
    }
}

// A fetch that fails: the box says so under the program's title, the status bar says why, and
// the list keeps its rows.
TEST_F(Win32WindowTest, AFailedFetchShowsTheErrorBoxAndWhyInTheStatus)
{
    const TScratchDirectory folder;
    TForm1 form;
    form.SetAddressText(FileAddress(folder.File("no-such-feed.xml")));
    PostMessageW(form.Button1, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil(form, [&] { return FBoxes.Count() > 0; }));
    const std::vector<TMessageBox> boxes = FBoxes.Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Pelmora");
    EXPECT_EQ(boxes[0].Text, "Chyba připojení!!");
    EXPECT_TRUE(PumpUntil(form, [&] { return !form.FetchRunning(); }));
    EXPECT_EQ(form.StatusText(), "Soubor nenalezen");
    EXPECT_EQ(form.RowCount(), 1);
}

// An exception that leaves a handler without the behaviour's guard is shown as the error
// display shows one, under the program's title, and never reaches the system's code that
// called the window: the window goes on with the next message.
TEST_F(Win32WindowTest, AnExceptionLeavingAHandlerIsShownAndTheWindowGoesOn)
{
    TForm1 form;
    bool nextRan = false;
    form.Post([] { throw pelmora::Exception("Escaped the handler"); });
    form.Post([&] { nextRan = true; });
    ASSERT_TRUE(PumpUntil(form, [&] { return FBoxes.Count() > 0; }));
    const std::vector<TMessageBox> boxes = FBoxes.Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Pelmora");
    EXPECT_EQ(boxes[0].Text, "Escaped the handler.");
    EXPECT_TRUE(PumpUntil(form, [&] { return nextRan; }, 3s));
    EXPECT_FALSE(form.Destroyed());
}

// The links a double-click hands to the shell: exactly those the link rule allows. The shell
// here is Wine's, which passes them to a stand-in xdg-open that writes them down.
TEST_F(Win32WindowTest, DoubleClickHandsTheAllowedLinksToTheShell)
{
    const char* const opened = std::getenv("PELMORA_OPENED_LOG");
    if (!opened)
        GTEST_SKIP() << "no stand-in xdg-open (PELMORA_OPENED_LOG)";
    std::remove(opened);
    const std::vector<std::string> links = {
        "https://example.org/news/first", "javascript:alert(1)", "file:///etc/passwd",
        "mailto:editors@example.org", "ftp://example.org/file", "http://example.org/a b",
        "mailto:editors@example.org?insert=/etc/passwd"};
    // An opened link is shown, a refused one gives the reason.
    const std::string refused = "Odkaz nelze otevřít: ";
    const std::vector<std::string> statuses = {
        "https://example.org/news/first",
        refused + "nepovolený druh adresy (javascript)",
        refused + "nepovolený druh adresy (file)",
        "mailto:editors@example.org",
        refused + "nepovolený druh adresy (ftp)",
        refused + "adresa obsahuje mezery nebo řídicí znaky",
        refused + "e-mail s přílohou"};
    std::string feed = "<rss><channel><title>links</title>";
    for (const std::string& link : links)
        feed += "<item><title>t</title><link>" + link + "</link></item>";
    feed += "</channel></rss>\n";
    const TScratchDirectory folder;
    TForm1 form;
    form.Show(SW_SHOWNOACTIVATE);
    form.SetAddressText(FileAddress(folder.Write("links.xml", feed)));
    PostMessageW(form.Button1, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil(form, [&] { return form.RowCount() == int(links.size()) + 1; }));
    for (int row = 1; row < form.RowCount(); ++row) {
        ListView_SetItemState(form.ListView1, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        RECT cell{};
        ListView_GetItemRect(form.ListView1, row, &cell, LVIR_LABEL);
        const LPARAM at = MAKELPARAM(cell.left + 2, (cell.top + cell.bottom) / 2);
        PostMessageW(form.ListView1, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        PostMessageW(form.ListView1, WM_LBUTTONUP, 0, at);
        const std::string& status = statuses[size_t(row) - 1];
        ASSERT_TRUE(PumpUntil(form, [&] { return form.StatusText() == status; }, 3s))
            << form.StatusText() << " row " << form.SelectedRow() << " at " << cell.left << ","
            << cell.top;
    }
    const std::vector<std::string> allowed = {"https://example.org/news/first",
                                              "mailto:editors@example.org"};
    std::vector<std::string> seen;
    PumpUntil(form, [&] {
        std::ifstream log(opened);
        seen.clear();
        for (std::string line; std::getline(log, line);)
            seen.push_back(line);
        return seen.size() >= allowed.size();
    });
    // A link handed on late would come now.
    PumpUntil(form, [] { return false; }, 2s);
    std::ifstream log(opened);
    seen.clear();
    for (std::string line; std::getline(log, line);)
        seen.push_back(line);
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()),
              std::set<std::string>(allowed.begin(), allowed.end()));
    EXPECT_EQ(seen.size(), allowed.size());
}

// A cell of pelmora-feed's output with its escapes undone.
std::string Unescaped(const std::string& cell)
{
    std::string out;
    for (size_t at = 0; at < cell.size(); ++at) {
        if (cell[at] != '\\' || at + 1 >= cell.size()) {
            out += cell[at];
            continue;
        }
        const char code = cell[++at];
        if (code == 'x') {
            out += char(std::stoi(cell.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            out += code == 't' ? '\t' : code == 'n' ? '\n' : code == 'r' ? '\r' : code;
        }
    }
    return out;
}

// What pelmora-feed.exe made of a file: its rows, or its message where it could not list it.
struct TToolRun {
    std::vector<TFeedRow> Rows;
    std::string Error;
    bool NoFeed = false; // listed nothing, for a document that is no feed (exit code 3)
};

// The rows in pelmora-feed's output, with their enclosures.
std::vector<TFeedRow> ParsedRows(const std::string& text)
{
    std::vector<TFeedRow> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(Unescaped(cell));
        // A line's last cell, when empty, ends no field of its own.
        const size_t enclosures = cells.size() > 4 ? (cells.size() - 4 + 2) / 3 : 0;
        cells.resize(4 + 3 * enclosures);
        rows.push_back({cells[0], cells[1], cells[2], cells[3]});
        for (size_t i = 4; i < cells.size(); i += 3)
            rows.back().Enclosures.push_back({cells[i], cells[i + 1], cells[i + 2]});
    }
    return rows;
}

// pelmora-feed.exe run once on a file, its standard error into errors. Nothing, and why in
// failure, when it did not run as the tool ends: no process, or an exit the tool never gives.
std::optional<TToolRun> RunToolOnce(const std::string& path, std::string errors,
                                    std::string& failure)
{
    std::replace(errors.begin(), errors.end(), '/', '\\');
    std::remove(errors.c_str());
    // cmd takes away the outer quotes of its command line, so there are two pairs.
    const std::string command =
        "\"\"" PELMORA_FEED_EXE "\" --enclosures -- \"" + path + "\" 2>\"" + errors + "\"\"";
    errno = 0;
    FILE* const output = _popen(command.c_str(), "rb");
    if (!output) {
        failure = std::string("no process: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (size_t read; (read = fread(buffer, 1, sizeof buffer, output)) > 0;)
        text.append(buffer, read);
    const int status = _pclose(output);
    const std::string message = pelmora::testsupport::ReadAll(errors);
    if (status == 0)
        return TToolRun{ParsedRows(text), ""};
    if (status == 1 && message.rfind("pelmora-feed: ", 0) == 0)
        return TToolRun{{}, message};
    if (status == 3 && message.rfind("pelmora-feed: ", 0) == 0)
        return TToolRun{ParsedRows(text), message, true};
    failure = "exit code " + std::to_string(status) + (message.empty() ? "" : ": " + message);
    return std::nullopt;
}

// pelmora-feed.exe on a file; a start that failed is tried once more, its reason printed, and
// a second failure fails the case with both reasons (nothing returned then).
std::optional<TToolRun> ToolRows(const std::string& path, const TScratchDirectory& scratch)
{
    std::string first, second;
    if (std::optional<TToolRun> run = RunToolOnce(path, scratch.File("errors.txt"), first))
        return *run;
    if (std::optional<TToolRun> run = RunToolOnce(path, scratch.File("errors.txt"), second)) {
        std::cout << "pelmora-feed.exe ran at the second start; the first: " << first << '\n';
        return *run;
    }
    ADD_FAILURE() << "pelmora-feed.exe did not run on " << path << ": " << first
                  << "; started again: " << second;
    return std::nullopt;
}

// The real feeds in the window, row for row as pelmora-feed.exe lists them (which lists them as
// the Linux tool and the Qt window do); with PELMORA_WINDOW_ROWS set, the rows are written
// there too, one file a feed in the tool's order, for setting beside the Qt window's.
TEST_F(Win32WindowTest, RealFeedsListAsTheToolListsThem)
{
    const std::filesystem::path folder(PELMORA_REALFEEDS_DIR);
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no real feeds at " PELMORA_REALFEEDS_DIR;
    std::vector<std::filesystem::path> feeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".xml" || entry.path().extension() == ".rss")
            feeds.push_back(entry.path());
    std::sort(feeds.begin(), feeds.end());
    ASSERT_FALSE(feeds.empty());
    const char* const dump = std::getenv("PELMORA_WINDOW_ROWS");
    const TScratchDirectory scratch;
    int listed = 0;
    for (const auto& feed : feeds) {
        SCOPED_TRACE(feed.filename().string());
        const std::optional<TToolRun> tool = ToolRows(feed.string(), scratch);
        if (!tool)
            return;
        const std::vector<TFeedRow>& expected = tool->Rows;
        TForm1 form;
        form.SetAddressText(FileAddress(feed.string()));
        PostMessageW(form.Button1, BM_CLICK, 0, 0);
        if (tool->NoFeed) {
            // No rows, and the status bar says what the tool said.
            const auto saysTheSame = [&] {
                return !form.FetchRunning()
                       && "pelmora-feed: " + form.StatusText() + "\n" == tool->Error;
            };
            ASSERT_TRUE(PumpUntil(form, saysTheSame, 5s)) << form.StatusText();
            EXPECT_EQ(Rows(form), expected);
            continue;
        }
        if (!tool->Error.empty()) {
            // What the tool could not list, the window shows the same message for.
            ASSERT_TRUE(PumpUntil(form, [&] { return FBoxes.Count() > 0; }, 5s));
            const std::vector<TMessageBox> boxes = FBoxes.Take();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ("pelmora-feed: " + boxes[0].Text + "\n", tool->Error);
            continue;
        }
        ASSERT_TRUE(PumpUntil(form, [&] { return Rows(form) == expected; }, 5s));
        ++listed;
        if (dump) {
            std::ofstream out(std::string(dump) + "/" + feed.filename().string() + ".rows",
                              std::ios::binary);
            for (const TFeedRow& row : Rows(form))
                out << row.Title << '\t' << row.Description << '\t' << row.Link << '\t'
                    << row.Date << '\n';
        }
    }
    EXPECT_GT(listed, 0);
}

} // namespace

namespace {

std::vector<std::string> Titles(const TForm1& form)
{
    std::vector<std::string> titles;
    for (int row = 0; row < form.RowCount(); ++row)
        titles.push_back(form.CellText(row, 0));
    return titles;
}

// A left click in the middle of column's header, as the mouse gives it.
void ClickHeader(const TForm1& form, int column)
{
    const HWND header = ListView_GetHeader(form.ListView1);
    RECT item{};
    Header_GetItemRect(header, column, &item);
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(header, WM_LBUTTONUP, 0, at);
}

// A key pressed with Ctrl held, as the thread's key state shows it.
void PostControlKey(HWND window, WPARAM key)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    PostKey(window, key);
}

void ReleaseControl()
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
}

using TTitles = std::vector<std::string>;

} // namespace

// Header clicks sort by the column's instants, reverse and return; Ctrl+0 returns too.
TEST_F(Win32WindowTest, HeaderClicksSortTheRowsWithTheIndicator)
{
    const TScratchDirectory folder;
    TForm1 form;
    form.Show();
    ASSERT_TRUE(ListRows(form, folder,
                         {{"hrad", "https://example.org/h", "Wed, 02 Apr 2014 10:00:00 GMT"},
                          {"chata", "https://example.org/c", "2014-04-01T00:00:00Z"},
                          {"Auto", "https://example.org/a", "brzy"}}));
    const TTitles document = {"cells", "hrad", "chata", "Auto"};
    ASSERT_EQ(Titles(form), document);
    using pelmora::TSortDirection;
    ClickHeader(form, 3);
    const TTitles byDate = {"cells", "chata", "hrad", "Auto"};
    EXPECT_TRUE(PumpUntil(form, [&] { return Titles(form) == byDate; }, 3s));
    EXPECT_EQ(form.SortIndicator(), std::make_pair(3, TSortDirection::Ascending));
    ClickHeader(form, 3);
    const TTitles reversed = {"cells", "hrad", "chata", "Auto"};
    EXPECT_TRUE(PumpUntil(form, [&] {
        return form.SortIndicator().second == TSortDirection::Descending;
    }, 3s));
    EXPECT_EQ(Titles(form), reversed);
    ClickHeader(form, 3);
    EXPECT_TRUE(PumpUntil(form, [&] {
        return form.SortIndicator().second == TSortDirection::None;
    }, 3s));
    EXPECT_EQ(Titles(form), document);
    ClickHeader(form, 3);
    EXPECT_TRUE(PumpUntil(form, [&] { return Titles(form) == byDate; }, 3s));
    SetFocus(form.ListView1);
    PostControlKey(form.ListView1, '0');
    EXPECT_TRUE(PumpUntil(form, [&] { return Titles(form) == document; }, 3s));
    ReleaseControl();
    EXPECT_EQ(form.SortIndicator(), std::make_pair(-1, TSortDirection::None));
}

// Ctrl+F opens the find line under the list; typing keeps the matching rows and says how many;
// Esc closes it and every row is back.
TEST_F(Win32WindowTest, CtrlFFindsTheRowsAndEscShowsThemAll)
{
    const TScratchDirectory folder;
    TForm1 form;
    form.Show();
    ASSERT_TRUE(ListRows(form, folder,
                         {{"Žluťoučký hrad", "https://example.org/h", ""},
                          {"chata", "https://example.org/c", ""},
                          {"Auto", "https://example.org/a", ""}}));
    EXPECT_FALSE(IsWindowVisible(form.FindEdit1));
    SetFocus(form.ListView1);
    PostControlKey(form.ListView1, 'F');
    EXPECT_TRUE(PumpUntil(form, [&] { return GetFocus() == form.FindEdit1; }, 3s));
    ReleaseControl();
    EXPECT_TRUE(IsWindowVisible(form.FindEdit1));
    EXPECT_GE(PlaceInParent(form.FindEdit1).top, PlaceInParent(form.ListView1).bottom);
    EXPECT_LE(PlaceInParent(form.FindEdit1).bottom, PlaceInParent(form.StatusBar1).top);
    for (const char letter : std::string("zlutoucky"))
        PostMessageW(form.FindEdit1, WM_CHAR, WPARAM(letter), 1);
    EXPECT_TRUE(PumpUntil(form, [&] { return form.StatusText() == "Nalezeno 1 z 4"; }, 3s))
        << form.StatusText();
    EXPECT_EQ(Titles(form), TTitles{"Žluťoučký hrad"});
    PostKey(form.FindEdit1, VK_ESCAPE);
    EXPECT_TRUE(PumpUntil(form, [&] { return !IsWindowVisible(form.FindEdit1); }, 3s));
    EXPECT_EQ(Titles(form), (TTitles{"cells", "Žluťoučký hrad", "chata", "Auto"}));
    EXPECT_EQ(form.StatusText(), "");
    EXPECT_EQ(Text(form.FindEdit1), "");
    EXPECT_EQ(GetFocus(), form.ListView1);
    // The close button does the same.
    PostControlKey(form.ListView1, 'F');
    EXPECT_TRUE(PumpUntil(form, [&] { return GetFocus() == form.FindEdit1; }, 3s));
    ReleaseControl();
    PostMessageW(form.FindEdit1, WM_CHAR, WPARAM('q'), 1);
    EXPECT_TRUE(PumpUntil(form, [&] { return form.RowCount() == 0; }, 3s));
    PostMessageW(form.FindClose1, BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil(form, [&] { return form.RowCount() == 4; }, 3s));
    EXPECT_FALSE(IsWindowVisible(form.FindEdit1));
}
