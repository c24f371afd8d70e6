// The feed listing over whatever tree the bytes load into.
#include "fuzz/FuzzSupport.h"

#include "feed/FeedListing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pelmora::TLumXMLParser parser(nullptr);
    if (!pelmora::fuzz::LoadLikeFile(parser, pelmora::fuzz::BytesOf(data, size)))
        return 0;
    try {
        pelmora::ListFeed(*parser.Root());
    } catch (const pelmora::Exception&) {
        // A document element without children raises the list-index error, as the window does.
    }
    return 0;
}
