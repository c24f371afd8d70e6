// Byte-exact output shared by the command-line tools.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// Backslash -> \\, TAB -> \t, LF -> \n, CR -> \r, other bytes 0x00-0x1F and 0x7F -> \xHH
// (lowercase hex); every other byte as it is.
std::string EscapeForOutput(std::string_view bytes);

// Writes bytes to the standard error as they are, without the C runtime's text mode.
void WriteToStderr(std::string_view bytes);

} // namespace pelmora
