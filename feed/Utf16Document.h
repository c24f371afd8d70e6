// Documents in a 16-bit or 32-bit form: the engine reads bytes, so a UTF-16 feed is turned into
// UTF-8 before it is loaded, and a UTF-32 one is refused.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

class TStream;

enum class TDocumentForm {
    Bytes,   // UTF-8 or another byte charset: loaded as it is
    Utf16Le,
    Utf16Be,
    Utf32,   // either byte order
};

// The message for a UTF-32 document.
extern const char* const kUtf32Message;

// The form the first four bytes of a document show: a byte-order mark, or the zero bytes
// around a first "<" or blank.
TDocumentForm DocumentFormOf(std::string_view head);

// Reads the UTF-16 text of stream from its position to its end and writes it as UTF-8 to out:
// a leading byte-order mark is dropped, an unpaired surrogate or an odd last byte becomes
// U+FFFD, and the XML declaration's encoding, when it names one, is rewritten as "UTF-8".
void WriteUtf16AsUtf8(TStream& in, TStream& out, TDocumentForm form);

// Makes the file at path loadable: a UTF-16 document is replaced by its UTF-8 form, a byte one
// stays as it is. Raises Exception(kUtf32Message) for a UTF-32 document and the stream errors
// when the file cannot be read or replaced.
void PrepareDocumentFile(const std::string& path);

} // namespace pelmora
