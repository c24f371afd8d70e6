#include "feed/CharsetConverter.h"

#include "feed/AsciiText.h"

#include <cerrno>
#include <string_view>
#include <iconv.h>
#include <langinfo.h>

namespace pelmora {

struct TCharsetConverter::TState {
    explicit TState(iconv_t descriptor) : Descriptor(descriptor) {}
    ~TState() { iconv_close(Descriptor); }
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;
    iconv_t Descriptor;
};

namespace {

// glibc's UHC decoder (2.36) reads out of bounds on some ill-formed input and crashes; its
// subset EUC-KR decodes the same Korean text otherwise, and the rest as U+FFFD.
std::string SafeIconvName(const std::string& charset)
{
    static constexpr std::string_view kUhcNames[] = {"uhc", "cp949", "mscp949", "osf100203b5"};
    std::string key;
    for (const char c : std::string_view(charset).substr(0, charset.find('/'))) {
        if (IsAsciiLetter(c) || IsAsciiDigit(c))
            key += AsciiLower(c);
    }
    for (const std::string_view uhc : kUhcNames) {
        if (key == uhc)
            return "EUC-KR";
    }
    return charset;
}

} // namespace

std::unique_ptr<TCharsetConverter> TCharsetConverter::Open(const std::string& charset)
{
    iconv_t cd = iconv_open("UTF-8", SafeIconvName(charset).c_str());
    if (cd == iconv_t(-1))
        return nullptr;
    return std::unique_ptr<TCharsetConverter>(
        new TCharsetConverter(std::make_unique<TState>(cd)));
}

TCharsetConverter::TCharsetConverter(std::unique_ptr<TState> state) : F(std::move(state)) {}

TCharsetConverter::~TCharsetConverter() = default;

std::string TCharsetConverter::ToUtf8(std::string_view bytes) const
{
    iconv(F->Descriptor, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(F->Descriptor, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(buffer, size_t(outPtr - buffer));
        if (done != size_t(-1) || error == E2BIG)
            continue;
        out += kReplacementUtf8;
        ++in;
        --inLeft;
        iconv(F->Descriptor, nullptr, nullptr, nullptr, nullptr);
    }
    // A charset that composes (windows-1255, windows-1258) holds its last letter back until told
    // that the input has ended.
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(F->Descriptor, nullptr, nullptr, &outPtr, &outLeft) != size_t(-1))
        out.append(buffer, size_t(outPtr - buffer));
    return out;
}

std::string LocaleCharset()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && *codeset ? std::string(codeset) : std::string("UTF-8");
}

} // namespace pelmora
