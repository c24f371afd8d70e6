#include "bench/Loaders.h"

#include "platform/Streams.h"
#include "xml/LumXMLParser.h"

#include <expat.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>
#include <tinyxml2.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace pelmora::bench {

std::vector<TLoader> AllLoaders()
{
    return {TLoader::PelmoraLoadFromFile, TLoader::PelmoraLoadWholeStream, TLoader::Pugixml,
            TLoader::Tinyxml2,           TLoader::Libxml2,               TLoader::Expat};
}

std::string_view LoaderName(TLoader loader)
{
    switch (loader) {
    case TLoader::PelmoraLoadFromFile: return "pelmora LoadFromFile";
    case TLoader::PelmoraLoadWholeStream: return "pelmora LoadWholeStream";
    case TLoader::Pugixml: return "pugixml load_file";
    case TLoader::Tinyxml2: return "tinyxml2 LoadFile";
    case TLoader::Libxml2: return "libxml2 xmlReadFile";
    case TLoader::Expat: return "expat (no tree)";
    }
    return "?";
}

std::string_view LoaderKey(TLoader loader)
{
    switch (loader) {
    case TLoader::PelmoraLoadFromFile: return "pelmora-file";
    case TLoader::PelmoraLoadWholeStream: return "pelmora-whole";
    case TLoader::Pugixml: return "pugixml";
    case TLoader::Tinyxml2: return "tinyxml2";
    case TLoader::Libxml2: return "libxml2";
    case TLoader::Expat: return "expat";
    }
    return "?";
}

bool LoaderFromKey(std::string_view key, TLoader& loader)
{
    for (TLoader candidate : AllLoaders()) {
        if (LoaderKey(candidate) == key) {
            loader = candidate;
            return true;
        }
    }
    return false;
}

void InitLoaders() { xmlInitParser(); }

namespace {

// Counts the items of a subtree without recursion, so deep trees cannot exhaust the stack.
int64_t CountItems(const TXMLItem& root)
{
    int64_t count = 0;
    std::vector<const TXMLItem*> pending{&root};
    while (!pending.empty()) {
        const TXMLItem* item = pending.back();
        pending.pop_back();
        ++count;
        for (int i = 0; i < item->Count(); ++i)
            pending.push_back(item->Items(i));
    }
    return count;
}

int64_t LoadPelmora(const std::string& path, bool wholeStream, bool countElements)
{
    TLumXMLParser parser(nullptr);
    if (wholeStream) {
        TFileStream file(path);
        parser.Root()->LoadWholeStream(file);
    } else {
        parser.LoadFromFile(path);
    }
    return countElements ? CountItems(*parser.Root()) : 0;
}

int64_t LoadPugixml(const std::string& path, bool countElements)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_file(path.c_str());
    if (!result)
        throw std::runtime_error(std::string("pugixml: ") + result.description());
    if (!countElements)
        return 0;
    // A walker counts without allocating, so the peak memory stays the loader's own.
    struct TCounter : pugi::xml_tree_walker {
        bool for_each(pugi::xml_node& node) override
        {
            Count += node.type() == pugi::node_element ? 1 : 0;
            return true;
        }
        int64_t Count = 0;
    } counter;
    doc.traverse(counter);
    return counter.Count;
}

int64_t CountTinyxml2(const tinyxml2::XMLElement* root)
{
    int64_t count = 0;
    std::vector<const tinyxml2::XMLElement*> pending{root};
    while (!pending.empty()) {
        const tinyxml2::XMLElement* element = pending.back();
        pending.pop_back();
        ++count;
        for (auto* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement())
            pending.push_back(child);
    }
    return count;
}

int64_t LoadTinyxml2(const std::string& path, bool countElements)
{
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
        throw std::runtime_error(std::string("tinyxml2: ") + doc.ErrorStr());
    return countElements && doc.RootElement() ? CountTinyxml2(doc.RootElement()) : 0;
}

int64_t CountLibxml2(xmlNode* root)
{
    int64_t count = 0;
    std::vector<xmlNode*> pending{root};
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        ++count;
        for (xmlNode* child = node->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                pending.push_back(child);
    }
    return count;
}

int64_t LoadLibxml2(const std::string& path, bool countElements)
{
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE), xmlFreeDoc);
    if (!doc)
        throw std::runtime_error("libxml2: cannot parse " + path);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    return countElements && root ? CountLibxml2(root) : 0;
}

void XMLCALL CountStart(void* data, const XML_Char*, const XML_Char**)
{
    ++*static_cast<int64_t*>(data);
}
void XMLCALL IgnoreEnd(void*, const XML_Char*) {}
void XMLCALL IgnoreText(void*, const XML_Char*, int) {}

struct TDescriptor {
    explicit TDescriptor(const std::string& path) : Handle(::open(path.c_str(), O_RDONLY))
    {
        if (Handle < 0)
            throw std::runtime_error("cannot open " + path);
    }
    ~TDescriptor() { ::close(Handle); }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Handle;
};

// Feeds the file to a parser that is new or reset; returns the elements it saw.
int64_t ParseExpatWith(XML_Parser parser, const std::string& path)
{
    int64_t elements = 0;
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(parser, CountStart, IgnoreEnd);
    XML_SetCharacterDataHandler(parser, IgnoreText);
    const TDescriptor file(path);
    constexpr int kChunk = 256 * 1024;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, kChunk);
        const ssize_t got = ::read(file.Handle, buffer, kChunk);
        if (got < 0)
            throw std::runtime_error("cannot read " + path);
        if (XML_ParseBuffer(parser, int(got), got == 0) != XML_STATUS_OK)
            throw std::runtime_error(std::string("expat: ") +
                                     XML_ErrorString(XML_GetErrorCode(parser)));
        if (got == 0)
            return elements;
    }
}

using TExpatParser = std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)>;

int64_t ParseExpat(const std::string& path)
{
    const TExpatParser parser(XML_ParserCreate(nullptr), XML_ParserFree);
    return ParseExpatWith(parser.get(), path);
}

} // namespace

int64_t LoadFile(TLoader loader, const std::string& path, bool countElements)
{
    switch (loader) {
    case TLoader::PelmoraLoadFromFile: return LoadPelmora(path, false, countElements);
    case TLoader::PelmoraLoadWholeStream: return LoadPelmora(path, true, countElements);
    case TLoader::Pugixml: return LoadPugixml(path, countElements);
    case TLoader::Tinyxml2: return LoadTinyxml2(path, countElements);
    case TLoader::Libxml2: return LoadLibxml2(path, countElements);
    case TLoader::Expat: {
        const int64_t elements = ParseExpat(path);
        return countElements ? elements : 0;
    }
    }
    return 0;
}

struct TReloader::TDocuments {
    TLumXMLParser Pelmora{nullptr};
    pugi::xml_document Pugi;
    tinyxml2::XMLDocument Tiny;
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> LibxmlContext{
        xmlNewParserCtxt(), xmlFreeParserCtxt};
    TExpatParser Expat{XML_ParserCreate(nullptr), XML_ParserFree};
};

TReloader::TReloader(TLoader loader) : FLoader(loader), FDocuments(std::make_unique<TDocuments>())
{
}

TReloader::~TReloader() = default;

void TReloader::Load(const std::string& path)
{
    TDocuments& documents = *FDocuments;
    switch (FLoader) {
    case TLoader::PelmoraLoadFromFile:
        documents.Pelmora.LoadFromFile(path);
        return;
    case TLoader::PelmoraLoadWholeStream: {
        TFileStream file(path);
        documents.Pelmora.Root()->LoadWholeStream(file);
        return;
    }
    case TLoader::Pugixml: {
        const pugi::xml_parse_result result = documents.Pugi.load_file(path.c_str());
        if (!result)
            throw std::runtime_error(std::string("pugixml: ") + result.description());
        return;
    }
    case TLoader::Tinyxml2:
        if (documents.Tiny.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
            throw std::runtime_error(std::string("tinyxml2: ") + documents.Tiny.ErrorStr());
        return;
    case TLoader::Libxml2: {
        std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
            xmlCtxtReadFile(documents.LibxmlContext.get(), path.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_HUGE),
            xmlFreeDoc);
        if (!doc)
            throw std::runtime_error("libxml2: cannot parse " + path);
        return;
    }
    case TLoader::Expat:
        XML_ParserReset(documents.Expat.get(), nullptr);
        ParseExpatWith(documents.Expat.get(), path);
        return;
    }
}

} // namespace pelmora::bench
