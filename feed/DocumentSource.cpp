#include "feed/DocumentSource.h"

#include "feed/Url.h"

namespace pelmora {

std::string DocumentBase(const TDocumentSource& source)
{
    if (source.ContentLocation.empty())
        return source.Address;
    return ResolveUrl(source.Address, source.ContentLocation);
}

} // namespace pelmora
