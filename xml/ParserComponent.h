// The parser component: owns one document tree, holds its settings and raises its events.
#pragma once

#include "platform/Component.h"
#include "platform/Streams.h"
#include "xml/ItemTree.h"

#include <functional>
#include <string>

namespace pelmora {

// An item of the component's tree changed.
using TXMLItemChanged = std::function<void(TObject* Sender, TXMLItem* XMLItem)>;
// Before a load, save or clear; setting Allow to false cancels it.
using TXMLLoadSaveEvent = std::function<void(TObject* Sender, bool& Allow)>;
// A plain notification after the fact.
using TNotifyEvent = std::function<void(TObject* Sender)>;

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
    friend class TTreeBuilder;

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

// Inline, since loading calls it for each item and tag and almost never finds a handler.
inline void TXMLItem::Changed()
{
    if (FNotify && FParser && FParser->FXMLItemChanged)
        Notify();
}

} // namespace pelmora
