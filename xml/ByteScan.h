// Word-at-a-time byte searches for the hot loops of loading and saving: eight bytes a step in
// plain words, sixteen in vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelmora::bytescan {

inline constexpr uint64_t kOnes = 0x0101010101010101ull;
inline constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;

inline uint64_t Load8(const char* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// The length (at most eight) bytes at p as a word, zeros after them, without a library call:
// two loads that overlap cover the bytes whatever their count.
inline uint64_t LoadShort(const char* p, size_t length)
{
    if (length >= 4) {
        uint32_t low;
        uint32_t high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + length - 4, 4);
        return uint64_t(low) | uint64_t(high) << (8 * (length - 4));
    }
    if (length >= 2) {
        uint16_t low;
        uint16_t high;
        std::memcpy(&low, p, 2);
        std::memcpy(&high, p + length - 2, 2);
        return uint64_t(low) | uint64_t(high) << (8 * (length - 2));
    }
    return length == 1 ? static_cast<unsigned char>(*p) : 0;
}

// The high bit of each byte of word that equals c, and of no other byte (exact, no borrows).
inline uint64_t EqualBytes(uint64_t word, unsigned char c)
{
    const uint64_t x = word ^ (kOnes * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The index of the first byte flagged in a mask made by EqualBytes (little-endian order).
inline size_t FirstFlagged(uint64_t mask)
{
    return size_t(__builtin_ctzll(mask)) / 8;
}

// The flags of the bytes before byte index at (at < 8).
inline uint64_t FlagsBefore(uint64_t mask, size_t at)
{
    return mask & ((uint64_t(1) << (8 * at)) - 1);
}

// Sixteen bytes a step through the compiler's vector extension, which g++ and clang share.
using TVector = unsigned char __attribute__((vector_size(16)));

inline TVector Load16(const char* p)
{
    TVector v;
    std::memcpy(&v, p, 16);
    return v;
}

// The flags (0xFF bytes) of a comparison as sixteen bits, bit i for byte i: one instruction
// where the processor has it.
inline uint32_t Bits(TVector flags)
{
#if defined(__SSE2__)
    return uint32_t(_mm_movemask_epi8(reinterpret_cast<__m128i>(flags)));
#else
    uint64_t words[2];
    std::memcpy(words, &flags, 16);
    // Each byte's high bit gathered into the top byte of the product.
    const auto gather = [](uint64_t word) {
        return uint32_t((((word >> 7) & kOnes) * 0x0102040810204080ull) >> 56);
    };
    return gather(words[0]) | gather(words[1]) << 8;
#endif
}

// Where a text token's scan for decoding stops, or may: "<", the bytes below 16 (0 among them)
// and a blank followed by a blank or a 0, the only bytes that OR with a blank to a blank. next
// holds the sixteen bytes from the second of v's.
inline TVector TextStopBytes(TVector v, TVector next)
{
    return TVector(v == '<') | TVector((v & 0xF0) == 0) | TVector((v | next) == ' ');
}

// TextStopBytes for the byte at p, in a text that ends at end: the byte after it is read only
// after a blank, and a blank just before end stops nothing, since what follows is unknown.
inline bool IsTextStop(const char* p, const char* end)
{
    const auto c = static_cast<unsigned char>(*p);
    return c == '<' || c < 16 || (c == ' ' && end - p >= 2 && (p[1] == ' ' || p[1] == 0));
}

// Where a token may need cleaning: bytes 8 to 15 (the line breaks among them) and a blank
// followed by a blank, or wrongly by a 0, which ORs with it to a blank too. next as for
// TextStopBytes.
inline TVector MayNeedCleaning(TVector v, TVector next)
{
    return TVector((v & 0xF8) == 8) | TVector((v | next) == ' ');
}

// The index of the lowest bit set in bits (not 0).
inline size_t FirstBit(uint32_t bits) { return size_t(__builtin_ctz(bits)); }

// The first byte in [p, end) of value limit or below (limit < 0x80), or end.
inline const char* FindAtMost(const char* p, const char* end, unsigned char limit)
{
    while (end - p >= 8) {
        const uint64_t word = Load8(p);
        // Bytes above limit get their high bit set, exactly: no carry leaves a byte.
        const uint64_t above = (((word & kLow7) + kOnes * (0x7F - limit)) | word) & ~kLow7;
        const uint64_t low = ~above & ~kLow7;
        if (low != 0)
            return p + FirstFlagged(low);
        p += 8;
    }
    while (p < end && static_cast<unsigned char>(*p) > limit)
        ++p;
    return p;
}

// The first byte in [p, end) equal to a or b (neither 0), or end.
inline const char* FindEither(const char* p, const char* end, unsigned char a, unsigned char b)
{
    const auto either = [a, b](uint64_t word) { return EqualBytes(word, a) | EqualBytes(word, b); };
    while (end - p >= 8) {
        const uint64_t mask = either(Load8(p));
        if (mask != 0)
            return p + FirstFlagged(mask);
        p += 8;
    }
    // The last bytes in one word: its zero padding matches neither.
    const uint64_t mask = either(LoadShort(p, size_t(end - p)));
    return mask != 0 ? p + FirstFlagged(mask) : end;
}

// The last byte equal to c among the length bytes at p, or nullptr: memrchr where the C library
// has it (Windows' has not).
inline const char* FindLast(const char* p, size_t length, char c)
{
#if defined(__GLIBC__)
    return static_cast<const char*>(memrchr(p, c, length));
#else
    for (const char* q = p + length; q != p;)
        if (*--q == c)
            return q;
    return nullptr;
#endif
}

// Copies the count bytes at s to d in a few fixed-size moves instead of a library call,
// reading only [s, s + count) and writing only [d, d + count); gives d + count.
inline char* CopyFew(char* d, const char* s, size_t count)
{
    if (count >= 16) {
        for (size_t i = 0; i + 16 < count; i += 16)
            std::memcpy(d + i, s + i, 16);
        std::memcpy(d + count - 16, s + count - 16, 16);
    } else if (count >= 8) {
        std::memcpy(d, s, 8);
        std::memcpy(d + count - 8, s + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + count - 4, s + count - 4, 4);
    } else if (count > 0) {
        d[0] = s[0];
        d[count / 2] = s[count / 2];
        d[count - 1] = s[count - 1];
    }
    return d + count;
}

} // namespace pelmora::bytescan
