// What the error display shows of an exception that leaves a handler, in every toolkit.
#pragma once

#include <string>

namespace pelmora {

// The application's title, shown on its message boxes.
inline constexpr char kApplicationTitle[] = "Pelmora";

// The message as shown: a full stop is added when its last character sorts after ".". On UTF-8
// the last byte decides: every byte of a character beyond ASCII sorts after ".".
std::string ErrorDisplayText(const std::string& message);

} // namespace pelmora
