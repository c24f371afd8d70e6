// Text at the Win32 boundary: UTF-8 inside Pelmora, UTF-16 in the system's calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora::windows {

// The UTF-16 form of UTF-8 text; nullopt when the bytes are not UTF-8, so that such a name
// opens no file rather than another one.
std::optional<std::wstring> WideFromUtf8(std::string_view text);

// The UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// The system's message for an error code of GetLastError, in UTF-8, without a closing break.
std::string SystemErrorText(unsigned long code);

} // namespace pelmora::windows
