/*
 * Hands loading and clearing to a root item that the component creates and deletes with itself;
 * clearing empties that item and keeps it.
 */
#include "ParserComponent.h"

#include "platform/Exceptions.h"

namespace pelmora {

TLumXMLParser::TLumXMLParser(TComponent* owner) : TComponent(owner), FRoot(new TXMLItem)
{
    // Without this link the root's Changed would find no handler to call.
    FRoot->SetParser(this);
}

TLumXMLParser::~TLumXMLParser() { delete FRoot; }

int32_t TLumXMLParser::QueryInterface(const TGUID& iid, void** object)
{
    if (iid == IID_IXMLParser) {
        *object = static_cast<IXMLParser*>(this);
        return S_OK;
    }
    return TComponent::QueryInterface(iid, object);
}

void TLumXMLParser::Clear()
{
    // Stays true when no handler is set; a veto also skips OnCleared.
    bool allow = true;
    if (FBeforeClear)
        FBeforeClear(this, allow);
    if (!allow)
        return;
    FRoot->Clear();
    if (FOnCleared)
        FOnCleared(this);
}

void TLumXMLParser::LoadFromStream(TStream& stream) { FRoot->LoadFromStream(stream); }

void TLumXMLParser::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName);
    // Any EParserError leads to the second load, whose own errors reach the caller.
    try {
        LoadFromStream(file);
    } catch (const EParserError&) {
        // A line did not fit the window: load again with the whole file at once.
        file.SetPosition(0);
        FRoot->LoadWholeStream(file);
    }
}

} // namespace pelmora
