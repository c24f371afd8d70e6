// The user's request to stop a running tool: Ctrl-C or SIGTERM on Linux, Ctrl-C or Ctrl-Break
// on Windows. The tool polls for it and ends its work through its own cancel.
#pragma once

namespace pelmora {

// From now on an interrupt is noted instead of ending the process.
void CatchInterrupts();
// Whether an interrupt came.
bool Interrupted();
// The exit code of a run an interrupt ended, as a shell reports one that its signal ended.
int InterruptedExitCode();

} // namespace pelmora
