#include "LumXMLTokenizer.h"

#include "platform/Exceptions.h"
#include "platform/Memory.h"
#include "xml/ByteScan.h"
#include "xml/Entities.h"
#include "xml/TextRules.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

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

// What ClassifyMarkup gives for markup that opens a CDATA section, which does not end at its
// first ">": never a token's kind, the section's scan replaces it.
constexpr TXMLToken kCDataOpen = TXMLToken(1);

// The kind of markup the one-step path in NextToken leaves (long tags, instructions, comments).
// closed: the token is known to end with ">".
[[gnu::always_inline]] inline TXMLToken ClassifyMarkup(const char* text, size_t length,
                                                       bool closed = false)
{
    // Instructions, comments and CDATA sections begin "<?" and "<!": the usual tag goes
    // straight to the end.
    const char second = length >= 2 ? text[1] : 0;
    if ((second == '?' || second == '!') && length >= 4) [[unlikely]] {
        if (length >= 5 && second == '?' && (text[2] | 0x20) == 'x' &&
            (text[3] | 0x20) == 'm' && (text[4] | 0x20) == 'l')
            return xtInstruction;
        if (std::memcmp(text, "<!--", 4) == 0)
            return xtComment;
        // Its opening holds no ">", so markup cut at its first ">" holds all of it.
        if (length >= 9 && std::memcmp(text, "<![CDATA[", 9) == 0)
            return kCDataOpen;
    }
    const bool empty =
        length >= 2 && text[length - 2] == '/' && (closed || text[length - 1] == '>');
    const bool end = second == '/';
    // Chosen without a branch, which the mix of start and end tags would mispredict.
    return TXMLToken(empty ? xtEmptyTag : xtStartTag + int(end));
}

// A high bit in each byte of word that equals c, and possibly in a byte just above such a byte
// (a borrow): any-match and the first flagged byte are exact, which is all the scans need.
inline uint64_t MatchBytes(uint64_t word, uint64_t c)
{
    using namespace bytescan;
    const uint64_t x = word ^ (kOnes * c);
    return (x - kOnes) & ~x & (kOnes << 7);
}

// The bytes of word that may make a token need cleaning: CR and LF (and the other bytes 8 to
// 15, rare in tokens, where cleaning changes nothing), and a blank right after a blank.
// previousBlank carries the high bit of byte 0 when the byte before the word was a blank.
// A byte flagged wrongly only sends the token through the cleaning, which leaves clean text as
// it is.
inline uint64_t DirtyBytes(uint64_t word, uint64_t& previousBlank)
{
    using namespace bytescan;
    const uint64_t blanks = MatchBytes(word, ' ');
    const uint64_t dirty =
        MatchBytes(word | (kOnes * 7), 15) | (blanks & ((blanks << 8) | previousBlank));
    previousBlank = blanks >> 63 << 7;
    return dirty;
}


// True when the text holds a CR, a LF or two blanks in a row: most tokens hold none.
bool NeedsCleaning(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    uint64_t previousBlank = 0;
    for (; end - p >= 8; p += 8)
        if (DirtyBytes(bytescan::Load8(p), previousBlank) != 0)
            return true;
    bool blank = previousBlank != 0;
    for (; p < end; ++p) {
        if ((*p >= 8 && *p <= 15) || (*p == ' ' && blank))
            return true;
        blank = *p == ' ';
    }
    return false;
}

// What a scan noted of the bytes before the stop: the first that may need cleaning and the
// first "&" (end when none).
struct TScanNotes {
    const char* dirty;
    const char* ampersand;
};

// A scan's last bytes, fewer than a vector step needs, with what it has noted so far.
template <bool NoteAmpersands>
const char* ScanTailNoting(const char* p, const char* end, unsigned char stopA,
                           unsigned char stopB, const char* dirty, const char* ampersand,
                           TScanNotes& notes)
{
    using namespace bytescan;
    uint64_t previousBlank = 0;
    for (; end - p >= 8; p += 8) {
        const uint64_t word = Load8(p);
        const uint64_t stop = MatchBytes(word, stopA) | MatchBytes(word, stopB);
        uint64_t unclean = DirtyBytes(word, previousBlank);
        uint64_t amp = NoteAmpersands ? EqualBytes(word, '&') : 0;
        if (stop != 0) {
            const size_t at = FirstFlagged(stop);
            unclean = FlagsBefore(unclean, at);
            amp = FlagsBefore(amp, at);
            if (dirty == nullptr && unclean != 0)
                dirty = p + FirstFlagged(unclean);
            if (ampersand == nullptr && amp != 0)
                ampersand = p + FirstFlagged(amp);
            notes = {dirty ? dirty : end, ampersand ? ampersand : end};
            return p + at;
        }
        if (dirty == nullptr && unclean != 0)
            dirty = p + FirstFlagged(unclean);
        if (ampersand == nullptr && amp != 0)
            ampersand = p + FirstFlagged(amp);
    }
    bool blank = previousBlank != 0;
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == stopA || c == stopB)
            break;
        if (((c >= 8 && c <= 15) || (c == ' ' && blank)) && dirty == nullptr)
            dirty = p;
        if (NoteAmpersands && c == '&' && ampersand == nullptr)
            ampersand = p;
        blank = c == ' ';
    }
    notes = {dirty ? dirty : end, ampersand ? ampersand : end};
    return p;
}

// Finds the first ">" of markup in [p, end), noting on the way the first byte that may need
// cleaning. Gives end when there is none. The byte before p is never a blank.
const char* ScanMarkupNoting(const char* p, const char* end, TScanNotes& notes)
{
    using namespace bytescan;
    const char* dirty = nullptr;
    // Once a byte that may need cleaning is noted, its flags are masked off, so the usual step
    // tests one mask. Seventeen bytes must be readable: a blank pair is seen from its first blank.
    TVector wantDirty = ~TVector{};
    while (end - p >= 17) {
        const TVector v = Load16(p);
        const TVector stop = v == '>';
        const TVector unclean = MayNeedCleaning(v, Load16(p + 1)) & wantDirty;
        if (Bits(stop | unclean) == 0) {
            p += 16;
            continue;
        }
        const uint32_t stops = Bits(stop);
        // The bits of the bytes before the first stop; all of them when there is none.
        const uint32_t before = (stops & (0u - stops)) - 1;
        if (const uint32_t u = Bits(unclean) & before; u != 0) {
            dirty = p + FirstBit(u);
            wantDirty = TVector{};
        }
        if (stops != 0) {
            notes = {dirty ? dirty : end, end};
            return p + FirstBit(stops);
        }
        p += 16;
    }
    return ScanTailNoting<false>(p, end, '>', '>', dirty, nullptr, notes);
}

// The scan of text, which stops at "<" and 0, in phases: once the first byte that may need
// cleaning or the first "&" is noted, the steps after it no longer test for that kind.
template <bool WantDirty, bool WantAmpersand>
const char* ScanTextFrom(const char* p, const char* end, const char* dirty, const char* ampersand,
                         TScanNotes& notes)
{
    using namespace bytescan;
    // The blank pair test reads one byte past the step.
    while (end - p >= (WantDirty ? 17 : 16)) {
        const TVector v = Load16(p);
        const TVector opener = v == '<';
        TVector hit = opener;
        if constexpr (WantDirty) {
            // Bytes 0 to 15 in one test: a NUL stops the text, 8 to 15 may need cleaning (and
            // 1 to 7 are looked at again below).
            hit |= TVector((v & 0xF0) == 0) | TVector((v | Load16(p + 1)) == ' ');
        } else {
            hit |= TVector(v == 0);
        }
        if constexpr (WantAmpersand)
            hit |= TVector(v == '&');
        if (Bits(hit) == 0) {
            p += 16;
            continue;
        }
        const uint32_t stops = Bits(opener | TVector(v == 0));
        // The bits of the bytes before the first stop; all of them when there is none.
        const uint32_t before = (stops & (0u - stops)) - 1;
        if constexpr (WantDirty) {
            const TVector unclean = MayNeedCleaning(v, Load16(p + 1));
            if (const uint32_t u = Bits(unclean) & before; u != 0)
                dirty = p + FirstBit(u);
        }
        if constexpr (WantAmpersand) {
            if (const uint32_t m = Bits(v == '&') & before; m != 0)
                ampersand = p + FirstBit(m);
        }
        if (stops != 0) {
            notes = {dirty ? dirty : end, ampersand ? ampersand : end};
            return p + FirstBit(stops);
        }
        p += 16;
        const bool dirtyNoted = WantDirty && dirty != nullptr;
        const bool ampersandNoted = WantAmpersand && ampersand != nullptr;
        if (dirtyNoted && ampersandNoted)
            return ScanTextFrom<false, false>(p, end, dirty, ampersand, notes);
        if (dirtyNoted)
            return ScanTextFrom<false, WantAmpersand>(p, end, dirty, ampersand, notes);
        if (ampersandNoted)
            return ScanTextFrom<WantDirty, false>(p, end, dirty, ampersand, notes);
    }
    return ScanTailNoting<true>(p, end, '<', 0, dirty, ampersand, notes);
}

// The first byte of a text at p where the plain scan must look closer: a "&", or a byte where
// DecodeTextInto stops ("<", below 16, a blank followed by a blank or a 0). The text's stop
// lies before end.
const char* FirstTextMark(const char* p, const char* end)
{
    using namespace bytescan;
    while (end - p >= 17) {
        const TVector v = Load16(p);
        const TVector hit = TextStopBytes(v, Load16(p + 1)) | TVector(v == '&');
        if (const uint32_t bits = Bits(hit); bits != 0)
            return p + FirstBit(bits);
        p += 16;
    }
    for (;; ++p) {
        if (*p == '&' || IsTextStop(p, end))
            return p;
    }
}

} // namespace

TXMLTokenizer::TXMLTokenizer(TStream& stream) : TXMLTokenizer(stream, kWindowSize) {}

constexpr std::align_val_t kBufferAlignment{64};

namespace {

// A whole large stream is read into its buffer at once: huge pages make that first touch
// cheaper. A block buffer or a whole stream's is kept for the next load, which asks again.
char* NewBuffer(size_t capacity)
{
    if (capacity >= kSystemBlocksFrom)
        return static_cast<char*>(AllocateLargeBlock(capacity));
    return static_cast<char*>(::operator new[](capacity, kBufferAlignment));
}

// True for the streams known to deliver every byte asked for but those past their end: a
// derived one may read in its own way.
bool FillsEveryRead(TStream& stream, size_t capacity)
{
    const std::type_info& type = typeid(stream);
    return capacity == TXMLTokenizer::kWindowSize &&
           (type == typeid(TFileStream) || type == typeid(THandleStream) ||
            type == typeid(TMemoryStream));
}

// The buffer holds one window, or a block read and the window's bytes carried before it.
size_t BufferSize(bool fillsReads, size_t capacity)
{
    return fillsReads ? capacity + TXMLTokenizer::kReadBlockSize : capacity;
}

} // namespace

void TXMLTokenizer::TBufferFree::operator()(char* block) const noexcept
{
    if (capacity >= kSystemBlocksFrom)
        FreeLargeBlock(block, capacity);
    else
        ::operator delete[](block, kBufferAlignment);
}

TXMLTokenizer::TXMLTokenizer(TStream& stream, size_t capacity)
    : FStream(stream), FFillsReads(FillsEveryRead(stream, capacity)),
      FBuffer(NewBuffer(BufferSize(FFillsReads, capacity)),
              TBufferFree{BufferSize(FFillsReads, capacity)}),
      FCapacity(capacity)
{
    char* start = FBuffer.get();
    start[0] = 0;
    FDataEnd = start;
    FBufferEnd = start + BufferSize(FFillsReads, capacity);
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
    // The window starts where scanning stands and spans FCapacity bytes of the data, as if
    // the bytes before were dropped and the buffer filled up to its capacity again.
    char* base = FScanPos;
    if (size_t(FDataEnd - base) < FCapacity) {
        if (size_t(FBufferEnd - base) < FCapacity) {
            // The window would pass the buffer's end: its bytes so far go to the start, less
            // than a window once per block read.
            const size_t unread = size_t(FDataEnd - base);
            if (unread > 0 && base != start)
                std::memmove(start, base, unread);
            FDataEnd = start + unread;
            base = start;
        }
        // A stream that fills every read gets one as large as the buffer allows; another one is
        // asked for the window's missing bytes only, so that its short reads end windows as
        // they always have.
        const size_t room = FFillsReads ? size_t(FBufferEnd - FDataEnd)
                                        : FCapacity - size_t(FDataEnd - base);
        if (room > 0)
            FDataEnd += FStream.Read(FDataEnd, int64_t(room));
    }
    FScanPos = FTokenStart = base;
    FFullWindow = size_t(FDataEnd - base) >= FCapacity;
    FWindowEnd = FFullWindow ? base + FCapacity : FDataEnd;
    if (FFullWindow) {
        // A full window ends after its last line feed, never at its first or last byte.
        const char* lineFeed =
            FCapacity >= 3 ? bytescan::FindLast(base + 1, FCapacity - 2, '\n') : nullptr;
        if (lineFeed == nullptr) {
            // Keep the sentinel inside the window so that the tokenizer stays safe to use.
            FWindowEnd = base + FCapacity - 1;
            FSavedByte = *FWindowEnd;
            *FWindowEnd = 0;
            Error("Line too long");
        }
        FWindowEnd = const_cast<char*>(lineFeed) + 1;
    }
    FSavedByte = *FWindowEnd;
    *FWindowEnd = 0;
}

void TXMLTokenizer::SkipBlankWords()
{
    using namespace bytescan;
    while (FWindowEnd + 1 - FScanPos >= 16) {
        const TVector v = Load16(FScanPos);
        // Bytes above 32 and 0 bytes end the blanks.
        const uint32_t stops = Bits(TVector(v > 32) | TVector(v == 0));
        const uint32_t before = (stops & (0u - stops)) - 1;
        // A gap mostly holds one line feed, so they are counted one by one.
        for (uint32_t lineFeeds = Bits(v == '\n') & before; lineFeeds != 0;
             lineFeeds &= lineFeeds - 1)
            ++FSourceLine;
        if (stops != 0) {
            FScanPos += FirstBit(stops);
            return;
        }
        FScanPos += 16;
    }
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
            SkipBlankWords();  // the usual gap is a line break and an indent
            break;
        case kBlank:
            ++FScanPos;
            SkipBlankWords();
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
    // Tags longer than a step, or near the window's end.
    TScanNotes notes;
    const char* close = ScanMarkupNoting(FTokenStart + 1, FWindowEnd, notes);
    if (close != FWindowEnd) {
        FScanPos = const_cast<char*>(close) + 1;
        FNeedsCleaning = notes.dirty != FWindowEnd;
        FToken = ClassifyMarkup(FTokenStart, size_t(FScanPos - FTokenStart), true);
        if (FTokenStart[1] == '!' || FTokenStart[1] == '?') [[unlikely]]
            ScanDeclaration();
        return;
    }
    // How far past the "<" the search for ">" has got, kept across refills.
    size_t searched = size_t(FWindowEnd - FTokenStart);
    for (;;) {
        // The markup meets the window's end: refill with the token moved to the buffer's start.
        FScanPos = FTokenStart;
        ReadBuffer();
        if (size_t(FWindowEnd - FTokenStart) <= searched) {
            if (FFullWindow)
                Error("Line too long");
            // The input has ended inside the markup: the token runs to the end of the data.
            FScanPos = FWindowEnd;
            break;
        }
        const char* from = FTokenStart + searched;
        const void* found = std::memchr(from, '>', size_t(FWindowEnd - from));
        if (found != nullptr) {
            FScanPos = static_cast<char*>(const_cast<void*>(found)) + 1;
            break;
        }
        searched = size_t(FWindowEnd - FTokenStart);
    }
    FNeedsCleaning = NeedsCleaning(std::string_view(FTokenStart, size_t(FScanPos - FTokenStart)));
    FToken = ClassifyMarkup(FTokenStart, size_t(FScanPos - FTokenStart));
    if (FTokenStart[1] == '!' || FTokenStart[1] == '?') [[unlikely]]
        ScanDeclaration();
}

void TXMLTokenizer::ScanTo(std::string_view closer, size_t opening, const char* unterminated)
{
    // Nothing but the closer ends the markup, and it may cross the window's end as long markup
    // does.
    const size_t back = closer.size() - 1;
    size_t searched = opening;  // how far past the "<" the search has got, kept across refills
    for (;;) {
        // A closer that a refill completes starts up to back bytes before the bytes it brings.
        const char* const from = FTokenStart + (searched > opening + back ? searched - back
                                                                          : opening);
        // A plain search, since memmem is no standard call and MinGW lacks it.
        const size_t end = std::string_view(from, size_t(FWindowEnd - from)).find(closer);
        if (end != std::string_view::npos) {
            FScanPos = const_cast<char*>(from) + end + closer.size();
            return;
        }
        searched = size_t(FWindowEnd - FTokenStart);
        FScanPos = FTokenStart;
        ReadBuffer();
        if (size_t(FWindowEnd - FTokenStart) <= searched) {
            if (FFullWindow)
                Error("Line too long");
            // Reported on the line where the markup began: its line feeds are not yet counted.
            Error(unterminated);
        }
    }
}

namespace {

// The scan of a document type declaration, byte by byte from just after "<!DOCTYPE": a ">"
// ends it outside quoted literals and outside the bracketed internal subset, where comments
// and instructions are passed whole. It stops where the window's bytes run out and goes on
// there once a refill brings more, at the same offset from the token's start.
class TDoctypeScan {
public:
    // The declaration's length once its ">" lies within the length bytes of text, else 0.
    size_t Run(const char* text, size_t length)
    {
        while (FAt < length) {
            const char c = text[FAt];
            switch (FState) {
            case kOutside:
                if (c == '>')
                    return FAt + 1;
                if (c == '"' || c == '\'') {
                    FQuote = c;
                    FState = kLiteral;
                } else if (c == '[') {
                    FState = kSubset;
                }
                ++FAt;
                break;
            case kLiteral:
            case kSubsetLiteral:
                if (c == FQuote)
                    FState = FState == kLiteral ? kOutside : kSubset;
                ++FAt;
                break;
            case kSubset:
                if (c == ']') {
                    FState = kOutside;
                } else if (c == '"' || c == '\'') {
                    FQuote = c;
                    FState = kSubsetLiteral;
                } else if (c == '<') {
                    // Wait for the bytes that tell a comment or an instruction: a subset still
                    // open at the end of the data is never closed anyway.
                    if (length - FAt < 4)
                        return 0;
                    if (std::memcmp(text + FAt, "<!--", 4) == 0) {
                        FState = kComment;
                        FAt += 3;
                    } else if (text[FAt + 1] == '?') {
                        FState = kInstruction;
                        FAt += 1;
                    }
                }
                ++FAt;
                break;
            case kComment:
            case kInstruction: {
                const std::string_view closer = FState == kComment ? "-->" : "?>";
                if (length - FAt < closer.size())
                    return 0;
                if (std::string_view(text + FAt, closer.size()) == closer) {
                    FState = kSubset;
                    FAt += closer.size();
                } else {
                    ++FAt;
                }
                break;
            }
            }
        }
        return 0;
    }

private:
    enum TState : uint8_t {
        kOutside, kLiteral, kSubset, kSubsetLiteral, kComment, kInstruction
    };
    size_t FAt = 9;  // the next byte to look at, from the "<"
    TState FState = kOutside;
    char FQuote = 0;
};

} // namespace

void TXMLTokenizer::ScanDoctype()
{
    TDoctypeScan scan;
    for (;;) {
        const size_t have = size_t(FWindowEnd - FTokenStart);
        if (const size_t length = scan.Run(FTokenStart, have); length != 0) {
            FScanPos = FTokenStart + length;
            return;
        }
        FScanPos = FTokenStart;
        ReadBuffer();
        if (size_t(FWindowEnd - FTokenStart) <= have) {
            if (FFullWindow)
                Error("Line too long");
            Error("Unterminated document type declaration");
        }
    }
}

void TXMLTokenizer::ScanCData()
{
    ScanTo("]]>", 9, "Unterminated CDATA section");
    // The line feeds inside the section count once the next token is read, so that the section
    // stands on the line where it began and later tokens on theirs.
    const std::string_view section(FTokenStart, size_t(FScanPos - FTokenStart));
    FOwedLineFeeds = int64_t(std::count(section.begin(), section.end(), '\n'));
    FNeedsCleaning = true;
    FIsCData = true;
    FToken = xtText;
}

void TXMLTokenizer::ScanDeclaration()
{
    if (FToken == kCDataOpen) {
        ScanCData();
        return;
    }
    const std::string_view cut(FTokenStart, size_t(FScanPos - FTokenStart));
    const size_t cutLength = cut.size();
    // Markup whose first ">" is its end, as it is for most, stays as it was cut.
    if (FToken == xtComment) {
        if (cutLength < 7 || !cut.ends_with("-->"))
            ScanTo("-->", 4, "Unterminated comment");
    } else if (cut.starts_with("<?")) {
        if (cutLength < 4 || !cut.ends_with("?>"))
            ScanTo("?>", 2, "Unterminated processing instruction");
    } else if (cut.starts_with("<!DOCTYPE")) {
        if (!cut.ends_with('>') || cut.find_first_of("[\"'") != std::string_view::npos)
            ScanDoctype();
    } else {
        return;
    }
    // A refill may have moved the token: only its bytes from FTokenStart on are valid now.
    const std::string_view markup(FTokenStart, size_t(FScanPos - FTokenStart));
    if (markup.size() != cutLength) {
        FNeedsCleaning = NeedsCleaning(markup);
        FToken = ClassifyMarkup(markup.data(), markup.size(), true);
    }
    // As for a CDATA section: the markup stands on the line where it began, later tokens on
    // theirs.
    FOwedLineFeeds = int64_t(std::count(markup.begin(), markup.end(), '\n'));
}

void TXMLTokenizer::ScanText()
{
    // Text ends at "<" or a 0 byte; the sentinel at the window's end is such a byte.
    const char* const end = FWindowEnd + 1;
    const char* const start = FScanPos;
    const char* const mark = FirstTextMark(start, end);
    TScanNotes notes{end, end};
    const char* stop = mark;
    if (*mark == '&' && FDecodesTexts && size_t(mark - start) <= kDecodedRoom) {
        // The text holds a "&": the scan goes on decoding, which it ends where the text ends or
        // may need cleaning.
        char* const out = FDecoded.get();
        std::memcpy(out, start, size_t(mark - start));
        const TTextDecoding decoding =
            DecodeTextInto(out + (mark - start), out + kDecodedRoom, mark, end);
        stop = decoding.stop;
        if (decoding.complete) {
            // Bytes from 1 to 32 up to the stop are the token's trailing blanks, outside it, and
            // what needs no decoding: the decoded text ends as many bytes earlier.
            while (static_cast<unsigned char>(*stop) - 1u < 32u)
                ++stop;
            FHasDecoded = *stop == 0 || *stop == '<';
        }
        if (FHasDecoded) {
            const char* last = stop - 1;
            while (static_cast<unsigned char>(*last) <= 32)
                --last;
            FScanPos = const_cast<char*>(last) + 1;
            FDecodedLength = size_t(decoding.end - out) - size_t(decoding.stop - FScanPos);
            FHasAmpersand = true;
            FToken = xtText;
            return;
        }
        // Decoding outgrew its room, or the text needs cleaning, which must come first (or holds
        // a control byte): the plain scan takes over where decoding stopped, with nothing to
        // clean before.
        stop = ScanTextFrom<true, false>(decoding.stop, end, nullptr, mark, notes);
    } else if (*mark != '<' && *mark != 0) {
        stop = ScanTextFrom<true, true>(mark, end, nullptr, nullptr, notes);
    }
    // The token ends at its last non-blank byte; the first byte is never a blank.
    const char* last = stop - 1;
    while (static_cast<unsigned char>(*last) <= 32)
        --last;
    FScanPos = const_cast<char*>(last) + 1;
    // Blanks and line breaks after the last non-blank byte are not part of the token.
    FNeedsCleaning = notes.dirty < FScanPos;
    FHasAmpersand = notes.ampersand != end;
    FToken = xtText;
}

TXMLToken TXMLTokenizer::NextToken()
{
    using namespace bytescan;
    FNeedsCleaning = false;
    FHasAmpersand = false;
    FHasDecoded = false;
    FIsCData = false;
    if (FOwedLineFeeds != 0) [[unlikely]] {
        FSourceLine += FOwedLineFeeds;
        FOwedLineFeeds = 0;
    }
    char* p = FScanPos;
    // Bytes 0 to 32 begin a gap (0 being the window's end or the data's): the usual one, a line
    // break and an indent, ends within one step at a byte other than 0.
    if (static_cast<unsigned char>(*p) <= 32) {
        uint32_t stops = 0;
        uint32_t zeros = 0;
        TVector v{};
        if (FWindowEnd + 1 - p >= 16) {
            v = Load16(p);
            zeros = Bits(v == 0);
            stops = Bits(v > 32) | zeros;
        }
        const uint32_t first = stops & (0u - stops);
        if ((first & ~zeros) != 0) {
            // A gap mostly holds one line feed, so they are counted one by one.
            for (uint32_t lineFeeds = Bits(v == '\n') & (first - 1); lineFeeds != 0;
                 lineFeeds &= lineFeeds - 1)
                ++FSourceLine;
            p += FirstBit(stops);
            FScanPos = p;
        } else {
            SkipBlanks();
            p = FScanPos;
        }
    }
    FTokenStart = p;
    const char c = *p;
    if (c == '<') {
        // Most tags close within sixteen bytes of their "<": one step finds the ">", the bytes
        // that may need cleaning (as ScanMarkupNoting does; the "<" is never flagged) and the
        // kind.
        // Seventeen bytes before the window's end must be readable.
        if (FWindowEnd - p >= 17) {
            const TVector v = Load16(p);
            if (const uint32_t closers = Bits(v == '>'); closers != 0) {
                const uint32_t closer = closers & (0u - closers);
                const uint32_t unclean = Bits(MayNeedCleaning(v, Load16(p + 1)));
                const size_t length = FirstBit(closers) + 1;
                FScanPos = p + length;
                FNeedsCleaning = (unclean & (closer - 1)) != 0;
                if (Bits(TVector(v == '?') | TVector(v == '!')) & 2) [[unlikely]] {
                    FToken = ClassifyMarkup(p, length, true);
                    ScanDeclaration();
                } else {
                    // The kind from the vector, not from bytes read again after the ">" is known.
                    const uint32_t slashes = Bits(v == '/');
                    FToken = (slashes << 1) & closer ? xtEmptyTag
                                                     : TXMLToken(xtStartTag + ((slashes >> 1) & 1));
                }
                return FToken;
            }
        }
        ScanMarkup();
    } else if (c == 0) {
        FToken = xtEOF;
    } else {
        ScanText();
    }
    return FToken;
}

std::string_view TXMLTokenizer::Cleaned(std::string_view raw) const
{
    // A section's bytes stand as written: no pair is removed and no blank run collapsed.
    if (FIsCData)
        return raw.substr(9, raw.size() - 12);
    FCleaned.resize(raw.size());
    char* const out = FCleaned.data();
    char* const d = CleanInto(out, raw);
    FCleaned.resize(size_t(d - out));
    return FCleaned;
}

} // namespace pelmora
