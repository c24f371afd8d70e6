// The engine's only character-reference handling: "&", "<", ">", the double quote and CR LF
// ("<br/>"), decoded on loading and encoded on saving.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora {

// Decodes "<br/>" to CR LF and "&lt;", "&gt;", "&quot;", "&amp;", in that order.
std::string DecodeEntities(std::string_view text);
// Encodes "&", "<", ">", the double quote and CR LF ("<br/>"), in that order.
std::string EncodeEntities(std::string_view text);

// True when decoding may change text: it holds a "<" or a "&".
bool MayDecode(std::string_view text);
// DecodeEntities into out, which has room for text.size() bytes and does not overlap text;
// gives the end of what was written.
char* DecodeInto(char* out, std::string_view text);
// Where DecodeTextInto stopped: at stop in the text, having written up to end; complete is false
// when the room ran out first.
struct TTextDecoding {
    const char* stop;
    char* end;
    bool complete;
};
// Decodes a text token as it is scanned, from p up to its first "<", byte below 16 or blank pair
// (where the text ends or may need cleaning; a blank before a 0 may stop it too), into out, while
// what is decoded fits in [out, outEnd). [p, end) must hold such a byte.
TTextDecoding DecodeTextInto(char* out, char* outEnd, const char* p, const char* end);
// DecodeEntities applied passes times over, in one pass; out as for DecodeInto.
char* DecodeRepeatedInto(char* out, std::string_view text, uint64_t passes);

// How many bytes of text encoding may replace; each takes at most six bytes.
size_t CountEncodable(std::string_view text);
// The room EncodeInto may write over past what it writes.
inline constexpr size_t kEncodeScratch = 64;
// EncodeEntities into out, which has room for text.size() + 5 * CountEncodable(text) +
// kEncodeScratch bytes (the last ones written over as scratch); gives the end of what was written.
char* EncodeInto(char* out, std::string_view text);

} // namespace pelmora
