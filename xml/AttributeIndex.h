// Finds attribute lines by name in long lists without a scan per lookup (hostile tags can
// carry hundreds of thousands of attributes); answers as TStringList::IndexOfName does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Below this many lines a plain scan is cheaper than building the index.
inline constexpr int kIndexedAttributeLines = 16;

class TAttributeIndex {
public:
    // The lines must stay in place while the index is used; a line may be rewritten as long as
    // its name still matches.
    explicit TAttributeIndex(const std::vector<std::string>& lines);
    // The first line not removed that holds a "=" and whose name matches name; -1 if none.
    int Find(std::string_view name);
    // What Find gave for line's own name before anything was removed (-1 for a line without
    // "="): known from building the index, so a pass that removes nothing needs no lookups.
    int FirstOfName(int line) const { return FFirst[size_t(line)]; }
    void Remove(int index) { FRemoved[size_t(index)] = true; }
    bool Removed(int index) const { return FRemoved[size_t(index)]; }

private:
    // One distinct name: its first line and part of its hash, kept small so that a long
    // list's table stays in the caches. The name's lines are chained through FNext.
    struct Slot {
        int32_t first = -1;  // -1 marks a free slot
        uint32_t hashTag = 0;
    };
    size_t Probe(uint64_t hash, std::string_view name) const;
    std::string_view NameOf(int32_t line) const;

    const std::vector<std::string>& FLines;
    std::vector<Slot> FSlots;  // open addressing, a power of two, at most half full
    std::vector<int32_t> FNext;
    std::vector<int32_t> FFirst;  // per line: the first line of its name
    std::vector<int32_t> FHead;   // per first line: the first line of that name not removed
    std::vector<int32_t> FTail;   // per first line: the last line of that name
    std::vector<bool> FRemoved;
};

} // namespace pelmora
