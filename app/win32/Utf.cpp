#include "app/win32/Utf.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace pelmora {

std::wstring Wide(std::string_view text)
{
    if (std::optional<std::wstring> wide = windows::WideFromUtf8(text))
        return std::move(*wide);
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

std::string Utf8(std::wstring_view text)
{
    return windows::Utf8FromWide(text);
}

std::wstring WindowText(HWND window)
{
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

} // namespace pelmora
