#include "tools/Interrupts.h"

#include <atomic>
#include <csignal>

#include <windows.h>

namespace pelmora {

namespace {

// The C library's number of the signal the console event stands for, 0 while none came.
std::atomic<int> gInterrupted{0};

// Runs on a thread of the system's own; the main thread sees the note at its next step.
BOOL WINAPI NoteInterrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    gInterrupted = event == CTRL_C_EVENT ? SIGINT : SIGBREAK;
    return TRUE;
}

} // namespace

void CatchInterrupts()
{
    ::SetConsoleCtrlHandler(&NoteInterrupt, TRUE);
}

bool Interrupted()
{
    return gInterrupted != 0;
}

int InterruptedExitCode()
{
    return 128 + gInterrupted;
}

} // namespace pelmora
