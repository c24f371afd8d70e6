// The XML item tree, the parser component that owns it, and document loading and saving.
#pragma once

#include "platform/Component.h"
#include "platform/StringList.h"
#include "platform/Streams.h"
#include "xml/ItemList.h"
#include "xml/LumXMLTokenizer.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

class TLumXMLParser;
class TXMLItem;

// An item of the component's tree changed.
using TXMLItemChanged = std::function<void(TObject* Sender, TXMLItem* XMLItem)>;
// Before a load, save or clear; setting Allow to false cancels it.
using TXMLLoadSaveEvent = std::function<void(TObject* Sender, bool& Allow)>;
// A plain notification after the fact.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Decodes "<br/>" to CR LF and "&lt;", "&gt;", "&quot;", "&amp;", in that order.
std::string DecodeEntities(std::string_view text);
// Encodes "&", "<", ">", the double quote and CR LF ("<br/>"), in that order.
std::string EncodeEntities(std::string_view text);
// The element name of a start or empty tag's text ("<name ...>").
std::string ExtractTagName(std::string_view tagText);
// Fills list with the tag's attributes, one "name=value" line each.
void ParseAttributes(std::string_view tagText, TStringList& list);
// The same for a tag text whose first blank is known to stand at blank (npos when none).
void ParseAttributesAt(std::string_view tagText, size_t blank, TStringList& list);

// One XML element: name, text, attribute lines and ordered children it owns.
class TXMLItem {
public:
    TXMLItem();
    // Destroys the whole subtree, reporting nothing; leaves the parent's list alone.
    virtual ~TXMLItem();
    TXMLItem(const TXMLItem&) = delete;
    TXMLItem& operator=(const TXMLItem&) = delete;

    // Items come from a pool of blocks of their size.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;

    const std::string& Name() const { return FName; }
    const std::string& Text() const { return FText; }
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
    // The item's own attribute list; changes through it report nothing.
    TStringList& Attributes();
    const TStringList& Attributes() const;
    int Count() const { return int(FItems.size()); }
    TXMLItem* Items(int index) const;

    void SetName(const std::string& name);
    void SetText(const std::string& text);
    // Moves this item to the end of item's child list.
    void SetParent(TXMLItem* item);
    // Assigns the owning component to this item and its whole subtree.
    void SetParser(TLumXMLParser* parser);
    void SetCrLfInAsString(bool value) { FCrLfInAsString = value; }
    // Reports this item to the component's XMLItemChanged handler when notifications are on.
    void Changed();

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
    template <class Tokenizer> void Load(TStream& stream);
    void DestroyChildren();
    // Calls the component's XMLItemChanged handler (Changed's slow path, kept out of line).
    [[gnu::noinline]] void Notify();
    // Fills the attribute list from a start or empty tag's text whose first blank stands at
    // blank (npos when it has none).
    void ReadAttributes(std::string_view tagText, size_t blank);
    // The text of a load: decoded on its own, or joined to the text before with CR LF.
    // scratch is the load's working buffer, kept from piece to piece.
    void JoinText(std::string_view piece, std::string& scratch);

    std::string FText;
    std::string FName;
    std::unique_ptr<TStringList> FAttributes;  // made when first needed: most elements have none
    TPointerList<TXMLItem> FItems;
    TXMLItem* FParent = nullptr;
    TLumXMLParser* FParser = nullptr;
    bool FNotify = true;
    bool FCrLfInAsString = true;
    // How many leading bytes of FText a load has decoded for good (whole lines that decoding
    // leaves unchanged), so joining text pieces does not decode the whole text again.
    uint32_t FDecodedPrefix = 0;
};

// The identifier of IXMLParser.
inline constexpr TGUID IID_IXMLParser = {
    0x5C2A8E41, 0x7B13, 0x4F60, {0x9D, 0x2E, 0x61, 0xA4, 0x0B, 0x3F, 0xC8, 0x17}};

// The component's interface. References do not govern the component's lifetime.
class IXMLParser {
public:
    virtual int32_t QueryInterface(const TGUID& iid, void** object) = 0;
    // Both change nothing and return -1.
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual TXMLItem* Root() = 0;
    virtual void Clear() = 0;
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream, bool isStyleSheet) = 0;

protected:
    ~IXMLParser() = default;
};

// The non-visual component that owns one document tree and raises its events.
class TLumXMLParser : public TComponent, public IXMLParser {
public:
    explicit TLumXMLParser(TComponent* owner);
    // Destroys the tree; calls no handler.
    ~TLumXMLParser() override;

    int32_t QueryInterface(const TGUID& iid, void** object) override;
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }

    TXMLItem* Root() override { return FRoot; }
    // Asks BeforeClear, empties the root, then reports OnCleared.
    void Clear() override;
    // Loads the file; a line too long for the window retries with the whole file.
    void LoadFromFile(const std::string& fileName) override;
    void LoadFromStream(TStream& stream) override;
    // Writes the document without ever damaging an existing file of that name.
    void SaveToFile(const std::string& fileName) override;
    // Writes the declaration, the style-sheet line (unless isStyleSheet) and the tree.
    void SaveToStream(TStream& stream, bool isStyleSheet) override;

    const std::string& StyleSheet() const { return FStyleSheet; }
    void SetStyleSheet(const std::string& value) { FStyleSheet = value; }
    bool CrLfInAsString() const { return FRoot->CrLfInAsString(); }
    void SetCrLfInAsString(bool value) { FRoot->SetCrLfInAsString(value); }

    const TXMLItemChanged& XMLItemChanged() const { return FXMLItemChanged; }
    void SetXMLItemChanged(TXMLItemChanged handler) { FXMLItemChanged = std::move(handler); }
    const TNotifyEvent& OnLoaded() const { return FOnLoaded; }
    void SetOnLoaded(TNotifyEvent handler) { FOnLoaded = std::move(handler); }
    const TNotifyEvent& OnCleared() const { return FOnCleared; }
    void SetOnCleared(TNotifyEvent handler) { FOnCleared = std::move(handler); }
    const TNotifyEvent& OnSaved() const { return FOnSaved; }
    void SetOnSaved(TNotifyEvent handler) { FOnSaved = std::move(handler); }
    const TXMLLoadSaveEvent& BeforeLoad() const { return FBeforeLoad; }
    void SetBeforeLoad(TXMLLoadSaveEvent handler) { FBeforeLoad = std::move(handler); }
    const TXMLLoadSaveEvent& BeforeSave() const { return FBeforeSave; }
    void SetBeforeSave(TXMLLoadSaveEvent handler) { FBeforeSave = std::move(handler); }
    const TXMLLoadSaveEvent& BeforeClear() const { return FBeforeClear; }
    void SetBeforeClear(TXMLLoadSaveEvent handler) { FBeforeClear = std::move(handler); }

private:
    friend class TXMLItem;

    // BeforeSave's answer: true when the save may go on.
    bool AllowSave();
    // The head (declaration, style-sheet line) in one write, then the tree in a second.
    void WriteDocument(TStream& stream, bool isStyleSheet);
    static size_t EstimateSavedSize(const TXMLItem& root);

    TXMLItem* FRoot;
    TNotifyEvent FOnSaved;
    TNotifyEvent FOnLoaded;
    TXMLItemChanged FXMLItemChanged;
    TXMLLoadSaveEvent FBeforeLoad;
    TXMLLoadSaveEvent FBeforeSave;
    TNotifyEvent FOnCleared;
    TXMLLoadSaveEvent FBeforeClear;
    std::string FStyleSheet;
};

} // namespace pelmora
