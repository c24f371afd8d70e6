#include "feed/Utf16Document.h"

#include "feed/Utf8.h"
#include "platform/Exceptions.h"
#include "platform/ReplacingFile.h"
#include "platform/Streams.h"

#include <cstdint>
#include <optional>

namespace pelmora {

const char* const kUtf32Message = "Dokument v kódování UTF-32 nelze načíst";

namespace {

// How much is read at a time, and how much UTF-8 is gathered before it is written.
constexpr size_t kReadBytes = 64 * 1024;
constexpr size_t kWriteBytes = 64 * 1024;
constexpr char32_t kReplacement = 0xFFFD;

bool IsXmlBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What may stand first in a document: its "<" or a blank before it.
bool MayOpenDocument(unsigned char c)
{
    return c == '<' || IsXmlBlank(c);
}

// The declaration at the start of text, when it names an encoding, names UTF-8 instead: the
// bytes are UTF-8 now, and the text decoder goes by what the declaration says.
void DeclareUtf8(std::string& text)
{
    if (text.size() < 6 || text.compare(0, 5, "<?xml") != 0
        || !IsXmlBlank(static_cast<unsigned char>(text[5])))
        return;
    const size_t close = text.find("?>");
    size_t pos = text.find("encoding", 5);
    if (close == std::string::npos || pos == std::string::npos || pos > close
        || !IsXmlBlank(static_cast<unsigned char>(text[pos - 1])))
        return;
    pos += 8;
    const auto skipBlanks = [&] {
        while (pos < close && IsXmlBlank(static_cast<unsigned char>(text[pos])))
            ++pos;
    };
    skipBlanks();
    if (pos >= close || text[pos] != '=')
        return;
    ++pos;
    skipBlanks();
    if (pos >= close || (text[pos] != '"' && text[pos] != '\''))
        return;
    const size_t end = text.find(text[pos], pos + 1);
    if (end == std::string::npos || end > close)
        return;
    text.replace(pos + 1, end - pos - 1, "UTF-8");
}

// Turns 16-bit code units into UTF-8, pairing surrogates across the pieces it is given.
class TUtf16Decoder {
public:
    explicit TUtf16Decoder(bool littleEndian) : FLittle(littleEndian) {}

    // Decodes bytes onto out; an odd last byte waits for the next piece.
    void Decode(const unsigned char* bytes, size_t size, std::string& out)
    {
        size_t pos = 0;
        if (FOdd >= 0 && size > 0) {
            const unsigned char pair[2] = {static_cast<unsigned char>(FOdd), bytes[0]};
            Take(Unit(pair), out);
            FOdd = -1;
            pos = 1;
        }
        for (; pos + 1 < size; pos += 2)
            Take(Unit(bytes + pos), out);
        if (pos < size)
            FOdd = bytes[pos];
    }

    // What the text ended with: a high surrogate or a byte that no unit completes.
    void Finish(std::string& out)
    {
        if (FHigh != 0 || FOdd >= 0)
            AppendUtf8(out, kReplacement);
        FHigh = 0;
        FOdd = -1;
    }

private:
    char16_t Unit(const unsigned char* pair) const
    {
        return FLittle ? char16_t(pair[0] | (pair[1] << 8)) : char16_t((pair[0] << 8) | pair[1]);
    }

    void Take(char16_t unit, std::string& out)
    {
        const bool atStart = FAtStart;
        FAtStart = false;
        if (FHigh != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((char32_t(FHigh) - 0xD800) << 10) + (unit - 0xDC00));
                FHigh = 0;
                return;
            }
            AppendUtf8(out, kReplacement);
            FHigh = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            FHigh = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            AppendUtf8(out, kReplacement);
        else if (!(atStart && unit == 0xFEFF))
            AppendUtf8(out, unit);
    }

    bool FLittle;
    bool FAtStart = true;
    char16_t FHigh = 0;
    int FOdd = -1; // the byte waiting for its pair, or -1
};

} // namespace

TDocumentForm DocumentFormOf(std::string_view head)
{
    const auto at = [&](size_t i) {
        return i < head.size() ? static_cast<unsigned char>(head[i]) : 0x100u;
    };
    if ((at(0) == 0x00 && at(1) == 0x00 && at(2) == 0xFE && at(3) == 0xFF)
        || (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0x00 && at(3) == 0x00))
        return TDocumentForm::Utf32;
    if (at(0) == 0xFE && at(1) == 0xFF)
        return TDocumentForm::Utf16Be;
    if (at(0) == 0xFF && at(1) == 0xFE)
        return TDocumentForm::Utf16Le;
    if (head.size() < 4)
        return TDocumentForm::Bytes;
    // Without a mark: the first character's one non-zero byte, in whichever place it stands.
    int nonZero = 0;
    int place = 0;
    for (int i = 0; i < 4; ++i) {
        if (at(size_t(i)) != 0) {
            ++nonZero;
            place = i;
        }
    }
    if (nonZero == 1 && MayOpenDocument(at(size_t(place))))
        return TDocumentForm::Utf32;
    if (MayOpenDocument(at(0)) && at(1) == 0 && at(2) != 0 && at(3) == 0)
        return TDocumentForm::Utf16Le;
    if (at(0) == 0 && MayOpenDocument(at(1)) && at(2) == 0 && at(3) != 0)
        return TDocumentForm::Utf16Be;
    return TDocumentForm::Bytes;
}

void WriteUtf16AsUtf8(TStream& in, TStream& out, TDocumentForm form)
{
    TUtf16Decoder decoder(form == TDocumentForm::Utf16Le);
    std::string buffer(kReadBytes, '\0');
    std::string text;
    text.reserve(kWriteBytes + kReadBytes * 2);
    bool declared = false;
    for (;;) {
        const int64_t got = in.Read(buffer.data(), int64_t(buffer.size()));
        if (got <= 0)
            break;
        decoder.Decode(reinterpret_cast<const unsigned char*>(buffer.data()), size_t(got), text);
        if (text.size() < kWriteBytes)
            continue;
        // The declaration is short: the first gathered piece holds it whole.
        if (!declared)
            DeclareUtf8(text);
        declared = true;
        out.WriteBuffer(text);
        text.clear();
    }
    decoder.Finish(text);
    if (!declared)
        DeclareUtf8(text);
    out.WriteBuffer(text);
}

void PrepareDocumentFile(const std::string& path)
{
    std::optional<TReplacingFile> converted;
    {
        TFileStream file(path);
        char head[4] = {};
        const int64_t got = file.Read(head, sizeof head);
        const TDocumentForm form = DocumentFormOf(std::string_view(head, size_t(got)));
        if (form == TDocumentForm::Bytes)
            return;
        if (form == TDocumentForm::Utf32)
            throw Exception(kUtf32Message);
        file.SetPosition(0);
        converted.emplace(path);
        THandleStream out(converted->Handle());
        WriteUtf16AsUtf8(file, out, form);
    }
    // Only now that the source is closed: Windows renames over no file held open.
    converted->Commit();
}

} // namespace pelmora
