// The feed listing over whatever tree the bytes load into, and the display text of its rows
// and of the raw bytes themselves.
#include "fuzz/FuzzSupport.h"

#include "feed/DisplayText.h"
#include "feed/FeedLinks.h"
#include "feed/FeedListing.h"
#include "feed/FeedText.h"

namespace {

// Display text is UTF-8 whatever came in: the decoder replaces what it cannot read.
void CheckDisplayText(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\r' || byte == '\n')
            pelmora::fuzz::Fail("display text holds a line break");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = pelmora::fuzz::BytesOf(data, size);
    // Markup removal and reference decoding on any bytes, not only on what a load gives.
    CheckDisplayText(pelmora::DisplayText(bytes, pelmora::TTextKind::Html));
    CheckDisplayText(pelmora::DisplayText(bytes, pelmora::TTextKind::Plain));

    pelmora::TLumXMLParser parser(nullptr);
    if (!pelmora::fuzz::LoadLikeFile(parser, bytes))
        return 0;
    const pelmora::TFeedTextDecoder decoder(pelmora::DeclaredCharset(bytes));
    // Both kinds of cells on the same tree: the listing only reads it.
    pelmora::ListFeed(*parser.Root());
    pelmora::ListFeed(*parser.Root(), pelmora::TRowCells::Read, [&](pelmora::TFeedRow& row) {
        // Links resolved against the xml:base values in scope and a base of every part.
        const pelmora::TFeedRow shown =
            pelmora::ReaderRow(row, decoder, "http://u@a:8/b/c/d;p?q#f");
        CheckDisplayText(shown.Title);
        CheckDisplayText(shown.Description);
        CheckDisplayText(shown.Link);
    });
    pelmora::DocumentKind(*parser.Root());
    return 0;
}
