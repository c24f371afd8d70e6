// One XML element of the item tree: name, text, attribute lines and the ordered children it owns.
#pragma once

#include "platform/Streams.h"
#include "platform/StringList.h"
#include "xml/ByteScan.h"
#include "xml/ItemList.h"
#include "xml/ItemStore.h"
#include "xml/LumXMLTokenizer.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelmora {

class TLumXMLParser;
class TTreeBuilder;
class TTreeWriter;

// An item's texts, long names, child lists and children live in its document's store: the store
// of the root item at the top of its tree, made when the tree first needs memory. The whole tree
// goes back at once when the root is cleared, loaded again or destroyed; an item deleted on
// its own gives its blocks back to the store for reuse.
class TXMLItem {
public:
    TXMLItem() = default;
    // Destroys the whole subtree, reporting nothing; leaves the parent's list alone.
    virtual ~TXMLItem();
    TXMLItem(const TXMLItem&) = delete;
    TXMLItem& operator=(const TXMLItem&) = delete;

    // An item of a tree goes back to its document's store, a root to the heap.
    static void operator delete(TXMLItem* item, std::destroying_delete_t);

    // Valid until the name or text is set again, or the item is destroyed.
    std::string_view Name() const { return {NameBytes(), FNameLength}; }
    // A loaded text that needs cleaning or decoding waits as its raw bytes and is turned into
    // its text here, when first read: so reading a tree, like changing it, is for one thread at a
    // time. Valid as Name is.
    std::string_view Text() const
    {
        if (FRawText != 0) [[unlikely]]
            SettleRawText();
        return {FText, FTextLength};
    }
    TXMLItem* Parent() const { return FParent; }
    TLumXMLParser* Parser() const { return FParser; }
    bool CrLfInAsString() const { return FCrLfInAsString; }

    // Destroys the children and empties attributes, name and text, reporting nothing.
    void Clear();
    // Appends a new, empty child under the same component.
    TXMLItem* New();
    // Destroys the child at index and removes it from the list.
    void Delete(int index);
    // Moves a child to a new index within the list.
    void Move(TXMLItem* item, int newIndex);
    int IndexOf(const TXMLItem* item) const;
    // The first child at or after start whose name equals name ignoring case; -1 if none.
    int IndexOfName(std::string_view name, int start = 0) const;
    // The first child named name (ignoring case); a new child of that name when none.
    TXMLItem* ItemByName(std::string_view name);
    // The item's own attribute list; changes through it report nothing. A loaded tag's list is
    // made at the first call, const or not, so even reading a tree is for one thread at a time.
    TStringList& Attributes();
    const TStringList& Attributes() const;
    int Count() const { return int(FCount); }
    TXMLItem* Items(int index) const;

    // Both copy the bytes into the document.
    void SetName(std::string_view name);
    void SetText(std::string_view text);
    // Moves this item to the end of item's child list, within the same document; an item
    // cannot leave its document or become a root, since its memory belongs to that document.
    void SetParent(TXMLItem* item);
    // Assigns the owning component to this item and its whole subtree.
    void SetParser(TLumXMLParser* parser);
    void SetCrLfInAsString(bool value) { FCrLfInAsString = value; }
    // Reports this item to the component's XMLItemChanged handler when notifications are on
    // (defined in ParserComponent.h, which the end of this header brings in).
    inline void Changed();

    // Loads a document into this item through the 4096-byte window tokenizer.
    void LoadFromStream(TStream& stream);
    // Loads a document into this item through the whole-stream tokenizer.
    void LoadWholeStream(TStream& stream);
    // Rebuilds this item's subtree from the tokenizer, which stands on its first token.
    void Parse(TXMLTokenizer& tokenizer);

    // The element and its subtree as XML, indented by indent blanks.
    std::string AsString(int indent);
    // Appends AsString(indent) to out.
    void WriteTo(std::string& out, int indent);
    // The name followed by the attributes as name="value".
    std::string GetTagText() const;
    // Appends GetTagText() to out.
    void AppendTagText(std::string& out) const;

private:
    friend class TLumXMLParser;
    friend class TTreeBuilder;
    friend class TTreeWriter;
    template <class Tokenizer> void Load(TStream& stream);

    TItemStore& Store() { return FStore != nullptr ? *FStore : NewStore(); }
    TItemStore& NewStore();
    // Clear, leaving the freed pages with the allocator, and the large ones with the store, for a
    // tree about to be built.
    void ClearKeepingMemory();
    bool OwnsStore() const { return FStore != nullptr && FParent == nullptr; }
    TXMLItem* const* Children() const { return FItems.begin(FCount); }
    // What a waiting raw text still needs, in the order it gets it.
    static constexpr uint8_t kRawClean = 1;   // CR LF and LF CR pairs out, blank runs collapsed
    static constexpr uint8_t kRawDecode = 2;  // DecodeEntities
    // Turns the waiting raw bytes into the text, in a block cut to its size.
    [[gnu::noinline]] void SettleRawText() const;
    // Copies bytes into the text's block: the same one while its size class fits.
    void Assign(const char*& field, uint32_t& length, std::string_view bytes);
    // Names of up to eight bytes, most of them, are kept in the item itself; longer ones in a
    // block of the store, whose address the same eight bytes then hold.
    static constexpr uint32_t kShortName = 8;
    const char* NameBytes() const
    {
        if (FNameLength <= kShortName)
            return FNameSlot;
        const char* block;
        std::memcpy(&block, FNameSlot, sizeof block);
        return block;
    }
    inline void AssignName(std::string_view name);
    // AssignName where the old or the new name has a block of its own.
    void AssignLongName(std::string_view name);
    // New without the report, for the tree builder, which reports only when a handler listens.
    inline TXMLItem* AddChild();
    // Keeps a loaded tag's attribute part (from its first blank) to be parsed when first asked
    // for; replaces the attributes the item had.
    void SetPendingAttributes(std::string_view fromBlank);
    // The list, parsed now from the waiting bytes if need be; null when the item has none.
    TStringList* MadeAttributes() const;
    // Gives the list or the waiting bytes back to the store.
    void ReleaseAttributes() noexcept;
    // Gives a long name's block back and leaves the name empty.
    void ReleaseName() noexcept;
    // Gives back this item's own blocks (name, text, attributes, child list) to the store.
    void ReleaseOwn() noexcept;
    void DestroyChildren() noexcept;
    // Calls the component's XMLItemChanged handler (Changed's slow path, kept out of line).
    [[gnu::noinline]] void Notify();

    alignas(8) char FNameSlot[kShortName] = {};
    // Both change when a raw text is first read (see Text).
    mutable const char* FText = nullptr;
    // The attribute list, made when first needed: most elements have none. A loaded tag's
    // attribute bytes wait in a store block (the low bit set) until first asked for, so a load
    // makes no list; see SetPendingAttributes.
    mutable uintptr_t FAttributes = 0;
    TChildList<TXMLItem> FItems;
    TXMLItem* FParent = nullptr;
    TLumXMLParser* FParser = nullptr;
    TItemStore* FStore = nullptr;        // owned by the root of the tree, which has no parent
    uint32_t FCount = 0;
    uint32_t FNameLength = 0;
    mutable uint32_t FTextLength = 0;
    bool FNotify = true;
    bool FCrLfInAsString = true;
    mutable uint8_t FRawText = 0;  // kRawClean and kRawDecode: what the text's bytes still need
    bool FItemsExact = false;      // the child list's block holds just its count
};

inline void TXMLItem::Assign(const char*& field, uint32_t& length, std::string_view bytes)
{
    if (bytes.size() > UINT32_MAX)
        throw std::length_error("a text of 4 GiB or more");
    // Whatever the old bytes still needed, the new ones are the text as it stands.
    FRawText = 0;
    if (!bytes.empty() && length > 0 &&
        TItemStore::Capacity(bytes.size()) == TItemStore::Capacity(length)) {
        std::memmove(const_cast<char*>(field), bytes.data(), bytes.size());  // the block fits
        length = uint32_t(bytes.size());
        return;
    }
    char* const block =
        bytes.empty() ? nullptr : static_cast<char*>(Store().Allocate(bytes.size()));
    // Copied before the old block goes, since the bytes may lie in it.
    if (block != nullptr)
        std::memcpy(block, bytes.data(), bytes.size());
    if (field != nullptr)
        FStore->Release(const_cast<char*>(field), length);
    field = block;
    length = uint32_t(bytes.size());
}

inline void TXMLItem::AssignName(std::string_view name)
{
    if (name.size() <= kShortName && FNameLength <= kShortName) {
        // Neither name has a block; zeros after the name.
        const uint64_t bytes = bytescan::LoadShort(name.data(), name.size());
        std::memcpy(FNameSlot, &bytes, kShortName);
        FNameLength = uint32_t(name.size());
        return;
    }
    AssignLongName(name);
}

inline TXMLItem* TXMLItem::AddChild()
{
    TItemStore& store = Store();
    void* block = store.Allocate(sizeof(TXMLItem));
    auto* child = ::new (block) TXMLItem;
    child->FParent = this;
    child->FParser = FParser;
    child->FStore = &store;
    try {
        FItems.push_back(child, FCount, store, FItemsExact);
    } catch (...) {
        store.Release(block, sizeof(TXMLItem));
        throw;
    }
    return child;
}

} // namespace pelmora

// Changed's inline definition needs the component's class; with "#pragma once" on both headers
// either may be included first.
#include "xml/ParserComponent.h"
