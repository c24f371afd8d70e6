// What a command-line program does first: its standard streams made byte-exact, and its
// arguments as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace pelmora {

// Puts standard input, output and error into binary mode, so that every byte goes through as
// written (Windows' text mode would write each LF as CR LF), and has a console that one of them
// writes to show UTF-8. Nothing to do on POSIX systems.
void UseBinaryStandardStreams();

// The program's arguments in UTF-8, the program's own name first. On Windows they are read
// from the UTF-16 command line, so that a file name outside the ANSI code page comes through
// whole.
std::vector<std::string> ProgramArguments(int argc, char** argv);

} // namespace pelmora
