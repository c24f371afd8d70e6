// Cuts a byte stream into XML tokens: markup from "<" to ">" (comments, instructions and
// document type declarations to the end XML gives them), CDATA sections, and the text between.
#pragma once

#include "platform/Streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pelmora {

// Token kinds; no other values occur.
enum TXMLToken : uint8_t {
    xtEOF = 0,          // end of input
    xtComment = 6,      // markup beginning "<!--"
    xtInstruction = 8,  // markup beginning "<?xml" in any letter case
    xtText = 9,         // character data between markup, or a CDATA section's bytes
    xtStartTag = 10,    // any other markup
    xtEndTag = 11,      // markup beginning "</" and not ending "/>"
    xtEmptyTag = 12,    // markup ending "/>" that is neither instruction nor comment
};

// Reads the stream through a 4096-byte window that it refills as scanning goes on, so its
// memory stays the same whatever the document's size; every line must fit into the window.
// A stream that fills every read is read in blocks straight into the buffer, where the window
// moves on without copying, ending wherever it would in a buffer of the window's size.
class TXMLTokenizer {
public:
    static constexpr size_t kWindowSize = 4096;
    // The bytes a block read asks for at least: as many as make a file stream read straight
    // into the buffer.
    static constexpr size_t kReadBlockSize = TFileStream::kReadAheadSize;

    // Starts reading at the stream's current position and reads the first token.
    explicit TXMLTokenizer(TStream& stream);
    // Moves the stream back to the first byte of the current token.
    virtual ~TXMLTokenizer();
    TXMLTokenizer(const TXMLTokenizer&) = delete;
    TXMLTokenizer& operator=(const TXMLTokenizer&) = delete;

    TXMLToken NextToken();
    TXMLToken Token() const { return FToken; }
    // The current token's bytes with CR LF and LF CR pairs removed and blank runs collapsed;
    // of a CDATA section, exactly the bytes between "<![CDATA[" and "]]>".
    std::string TokenText() const { return std::string(TokenTextView()); }
    // The same text without a copy where it needs no cleaning; valid until the next NextToken.
    std::string_view TokenTextView() const
    {
        const std::string_view raw(FTokenStart, size_t(FScanPos - FTokenStart));
        return FNeedsCleaning ? Cleaned(raw) : raw;
    }
    // The current token's bytes as the window holds them, before any cleaning; valid until the
    // next NextToken.
    std::string_view TokenRawView() const
    {
        return {FTokenStart, size_t(FScanPos - FTokenStart)};
    }
    // True when TokenTextView differs from TokenRawView: the token holds a CR, a LF or a blank
    // pair, or it is a CDATA section.
    bool TokenNeedsCleaning() const { return FNeedsCleaning; }
    // True when the current xtText token is a CDATA section, whose bytes are never decoded.
    bool TokenIsCData() const { return FIsCData; }
    // 64 bits, so that no document has more lines than it can count.
    int64_t SourceLine() const { return FSourceLine; }
    // True when the current text token holds a "&", so that decoding may change it.
    bool TokenHasAmpersand() const { return FHasAmpersand; }
    // True when the scan of the current text token also decoded it, as it may when the token
    // holds a "&" and needs no cleaning.
    bool HasDecodedText() const { return FHasDecoded; }
    // That decoded text; valid until the next NextToken.
    std::string_view DecodedText() const { return {FDecoded.get(), FDecodedLength}; }
    // Whether text scans decode as they go (on at first); off for a reader that decodes texts
    // itself, and later, so the scan does not do it twice.
    void SetDecodesTexts(bool value) { FDecodesTexts = value; }

protected:
    // The construction with a buffer of the given capacity in bytes.
    TXMLTokenizer(TStream& stream, size_t capacity);

private:
    void Start();
    void SkipBlanks();
    // Passes blanks sixteen bytes a step up to the byte that ends them, counting line feeds.
    void SkipBlankWords();
    void ReadBuffer();
    void ScanMarkup();
    // Takes the CDATA section that begins at FTokenStart up to its first "]]>".
    void ScanCData();
    // Markup cut at its first ">" that begins "<!" or "<?": a comment, an instruction or a
    // document type declaration goes on to its own end, a CDATA section to its own.
    void ScanDeclaration();
    // Takes the markup at FTokenStart up to the first closer after its opening bytes, across
    // refills; one never closed raises unterminated.
    void ScanTo(std::string_view closer, size_t opening, const char* unterminated);
    // Takes a document type declaration up to the ">" outside its literals and internal subset.
    void ScanDoctype();
    void ScanText();
    [[noreturn]] void Error(const std::string& message);
    // The token's bytes cleaned into FCleaned; of a CDATA section, the bytes inside it.
    std::string_view Cleaned(std::string_view raw) const;

    // Releases the window buffer, which starts on a cache line so that reads into it run fast.
    struct TBufferFree {
        size_t capacity;
        void operator()(char* block) const noexcept;
    };

    TStream& FStream;
    // The stream delivers all it is asked for up to its end, so reads may run ahead of the window.
    bool FFillsReads = false;
    // The last refill found the window's FCapacity bytes: it ends after its last line feed.
    bool FFullWindow = false;
    std::unique_ptr<char[], TBufferFree> FBuffer;
    size_t FCapacity = 0;  // the window's size
    char* FDataEnd = nullptr;
    char* FBufferEnd = nullptr;
    char* FScanPos = nullptr;
    char* FWindowEnd = nullptr;
    char* FTokenStart = nullptr;
    int64_t FSourceLine = 1;
    char FSavedByte = 0;
    TXMLToken FToken = xtEOF;
    // The scan passed a CR, a LF or two blanks in a row, or the token is a CDATA section: its
    // text is not its raw bytes.
    bool FNeedsCleaning = false;
    bool FHasAmpersand = false;   // a text token holds a "&"
    bool FIsCData = false;        // the text token is a CDATA section
    // The line feeds inside the current CDATA section, comment, instruction or document type
    // declaration, counted once the next token is read.
    int64_t FOwedLineFeeds = 0;
    mutable std::string FCleaned;  // TokenTextView's bytes when the token needed cleaning
    bool FHasDecoded = false;
    bool FDecodesTexts = true;
    // Room for a window's text decoded, and the chunk that decoding writes past it.
    static constexpr size_t kDecodedRoom = kWindowSize + 512;
    std::unique_ptr<char[]> FDecoded{new char[kDecodedRoom]};
    size_t FDecodedLength = 0;
};

// The same tokenizer with a window as large as the whole stream, plus one byte for the
// sentinel, so no line is ever too long.
class TXMLLargeTokenizer : public TXMLTokenizer {
public:
    explicit TXMLLargeTokenizer(TStream& stream);
};

} // namespace pelmora
