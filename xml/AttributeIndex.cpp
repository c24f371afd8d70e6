#include "AttributeIndex.h"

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

// Equal for names that match ignoring case: the hash of their folded form.
uint64_t NameHash(std::string_view name)
{
    uint64_t h = HashSeed();
    const auto add = [&h](unsigned char c) { h = (h ^ c) * 0x100000001B3ull; };
    if (IsAscii(name)) {
        for (const unsigned char c : name)
            add(c >= 'A' && c <= 'Z' ? c + 32 : c);
    } else {
        for (const unsigned char c : AnsiFoldKey(name))
            add(c);
    }
    return Mix(h ^ name.size());
}

} // namespace

TAttributeIndex::TAttributeIndex(const std::vector<std::string>& lines)
    : FLines(lines), FNext(lines.size(), -1), FFirst(lines.size(), -1),
      FHead(lines.size(), -1), FTail(lines.size(), -1), FRemoved(lines.size(), false)
{
    size_t slots = 16;
    while (slots < 2 * lines.size())
        slots *= 2;
    FSlots.resize(slots);
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t eq = lines[i].find('=');
        if (eq == std::string::npos)
            continue;
        const std::string_view name = std::string_view(lines[i]).substr(0, eq);
        const uint64_t hash = NameHash(name);
        Slot& slot = FSlots[Probe(hash, name)];
        if (slot.first < 0) {
            slot.first = int32_t(i);
            slot.hashTag = uint32_t(hash >> 32);
            FHead[i] = int32_t(i);
        } else {
            FNext[size_t(FTail[size_t(slot.first)])] = int32_t(i);
        }
        FTail[size_t(slot.first)] = int32_t(i);
        FFirst[i] = slot.first;
    }
}

std::string_view TAttributeIndex::NameOf(int32_t line) const
{
    const std::string_view text = FLines[size_t(line)];
    return text.substr(0, text.find('='));
}

size_t TAttributeIndex::Probe(uint64_t hash, std::string_view name) const
{
    const size_t mask = FSlots.size() - 1;
    const uint32_t tag = uint32_t(hash >> 32);
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = FSlots[i];
        if (slot.first < 0)
            return i;
        // A line keeps its name up to letter case, removed or rewritten.
        if (slot.hashTag == tag && AnsiSameText(NameOf(slot.first), name))
            return i;
    }
}

int TAttributeIndex::Find(std::string_view name)
{
    const Slot& slot = FSlots[Probe(NameHash(name), name)];
    if (slot.first < 0)
        return -1;
    int32_t& head = FHead[size_t(slot.first)];
    while (head >= 0 && FRemoved[size_t(head)])
        head = FNext[size_t(head)];  // -1 once every line of this name is gone
    return head;
}

} // namespace pelmora
