// Groups the attribute lines of long lists by name (hostile tags can carry hundreds of thousands
// of attributes), so that each lookup answers as TStringList::IndexOfName does without a scan.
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
    // Lines with a "=" whose names match ignoring case form one group, in ascending order.
    explicit TAttributeIndex(const std::vector<std::string>& lines);
    // The first line not removed in the group of line's name (line holds a "="); -1 if none.
    int FindLive(int line);
    // The same for the empty name, which every line without "=" looks up.
    int FindUnnamed() { return FUnnamed < 0 ? -1 : FindLive(FUnnamed); }
    // What FindLive gives before anything was removed: the first line of the group.
    int FirstOfName(int line) const { return FFirst[size_t(line)]; }
    void Remove(int index) { FRemoved[size_t(index)] = true; }
    bool Removed(int index) const { return FRemoved[size_t(index)]; }

private:
    std::vector<int32_t> FFirst;  // per line with "=": the first line of its group; else -1
    std::vector<int32_t> FNext;   // per line: the next line of its group, -1 at the end
    std::vector<int32_t> FHead;   // per first line: the first line of the group not removed
    std::vector<bool> FRemoved;
    int32_t FUnnamed = -1;        // the first line of the empty name's group, if any
};

} // namespace pelmora
