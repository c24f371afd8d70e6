#include "AttributeIndex.h"

#include "platform/LocaleCompare.h"

namespace pelmora {

TAttributeIndex::TAttributeIndex(const std::vector<std::string>& lines)
    : FRemoved(lines.size(), false)
{
    FBuckets.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t eq = lines[i].find('=');
        if (eq != std::string::npos)
            FBuckets[AnsiFoldKey(std::string_view(lines[i]).substr(0, eq))].lines.push_back(int(i));
    }
}

int TAttributeIndex::Find(std::string_view name)
{
    const auto it = FBuckets.find(AnsiFoldKey(name));
    if (it == FBuckets.end())
        return -1;
    Bucket& bucket = it->second;
    while (bucket.head < bucket.lines.size() && FRemoved[size_t(bucket.lines[bucket.head])])
        ++bucket.head;
    return bucket.head < bucket.lines.size() ? bucket.lines[bucket.head] : -1;
}

} // namespace pelmora
