// The window thread's message loop in Win32: each message taken from the queue goes to a
// filter first (the window's keys, the input dropped while a fetch runs), then to its window;
// and the kind of input a message is, as the behaviour's rule for input during a fetch sorts it.
#pragma once

#include "app/behaviour/InputDuringFetch.h"

#include <windows.h>

#include <functional>

namespace pelmora {

// Looks at a message before it is translated and dispatched: true when it was handled there.
using TMessageFilter = std::function<bool(MSG& message)>;

// The kind of input a queued message is: keys, pointer, touch, drag, or none of the user's.
TInputKind InputKind(const MSG& message);

// Takes the thread's messages until the quit message; returns its exit code.
int RunMessageLoop(const TMessageFilter& filter);

// Handles the messages waiting in the queue, then returns. A quit message taken meanwhile is
// posted again, for the loop that waits for it, and ends the pumping: false then.
bool PumpWaitingMessages(const TMessageFilter& filter);

} // namespace pelmora
