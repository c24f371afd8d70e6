#include "LumXMLTokenizer.h"

#include "platform/Exceptions.h"
#include "xml/ByteScan.h"

#include <cstring>

namespace pelmora {
namespace {

// Byte classes of the scanning loops.
enum : uint8_t {
    kOther = 0,     // part of a token
    kBlank = 1,     // 1..32 except LF: skipped between tokens
    kLineFeed = 2,  // skipped and counted
    kStop = 3,      // 0 (the sentinel or a NUL of the data) and "<": ends text
};

struct ByteClasses {
    uint8_t table[256];
    constexpr ByteClasses() : table()
    {
        for (int c = 1; c <= 32; ++c)
            table[c] = kBlank;
        table[int('\n')] = kLineFeed;
        table[0] = kStop;
        table[int('<')] = kStop;
    }
};
constexpr ByteClasses kClasses;

inline uint8_t ClassOf(char c) { return kClasses.table[static_cast<unsigned char>(c)]; }

TXMLToken ClassifyMarkup(const char* text, size_t length)
{
    if (length >= 5 && text[1] == '?' && (text[2] | 0x20) == 'x' && (text[3] | 0x20) == 'm' &&
        (text[4] | 0x20) == 'l')
        return xtInstruction;
    if (length >= 4 && std::memcmp(text, "<!--", 4) == 0)
        return xtComment;
    if (length >= 2 && text[length - 2] == '/' && text[length - 1] == '>')
        return xtEmptyTag;
    if (length >= 2 && text[1] == '/')
        return xtEndTag;
    return xtStartTag;
}

// Deletes every `first second` pair in one left-to-right pass; pairs are found without overlap.
void DeletePairs(std::string& text, char first, char second)
{
    size_t out = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (text[i] == first && i + 1 < n && text[i + 1] == second) {
            i += 2;
            continue;
        }
        text[out++] = text[i++];
    }
    text.resize(out);
}

// True when the text holds a CR, a LF or two blanks in a row: most tokens hold none.
bool NeedsCleaning(std::string_view text)
{
    using namespace bytescan;
    const char* p = text.data();
    const char* const end = p + text.size();
    uint64_t previousBlank = 0;  // the high bit of byte 0 when the byte before p was a blank
    while (end - p >= 8) {
        const uint64_t word = Load8(p);
        if ((EqualBytes(word, '\r') | EqualBytes(word, '\n')) != 0)
            return true;
        const uint64_t blanks = EqualBytes(word, ' ');
        if ((blanks & ((blanks << 8) | previousBlank)) != 0)
            return true;
        previousBlank = blanks >> 63 << 7;
        p += 8;
    }
    bool blank = previousBlank != 0;
    for (; p < end; ++p) {
        if (*p == '\r' || *p == '\n' || (*p == ' ' && blank))
            return true;
        blank = *p == ' ';
    }
    return false;
}

void CollapseBlanks(std::string& text)
{
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' && out > 0 && text[out - 1] == ' ')
            continue;
        text[out++] = text[i];
    }
    text.resize(out);
}

} // namespace

TXMLTokenizer::TXMLTokenizer(TStream& stream) : TXMLTokenizer(stream, kWindowSize) {}

TXMLTokenizer::TXMLTokenizer(TStream& stream, size_t capacity)
    : FStream(stream), FBuffer(new char[capacity]), FCapacity(capacity)
{
    char* start = FBuffer.get();
    start[0] = 0;
    FDataEnd = start;
    FBufferEnd = start + capacity;
    FScanPos = FWindowEnd = FTokenStart = start;
    try {
        NextToken();
    } catch (...) {
        // No tokenizer comes into being: give the stream back where reading began.
        try {
            FStream.Seek(FTokenStart - FDataEnd, TSeekOrigin::soCurrent);
        } catch (...) {
        }
        throw;
    }
}

TXMLTokenizer::~TXMLTokenizer()
{
    try {
        FStream.Seek(FTokenStart - FDataEnd, TSeekOrigin::soCurrent);
    } catch (...) {
        // A stream that cannot seek back (a pipe) keeps its position; a destructor must not throw.
    }
}

TXMLLargeTokenizer::TXMLLargeTokenizer(TStream& stream)
    : TXMLTokenizer(stream, size_t(stream.Size()) + 1) {}

void TXMLTokenizer::Error(const std::string& message)
{
    throw EParserError(message, FSourceLine);
}

void TXMLTokenizer::ReadBuffer()
{
    char* const start = FBuffer.get();
    *FWindowEnd = FSavedByte;
    const size_t unread = size_t(FDataEnd - FScanPos);
    if (unread > 0 && FScanPos != start)
        std::memmove(start, FScanPos, unread);
    FDataEnd = start + unread;
    FScanPos = FTokenStart = start;
    const size_t room = size_t(FBufferEnd - FDataEnd);
    if (room > 0)
        FDataEnd += FStream.Read(FDataEnd, int64_t(room));
    FWindowEnd = FDataEnd;
    if (FWindowEnd == FBufferEnd) {
        // A full buffer: the window ends after the last line feed, never at the first or last byte.
        const void* lineFeed =
            FCapacity >= 3 ? memrchr(start + 1, '\n', FCapacity - 2) : nullptr;
        if (lineFeed == nullptr) {
            // Keep the sentinel inside the buffer so that the tokenizer stays safe to use.
            FWindowEnd = FBufferEnd - 1;
            FSavedByte = *FWindowEnd;
            *FWindowEnd = 0;
            Error("Line too long");
        }
        FWindowEnd = static_cast<char*>(const_cast<void*>(lineFeed)) + 1;
    }
    FSavedByte = *FWindowEnd;
    *FWindowEnd = 0;
}

void TXMLTokenizer::SkipBlanks()
{
    for (;;) {
        switch (ClassOf(*FScanPos)) {
        case kOther:
            return;
        case kLineFeed:
            ++FSourceLine;
            ++FScanPos;
            break;
        case kBlank:
            ++FScanPos;
            break;
        case kStop:
            if (*FScanPos == '<')
                return;
            ReadBuffer();
            if (*FScanPos == 0)
                return;
            break;
        }
    }
}

void TXMLTokenizer::ScanMarkup()
{
    // How far past the "<" the search for ">" has got, kept across refills.
    size_t searched = 1;
    for (;;) {
        const char* from = FTokenStart + searched;
        const void* close = from < FWindowEnd ? std::memchr(from, '>', size_t(FWindowEnd - from))
                                              : nullptr;
        if (close != nullptr) {
            FScanPos = static_cast<char*>(const_cast<void*>(close)) + 1;
            break;
        }
        // The markup meets the window's end: refill with the token moved to the buffer's start.
        searched = size_t(FWindowEnd - FTokenStart);
        FScanPos = FTokenStart;
        ReadBuffer();
        if (size_t(FWindowEnd - FTokenStart) <= searched) {
            if (FDataEnd == FBufferEnd)
                Error("Line too long");
            // The input has ended inside the markup: the token runs to the end of the data.
            FScanPos = FWindowEnd;
            break;
        }
    }
    FToken = ClassifyMarkup(FTokenStart, size_t(FScanPos - FTokenStart));
}

void TXMLTokenizer::ScanText()
{
    // Text ends at "<" or a 0 byte; the sentinel at the window's end is such a byte.
    const char* stop = bytescan::FindEither(FScanPos, FWindowEnd + 1, '<', 0);
    // The token ends at its last non-blank byte; the first byte is never a blank.
    const char* last = stop - 1;
    while (static_cast<unsigned char>(*last) <= 32)
        --last;
    FScanPos = const_cast<char*>(last) + 1;
    FToken = xtText;
}

TXMLToken TXMLTokenizer::NextToken()
{
    SkipBlanks();
    FTokenStart = FScanPos;
    const char c = *FScanPos;
    if (c == '<')
        ScanMarkup();
    else if (c == 0)
        FToken = xtEOF;
    else
        ScanText();
    return FToken;
}

std::string_view TXMLTokenizer::TokenTextView() const
{
    const std::string_view raw(FTokenStart, size_t(FScanPos - FTokenStart));
    if (!NeedsCleaning(raw))
        return raw;
    FCleaned.assign(raw);
    DeletePairs(FCleaned, '\r', '\n');
    DeletePairs(FCleaned, '\n', '\r');
    CollapseBlanks(FCleaned);
    return FCleaned;
}

} // namespace pelmora
