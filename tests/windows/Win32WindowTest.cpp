// The Win32 window made in-process and driven through its messages under Wine: its start
// state, Enter's fetch with the rows the Linux window shows, the clock and the input block
// during a slow fetch against a loopback server, Esc and close cancelling it, and the links a
// double-click hands to the shell.
#include <winsock2.h> // before windows.h, which the window's header brings

#include "app/win32/Unit1.h"
#include "app/win32/Utf.h"
#include "feed/StartLink.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using pelmora::TFeedRow;
using pelmora::testsupport::TScratchDirectory;

void DropQuit();

// Runs the window's messages until done says so or the time is up; false then.
bool PumpUntil(TForm1& form, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 10s)
{
    DropQuit();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (!form.Destroyed())
            form.PumpEvents();
        if (done())
            return true;
        Sleep(10);
    }
    return false;
}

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
    for (int row = 0; row < form.RowCount(); ++row)
        rows.push_back({form.CellText(row, 0), form.CellText(row, 1), form.CellText(row, 2),
                        form.CellText(row, 3)});
    return rows;
}

std::string Text(HWND window)
{
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return pelmora::Utf8(text);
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

TEST(Win32WindowTest, StartsWithTheFormsControlsAndTexts)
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

TEST(Win32WindowTest, ResizingKeepsTheBandAndFillsTheList)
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

TEST(Win32WindowTest, RunsAwareOfTheDpiAsTheProgramDoes)
{
    EXPECT_NE(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_UNAWARE);
    TForm1 form;
    EXPECT_EQ(GetDpiForWindow(form.Handle()), UINT(GetDpiForSystem()));
    RecordProperty("dpi", int(GetDpiForWindow(form.Handle())));
}

// The labels stand beside their controls, never over them, in whatever font the system has.
TEST(Win32WindowTest, LabelsNeverCoverAControl)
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

TEST(Win32WindowTest, OpensInsideTheWorkArea)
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
TEST(Win32WindowTest, FocusKeysRunInOrderAndBackToTheAddress)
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
TEST(Win32WindowTest, EnterOnTheListOpensTheChosenRow)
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

TEST(Win32WindowTest, DescriptionTakesTheWidthTheWindowGains)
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

TEST(Win32WindowTest, SmallestWindowShowsTheWholeBand)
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
TEST(Win32WindowTest, DividerDoubleClickFitsTheColumn)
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
TEST(Win32WindowTest, EveryCellsTooltipIsItsWholeText)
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
        EXPECT_EQ(form.CellToolTipAt(centre), form.CellText(1, column)) << "column " << column;
    }
    // Below the rows there is no tip.
    RECT list{};
    GetClientRect(form.ListView1, &list);
    EXPECT_EQ(form.CellToolTipAt({10, list.bottom - 5}), "");
}

// The mouse resting on a cell shows its tip; a text longer than the control holds (1,023
// characters) is cut short with an ellipsis.
TEST(Win32WindowTest, HoveringACellShowsItsTooltip)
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
TEST(Win32WindowTest, EnterListsTheFeedAsTheLinuxWindowDoes)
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
TEST(Win32WindowTest, PageFeedsHeadTheDropDownList)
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
TEST(Win32WindowTest, DuringASlowFetchTheClockTicksInputIsDroppedAndEscOrCloseCancels)
{
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close" : "Esc");
        TTrickleServer server(pelmora::testsupport::kOneRowFeed);
        auto form = std::make_unique<TForm1>();
        // The window's own timer reads the clock: counted while the fetch runs.
        int ticksDuringFetch = 0;
        form->SetClock([&] {
            ticksDuringFetch += form->FetchRunning() ? 1 : 0;
            return std::chrono::system_clock::now();
        });
        form->SetAddressText(server.Url());
        const HWND field = AddressField(*form);
        const HWND window = form->Handle();
        const HWND list = form->ListView1;
        PostMessageW(form->Button1, BM_CLICK, 0, 0);
        // Posted from another thread while the fetch runs the loop, as the user's input comes.
        std::thread user([=] {
            Sleep(2500);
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
        // The fetch ran for about three seconds: the timer went on ticking through it.
        EXPECT_GE(ticksDuringFetch, 2);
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

// The links a double-click hands to the shell: exactly those the link rule allows. The shell
// here is Wine's, which passes them to a stand-in xdg-open that writes them down.
TEST(Win32WindowTest, DoubleClickHandsTheAllowedLinksToTheShell)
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

// The rows pelmora-feed.exe prints for a file; empty when it fails.
std::vector<TFeedRow> ToolRows(const std::string& path)
{
    // cmd takes away the outer quotes of its command line, so there are two pairs.
    const std::string command = "\"\"" PELMORA_FEED_EXE "\" -- \"" + path + "\" 2>NUL\"";
    FILE* const output = _popen(command.c_str(), "rb");
    std::string text;
    char buffer[65536];
    for (size_t read; (read = fread(buffer, 1, sizeof buffer, output)) > 0;)
        text.append(buffer, read);
    if (_pclose(output) != 0)
        return {};
    std::vector<TFeedRow> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(Unescaped(cell));
        cells.resize(4);
        rows.push_back({cells[0], cells[1], cells[2], cells[3]});
    }
    return rows;
}

// The real feeds in the window, row for row as pelmora-feed.exe lists them (which lists them as
// the Linux tool and the Qt window do); with PELMORA_WINDOW_ROWS set, the rows are written
// there too, one file a feed in the tool's order, for setting beside the Qt window's.
TEST(Win32WindowTest, RealFeedsListAsTheToolListsThem)
{
    const std::filesystem::path folder(PELMORA_REALFEEDS_DIR);
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no folder of real feeds beside the source tree (" PELMORA_REALFEEDS_DIR ")";
    std::vector<std::filesystem::path> feeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".xml" || entry.path().extension() == ".rss")
            feeds.push_back(entry.path());
    std::sort(feeds.begin(), feeds.end());
    ASSERT_FALSE(feeds.empty());
    const char* const dump = std::getenv("PELMORA_WINDOW_ROWS");
    int listed = 0;
    for (const auto& feed : feeds) {
        SCOPED_TRACE(feed.filename().string());
        const std::vector<TFeedRow> expected = ToolRows(feed.string());
        if (expected.empty())
            continue; // what the tool cannot list, the behaviour's own tests cover
        TForm1 form;
        form.SetAddressText(FileAddress(feed.string()));
        PostMessageW(form.Button1, BM_CLICK, 0, 0);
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
