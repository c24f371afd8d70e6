// A row's context menu in the Win32 window under Wine, driven by messages: the menu by the
// right button, WM_CONTEXTMENU, the Menu key and Shift+F10, its items as the real popup menu
// holds them, what the chosen item puts on the clipboard or opens, and the enclosures in the
// status bar and the title's tooltip.
#include "app/win32/Unit1.h"
#include "app/win32/Utf.h"
#include "feed/StartLink.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using pelmora::testsupport::TScratchDirectory;

const std::string kFeed =
    "<rss><channel><title>c</title><link>https://example.org/</link>"
    "<item><title>none</title><link>https://example.org/none</link></item>"
    "<item><title>one</title><link>https://example.org/one</link>"
    "<enclosure url=\"https://cdn.example/one.mp3\" length=\"15309312\" type=\"audio/mpeg\"/>"
    "</item>"
    "<item><title>two</title><link>javascript:alert(1)</link>"
    "<enclosure url=\"https://cdn.example/two.mp4\" length=\"2048\" type=\"video/mp4\"/>"
    "<media:content url=\"https://cdn.example/a&amp;b.pdf\"/></item>"
    "</channel></rss>\n";

constexpr int kNoneRow = 1;
constexpr int kOneRow = 2;
constexpr int kTwoRow = 3;

const std::vector<std::string> kLinkItems = {"Otevřít odkaz", "Kopírovat odkaz",
                                             "Kopírovat text řádku"};

bool PumpUntil(TForm1& form, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 10s)
{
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

// What the popup menu held when it showed, and the keys then given to it.
std::vector<std::string> gItems;
std::vector<WPARAM> gKeys;
bool gMenuSeen = false;

// Runs inside the menu's own loop: reads the open popup menu's items, then types the keys.
VOID CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    const HWND menuWindow = FindWindowW(L"#32768", nullptr);
    if (!menuWindow || !IsWindowVisible(menuWindow))
        return;
    const auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    if (!menu)
        return;
    KillTimer(nullptr, timer);
    gMenuSeen = true;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) {
            gItems.push_back("-");
            continue;
        }
        wchar_t text[256] = {};
        GetMenuStringW(menu, UINT(i), text, 256, MF_BYPOSITION);
        const bool grayed = GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_GRAYED;
        gItems.push_back(pelmora::Utf8(text) + (grayed ? " (grayed)" : ""));
    }
    for (const WPARAM key : gKeys) {
        PostMessageW(menuWindow, WM_KEYDOWN, key, 1);
        PostMessageW(menuWindow, WM_KEYUP, key, LPARAM(0xC0000001));
    }
}

std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return "(no clipboard)";
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = pelmora::Utf8(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void SetClipboardText(const std::string& text)
{
    const std::wstring wide = pelmora::Wide(text);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    OpenClipboard(nullptr);
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// How the menu is asked for.
enum class TAsk { RightButton, ContextMessage, MenuKey, ShiftF10 };

class Win32RowMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form.Show(SW_SHOW);
        Form.SetAddressText(pelmora::AddressFromLink(Folder.Write("menu.xml", kFeed),
                                                     pelmora::WorkingFolder()));
        PostMessageW(Form.Button1, BM_CLICK, 0, 0);
        ASSERT_TRUE(PumpUntil(Form, [&] { return Form.RowCount() == 4; }));
    }

    // Asks for row's menu, reads the items when it shows and gives it keys; false when no
    // menu showed.
    bool OpenMenu(int row, TAsk ask, std::vector<WPARAM> keys = {VK_ESCAPE})
    {
        gItems.clear();
        gMenuSeen = false;
        gKeys = std::move(keys);
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, ReadOpenMenu);
        ListView_SetItemState(Form.ListView1, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (row >= 0)
            ListView_SetItemState(Form.ListView1, row, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
        RECT cell{};
        ListView_GetItemRect(Form.ListView1, row >= 0 ? row : 0, &cell, LVIR_LABEL);
        POINT at{cell.left + 4, (cell.top + cell.bottom) / 2};
        if (row < 0) {
            RECT client{};
            GetClientRect(Form.ListView1, &client);
            at = {20, client.bottom - 5};
        }
        POINT screen = at;
        ClientToScreen(Form.ListView1, &screen);
        SetFocus(Form.ListView1);
        switch (ask) {
        case TAsk::RightButton:
            // The list asks for the menu where the pointer is.
            SetCursorPos(screen.x, screen.y);
            PostMessageW(Form.ListView1, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
            PostMessageW(Form.ListView1, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            break;
        case TAsk::ContextMessage:
            PostMessageW(Form.ListView1, WM_CONTEXTMENU, WPARAM(Form.ListView1),
                         MAKELPARAM(screen.x, screen.y));
            break;
        case TAsk::MenuKey:
            PostMessageW(Form.ListView1, WM_KEYDOWN, VK_APPS, 1);
            PostMessageW(Form.ListView1, WM_KEYUP, VK_APPS, LPARAM(0xC0000001));
            break;
        case TAsk::ShiftF10: {
            BYTE keys[256] = {};
            GetKeyboardState(keys);
            keys[VK_SHIFT] = 0x80;
            SetKeyboardState(keys);
            PostMessageW(Form.ListView1, WM_SYSKEYDOWN, VK_F10, 1);
            PostMessageW(Form.ListView1, WM_SYSKEYUP, VK_F10, LPARAM(0xC0000001));
            break;
        }
        }
        // Long enough for the menu's timer, and the keys it gives.
        PumpUntil(Form, [] { return gMenuSeen && !FindWindowW(L"#32768", nullptr); }, 3s);
        PumpUntil(Form, [] { return false; }, 200ms);
        KillTimer(nullptr, timer);
        if (ask == TAsk::ShiftF10) {
            BYTE keys[256] = {};
            GetKeyboardState(keys);
            keys[VK_SHIFT] = 0;
            SetKeyboardState(keys);
        }
        return gMenuSeen;
    }

    TScratchDirectory Folder;
    TForm1 Form;
};

TEST_F(Win32RowMenu, RightButtonShowsTheRowsItems)
{
    ASSERT_TRUE(OpenMenu(kNoneRow, TAsk::RightButton));
    EXPECT_EQ(gItems, kLinkItems);
    EXPECT_EQ(Form.RowMenuRow(), kNoneRow);
    std::vector<std::string> two = kLinkItems;
    two.insert(two.end(),
               {"-", "Otevřít přílohu (video/mp4, 2 kB)", "Kopírovat adresu přílohy", "-",
                "Otevřít přílohu (a&&b.pdf)", "Kopírovat adresu přílohy"});
    ASSERT_TRUE(OpenMenu(kTwoRow, TAsk::RightButton));
    EXPECT_EQ(gItems, two);
    EXPECT_EQ(Form.RowMenuRow(), kTwoRow);
}

TEST_F(Win32RowMenu, ContextMessageBelowTheRowsShowsNone)
{
    EXPECT_FALSE(OpenMenu(-1, TAsk::ContextMessage));
    EXPECT_EQ(Form.RowMenuRow(), -1);
    ASSERT_TRUE(OpenMenu(kOneRow, TAsk::ContextMessage));
    EXPECT_EQ(gItems.size(), 6u);
    EXPECT_EQ(gItems[4], "Otevřít přílohu (audio/mpeg, 14,6 MB)");
}

TEST_F(Win32RowMenu, MenuKeyAndShiftF10ShowTheSelectedRowsItems)
{
    ASSERT_TRUE(OpenMenu(kOneRow, TAsk::MenuKey));
    EXPECT_EQ(Form.RowMenuRow(), kOneRow);
    EXPECT_EQ(gItems.size(), 6u);
    ASSERT_TRUE(OpenMenu(kTwoRow, TAsk::ShiftF10));
    EXPECT_EQ(Form.RowMenuRow(), kTwoRow);
    EXPECT_EQ(gItems.size(), 9u);
}

TEST_F(Win32RowMenu, ChosenItemsCopyOrOpenByTheLinkRule)
{
    struct TCase {
        const char* Name;
        int Row;
        // The downward presses from the first item to the chosen one, separators passed over.
        int Downs;
        std::string Clipboard;
        std::string Status;
    };
    const TCase cases[] = {
        {"copy the link", kOneRow, 1, "https://example.org/one", ""},
        {"copy the row's text", kNoneRow, 2, "none\t\thttps://example.org/none\t", ""},
        {"copy the second enclosure's address", kTwoRow, 6, "https://cdn.example/a&b.pdf", ""},
        {"a refused link says why", kTwoRow, 0, "",
         "Odkaz nelze otevřít: nepovolený druh adresy (javascript)"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        SetClipboardText("untouched");
        Form.SetStatus("");
        // Home first: whether the menu starts on an item is the system's affair.
        std::vector<WPARAM> keys = {VK_HOME};
        keys.insert(keys.end(), size_t(test.Downs), VK_DOWN);
        keys.push_back(VK_RETURN);
        ASSERT_TRUE(OpenMenu(test.Row, TAsk::MenuKey, keys));
        EXPECT_EQ(ClipboardText(), test.Clipboard.empty() ? "untouched" : test.Clipboard);
        if (!test.Status.empty()) {
            EXPECT_EQ(Form.StatusText(), test.Status);
        }
    }
}

TEST_F(Win32RowMenu, EnclosuresInTheStatusBarAndTheTitlesTooltip)
{
    // The last row is selected after the listing.
    EXPECT_EQ(Form.StatusText(), "Přílohy: video/mp4, 2 kB; a&b.pdf");
    ListView_SetItemState(Form.ListView1, kTwoRow, 0, LVIS_SELECTED);
    ListView_SetItemState(Form.ListView1, kOneRow, LVIS_SELECTED, LVIS_SELECTED);
    PumpUntil(Form, [] { return false; }, 50ms);
    EXPECT_EQ(Form.StatusText(), "Příloha: audio/mpeg, 14,6 MB");
    ListView_SetItemState(Form.ListView1, kOneRow, 0, LVIS_SELECTED);
    ListView_SetItemState(Form.ListView1, kNoneRow, LVIS_SELECTED, LVIS_SELECTED);
    PumpUntil(Form, [] { return false; }, 50ms);
    EXPECT_EQ(Form.StatusText(), "");
    RECT cell{};
    ListView_GetItemRect(Form.ListView1, kOneRow, &cell, LVIR_LABEL);
    EXPECT_EQ(Form.CellToolTipAt({cell.left + 4, (cell.top + cell.bottom) / 2}),
              "one\nPříloha: audio/mpeg, 14,6 MB – https://cdn.example/one.mp3");
}

} // namespace
