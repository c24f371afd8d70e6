// Word-at-a-time byte searches for the hot loops of loading and saving: eight bytes a step in
// plain words, sixteen in vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pelmora::bytescan {

inline constexpr uint64_t kOnes = 0x0101010101010101ull;
inline constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;

inline uint64_t Load8(const char* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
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

// The flags (0xFF bytes) of a comparison as two words, the first bytes in the first word.
struct TFlagWords {
    uint64_t low;
    uint64_t high;
    bool Any() const { return (low | high) != 0; }
    size_t First() const
    {
        return low != 0 ? FirstFlagged(low) : 8 + FirstFlagged(high);
    }
    // Only the flags of the bytes before byte index at (at <= 16).
    TFlagWords Before(size_t at) const
    {
        if (at < 8)
            return {FlagsBefore(low, at), 0};
        return {low, at == 16 ? high : FlagsBefore(high, at - 8)};
    }
};

inline TFlagWords Words(TVector flags)
{
    TFlagWords words;
    std::memcpy(&words.low, &flags, 8);
    std::memcpy(&words.high, reinterpret_cast<const char*>(&flags) + 8, 8);
    return words;
}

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

// The first byte in [p, end) equal to a or b, or end.
inline const char* FindEither(const char* p, const char* end, unsigned char a, unsigned char b)
{
    while (end - p >= 8) {
        const uint64_t word = Load8(p);
        const uint64_t mask = EqualBytes(word, a) | EqualBytes(word, b);
        if (mask != 0)
            return p + FirstFlagged(mask);
        p += 8;
    }
    while (p < end && static_cast<unsigned char>(*p) != a && static_cast<unsigned char>(*p) != b)
        ++p;
    return p;
}

} // namespace pelmora::bytescan
