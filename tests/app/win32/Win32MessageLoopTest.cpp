// The window thread's message loop: how it sorts a message into the kinds of input the
// behaviour's rule for input during a fetch knows, and how it hands messages to the filter
// and to their windows, ending on the quit message.
#include "app/win32/MessageLoop.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

using pelmora::TInputKind;

struct TInputCase {
    const char* Name;
    UINT Message;
    WPARAM WParam;
    TInputKind Kind;
};

class Win32InputKindTest : public ::testing::TestWithParam<TInputCase> {};

TEST_P(Win32InputKindTest, SortsTheMessage)
{
    const TInputCase& test = GetParam();
    MSG message{};
    message.message = test.Message;
    message.wParam = test.WParam;
    EXPECT_EQ(pelmora::InputKind(message), test.Kind);
}

// Only a press of Esc cancels; its release is a key like any other. The frame's own clicks
// (moving, sizing, closing) are no input to the form.
INSTANTIATE_TEST_SUITE_P(
    Messages, Win32InputKindTest,
    ::testing::Values(TInputCase{"EscapePress", WM_KEYDOWN, VK_ESCAPE, TInputKind::EscapePress},
                      TInputCase{"EscapeRelease", WM_KEYUP, VK_ESCAPE, TInputKind::Key},
                      TInputCase{"LetterPress", WM_KEYDOWN, 'A', TInputKind::Key},
                      TInputCase{"Character", WM_CHAR, 'a', TInputKind::Key},
                      TInputCase{"AltPress", WM_SYSKEYDOWN, VK_MENU, TInputKind::Key},
                      TInputCase{"ImeComposition", WM_IME_COMPOSITION, 0, TInputKind::Key},
                      TInputCase{"ImeCharacter", WM_IME_CHAR, 'a', TInputKind::Key},
                      TInputCase{"Hotkey", WM_HOTKEY, 1, TInputKind::Key},
                      TInputCase{"AppCommand", WM_APPCOMMAND, 0, TInputKind::Key},
                      TInputCase{"LeftButton", WM_LBUTTONDOWN, MK_LBUTTON, TInputKind::Pointer},
                      TInputCase{"MouseMove", WM_MOUSEMOVE, 0, TInputKind::Pointer},
                      TInputCase{"Wheel", WM_MOUSEWHEEL, 0, TInputKind::Pointer},
                      TInputCase{"MouseLeave", WM_MOUSELEAVE, 0, TInputKind::Pointer},
                      TInputCase{"ContextMenu", WM_CONTEXTMENU, 0, TInputKind::Pointer},
                      TInputCase{"PointerDown", WM_POINTERDOWN, 0, TInputKind::Touch},
                      TInputCase{"Touch", WM_TOUCH, 0, TInputKind::Touch},
                      TInputCase{"Gesture", WM_GESTURE, 0, TInputKind::Touch},
                      TInputCase{"DropFiles", WM_DROPFILES, 0, TInputKind::Drag},
                      TInputCase{"Paint", WM_PAINT, 0, TInputKind::Other},
                      TInputCase{"Timer", WM_TIMER, 1, TInputKind::Other},
                      TInputCase{"FrameClick", WM_NCLBUTTONDOWN, HTCAPTION, TInputKind::Other},
                      TInputCase{"Close", WM_CLOSE, 0, TInputKind::Other},
                      TInputCase{"OwnMessage", WM_APP + 1, 0, TInputKind::Other}),
    [](const ::testing::TestParamInfo<TInputCase>& info) { return info.param.Name; });

// The messages of the test's own range a window received, in order.
std::vector<UINT> GReceived;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_APP + 10 && message < WM_APP + 20)
        GReceived.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window that writes down what reaches it, and the messages a filter saw.
class Win32MessageLoopTest : public ::testing::Test {
protected:
    Win32MessageLoopTest()
    {
        static const ATOM registered = [] {
            WNDCLASSW recording{};
            recording.lpfnWndProc = RecordingProc;
            recording.hInstance = GetModuleHandleW(nullptr);
            recording.lpszClassName = L"PelmoraLoopTest";
            return RegisterClassW(&recording);
        }();
        (void)registered;
        FWindow = CreateWindowExW(0, L"PelmoraLoopTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        GReceived.clear();
    }
    ~Win32MessageLoopTest() override
    {
        DestroyWindow(FWindow);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Writes down every message of the test's range, and takes those in handled.
    pelmora::TMessageFilter Filter(std::vector<UINT> handled = {})
    {
        return [this, handled](MSG& message) {
            if (message.message < WM_APP + 10 || message.message >= WM_APP + 20)
                return false;
            FFiltered.push_back(message.message);
            for (const UINT taken : handled)
                if (message.message == taken)
                    return true;
            return false;
        };
    }

    HWND FWindow = nullptr;
    std::vector<UINT> FFiltered;
};

TEST_F(Win32MessageLoopTest, PumpingHandsTheFilterEachMessageAndDispatchesTheRest)
{
    ASSERT_TRUE(FWindow);
    for (UINT message = WM_APP + 10; message < WM_APP + 13; ++message)
        PostMessageW(FWindow, message, 0, 0);
    EXPECT_TRUE(pelmora::PumpWaitingMessages(Filter({WM_APP + 11})));
    EXPECT_EQ(FFiltered, (std::vector<UINT>{WM_APP + 10, WM_APP + 11, WM_APP + 12}));
    EXPECT_EQ(GReceived, (std::vector<UINT>{WM_APP + 10, WM_APP + 12}));
}

// A quit taken while a handler pumps is left for the loop that waits for it.
TEST_F(Win32MessageLoopTest, PumpingStopsAtTheQuitAndLeavesItQueued)
{
    ASSERT_TRUE(FWindow);
    PostMessageW(FWindow, WM_APP + 10, 0, 0);
    PostQuitMessage(7);
    EXPECT_FALSE(pelmora::PumpWaitingMessages(Filter()));
    EXPECT_EQ(GReceived, std::vector<UINT>{WM_APP + 10});
    MSG quit{};
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, WPARAM(7));
}

TEST_F(Win32MessageLoopTest, LoopRunsUntilTheQuitAndReturnsItsCode)
{
    ASSERT_TRUE(FWindow);
    PostMessageW(FWindow, WM_APP + 10, 0, 0);
    PostMessageW(FWindow, WM_APP + 11, 0, 0);
    PostQuitMessage(3);
    EXPECT_EQ(pelmora::RunMessageLoop(Filter({WM_APP + 10})), 3);
    EXPECT_EQ(FFiltered, (std::vector<UINT>{WM_APP + 10, WM_APP + 11}));
    EXPECT_EQ(GReceived, std::vector<UINT>{WM_APP + 11});
}

} // namespace
