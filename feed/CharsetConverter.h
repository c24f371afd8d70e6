// The system's converter from one charset to UTF-8: iconv on Linux, the code-page functions on
// Windows. FeedText is its only user.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pelmora {

inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

class TCharsetConverter {
public:
    // Null when the system does not know the charset.
    static std::unique_ptr<TCharsetConverter> Open(const std::string& charset);
    ~TCharsetConverter();
    TCharsetConverter(const TCharsetConverter&) = delete;
    TCharsetConverter& operator=(const TCharsetConverter&) = delete;

    // A byte it cannot take (or a sequence cut off at the end) gives U+FFFD.
    std::string ToUtf8(std::string_view bytes) const;

private:
    struct TState;
    explicit TCharsetConverter(std::unique_ptr<TState> state);
    std::unique_ptr<TState> F;
};

// The charset the user's texts are in, as Open names it: the locale's on Linux, the ANSI code
// page's on Windows.
std::string LocaleCharset();

} // namespace pelmora
