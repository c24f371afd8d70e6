// A row's context menu in Win32: the entries the behaviour computes as a popup menu, and the
// clipboard the copying entries write to.
#pragma once

#include "app/behaviour/RowMenu.h"

#include <windows.h>

#include <string>
#include <vector>

namespace pelmora {

// A popup menu of entries, entry i under the command i + 1; the caller destroys it.
HMENU MakeRowMenu(const std::vector<TRowMenuEntry>& entries);
// The entry a command of MakeRowMenu's menu stands for; null for none (0, a cancelled menu).
const TRowMenuEntry* RowMenuEntryOf(const std::vector<TRowMenuEntry>& entries, UINT command);

// Puts utf8 on the clipboard as Unicode text, owner's; false when the clipboard is not to be
// had.
bool CopyToClipboard(HWND owner, const std::string& utf8);

} // namespace pelmora
