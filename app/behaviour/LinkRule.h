// Which row a double-click opens, which links are handed to the desktop, and how the status
// bar shows a link: UTF-8 text, no toolkit, the same in every window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora {

// The longest link handed to the opener, in UTF-8 bytes.
inline constexpr size_t kMaxOpenLinkBytes = 8192;

// The row whose link a double-click opens: none (-1) in an empty list, row 0 when no row is
// selected, else the focused row, else (selected but unfocused) the selected row.
int ChooseLinkRow(int rowCount, int selectedRow, int focusedRow);

// True for an http, https or mailto link (scheme in any ASCII letter case) without control
// characters or blanks and at most kMaxOpenLinkBytes long; a mailto link naming a file to
// attach (an "attach" or "attachment" field in any case or encoding) is refused. A byte that
// is no UTF-8 counts as U+FFFD.
bool IsOpenableLink(std::string_view link);

// The link as the status bar shows it: each invisible format character (bidirectional
// controls, zero-width characters, tags) written as <U+XXXX>, so what is read is what opens.
std::string ShownLink(std::string_view link);

// Whether c is a format character (Unicode 14's category Cf), which draws nothing.
bool IsFormatCharacter(char32_t c);
// Whether c is a control character (category Cc) or a blank (categories Zs, Zl and Zp).
bool IsControlOrBlank(char32_t c);

} // namespace pelmora
