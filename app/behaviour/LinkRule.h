// Which row a double-click opens, which links are handed to the desktop and why the others are
// not, and how the status bar shows a link: UTF-8 text, no toolkit, the same in every window.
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

// Why the link rule refuses a link; None when it opens.
enum class TLinkRefusal {
    None,
    Empty,
    TooLong,
    ControlOrBlank, // a control character or a blank anywhere in it
    Relative,       // no scheme of its own
    Scheme,         // a scheme other than http, https and mailto
    MailAttachment, // a mail link naming a file to take along
};

// The link rule's verdict on one link.
struct TLinkVerdict {
    TLinkRefusal Refusal = TLinkRefusal::None;
    // The refused scheme in ASCII lower case, for TLinkRefusal::Scheme.
    std::string Scheme;
};

// Only http, https and mailto links (scheme in any ASCII letter case) without control
// characters or blanks and at most kMaxOpenLinkBytes long open; a mailto link with a field
// whose name holds "attach" or "insert" in any case or encoding is refused, since mail programs
// take such a field for a local file to attach or to put into the body. A byte that is no
// UTF-8 counts as U+FFFD.
TLinkVerdict JudgeLink(std::string_view link);
// Whether JudgeLink lets the link open.
bool IsOpenableLink(std::string_view link);
// The status bar's "Odkaz nelze otevřít: ..." for a refused link; empty for None.
std::string RefusalText(const TLinkVerdict& verdict);

// The link as the status bar shows it: each format character and each default-ignorable code
// point (bidirectional controls, zero-width characters, fillers, variation selectors, tags)
// written as <U+XXXX>, so what is read is what opens.
std::string ShownLink(std::string_view link);

// Whether c is a format character (category Cf).
bool IsFormatCharacter(char32_t c);
// Whether c is a default-ignorable code point, which draws nothing (reserved ones included).
bool IsDefaultIgnorable(char32_t c);
// Whether ShownLink writes c as <U+XXXX>.
bool IsShownAsCodePoint(char32_t c);
// Whether c is a control character (category Cc) or a blank (categories Zs, Zl and Zp).
bool IsControlOrBlank(char32_t c);
// The Unicode version the character classes come from ("15.0.0").
std::string_view UnicodeClassesVersion();

} // namespace pelmora
