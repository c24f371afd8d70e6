// Finds attribute lines by name in long lists without a scan per lookup (hostile tags can
// carry hundreds of thousands of attributes); answers as TStringList::IndexOfName does.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelmora {

// Below this many lines a plain scan is cheaper than building the index.
inline constexpr int kIndexedAttributeLines = 16;

class TAttributeIndex {
public:
    explicit TAttributeIndex(const std::vector<std::string>& lines);
    // The first line not removed that holds a "=" and whose name matches name; -1 if none.
    int Find(std::string_view name);
    void Remove(int index) { FRemoved[size_t(index)] = true; }
    bool Removed(int index) const { return FRemoved[size_t(index)]; }

private:
    struct Bucket {
        std::vector<int> lines;  // ascending
        size_t head = 0;         // lines before head are removed
    };
    std::unordered_map<std::string, Bucket> FBuckets;
    std::vector<bool> FRemoved;
};

} // namespace pelmora
