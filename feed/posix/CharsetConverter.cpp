#include "feed/CharsetConverter.h"

#include <cerrno>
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

std::unique_ptr<TCharsetConverter> TCharsetConverter::Open(const std::string& charset)
{
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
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
