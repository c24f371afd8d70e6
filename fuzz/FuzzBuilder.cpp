// The tree builder against its plain form: every token handled as written, each joined text
// decoded again whole but for its CDATA sections, which are never decoded. The engine decodes
// only the part of a joined text that can still change and keeps other short cuts; the trees
// and the style sheet must come out the same.
#include "fuzz/FuzzSupport.h"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using namespace pelmora;

bool TrimmedEmpty(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return text;
}

// A text's pieces as they stand: each with its bytes and whether it is a CDATA section.
using TPieces = std::vector<std::pair<bool, std::string>>;

std::string Joined(const TPieces& pieces)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i)
        text += (i == 0 ? "" : "\r\n") + pieces[i].second;
    return text;
}

// The plain builder; after the top element's end tag it ignores what would need an open item,
// as the engine chooses to. A CDATA section of blanks only adds nothing.
void PlainParse(TXMLTokenizer& tokenizer, TXMLItem& root, std::string& styleSheet)
{
    TXMLItem* current = &root;
    std::unordered_map<TXMLItem*, TPieces> texts;
    for (TXMLToken kind = tokenizer.Token(); kind != xtEOF; kind = tokenizer.NextToken()) {
        const std::string t = tokenizer.TokenText();
        if (kind == xtInstruction) {
            const std::string upper = AsciiUpper(t);
            const size_t marker = upper.find("HREF=\"");
            if (upper.find("XML-STYLESHEET") != std::string::npos && marker != std::string::npos)
                styleSheet = t.substr(marker + 6, t.find('"', marker + 6) - (marker + 6));
        } else if (kind == xtEndTag) {
            current = current == &root ? nullptr : current ? current->Parent() : nullptr;
        } else if (current == nullptr) {
            continue;
        } else if (kind == xtText) {
            const bool section = tokenizer.TokenIsCData();
            if (section && TrimmedEmpty(t))
                continue;
            TPieces& pieces = texts[current];
            if (TrimmedEmpty(current->Text())) {
                pieces.clear();
            } else {
                for (auto& [pieceIsSection, bytes] : pieces)
                    if (!pieceIsSection)
                        bytes = DecodeEntities(bytes);
            }
            pieces.emplace_back(section, section ? t : DecodeEntities(t));
            current->SetText(Joined(pieces));
        } else if (kind == xtStartTag || kind == xtEmptyTag) {
            TXMLItem* item = current;
            if (kind == xtEmptyTag || !TrimmedEmpty(current->Name()))
                item = current->New();
            item->SetName(ExtractTagName(t));
            ParseAttributes(t, item->Attributes());
            if (kind == xtStartTag)
                current = item;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = fuzz::BytesOf(data, size);
    // A CDATA section never closed stops both builds at the same token, with what each built.
    TLumXMLParser parser(nullptr);
    TMemoryStream stream(bytes);
    std::string engineError;
    try {
        parser.Root()->LoadWholeStream(stream);
    } catch (const EParserError& error) {
        engineError = error.what();
    }

    TXMLItem plain;
    std::string styleSheet;
    TMemoryStream again(bytes);
    std::string plainError;
    try {
        TXMLLargeTokenizer tokenizer(again);
        PlainParse(tokenizer, plain, styleSheet);
    } catch (const EParserError& error) {
        plainError = error.what();
    }

    if (engineError != plainError)
        fuzz::Fail("the builder fails otherwise than the plain build");

    if (!fuzz::SameTree(*parser.Root(), plain))
        fuzz::Fail("the builder's tree differs from the plain build");
    if (parser.StyleSheet() != styleSheet)
        fuzz::Fail("the builder's style sheet differs from the plain build");
    return 0;
}
