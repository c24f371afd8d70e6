// What becomes of an event meant for the window while OK's fetch runs the event loop: the
// user's input is dropped as it arrives, never held back to be replayed later, Esc cancels,
// and what keeps the window alive goes through. Each toolkit sorts its events into these kinds.
#pragma once

namespace pelmora {

enum class TInputKind {
    Other,       // painting, timers, resizing, moving, focus, closing: not the user's input
    Pointer,     // mouse buttons, moves and the wheel, a context menu's request
    Key,         // key presses and releases, shortcuts, an input method's text
    EscapePress, // a press of Esc
    Touch,       // touch, tablet pens, gestures
    Drag,        // a drag entering or moving over the window, or its drop
};

enum class TInputVerdict {
    Deliver,        // handled as at any other time
    Drop,           // taken away before any control sees it
    CancelAndDrop,  // the running fetch is cancelled, and the key is dropped
    Refuse,         // dropped, and the drag is told it cannot drop here
};

TInputVerdict InputDuringFetch(TInputKind kind);

} // namespace pelmora
