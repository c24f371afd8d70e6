#include "tools/Interrupts.h"

#include <csignal>

namespace pelmora {

namespace {

// The signal that asked us to stop, 0 while none did.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void NoteInterrupt(int signal)
{
    gInterrupted = signal;
}

} // namespace

void CatchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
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
