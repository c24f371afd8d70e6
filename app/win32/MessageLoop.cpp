#include "app/win32/MessageLoop.h"

namespace pelmora {

namespace {

void Deliver(MSG& message, const TMessageFilter& filter)
{
    if (filter && filter(message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

} // namespace

TInputKind InputKind(const MSG& message)
{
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

int RunMessageLoop(const TMessageFilter& filter)
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        Deliver(message, filter);
    return int(message.wParam);
}

bool PumpWaitingMessages(const TMessageFilter& filter)
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The main loop ends on it, once the running handler has unwound.
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));
            return false;
        }
        Deliver(message, filter);
    }
    return true;
}

} // namespace pelmora
