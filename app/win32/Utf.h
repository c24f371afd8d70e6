// The window's texts at the boundary with Windows' wide-character calls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace pelmora {

// Shown text: bytes that are no UTF-8 become U+FFFD rather than no text at all.
std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view text);
// A window's text, a control's caption, as the system holds it.
std::wstring WindowText(HWND window);

} // namespace pelmora
