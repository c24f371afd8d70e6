#include "ItemTree.h"

#include "xml/ByteScan.h"
#include "xml/ParserComponent.h"
#include "xml/TagText.h"

#include "platform/Exceptions.h"
#include "platform/AsciiText.h"
#include "platform/LocaleCompare.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace pelmora {
namespace {

// AnsiSameText with two answers that need no locale first: equal bytes are always equal, and
// two names that begin with ASCII bytes of different lower-case forms differ (the comparison
// goes character by character, and no locale folds two such ASCII characters into one).
bool SameName(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    if (!a.empty() && !b.empty()) {
        const unsigned char x = static_cast<unsigned char>(a[0]);
        const unsigned char y = static_cast<unsigned char>(b[0]);
        if (x < 0x80 && y < 0x80 && AsciiLower(x) != AsciiLower(y))
            return false;
    }
    return AnsiSameText(a, b);
}

} // namespace

TXMLItem::~TXMLItem()
{
    FNotify = false;
    if (OwnsStore()) {
        delete FStore;  // the whole tree at once, without visiting it
        return;
    }
    DestroyChildren();
    ReleaseOwn();
}

void TXMLItem::operator delete(TXMLItem* item, std::destroying_delete_t)
{
    TItemStore* const store = item->FParent ? item->FStore : nullptr;
    item->~TXMLItem();
    if (store)
        store->Release(item, sizeof(TXMLItem));
    else
        ::operator delete(item);
}

TItemStore& TXMLItem::NewStore()
{
    // Only a root comes without a store: its tree's memory is made when first needed.
    FStore = new TItemStore;
    return *FStore;
}

void TXMLItem::ReleaseOwn() noexcept
{
    ReleaseName();  // a short name needs no store
    if (FStore == nullptr)
        return;
    FStore->Release(const_cast<char*>(FText), FTextLength);
    ReleaseAttributes();
    FItems.release(FCount, *FStore, FItemsExact);
    FItemsExact = false;
    FText = nullptr;
    FTextLength = 0;
    FRawText = 0;
}

void TXMLItem::DestroyChildren() noexcept
{
    if (FCount == 0)
        return;
    // Taken apart from the last child down, without recursion and without memory of its own:
    // an item about to lose its children first gives back its name, and its name length then
    // keeps its child count, which says where its list is and how large. This item's name goes
    // too; both callers empty it.
    TItemStore& store = *FStore;
    const auto open = [](TXMLItem* item) {
        item->ReleaseName();
        item->FNameLength = item->FCount;
    };
    open(this);
    TXMLItem* item = this;
    for (;;) {
        if (item->FCount > 0) {
            TXMLItem* last = item->FItems.begin(item->FNameLength)[item->FCount - 1];
            --item->FCount;
            open(last);
            item = last;
            continue;
        }
        uint32_t count = item->FNameLength;
        item->FItems.release(count, store, item->FItemsExact);
        item->FItemsExact = false;
        item->FNameLength = 0;
        if (item == this)
            break;
        TXMLItem* parent = item->FParent;
        item->~TXMLItem();
        store.Release(item, sizeof(TXMLItem));
        item = parent;
    }
}

void TXMLItem::Clear()
{
    ClearKeepingMemory();
    if (OwnsStore())
        FStore->ReturnFreedMemory();
}

void TXMLItem::ClearKeepingMemory()
{
    FNotify = false;
    if (OwnsStore()) {
        // The root of the tree: every block of the document goes back at once, the large pages
        // to wait for the tree built next.
        FStore->ResetKeepingPages();
        FItems.forget(FCount);
        FItemsExact = false;
        FText = nullptr;
        FNameLength = FTextLength = 0;
        FRawText = 0;
        FAttributes = 0;
    } else {
        DestroyChildren();
        ReleaseOwn();
    }
    FNotify = true;
}

TXMLItem* TXMLItem::New()
{
    TXMLItem* const child = AddChild();
    Changed();
    return child;
}

TXMLItem* TXMLItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    return Children()[index];
}

void TXMLItem::Delete(int index)
{
    TXMLItem* child = Items(index);
    FItems.erase(size_t(index), FCount, *FStore, FItemsExact);
    delete child;
    Changed();
}

void TXMLItem::Move(TXMLItem* item, int newIndex)
{
    const int current = IndexOf(item);
    if (current == newIndex)
        return;
    if (newIndex < 0 || newIndex >= Count())
        throw EListError(newIndex);
    if (current < 0)
        throw EListError(-1);
    TXMLItem** const items = FItems.begin(FCount);
    TXMLItem** const from = items + current;
    TXMLItem** const to = items + newIndex;
    if (current < newIndex)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
}

int TXMLItem::IndexOf(const TXMLItem* item) const
{
    TXMLItem* const* const items = Children();
    TXMLItem* const* const it = std::find(items, items + FCount, item);
    return it == items + FCount ? -1 : int(it - items);
}

int TXMLItem::IndexOfName(std::string_view name, int start) const
{
    if (start < 0)
        throw EListError(start);
    TXMLItem* const* const items = Children();
    for (int i = start; i < Count(); ++i)
        if (SameName(items[i]->Name(), name))
            return i;
    return -1;
}

TXMLItem* TXMLItem::ItemByName(std::string_view name)
{
    const int index = IndexOfName(name, 0);
    if (index >= 0)
        return Children()[index];
    TXMLItem* child = New();
    child->SetName(name);
    return child;
}

namespace {

// The low bit of FAttributes marking waiting bytes: store blocks are 8-byte aligned.
constexpr uintptr_t kPending = 1;

// A waiting block: the byte count, then the bytes.
using TPendingLength = uint32_t;

} // namespace

TStringList& TXMLItem::Attributes()
{
    if (TStringList* list = MadeAttributes())
        return *list;
    TStringList* const list = Store().NewAttributes();
    FAttributes = reinterpret_cast<uintptr_t>(list);
    return *list;
}

const TStringList& TXMLItem::Attributes() const
{
    static const TStringList none;
    const TStringList* const list = MadeAttributes();
    return list ? *list : none;
}

void TXMLItem::SetPendingAttributes(std::string_view fromBlank)
{
    if (fromBlank.size() > UINT32_MAX - sizeof(TPendingLength))
        throw std::length_error("attributes of 4 GiB or more");
    const auto length = TPendingLength(fromBlank.size());
    auto* const block = static_cast<char*>(Store().Allocate(sizeof length + length));
    std::memcpy(block, &length, sizeof length);
    std::memcpy(block + sizeof length, fromBlank.data(), length);
    ReleaseAttributes();
    FAttributes = reinterpret_cast<uintptr_t>(block) | kPending;
}

TStringList* TXMLItem::MadeAttributes() const
{
    if ((FAttributes & kPending) == 0)
        return reinterpret_cast<TStringList*>(FAttributes);
    // Parsed as the load would have parsed the tag: the bytes start at its first blank.
    char* const block = reinterpret_cast<char*>(FAttributes & ~kPending);
    TPendingLength length;
    std::memcpy(&length, block, sizeof length);
    TStringList* const list = FStore->NewAttributes();
    try {
        ParseAttributesAt(std::string_view(block + sizeof length, length), 0, *list);
    } catch (...) {
        FStore->ReleaseAttributes(list);
        throw;
    }
    FStore->Release(block, sizeof length + length);
    FAttributes = reinterpret_cast<uintptr_t>(list);
    return list;
}

void TXMLItem::ReleaseAttributes() noexcept
{
    if (FAttributes == 0)
        return;
    if (FAttributes & kPending) {
        char* const block = reinterpret_cast<char*>(FAttributes & ~kPending);
        TPendingLength length;
        std::memcpy(&length, block, sizeof length);
        FStore->Release(block, sizeof length + length);
    } else {
        FStore->ReleaseAttributes(reinterpret_cast<TStringList*>(FAttributes));
    }
    FAttributes = 0;
}

void TXMLItem::ReleaseName() noexcept
{
    if (FNameLength > kShortName)
        FStore->Release(const_cast<char*>(NameBytes()), FNameLength);
    FNameLength = 0;
}

void TXMLItem::AssignLongName(std::string_view name)
{
    if (name.size() > UINT32_MAX)
        throw std::length_error("a name of 4 GiB or more");
    if (name.size() <= kShortName) {
        // Taken before the old name goes; zeros after the name.
        const uint64_t bytes = bytescan::LoadShort(name.data(), name.size());
        ReleaseName();
        std::memcpy(FNameSlot, &bytes, kShortName);
        FNameLength = uint32_t(name.size());
        return;
    }
    const char* const old = FNameLength > kShortName ? NameBytes() : nullptr;
    if (old != nullptr && TItemStore::Capacity(name.size()) == TItemStore::Capacity(FNameLength)) {
        std::memmove(const_cast<char*>(old), name.data(), name.size());  // the block fits
        FNameLength = uint32_t(name.size());
        return;
    }
    auto* const block = static_cast<char*>(Store().Allocate(name.size()));
    std::memcpy(block, name.data(), name.size());
    ReleaseName();
    std::memcpy(FNameSlot, &block, sizeof block);
    FNameLength = uint32_t(name.size());
}

void TXMLItem::SetName(std::string_view name)
{
    AssignName(name);
    Changed();
}

void TXMLItem::SetText(std::string_view text)
{
    Assign(FText, FTextLength, text);
    Changed();
}

void TXMLItem::SetParent(TXMLItem* item)
{
    // An item's memory belongs to its document, which frees it with the document's root.
    if (item == nullptr || FParent == nullptr || item->FStore != FStore)
        throw std::invalid_argument("an item can move only within its own document");
    // Leaving the old list first keeps an item from ever standing in two places.
    TXMLItem* const old = FParent;
    const int index = old->IndexOf(this);
    if (index >= 0)
        old->FItems.erase(size_t(index), old->FCount, *FStore, old->FItemsExact);
    FParent = item;
    item->FItems.push_back(this, item->FCount, *FStore, item->FItemsExact);
}

void TXMLItem::SetParser(TLumXMLParser* parser)
{
    std::vector<TXMLItem*> work{this};
    while (!work.empty()) {
        TXMLItem* item = work.back();
        work.pop_back();
        item->FParser = parser;
        TXMLItem* const* const items = item->Children();
        work.insert(work.end(), std::make_reverse_iterator(items + item->FCount),
                    std::make_reverse_iterator(items));
    }
}

void TXMLItem::Notify()
{
    // A copy, so that a handler that replaces itself does not pull the rug out.
    const TXMLItemChanged handler = FParser->FXMLItemChanged;
    handler(FParser, this);
}

} // namespace pelmora
