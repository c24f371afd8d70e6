// Shows the engine's bytes as text: decoded in the character set the document declares, into
// UTF-8.
#pragma once

#include "feed/Utf8.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pelmora {

// The encoding named by an XML declaration at the start of head (after an optional UTF-8 byte
// order mark); empty when head starts with no declaration or the declaration names none.
std::string DeclaredCharset(std::string_view head);

// How much of a document is read to find its declaration.
inline constexpr size_t kDeclarationHeadBytes = 1024;

// The file's first maxBytes bytes, all of it when it is shorter; empty when it cannot be read.
std::string ReadFileHead(const std::string& fileName, size_t maxBytes);

// DeclaredCharset of the file's first kDeclarationHeadBytes; empty when the file cannot be read.
std::string ReadDeclaredCharset(const std::string& fileName);

class TCharsetConverter;

// Decodes byte strings of one document into UTF-8. UTF-8 when no charset is named or a 16-bit or
// 32-bit form is (the engine's bytes are never in one: PrepareDocumentFile), the
// locale's character set (on Windows the ANSI code page's) when the named one is unknown; an
// undecodable byte becomes U+FFFD.
class TFeedTextDecoder {
public:
    explicit TFeedTextDecoder(std::string_view charset);
    ~TFeedTextDecoder();
    TFeedTextDecoder(const TFeedTextDecoder&) = delete;
    TFeedTextDecoder& operator=(const TFeedTextDecoder&) = delete;

    std::string Decode(std::string_view bytes) const;
    // The charset used: the named one, the locale's, or "UTF-8".
    const std::string& Charset() const { return FCharset; }

private:
    std::string FCharset;
    std::unique_ptr<TCharsetConverter> FConverter; // none for UTF-8
};

} // namespace pelmora
