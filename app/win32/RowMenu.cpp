#include "app/win32/RowMenu.h"

#include "app/win32/Utf.h"

#include <cstring>

namespace pelmora {

HMENU MakeRowMenu(const std::vector<TRowMenuEntry>& entries)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TRowMenuEntry& entry = entries[i];
        if (entry.Action == TRowAction::Separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        // An "&" in a type or a file name is no mnemonic.
        std::wstring text;
        for (const wchar_t c : Wide(entry.Text)) {
            text += c;
            if (c == L'&')
                text += L'&';
        }
        AppendMenuW(menu, MF_STRING | (entry.Enabled ? MF_ENABLED : MF_GRAYED), UINT_PTR(i + 1),
                    text.c_str());
    }
    return menu;
}

const TRowMenuEntry* RowMenuEntryOf(const std::vector<TRowMenuEntry>& entries, UINT command)
{
    if (command == 0 || command > entries.size())
        return nullptr;
    return &entries[command - 1];
}

bool CopyToClipboard(HWND owner, const std::string& utf8)
{
    const std::wstring text = Wide(utf8);
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    void* target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(target, text.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // Once set, the memory is the clipboard's.
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!set)
        GlobalFree(memory);
    return set;
}

} // namespace pelmora
