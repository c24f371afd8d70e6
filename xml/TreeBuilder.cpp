// Building the item tree from tokens, and the item's load routines around it.
#include "ItemTree.h"

#include "xml/ByteScan.h"
#include "xml/Entities.h"
#include "xml/ParserComponent.h"
#include "xml/TagText.h"
#include "xml/TextRules.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pelmora {
namespace {

// Copies the bytes (at least one) into a store block, whose room is a multiple of eight bytes,
// without a library call for the short texts most elements hold.
inline void CopyBytes(char* block, std::string_view bytes)
{
    const size_t size = bytes.size();
    const char* const from = bytes.data();
    if (size <= 8) {
        const uint64_t word = bytescan::LoadShort(from, size);
        std::memcpy(block, &word, 8);
    } else if (size <= 16) {
        // Two words that overlap cover the bytes whatever their count.
        const uint64_t low = bytescan::Load8(from);
        const uint64_t high = bytescan::Load8(from + size - 8);
        std::memcpy(block, &low, 8);
        std::memcpy(block + size - 8, &high, 8);
    } else {
        std::memcpy(block, from, size);
    }
}

} // namespace

// The tree builder of one Parse: the current item, and the texts whose joining is not settled.
//
// A text that gets another piece is decoded again as a whole: after k pieces, piece i has been
// decoded k - i + 1 times. Decoding works line by line (no entity holds a CR or LF), so the
// pieces, which are joined with CR LF, are decoded apart. Each piece is decoded once when it
// joins; the passes that later pieces owe it are made once the element is closed, all at once,
// and only for the pieces that hold a "<" or "&" after their first decoding. A text therefore
// costs time in proportion to its bytes, however many pieces it has.
//
// A CDATA section is a piece whose bytes are never decoded, neither when it joins nor when
// later pieces do; it still counts as a piece, so the ordinary pieces before it are decoded
// again when it joins. A section of blanks only adds nothing, as blank text between tags does,
// so every text that has a piece holds a byte above 32 in a piece that is decoded no further:
// which text is blank comes out the same whether the owed passes are made or not.
class TTreeBuilder {
public:
    explicit TTreeBuilder(TXMLItem& item) : FItem(item) {}

    void Run(TXMLTokenizer& tokenizer);

private:
    struct TPiece {
        size_t offset;
        size_t length;
        uint64_t index;  // 0 for the text's first piece
    };
    struct TPendingText {
        uint64_t pieces = 1;
        std::vector<TPiece> unsettled;  // the pieces that more decoding may change
    };

    void Instruction(std::string_view text);
    // mayDecode is false when the piece holds no "&" (a text token never holds a "<") or is
    // decoded already.
    void Text(TXMLItem& item, std::string_view piece, bool mayDecode);
    // The first text of item, which has none: its raw bytes, cleaned and decoded when first
    // read; as Text with the token's cleaned bytes would make it then.
    void FirstText(TXMLItem& item, const TXMLTokenizer& tokenizer);
    // A CDATA section's bytes as a piece of item's text.
    void CDataText(TXMLItem& item, std::string_view piece);
    // settled: the piece is a CDATA section, which later pieces do not decode either.
    void Join(TXMLItem& item, std::string_view piece, bool mayDecode, bool settled = false);
    // Decodes piece (not empty) into a new block as the text of item, which has no block.
    static void DecodeAsText(TXMLItem& item, std::string_view piece);
    void Element(TXMLItem& item, std::string_view text);
    // A new child of parent made from a start or empty tag's text, as New then Element would.
    TXMLItem* NewElement(TXMLItem& parent, std::string_view text);
    // True when no handler hears of the item's changes, nor of those of a child made under it.
    static bool Quiet(const TXMLItem& item);
    void Settle(TXMLItem& item, const TPendingText& pending);
    void SettleAll();
    // The previous tree's pages go back to the system unless the new tree took them again.
    void ReturnFreedMemory() noexcept;

    TXMLItem& FItem;
    std::unordered_map<TXMLItem*, TPendingText> FPending;
    std::string FScratch;
};

void TTreeBuilder::Run(TXMLTokenizer& tokenizer)
{
    // Texts are kept raw and decoded when first read, so the scan need not decode them.
    struct TDecodingRestore {
        TXMLTokenizer& tokenizer;
        ~TDecodingRestore() { tokenizer.SetDecodesTexts(true); }
    } restore{tokenizer};
    tokenizer.SetDecodesTexts(false);
    FItem.ClearKeepingMemory();
    FItem.SetName({});
    TXMLItem* current = &FItem;
    try {
        for (TXMLToken token = tokenizer.Token(); token != xtEOF; token = tokenizer.NextToken()) {
            // After the top element has closed, only what needs no item is taken.
            if (current == nullptr && token != xtInstruction)
                continue;
            // Tested in the order of their frequency: a start tag, its text, its end tag.
            if (token == xtStartTag) {
                if (IsTrimmedEmpty(current->Name()))
                    Element(*current, tokenizer.TokenTextView());
                else
                    current = NewElement(*current, tokenizer.TokenTextView());
            } else if (token == xtText) {
                if (tokenizer.HasDecodedText())
                    Text(*current, tokenizer.DecodedText(), false);
                else if (tokenizer.TokenIsCData()) [[unlikely]]
                    CDataText(*current, tokenizer.TokenTextView());
                else if (current->FText == nullptr && current->FTextLength == 0)
                    FirstText(*current, tokenizer);
                else
                    Text(*current, tokenizer.TokenTextView(), tokenizer.TokenHasAmpersand());
            } else if (token == xtEndTag) {
                if (!FPending.empty()) {
                    if (const auto it = FPending.find(current); it != FPending.end()) {
                        Settle(*current, it->second);
                        FPending.erase(it);
                    }
                }
                // A closed element's child list has all it will get from the load.
                if (current->FCount > 2)
                    current->FItems.make_exact(current->FCount, *current->FStore,
                                               current->FItemsExact);
                // Climbing never leaves the item being loaded.
                current = current == &FItem ? nullptr : current->FParent;
            } else if (token == xtEmptyTag) {
                NewElement(*current, tokenizer.TokenTextView());
            } else if (token == xtInstruction) {
                Instruction(tokenizer.TokenTextView());
            }
        }
    } catch (...) {
        // The tree keeps what was built, with its texts as they would stand at this point.
        SettleAll();
        ReturnFreedMemory();
        throw;
    }
    SettleAll();
    ReturnFreedMemory();
}

void TTreeBuilder::ReturnFreedMemory() noexcept
{
    if (FItem.OwnsStore())
        FItem.FStore->ReturnFreedMemory();
}

void TTreeBuilder::Instruction(std::string_view text)
{
    const std::string upper = AsciiUpper(text);
    if (upper.find("XML-STYLESHEET") == std::string::npos)
        return;
    const size_t marker = upper.find("HREF=\"");
    if (marker == std::string::npos || FItem.FParser == nullptr)
        return;
    std::string_view value = text.substr(marker + 6);
    if (const size_t quote = value.find('"'); quote != std::string_view::npos)
        value = value.substr(0, quote);
    FItem.FParser->FStyleSheet.assign(value);
}

bool TTreeBuilder::Quiet(const TXMLItem& item)
{
    return item.FParser == nullptr || !item.FParser->FXMLItemChanged;
}

inline void TTreeBuilder::Element(TXMLItem& item, std::string_view text)
{
    const TTagParts parts = SplitTag(text);
    item.AssignName(parts.name);
    item.Changed();
    // A tag without a blank has no attributes; those of a tag with one are parsed when first
    // asked for, most never are.
    if (parts.blank != std::string_view::npos)
        item.SetPendingAttributes(text.substr(parts.blank));
    else if (item.FAttributes != 0)
        item.ReleaseAttributes();
}

TXMLItem* TTreeBuilder::NewElement(TXMLItem& parent, std::string_view text)
{
    // The child's own report, in Element, costs one test when no handler listens.
    TXMLItem* const child = Quiet(parent) ? parent.AddChild() : parent.New();
    Element(*child, text);
    return child;
}

void TTreeBuilder::Text(TXMLItem& item, std::string_view piece, bool mayDecode)
{
    if (item.FText == nullptr && item.FTextLength == 0 && !piece.empty()) {
        // The usual text: the item's first, with no block to reuse or give back.
        if (mayDecode) {
            DecodeAsText(item, piece);
        } else {
            if (piece.size() > UINT32_MAX)
                throw std::length_error("a text of 4 GiB or more");
            auto* const block = static_cast<char*>(item.Store().Allocate(piece.size()));
            CopyBytes(block, piece);
            item.FText = block;
            item.FTextLength = uint32_t(piece.size());
        }
    } else if (!IsTrimmedEmpty(item.Text())) {
        Join(item, piece, mayDecode);
    } else if (!mayDecode) {
        item.Assign(item.FText, item.FTextLength, piece);
    } else {
        item.Assign(item.FText, item.FTextLength, {});
        DecodeAsText(item, piece);
    }
    item.Changed();
}

void TTreeBuilder::FirstText(TXMLItem& item, const TXMLTokenizer& tokenizer)
{
    const std::string_view raw = tokenizer.TokenRawView();
    if (raw.empty()) {
        Text(item, tokenizer.TokenTextView(), tokenizer.TokenHasAmpersand());
        return;
    }
    if (raw.size() > UINT32_MAX)
        throw std::length_error("a text of 4 GiB or more");
    auto* const block = static_cast<char*>(item.Store().Allocate(raw.size()));
    CopyBytes(block, raw);
    item.FText = block;
    item.FTextLength = uint32_t(raw.size());
    // A text token holds no "<", so only a "&" can make decoding change it.
    item.FRawText = uint8_t((tokenizer.TokenNeedsCleaning() ? TXMLItem::kRawClean : 0) |
                            (tokenizer.TokenHasAmpersand() ? TXMLItem::kRawDecode : 0));
    item.Changed();
}

void TXMLItem::SettleRawText() const
{
    // Worked on aside, on the stack for the usual short text, so that nothing changes until the
    // result is in; it goes back into the text's own block when its size class still fits.
    constexpr size_t kOnStack = 2048;
    char stack[2 * kOnStack];
    const std::string_view raw(FText, FTextLength);
    std::unique_ptr<char[]> heap;
    char* first = stack;
    char* second = stack + kOnStack;
    if (raw.size() > kOnStack) {
        heap.reset(new char[2 * raw.size()]);
        first = heap.get();
        second = first + raw.size();
    }
    std::string_view text = raw;
    if (FRawText & kRawClean)
        text = std::string_view(first, size_t(CleanInto(first, text) - first));
    if (FRawText & kRawDecode) {
        char* const out = text.data() == first ? second : first;
        text = std::string_view(out, size_t(DecodeInto(out, text) - out));
    }
    TItemStore& store = *FStore;
    char* block = const_cast<char*>(FText);
    if (text.empty() || TItemStore::Capacity(text.size()) != TItemStore::Capacity(raw.size())) {
        char* const moved =
            text.empty() ? nullptr : static_cast<char*>(store.Allocate(text.size()));
        store.Release(block, raw.size());
        block = moved;
    }
    if (block != nullptr)
        std::memcpy(block, text.data(), text.size());
    FText = block;
    FTextLength = uint32_t(text.size());
    FRawText = 0;
}

void TTreeBuilder::CDataText(TXMLItem& item, std::string_view piece)
{
    if (IsTrimmedEmpty(piece))
        return;
    if (!IsTrimmedEmpty(item.Text())) {
        Join(item, piece, false, true);
    } else {
        item.Assign(item.FText, item.FTextLength, piece);
        // The first piece, settled from the start: no later piece decodes it.
        FPending[&item] = TPendingText{};
    }
    item.Changed();
}

inline void TTreeBuilder::DecodeAsText(TXMLItem& item, std::string_view piece)
{
    // Decoded straight into the text's block, which is then cut to what decoding left.
    TItemStore& store = item.Store();
    auto* const block = static_cast<char*>(store.Allocate(piece.size()));
    const size_t length = size_t(DecodeInto(block, piece) - block);
    if (length > UINT32_MAX) {
        store.Release(block, piece.size());
        throw std::length_error("a text of 4 GiB or more");
    }
    item.FText = static_cast<char*>(store.Shrink(block, piece.size(), length));
    item.FTextLength = uint32_t(length);
}

void TTreeBuilder::Join(TXMLItem& item, std::string_view piece, bool mayDecode, bool settled)
{
    TItemStore& store = item.Store();
    const size_t old = item.FTextLength;
    const size_t room = old + 2 + piece.size();
    if (room > UINT32_MAX)
        throw std::length_error("a text of 4 GiB or more");
    char* block = const_cast<char*>(item.FText);
    if (TItemStore::Capacity(room) != TItemStore::Capacity(old)) {
        // The size classes grow by an eighth at least, so a text is copied a bounded number of
        // times per byte however it grows.
        char* const grown = static_cast<char*>(store.Allocate(room));
        std::memcpy(grown, block, old);
        store.Release(block, old);
        block = grown;
    }
    block[old] = '\r';
    block[old + 1] = '\n';
    char* const pieceStart = block + old + 2;
    char* end = pieceStart + piece.size();
    if (mayDecode)
        end = DecodeInto(pieceStart, piece);
    else
        std::memcpy(pieceStart, piece.data(), piece.size());
    const size_t length = size_t(end - block);
    item.FText = static_cast<char*>(store.Shrink(block, room, length));
    item.FTextLength = uint32_t(length);

    // A text whose first piece is a CDATA section has its entry from that piece on.
    const auto [it, first] = FPending.try_emplace(&item);
    TPendingText& pending = it->second;
    if (first && MayDecode(std::string_view(item.FText, old)))
        pending.unsettled.push_back({0, old, 0});
    const std::string_view decoded(item.FText + old + 2, length - old - 2);
    if (!settled && MayDecode(decoded))
        pending.unsettled.push_back({old + 2, decoded.size(), pending.pieces});
    ++pending.pieces;
}

void TTreeBuilder::Settle(TXMLItem& item, const TPendingText& pending)
{
    if (pending.unsettled.empty())
        return;
    const std::string_view text = item.Text();
    FScratch.resize(text.size());
    char* out = FScratch.data();
    size_t done = 0;
    for (const TPiece& piece : pending.unsettled) {
        std::memcpy(out, text.data() + done, piece.offset - done);
        out += piece.offset - done;
        // Each piece after this one owes it one more decoding.
        const uint64_t passes = pending.pieces - 1 - piece.index;
        const std::string_view bytes = text.substr(piece.offset, piece.length);
        if (passes == 0) {
            std::memcpy(out, bytes.data(), bytes.size());
            out += bytes.size();
        } else {
            out = DecodeRepeatedInto(out, bytes, passes);
        }
        done = piece.offset + piece.length;
    }
    std::memcpy(out, text.data() + done, text.size() - done);
    out += text.size() - done;
    item.Assign(item.FText, item.FTextLength,
                std::string_view(FScratch.data(), size_t(out - FScratch.data())));
}

void TTreeBuilder::SettleAll()
{
    for (const auto& [item, pending] : FPending)
        Settle(*item, pending);
    FPending.clear();
}

void TXMLItem::Parse(TXMLTokenizer& tokenizer)
{
    TTreeBuilder builder(*this);
    builder.Run(tokenizer);
}

void TXMLItem::LoadFromStream(TStream& stream) { Load<TXMLTokenizer>(stream); }

void TXMLItem::LoadWholeStream(TStream& stream) { Load<TXMLLargeTokenizer>(stream); }

template <class Tokenizer> void TXMLItem::Load(TStream& stream)
{
    TLumXMLParser* const parser = FParser;
    if (parser == nullptr) {
        // An item outside any component loads without events.
        Tokenizer tokenizer(stream);
        Parse(tokenizer);
        return;
    }
    bool allow = true;
    if (parser->FBeforeLoad)
        parser->FBeforeLoad(parser, allow);
    if (!allow)
        return;

    {
        // Change events stay off for the load and come back on every path.
        struct HandlerRestore {
            TLumXMLParser* parser;
            TXMLItemChanged saved;
            ~HandlerRestore() { parser->FXMLItemChanged = std::move(saved); }
        } restore{parser, std::move(parser->FXMLItemChanged)};
        parser->FXMLItemChanged = nullptr;
        Tokenizer tokenizer(stream);
        Parse(tokenizer);
    }
    if (parser->FOnLoaded)
        parser->FOnLoaded(parser);
}

} // namespace pelmora
