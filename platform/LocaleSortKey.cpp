#include "platform/LocaleSortKey.h"

#include <algorithm>
#include <cstring>

namespace pelmora {
namespace {

// Between the levels of a key (base letters, accents, case, ...) on both systems.
constexpr char kLevelSeparator = '\x01';

// Whether the character starting at text[at] is one that no locale's letter groups hold, so
// that a key's first level up to it is the start of the whole text's first level.
bool JoinsNothing(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c < 0x80) {
        // Letters and the apostrophe form groups ("ch", "c'h"); a NUL is dropped from the key,
        // which joins its neighbours.
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        return c != '\0' && c != '\'' && !letter;
    }
    if (c < 0xE3 || c > 0xE9 || at + 2 >= text.size() || (byte(at + 1) & 0xC0) != 0x80 ||
        (byte(at + 2) & 0xC0) != 0x80)
        return false;
    const unsigned point = (unsigned(c & 0x0F) << 12) | (unsigned(byte(at + 1) & 0x3F) << 6) |
                           unsigned(byte(at + 2) & 0x3F);
    const bool hiragana = point >= 0x3041 && point <= 0x3096;
    const bool katakana = point >= 0x30A1 && point <= 0x30FA;
    const bool hexagram = point >= 0x4DC0 && point <= 0x4DFF;
    const bool ideograph = point >= 0x3400 && point <= 0x9FFF && !hexagram;
    return hiragana || katakana || ideograph;
}

} // namespace

size_t SortHeadLength(std::string_view text, size_t minCharacters)
{
    // No shorter text has that many characters.
    if (text.size() <= minCharacters)
        return text.size();
    size_t i = 0;
    for (size_t characters = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > minCharacters)
            break;
    for (; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && JoinsNothing(text, i))
            return i;
    return text.size();
}

void AppendLocaleSortHead(std::string& keys, std::string_view text, size_t minCharacters)
{
    const size_t start = keys.size();
    const size_t length = SortHeadLength(text, minCharacters);
    AppendLocaleSortKey(keys, text.substr(0, length));
    const size_t separator = keys.find(kLevelSeparator, start);
    if (separator != std::string::npos)
        keys.resize(separator);
    // A whole text's first level ends where its key's does; a cut one's goes on unknown.
    if (length == text.size())
        keys.push_back(kLevelSeparator);
}

int CompareSortHeads(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    return common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
}

std::string LocaleSortKey(std::string_view text)
{
    std::string key;
    AppendLocaleSortKey(key, text);
    return key;
}

} // namespace pelmora
