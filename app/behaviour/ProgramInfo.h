// What `pelmora --help` and `pelmora --version` print instead of opening the window: decided
// from the arguments alone, before any window system is asked for.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelmora {

// The program's usage, for --help.
extern const std::string kProgramUsage;
// "pelmora VERSION" and a line feed, for --version.
extern const std::string kProgramVersion;

// The text to print for the first "--help" or "--version" among the arguments (those after
// the program's name) before any "--"; nothing when there is none, and the window opens.
std::optional<std::string> ProgramInfoText(const std::vector<std::string>& arguments);

} // namespace pelmora
