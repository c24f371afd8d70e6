#include "Entities.h"

#include "xml/ByteScan.h"

#include <algorithm>
#include <cstring>

namespace pelmora {
namespace {

using namespace bytescan;

// ---- Decoding ----
// The five replacements in their order give the same result as one left-to-right pass: no two
// of their patterns can overlap, and none creates or breaks another's match in the same pass.

// The replacements of decoding, each pattern kept as the little-endian word of its bytes and
// the mask of those bytes, so that one load tests it.
struct TDecoding {
    uint64_t word = 0;
    uint64_t mask = 0;
    uint8_t length = 0;
    uint8_t replacementLength = 0;
    char replacement[2] = {};
    // Matches nothing: it wants a NUL first byte, which never starts a replacement.
    constexpr TDecoding() : mask(0xFF) {}
    constexpr TDecoding(std::string_view pattern, std::string_view replaced)
        : length(uint8_t(pattern.size())), replacementLength(uint8_t(replaced.size()))
    {
        for (size_t i = 0; i < pattern.size(); ++i) {
            word |= uint64_t(static_cast<unsigned char>(pattern[i])) << (8 * i);
            mask |= uint64_t(0xFF) << (8 * i);
        }
        for (size_t i = 0; i < replaced.size(); ++i)
            replacement[i] = replaced[i];
    }
};
constexpr TDecoding kDecodings[] = {
    {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}, {"<br/>", "\r\n"},
};

// The length of the replacement that starts at p (a "<" or "&" with end - p bytes left),
// written to out; 0 with nothing written when no replacement starts there. out has room for
// the two bytes of a replacement wherever one starts. The tests branch in turn: where they are
// predicted, the search for the next mark does not wait for a loaded length.
inline size_t DecodeOne(const char* p, const char* end, char*& out)
{
    // Fewer than eight bytes are padded with zeros, which no pattern holds.
    const uint64_t word = end - p >= 8 ? Load8(p) : LoadShort(p, size_t(end - p));
    // The table's tests inline, without loads of it.
#pragma GCC unroll 8
    for (const TDecoding& decoding : kDecodings) {
        if ((word & decoding.mask) == decoding.word) {
            std::memcpy(out, decoding.replacement, 2);
            out += decoding.replacementLength;
            return decoding.length;
        }
    }
    return 0;
}

// Copies whole words from p to d up to the first byte that flags(word) marks, while eight bytes
// are left; p and d move on by what was copied. True when a marked byte was reached. The word
// is stored whole, so d needs eight bytes of room where it stands.
template <class Flags>
inline bool CopyWordsUntil(const char*& p, const char* end, char*& d, Flags flags)
{
    while (end - p >= 8) {
        const uint64_t word = Load8(p);
        const uint64_t mask = flags(word);
        std::memcpy(d, &word, 8);
        if (mask != 0) {
            const size_t at = FirstFlagged(mask);
            p += at;
            d += at;
            return true;
        }
        p += 8;
        d += 8;
    }
    return false;
}

// The same sixteen bytes a step, while sixteen are left; flags(vector) marks with 0xFF bytes.
template <class Flags>
inline bool CopyVectorsUntil(const char*& p, const char* end, char*& d, Flags flags)
{
    while (end - p >= 16) {
        const TVector v = Load16(p);
        const uint32_t marked = Bits(flags(v));
        std::memcpy(d, &v, 16);
        if (marked != 0) {
            const size_t at = FirstBit(marked);
            p += at;
            d += at;
            return true;
        }
        p += 16;
        d += 16;
    }
    return false;
}

inline bool Follows(const char* p, const char* end, std::string_view bytes)
{
    return size_t(end - p) >= bytes.size() && std::memcmp(p, bytes.data(), bytes.size()) == 0;
}

// The replacements by the low five bits of their second byte, which tell the five apart, so a
// mark has one candidate and one compare; the other rows match nothing.
struct TDecodingRows {
    static constexpr size_t Row(uint64_t word) { return size_t(word >> 8) & 31; }
    TDecoding rows[32];
    constexpr TDecodingRows()
    {
        for (const TDecoding& decoding : kDecodings)
            rows[Row(decoding.word)] = decoding;
    }
};
constexpr TDecodingRows kDecodingRows;

// Decodes at a "<" or "&" whose bytes from there on are word: the replacement that starts there
// written to out, else the byte copied; gives how many bytes of text were used. out has room
// for two bytes.
inline size_t DecodeAt(uint64_t word, char*& out)
{
    const TDecoding& row = kDecodingRows.rows[TDecodingRows::Row(word)];
    if ((word & row.mask) == row.word) {
        std::memcpy(out, row.replacement, 2);
        out += row.replacementLength;
        return row.length;
    }
    *out++ = char(word);
    return 1;
}

// The bytes a chunk of the given size may read and write from where it starts: a replacement
// may end five bytes past the chunk, and each gap is copied as a whole chunk.
constexpr size_t ChunkRoom(size_t chunk) { return 2 * chunk + 8; }

// A chunk of decoding: 64 bytes, one mask of 64 bits.
constexpr size_t kChunk = 64;
constexpr size_t kChunkRoom = ChunkRoom(kChunk);

// Decodes from p to d a chunk a step while p is before stop, where kChunkRoom bytes are
// readable at p and writable at d; p and d move on by what was decoded. Every mark of a chunk
// comes from its one mask and each gap goes as one chunk-wide copy, so the only branch on the
// text is the loop's. No pattern holds a "&" or "<" past its first byte, so a replacement
// covers no later mark.
inline void DecodeChunks(const char*& from, const char* stop, char*& to)
{
    // In locals: stores through d could otherwise alias the references.
    const char* p = from;
    char* d = to;
    const auto copyGap = [&p, &d](ptrdiff_t gap) {
        std::memcpy(d, p, kChunk);
        d += gap;
        p += gap;
    };
    while (p < stop) {
        const char* const chunk = p;
        uint64_t marked = 0;
#pragma GCC unroll 4
        for (size_t i = 0; i < kChunk; i += 16) {
            const TVector v = Load16(chunk + i);
            marked |= uint64_t(Bits(TVector(v == '&') | TVector(v == '<'))) << i;
        }
        for (; marked != 0; marked &= marked - 1) {
            copyGap(chunk + __builtin_ctzll(marked) - p);
            p += DecodeAt(Load8(p), d);
        }
        // The rest of the chunk, unless a replacement ran past it. A branch, not a select: the
        // next chunk's loads then need not wait for the last replacement's length.
        if (p < chunk + kChunk) [[likely]] {
            std::memcpy(d, p, kChunk);
            d += chunk + kChunk - p;
            p = chunk + kChunk;
        }
    }
    from = p;
    to = d;
}

// The "&" (amps) and the stops ("<", bytes below 16, the first blank of a pair) of the 64 bytes
// at p, bit i for byte i; reads one byte past them.
inline void TextMarks64(const char* p, uint64_t& amps, uint64_t& stops)
{
    amps = 0;
    stops = 0;
    uint64_t blanks = 0;
#pragma GCC unroll 4
    for (size_t i = 0; i < 64; i += 16) {
        const TVector v = Load16(p + i);
        amps |= uint64_t(Bits(v == '&')) << i;
        stops |= uint64_t(Bits(TVector(v == '<') | TVector((v & 0xF0) == 0))) << i;
        blanks |= uint64_t(Bits(v == ' ')) << i;
    }
    // A blank pair from its first blank, the byte after the chunk included.
    stops |= blanks & ((blanks >> 1) | (uint64_t(p[64] == ' ') << 63));
}

// Decodes a text token from p to d a chunk of kTextChunk bytes (64 or 128) a step, as
// DecodeChunks goes, up to the text's first stop (see TextMarks64) and while
// ChunkRoom(kTextChunk) bytes are readable at p (up to end) and writable at d (up to outEnd);
// p and d move on by what was decoded. True when the stop was reached. No pattern holds a stop
// byte ("<" or one of 32 and below), so a replacement never runs past the stop.
template <size_t kTextChunk>
inline bool DecodeTextChunks(const char*& from, const char* end, char*& to, const char* outEnd)
{
    static_assert(kTextChunk == 64 || kTextChunk == 128);
    const char* p = from;
    char* d = to;
    const auto copyGap = [&p, &d](ptrdiff_t gap) {
        std::memcpy(d, p, 64);
        if (kTextChunk > 64 && gap > 64)
            std::memcpy(d + 64, p + 64, 64);
        d += gap;
        p += gap;
    };
    const auto room = ptrdiff_t(ChunkRoom(kTextChunk));
    bool stopped = false;
    while (end - p >= room && outEnd - d >= room) {
        const char* const chunk = p;
        uint64_t low;
        uint64_t lowStops;
        uint64_t high = 0;
        uint64_t highStops = 0;
        TextMarks64(chunk, low, lowStops);
        if (kTextChunk > 64)
            TextMarks64(chunk + 64, high, highStops);
        // The marks before the first stop; all of them when there is none.
        if (lowStops != 0) {
            low &= (lowStops & (0 - lowStops)) - 1;
            high = 0;
        } else {
            high &= (highStops & (0 - highStops)) - 1;
        }
        while ((low | high) != 0) {
            const bool inLow = low != 0;
            const uint64_t marks = inLow ? low : high;
            const size_t at = size_t(__builtin_ctzll(marks)) + (inLow ? 0 : 64);
            const uint64_t others = marks & (marks - 1);
            high = inLow ? high : others;
            low = inLow ? others : 0;
            copyGap(chunk + at - p);
            p += DecodeAt(Load8(p), d);
        }
        if ((lowStops | highStops) != 0) {
            const size_t at = lowStops != 0 ? size_t(__builtin_ctzll(lowStops))
                                            : 64 + size_t(__builtin_ctzll(highStops));
            copyGap(chunk + at - p);
            stopped = true;
            break;
        }
        if (p < chunk + kTextChunk)
            copyGap(chunk + kTextChunk - p);
    }
    from = p;
    to = d;
    return stopped;
}

// ---- Encoding ----

// The high bit of each byte of word that encoding may replace: "&", "<", ">", the double quote,
// and CR (before LF). "<" and ">" differ only in bit 1, "&" and the double quote only in bit 2.
inline uint64_t SpecialBytes(uint64_t word)
{
    return EqualBytes(word | (kOnes * 2), '>') | EqualBytes(word | (kOnes * 4), '&') |
           EqualBytes(word, '\r');
}

inline bool IsSpecial(char c)
{
    return c == '&' || c == '<' || c == '>' || c == '"' || c == '\r';
}

// Each byte's encoded form, eight bytes to a row so that a row is copied whole: the bytes
// past its length are written over by what follows. A CR is its own row; before an LF it is
// replaced with the pair.
struct TEncoded {
    char bytes[7];
    uint8_t length;
};
struct TEncodedTable {
    TEncoded rows[256];
    constexpr TEncodedTable() : rows()
    {
        for (int c = 0; c < 256; ++c)
            rows[c] = {{char(c)}, 1};
        rows[int('&')] = {{'&', 'a', 'm', 'p', ';'}, 5};
        rows[int('<')] = {{'&', 'l', 't', ';'}, 4};
        rows[int('>')] = {{'&', 'g', 't', ';'}, 4};
        rows[int('"')] = {{'&', 'q', 'u', 'o', 't', ';'}, 6};
    }
};
constexpr TEncodedTable kEncoded;

// The bytes encoding may replace among the sixteen at p, bit i for byte i.
inline uint64_t EncodableMarks16(const char* p)
{
    const TVector v = Load16(p);
    return Bits(TVector(TVector(v | 2) == '>') | TVector(TVector(v | 4) == '&') |
                TVector(v == '\r'));
}

// The same for the 64 bytes at p.
inline uint64_t EncodableMarks64(const char* p)
{
    uint64_t marks = 0;
#pragma GCC unroll 4
    for (size_t i = 0; i < 64; i += 16)
        marks |= EncodableMarks16(p + i) << i;
    return marks;
}

// Encodes the text [p, end) to d a chunk of 64 bytes a step while p is before stop; p and d
// move on by what was encoded. 128 bytes are readable from where any chunk starts and at least
// kEncodeScratch bytes of room follow what is written, as EncodeInto's room gives. Every mark of
// a chunk comes from its one mask and each gap goes as one 64-byte store, so the only branches
// on the text are the loop's and the one for a CR, which texts seldom hold.
inline void EncodeChunks(const char*& from, const char* stop, const char* end, char*& to)
{
    // In locals: stores through d could otherwise alias the references.
    const char* p = from;
    char* d = to;
    while (p < stop) {
        const char* const chunk = p;
        const char* const next = end - chunk < 64 ? end : chunk + 64;
        uint64_t marks;
        if (next == chunk + 64) {
            marks = EncodableMarks64(chunk);
        } else {
            // A text's last bytes: only the blocks that hold them.
            marks = 0;
            for (size_t i = 0; i < size_t(next - chunk); i += 16)
                marks |= EncodableMarks16(chunk + i) << i;
            marks &= (uint64_t(1) << (next - chunk)) - 1;
        }
        for (; marks != 0; marks &= marks - 1) {
            const char* const at = chunk + __builtin_ctzll(marks);
            std::memcpy(d, p, 64);
            d += at - p;
            if (*at == '\r' && at + 1 < end && at[1] == '\n') [[unlikely]] {
                std::memcpy(d, "<br/>\0\0", 8);
                d += 5;
                p = at + 2;  // an LF is no mark, so no later mark of the chunk is passed
                continue;
            }
            const TEncoded& row = kEncoded.rows[static_cast<unsigned char>(*at)];
            std::memcpy(d, &row, 8);
            d += row.length;
            p = at + 1;
        }
        // The rest of the chunk, unless a CR LF ran past it.
        if (p < next) {
            std::memcpy(d, p, 64);
            d += next - p;
            p = next;
        }
    }
    from = p;
    to = d;
}

} // namespace

bool MayDecode(std::string_view text)
{
    const char* const end = text.data() + text.size();
    return FindEither(text.data(), end, '<', '&') != end;
}

char* DecodeInto(char* out, std::string_view text)
{
    char* d = out;
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto decodable = [](uint64_t word) {
        return EqualBytes(word, '&') | EqualBytes(word, '<');
    };
    const auto decodableBytes = [](TVector v) { return TVector(v == '&') | TVector(v == '<'); };
    // At a "&" or "<": its entity decoded, or the byte copied when it starts none.
    const auto decodeAt = [&p, end, &d] {
        const size_t length = DecodeOne(p, end, d);
        if (length == 0)
            *d++ = *p++;
        else
            p += length;
    };
    // d never runs ahead of p, so what may be written at d is inside the room wherever as many
    // bytes may be read at p.
    if (text.size() >= kChunkRoom)
        DecodeChunks(p, end - (kChunkRoom - 1), d);
    while (CopyVectorsUntil(p, end, d, decodableBytes))
        decodeAt();
    while (CopyWordsUntil(p, end, d, decodable))
        decodeAt();
    while (p < end) {
        if (*p == '&' || *p == '<')
            decodeAt();
        else
            *d++ = *p++;
    }
    return d;
}

TTextDecoding DecodeTextInto(char* out, char* outEnd, const char* p, const char* end)
{
    // No pattern holds a stop byte ("<" or one of 32 and below), so a replacement never runs
    // past the stop, and d never runs ahead of p.
    char* d = out;
    if (DecodeTextChunks<128>(p, end, d, outEnd) || DecodeTextChunks<64>(p, end, d, outEnd))
        return {p, d, true};
    // Near either end: sixteen bytes a step while seventeen are readable, then one by one.
    while (end - p >= 17) {
        // The step's sixteen bytes, or a two-byte replacement at its last byte.
        if (outEnd - d < 17)
            return {p, d, false};
        const TVector v = Load16(p);
        const uint32_t stops = Bits(TextStopBytes(v, Load16(p + 1)));
        const uint32_t marks = stops | Bits(v == '&');
        std::memcpy(d, &v, 16);
        if (marks == 0) {
            p += 16;
            d += 16;
            continue;
        }
        const size_t at = FirstBit(marks);
        p += at;
        d += at;
        if ((stops >> at) & 1)
            return {p, d, true};
        // Fewer than eight bytes are padded with zeros, which no pattern holds.
        p += DecodeAt(end - p >= 8 ? Load8(p) : LoadShort(p, size_t(end - p)), d);
    }
    while (p < end) {
        if (outEnd - d < 2)
            return {p, d, false};
        if (IsTextStop(p, end))
            return {p, d, true};
        if (*p != '&') {
            *d++ = *p++;
            continue;
        }
        p += DecodeAt(end - p >= 8 ? Load8(p) : LoadShort(p, size_t(end - p)), d);
    }
    return {p, d, false};
}

char* DecodeRepeatedInto(char* out, std::string_view text, uint64_t passes)
{
    // A byte that a pass writes ("&", "<" or ">") can only take part in a match of a later pass,
    // and does in the very next one if the bytes around it allow: the letters of a pattern are
    // never written by a pass. So each byte carries the pass that wrote it (0: the text's own)
    // and a match happens in the pass after the latest of its written bytes, if that is within
    // the count. Only "<" needs its pass remembered, for a ">" written later that closes "<br/".
    char* d = out;
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* lessThan = nullptr;  // the last "<" written to out, and its pass
    uint64_t lessThanPass = 0;
    while (p < end) {
        const char* hit = p;
        while (hit < end && *hit != '&' && *hit != '<' && *hit != '>')
            ++hit;
        std::memcpy(d, p, size_t(hit - p));
        d += hit - p;
        if (hit == end)
            break;
        char c = *hit;
        p = hit + 1;
        uint64_t pass = 0;
        while (c == '&' && pass < passes) {
            if (Follows(p, end, "amp;")) {
                p += 4;
            } else if (Follows(p, end, "lt;") || Follows(p, end, "gt;")) {
                c = *p == 'l' ? '<' : '>';
                p += 3;
            } else if (Follows(p, end, "quot;")) {
                c = '"';
                p += 5;
            } else {
                break;
            }
            ++pass;
        }
        if (c == '<' && pass < passes && Follows(p, end, "br/>")) {
            p += 4;
            *d++ = '\r';
            *d++ = '\n';
            continue;
        }
        if (c == '>' && lessThan != nullptr && d - lessThan == 4 &&
            std::memcmp(lessThan + 1, "br/", 3) == 0 && std::max(pass, lessThanPass) < passes) {
            d = const_cast<char*>(lessThan);
            *d++ = '\r';
            *d++ = '\n';
            lessThan = nullptr;
            continue;
        }
        if (c == '<') {
            lessThan = d;
            lessThanPass = pass;
        }
        *d++ = c;
    }
    return d;
}

std::string DecodeEntities(std::string_view text)
{
    std::string out(text.size(), '\0');
    out.resize(size_t(DecodeInto(out.data(), text) - out.data()));
    return out;
}

size_t CountEncodable(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    size_t count = 0;
    for (; end - p >= 8; p += 8)
        count += size_t(((SpecialBytes(Load8(p)) >> 7) * kOnes) >> 56);  // the flags' sum
    for (; p < end; ++p)
        count += IsSpecial(*p) ? 1 : 0;
    return count;
}

char* EncodeInto(char* out, std::string_view text)
{
    // The five replacements in their order give the same result as one pass: none of them
    // inserts text that a later one would match. d is at most five bytes per special byte
    // passed ahead of where p stands in the text, so a store of 64 bytes at d stays in the room.
    char* d = out;
    const char* p = text.data();
    const char* const end = p + text.size();
    if (end - p >= 128)
        EncodeChunks(p, end - 127, end, d);
    // The last bytes (fewer than 128) from a copy with room to read past them; only the block
    // that holds their end needs its bytes past them set.
    if (p < end) {
        alignas(16) char rest[192];
        const size_t count = size_t(end - p);
        std::memset(rest + (count & ~size_t(15)), 0, 16);
        const char* const restEnd = CopyFew(rest, p, count);
        const char* q = rest;
        EncodeChunks(q, restEnd, restEnd, d);
    }
    return d;
}

std::string EncodeEntities(std::string_view text)
{
    std::string out(text.size() + 5 * CountEncodable(text) + kEncodeScratch, '\0');
    out.resize(size_t(EncodeInto(out.data(), text) - out.data()));
    return out;
}

} // namespace pelmora
