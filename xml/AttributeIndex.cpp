#include "AttributeIndex.h"

#include "platform/AsciiText.h"
#include "platform/LocaleCompare.h"

#include <random>

namespace pelmora {
namespace {

// A per-process seed, so that a document cannot be made of names that all collide.
uint64_t HashSeed()
{
    static const uint64_t seed = [] {
        std::random_device device;
        return (uint64_t(device()) << 32) ^ device() ^ 0x9E3779B97F4A7C15ull;
    }();
    return seed;
}

uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

bool IsAscii(std::string_view text)
{
    for (const unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// Equal for names that match ignoring case: the hash of their folded form and nothing else, so
// names of different byte lengths that the locale folds together meet as in a short list.
uint64_t NameHash(std::string_view name)
{
    uint64_t h = HashSeed();
    const auto add = [&h](unsigned char c) { h = (h ^ c) * 0x100000001B3ull; };
    if (IsAscii(name)) {
        for (const unsigned char c : name)
            add(AsciiLower(c));
    } else {
        for (const unsigned char c : AnsiFoldKey(name))
            add(c);
    }
    return Mix(h);
}

std::string_view NameOf(const std::string& line)
{
    return std::string_view(line).substr(0, line.find('='));
}

} // namespace

TAttributeIndex::TAttributeIndex(const std::vector<std::string>& lines)
    : FFirst(lines.size(), -1), FNext(lines.size(), -1), FHead(lines.size(), -1),
      FRemoved(lines.size(), false)
{
    // Lines go into buckets by the top bits of their name's hash, a few lines a bucket, in
    // ascending order; groups are then formed bucket by bucket. The lines themselves are read
    // in order and again only to tell apart names of equal hash, so a long list costs time in
    // proportion to its length.
    const size_t n = lines.size();
    int shift = 64;
    size_t buckets = 1;
    while (buckets * 4 < n) {
        buckets *= 2;
        --shift;
    }
    const auto bucketOf = [shift](uint64_t hash) {
        return shift == 64 ? size_t(0) : size_t(hash >> shift);
    };

    struct Entry {
        uint64_t hash;
        int32_t line;
    };
    std::vector<Entry> entries;
    entries.reserve(n);
    std::vector<uint32_t> starts(buckets + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const size_t eq = lines[i].find('=');
        if (eq == std::string::npos)
            continue;
        const std::string_view name = std::string_view(lines[i]).substr(0, eq);
        if (name.empty() && FUnnamed < 0)
            FUnnamed = int32_t(i);
        entries.push_back({NameHash(name), int32_t(i)});
        ++starts[bucketOf(entries.back().hash) + 1];
    }
    for (size_t b = 0; b < buckets; ++b)
        starts[b + 1] += starts[b];
    std::vector<Entry> order(entries.size());
    std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
    for (const Entry& entry : entries)
        order[fill[bucketOf(entry.hash)]++] = entry;

    struct Group {
        uint64_t hash;
        int32_t first;
        int32_t last;
    };
    std::vector<Group> groups;  // the groups of the current bucket
    for (size_t b = 0; b < buckets; ++b) {
        groups.clear();
        for (uint32_t k = starts[b]; k < starts[b + 1]; ++k) {
            const Entry& entry = order[k];
            Group* group = nullptr;
            for (Group& candidate : groups) {
                if (candidate.hash == entry.hash &&
                    AnsiSameText(NameOf(lines[size_t(candidate.first)]),
                                 NameOf(lines[size_t(entry.line)]))) {
                    group = &candidate;
                    break;
                }
            }
            if (group == nullptr) {
                FFirst[size_t(entry.line)] = entry.line;
                FHead[size_t(entry.line)] = entry.line;
                groups.push_back({entry.hash, entry.line, entry.line});
            } else {
                FFirst[size_t(entry.line)] = group->first;
                FNext[size_t(group->last)] = entry.line;
                group->last = entry.line;
            }
        }
    }
}

int TAttributeIndex::FindLive(int line)
{
    const int32_t first = FFirst[size_t(line)];
    if (first < 0)
        return -1;
    int32_t& head = FHead[size_t(first)];
    while (head >= 0 && FRemoved[size_t(head)])
        head = FNext[size_t(head)];  // -1 once every line of the group is gone
    return head;
}

} // namespace pelmora
