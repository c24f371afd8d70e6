// The window's texts at the boundary with Windows' wide-character calls.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// Shown text: bytes that are no UTF-8 become U+FFFD rather than no text at all.
std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view text);

} // namespace pelmora
