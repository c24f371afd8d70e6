#include "feed/CharsetConverter.h"

#include "feed/AsciiText.h"
#include "platform/windows/WideText.h"

#include <array>
#include <optional>

#include <windows.h>

namespace pelmora {

namespace {

#include "feed/windows/OwnCharsetTables.inc"

// Where a charset's text comes from: a Windows code page, or one of our own upper halves where
// Windows has none or its code page decodes otherwise than iconv.
struct TCharsetSource {
    unsigned CodePage = 0;
    const char16_t* OwnUpperHalf = nullptr;
    // Taken where the system lacks CodePage (Wine has no GB18030): the nearest one it has.
    unsigned Fallback = 0;
};

struct TCharsetName {
    const char* Name; // lower case
    TCharsetSource Source;
};

// The names the feeds use for their charsets, in the spellings iconv takes for them. Windows'
// own name lookup (MLang) knows neither "utf8", "latin2" nor "cp1250".
constexpr TCharsetName kCharsetNames[] = {
    {"us-ascii", {0, kAsciiUpper}}, {"ascii", {0, kAsciiUpper}},
    {"ansi_x3.4-1968", {0, kAsciiUpper}},
    {"iso-8859-1", {28591}}, {"iso8859-1", {28591}}, {"iso_8859-1", {28591}},
    {"latin1", {28591}}, {"l1", {28591}},
    {"iso-8859-2", {28592}}, {"iso8859-2", {28592}}, {"iso_8859-2", {28592}},
    {"latin2", {28592}}, {"l2", {28592}},
    {"iso-8859-3", {28593}}, {"iso8859-3", {28593}}, {"iso_8859-3", {28593}},
    {"latin3", {28593}}, {"l3", {28593}},
    {"iso-8859-4", {28594}}, {"iso8859-4", {28594}}, {"iso_8859-4", {28594}},
    {"latin4", {28594}}, {"l4", {28594}},
    {"iso-8859-5", {28595}}, {"iso8859-5", {28595}}, {"iso_8859-5", {28595}},
    {"cyrillic", {28595}},
    {"iso-8859-6", {28596}}, {"iso8859-6", {28596}}, {"iso_8859-6", {28596}},
    {"arabic", {28596}},
    {"iso-8859-7", {0, kIso8859_7Upper}}, {"iso8859-7", {0, kIso8859_7Upper}},
    {"iso_8859-7", {0, kIso8859_7Upper}},
    {"greek", {0, kIso8859_7Upper}},
    {"iso-8859-8", {0, kIso8859_8Upper}}, {"iso8859-8", {0, kIso8859_8Upper}},
    {"iso_8859-8", {0, kIso8859_8Upper}},
    {"hebrew", {0, kIso8859_8Upper}},
    {"iso-8859-9", {28599}}, {"iso8859-9", {28599}}, {"iso_8859-9", {28599}},
    {"latin5", {28599}}, {"l5", {28599}},
    {"iso-8859-10", {0, kIso8859_10Upper}}, {"iso8859-10", {0, kIso8859_10Upper}},
    {"iso_8859-10", {0, kIso8859_10Upper}}, {"latin6", {0, kIso8859_10Upper}},
    {"l6", {0, kIso8859_10Upper}},
    {"iso-8859-11", {0, kIso8859_11Upper}}, {"iso8859-11", {0, kIso8859_11Upper}},
    {"iso_8859-11", {0, kIso8859_11Upper}},
    {"iso-8859-13", {28603}}, {"iso8859-13", {28603}}, {"iso_8859-13", {28603}},
    {"latin7", {28603}}, {"l7", {28603}},
    {"iso-8859-14", {0, kIso8859_14Upper}}, {"iso8859-14", {0, kIso8859_14Upper}},
    {"iso_8859-14", {0, kIso8859_14Upper}}, {"latin8", {0, kIso8859_14Upper}},
    {"l8", {0, kIso8859_14Upper}},
    {"iso-8859-15", {28605}}, {"iso8859-15", {28605}}, {"iso_8859-15", {28605}},
    {"latin-9", {28605}}, {"latin9", {28605}},
    {"iso-8859-16", {0, kIso8859_16Upper}}, {"iso8859-16", {0, kIso8859_16Upper}},
    {"iso_8859-16", {0, kIso8859_16Upper}}, {"latin10", {0, kIso8859_16Upper}},
    {"l10", {0, kIso8859_16Upper}},
    {"windows-1250", {1250}}, {"cp1250", {1250}}, {"windows-1251", {1251}}, {"cp1251", {1251}},
    {"windows-1252", {1252}}, {"cp1252", {1252}}, {"windows-1253", {1253}}, {"cp1253", {1253}},
    {"windows-1254", {1254}}, {"cp1254", {1254}}, {"windows-1255", {1255}}, {"cp1255", {1255}},
    {"windows-1256", {1256}}, {"cp1256", {1256}}, {"windows-1257", {1257}}, {"cp1257", {1257}},
    {"windows-1258", {1258}}, {"cp1258", {1258}}, {"windows-874", {874}}, {"cp874", {874}},
    {"macintosh", {10000}}, {"mac-cyrillic", {10007}},
    {"koi8-r", {20866}}, {"koi8-u", {0, kKoi8UUpper}}, {"cp866", {866}}, {"ibm866", {866}},
    {"shift_jis", {932}}, {"shift-jis", {932}}, {"sjis", {932}}, {"cp932", {932}},
    {"euc-jp", {20932}}, {"eucjp", {20932}},
    {"gb2312", {936}}, {"gbk", {936}}, {"cp936", {936}}, {"gb18030", {54936, nullptr, 936}},
    {"big5", {950}}, {"big-5", {950}}, {"cp950", {950}},
    {"euc-kr", {51949, nullptr, 949}}, {"euckr", {51949, nullptr, 949}}, {"cp949", {949}},
};

std::optional<TCharsetSource> FindCharset(const std::string& charset)
{
    const std::string lower = AsciiLowered(charset);
    for (const TCharsetName& name : kCharsetNames)
        if (lower == name.Name)
            return name.Source;
    return std::nullopt;
}

bool IsSingleByte(unsigned codePage)
{
    CPINFO info{};
    return ::GetCPInfo(codePage, &info) && info.MaxCharSize == 1;
}

// A Windows code page maps its undefined bytes 0x80 to 0x9F onto the C1 control of the same
// number, where iconv refuses them; read that way they are undefined here too.
bool IsWindowsCodePage(unsigned codePage)
{
    return codePage == 874 || (codePage >= 1250 && codePage <= 1258);
}

// Bytes that Windows has given a letter iconv's table does not yet have (windows-1255's 0xCA,
// U+05BA): undefined here too, so that both systems show the same.
bool IsUndefinedForIconv(unsigned codePage, int byte)
{
    return codePage == 1255 && byte == 0xCA;
}

// The UTF-8 of wide text; empty for none.
std::string Utf8Of(const wchar_t* text, int length)
{
    return windows::Utf8FromWide(std::wstring_view(text, size_t(length)));
}

// One byte's text for each byte of a single-byte charset; empty where it is undefined.
using TByteTable = std::array<std::string, 256>;

TByteTable CodePageTable(unsigned codePage)
{
    TByteTable table;
    for (int byte = 0; byte < 256; ++byte) {
        const char in = char(byte);
        wchar_t out[2] = {};
        const int length =
            ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, out, 2);
        const bool undefined = length != 1 || out[0] == 0xFFFD
                               || (IsWindowsCodePage(codePage) && byte >= 0x80
                                   && byte <= 0x9F && out[0] == wchar_t(byte))
                               || IsUndefinedForIconv(codePage, byte);
        if (!undefined || byte == 0)
            table[size_t(byte)] = byte == 0 ? std::string(1, '\0') : Utf8Of(out, length);
    }
    return table;
}

TByteTable OwnTable(const char16_t* upperHalf)
{
    TByteTable table;
    for (int byte = 0; byte < 256; ++byte) {
        const wchar_t point = byte < 0x80 ? wchar_t(byte) : wchar_t(upperHalf[byte - 0x80]);
        if (point != 0 || byte == 0)
            table[size_t(byte)] = byte == 0 ? std::string(1, '\0') : Utf8Of(&point, 1);
    }
    return table;
}

// The characters of a multi-byte code page one at a time, from where the whole string failed:
// the shortest run of bytes that makes a character, or U+FFFD for one byte that starts none.
std::string DecodeByCharacter(unsigned codePage, std::string_view bytes)
{
    std::string out;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t taken = 0;
        for (size_t length = 1; length <= 4 && pos + length <= bytes.size(); ++length) {
            wchar_t wide[4] = {};
            const int made = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS,
                                                   bytes.data() + pos, int(length), wide, 4);
            if (made > 0) {
                out += Utf8Of(wide, made);
                taken = length;
                break;
            }
        }
        if (taken == 0) {
            out += kReplacementUtf8;
            taken = 1;
        }
        pos += taken;
    }
    return out;
}

} // namespace

struct TCharsetConverter::TState {
    unsigned CodePage = 0;          // a multi-byte code page, else 0
    std::optional<TByteTable> Bytes; // a single-byte charset
};

std::unique_ptr<TCharsetConverter> TCharsetConverter::Open(const std::string& charset)
{
    const std::optional<TCharsetSource> source = FindCharset(charset);
    if (!source)
        return nullptr;
    auto state = std::make_unique<TState>();
    if (source->OwnUpperHalf) {
        state->Bytes = OwnTable(source->OwnUpperHalf);
        return std::unique_ptr<TCharsetConverter>(new TCharsetConverter(std::move(state)));
    }
    unsigned codePage = source->CodePage;
    if (!::IsValidCodePage(codePage))
        codePage = source->Fallback;
    if (codePage == 0 || !::IsValidCodePage(codePage))
        return nullptr;
    if (IsSingleByte(codePage))
        state->Bytes = CodePageTable(codePage);
    else
        state->CodePage = codePage;
    return std::unique_ptr<TCharsetConverter>(new TCharsetConverter(std::move(state)));
}

TCharsetConverter::TCharsetConverter(std::unique_ptr<TState> state) : F(std::move(state)) {}

TCharsetConverter::~TCharsetConverter() = default;

std::string TCharsetConverter::ToUtf8(std::string_view bytes) const
{
    if (F->Bytes) {
        std::string out;
        out.reserve(bytes.size());
        for (const char byte : bytes) {
            const std::string& text = (*F->Bytes)[static_cast<unsigned char>(byte)];
            out += text.empty() ? kReplacementUtf8 : std::string_view(text);
        }
        return out;
    }
    if (bytes.empty())
        return {};
    // The whole string at once when every byte belongs; one character at a time otherwise.
    const int length = ::MultiByteToWideChar(F->CodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                             int(bytes.size()), nullptr, 0);
    if (length <= 0)
        return DecodeByCharacter(F->CodePage, bytes);
    std::wstring wide(size_t(length), L'\0');
    ::MultiByteToWideChar(F->CodePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                          wide.data(), length);
    return windows::Utf8FromWide(wide);
}

std::string LocaleCharset()
{
    const unsigned codePage = ::GetACP();
    if (codePage == CP_UTF8)
        return "UTF-8";
    if (codePage == 874 || (codePage >= 1250 && codePage <= 1258))
        return "windows-" + std::to_string(codePage);
    return "cp" + std::to_string(codePage);
}

} // namespace pelmora
