// Where a fetched document came from, as its transfer saw it: what its relative links resolve
// against and what its bytes are said to be.
#pragma once

#include <string>

namespace pelmora {

struct TDocumentSource {
    // After redirects; for a local file its file: address; empty when unknown.
    std::string Address;
    // The final HTTP answer's Content-Type and Content-Location as sent; empty when absent.
    std::string ContentType;
    std::string ContentLocation;
};

// What the document's relative links resolve against where no xml:base says otherwise: its
// Content-Location (resolved against its address), else its address; empty when unknown.
std::string DocumentBase(const TDocumentSource& source);

} // namespace pelmora
