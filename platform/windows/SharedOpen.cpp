#include "platform/windows/SharedOpen.h"

#include "platform/windows/WideText.h"

namespace pelmora::windows {

HANDLE OpenSharedForReading(const std::string& path)
{
    const std::optional<std::wstring> wide = WideFromUtf8(path);
    if (!wide)
        return INVALID_HANDLE_VALUE;
    return ::CreateFileW(wide->c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace pelmora::windows
