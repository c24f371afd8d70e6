// Prints what the feed's charset decoding makes of every byte, and of every two-byte sequence
// in the multi-byte charsets, one line each: charset, the bytes and the UTF-8 out, in hex. Built
// on Linux and for Windows, so that the two decodings can be compared line by line.
#include "feed/FeedText.h"
#include "platform/ProgramStart.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* kSingleByte[] = {
    "us-ascii", "ISO-8859-1", "latin1", "ISO-8859-2", "latin2", "ISO-8859-3", "ISO-8859-4",
    "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8", "ISO-8859-9", "ISO-8859-10",
    "ISO-8859-11", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15", "ISO-8859-16", "windows-1250",
    "cp1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
    "windows-1256", "windows-1257", "windows-1258", "windows-874", "KOI8-R", "KOI8-U", "cp866"};

constexpr const char* kMultiByte[] = {"Shift_JIS", "EUC-JP", "GB2312", "GBK", "GB18030",
                                      "Big5", "EUC-KR"};

std::string Hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(kDigits[static_cast<unsigned char>(c) & 15]);
    }
    return out;
}

void Probe(const pelmora::TFeedTextDecoder& decoder, const char* name, std::string_view bytes)
{
    std::printf("%s\t%s\t%s\n", name, Hex(bytes).c_str(), Hex(decoder.Decode(bytes)).c_str());
}

} // namespace

int main()
{
    pelmora::UseBinaryStandardStreams();
    for (const char* name : kSingleByte) {
        const pelmora::TFeedTextDecoder decoder(name);
        std::printf("%s\tuses\t%s\n", name, decoder.Charset().c_str());
        for (int byte = 0; byte < 256; ++byte)
            Probe(decoder, name, std::string(1, char(byte)));
    }
    for (const char* name : kMultiByte) {
        const pelmora::TFeedTextDecoder decoder(name);
        std::printf("%s\tuses\t%s\n", name, decoder.Charset().c_str());
        for (int lead = 0x80; lead < 256; ++lead)
            for (int trail = 0x30; trail < 256; ++trail)
                Probe(decoder, name, std::string{char(lead), char(trail)});
    }
    return 0;
}
