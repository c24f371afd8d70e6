#include "LumXMLParser.h"

#include "xml/AttributeIndex.h"
#include "xml/ByteScan.h"
#include "xml/ItemPool.h"

#include "platform/Exceptions.h"
#include "platform/LocaleCompare.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace pelmora {
namespace {

bool IsTrimmedEmpty(std::string_view text)
{
    for (unsigned char c : text)
        if (c > 32)
            return false;
    return true;
}

std::string AsciiUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return upper;
}

// Matches one of the five decoded forms at text[i]; gives its length and replacement.
bool MatchEntity(std::string_view text, size_t i, size_t& length, std::string_view& replacement)
{
    const std::string_view rest = text.substr(i);
    if (rest[0] == '<') {
        if (rest.starts_with("<br/>")) {
            length = 5;
            replacement = "\r\n";
            return true;
        }
        return false;
    }
    if (rest.starts_with("&lt;")) {
        length = 4;
        replacement = "<";
    } else if (rest.starts_with("&gt;")) {
        length = 4;
        replacement = ">";
    } else if (rest.starts_with("&quot;")) {
        length = 6;
        replacement = "\"";
    } else if (rest.starts_with("&amp;")) {
        length = 5;
        replacement = "&";
    } else {
        return false;
    }
    return true;
}

// Where the next "<" or "&" stands at or after from, or npos.
size_t FindEntityStart(std::string_view text, size_t from)
{
    const char* const end = text.data() + text.size();
    const char* found = bytescan::FindEither(text.data() + from, end, '<', '&');
    return found == end ? std::string_view::npos : size_t(found - text.data());
}

// The length of the longest prefix of text made of whole lines (ending in CR or LF, or at the
// text's end) that decoding leaves unchanged. No entity holds a CR or LF, so decoding works
// line by line and such a prefix never needs decoding again.
size_t StablePrefix(std::string_view text)
{
    for (size_t i = FindEntityStart(text, 0); i != std::string_view::npos;
         i = FindEntityStart(text, i + 1)) {
        size_t length = 0;
        std::string_view replacement;
        if (MatchEntity(text, i, length, replacement)) {
            const size_t lineEnd = text.find_last_of("\r\n", i);
            return lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
        }
    }
    return text.size();
}

} // namespace

namespace {

// The length of the replacement that starts at p (a "<" or "&" with end - p bytes left), written
// to out; 0 with nothing written when no replacement starts there.
inline size_t DecodeOne(const char* p, const char* end, char*& out)
{
    const size_t left = size_t(end - p);
    if (p[0] == '<') {
        if (left >= 5 && std::memcmp(p, "<br/>", 5) == 0) {
            *out++ = '\r';
            *out++ = '\n';
            return 5;
        }
        return 0;
    }
    if (left < 4)
        return 0;
    switch (p[1]) {
    case 'l':
    case 'g':
        if (p[2] == 't' && p[3] == ';') {
            *out++ = p[1] == 'l' ? '<' : '>';
            return 4;
        }
        return 0;
    case 'q':
        if (left >= 6 && std::memcmp(p + 2, "uot;", 4) == 0) {
            *out++ = '"';
            return 6;
        }
        return 0;
    case 'a':
        if (left >= 5 && std::memcmp(p + 2, "mp;", 3) == 0) {
            *out++ = '&';
            return 5;
        }
        return 0;
    default:
        return 0;
    }
}

// Decodes text into out, replacing what out held, in one pass that copies a word at a time up
// to each "<" or "&". The five replacements in their order give the same result as one
// left-to-right pass: no replacement creates or breaks a later one's match. No replacement is
// longer than what it replaces, so the text's size is room enough. text must not lie in out.
void DecodeInto(std::string& out, std::string_view text)
{
    using namespace bytescan;
    out.resize(text.size());
    char* d = out.data();
    const char* p = text.data();
    const char* const end = p + text.size();
    // d never runs ahead of p, so a whole word stored at d stays inside out.
    while (end - p >= 8) {
        const uint64_t word = Load8(p);
        const uint64_t mask = EqualBytes(word, '&') | EqualBytes(word, '<');
        std::memcpy(d, &word, 8);
        if (mask == 0) {
            p += 8;
            d += 8;
            continue;
        }
        const size_t at = FirstFlagged(mask);
        p += at;
        d += at;
        const size_t length = DecodeOne(p, end, d);
        if (length == 0) {
            ++p;
            ++d;
        } else {
            p += length;
        }
    }
    while (p < end) {
        const size_t length = *p == '&' || *p == '<' ? DecodeOne(p, end, d) : 0;
        if (length == 0)
            *d++ = *p++;
        else
            p += length;
    }
    out.resize(size_t(d - out.data()));
}

// AnsiSameText with two answers that need no locale first: equal bytes are always equal, and
// two names that begin with ASCII bytes of different lower-case forms differ (the comparison
// goes character by character, and no locale folds two such ASCII characters into one).
bool SameName(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    if (!a.empty() && !b.empty()) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        const unsigned char x = static_cast<unsigned char>(a[0]);
        const unsigned char y = static_cast<unsigned char>(b[0]);
        if (x < 0x80 && y < 0x80 && lower(x) != lower(y))
            return false;
    }
    return AnsiSameText(a, b);
}

} // namespace

std::string DecodeEntities(std::string_view text)
{
    std::string out;
    DecodeInto(out, text);
    return out;
}

namespace {

// A start or empty tag's name (ExtractTagName's bytes, as a part of the tag text) and the
// place of its first blank (npos when none), found in one pass.
struct TTagParts {
    std::string_view name;
    size_t blank = std::string_view::npos;
};

TTagParts SplitTag(std::string_view tagText)
{
    if (tagText.empty())
        return {};
    const std::string_view rest = tagText.substr(1);
    const char* const start = rest.data();
    const char* const end = start + rest.size();
    const char* const hit = bytescan::FindEither(start, end, ' ', '/');
    const size_t at = size_t(hit - start);
    if (hit == end) {
        // Markup left open at the end of input has no ">" to drop.
        if (!rest.empty() && rest.back() == '>')
            return {rest.substr(0, rest.size() - 1)};
        return {rest};
    }
    if (*hit == ' ')
        return {rest.substr(0, at), at + 1};
    // A "/" came first; a blank after it still ends the name.
    if (const size_t blank = rest.find(' ', at); blank != std::string_view::npos)
        return {rest.substr(0, blank), blank + 1};
    return {rest.substr(0, at)};
}

std::string_view TagNameOf(std::string_view tagText) { return SplitTag(tagText).name; }

} // namespace

std::string ExtractTagName(std::string_view tagText) { return std::string(TagNameOf(tagText)); }

namespace {

// The attribute value that name finds at line found: quotes dropped when it is longer than two
// bytes, entities decoded.
std::string CleanValue(const std::string& line, size_t nameLength)
{
    std::string value = nameLength + 1 < line.size() ? line.substr(nameLength + 1) : std::string();
    if (value.size() > 2) {
        if (value.front() == '"')
            value.erase(0, 1);
        if (value.back() == '"')
            value.pop_back();
    }
    return DecodeEntities(value);
}

// Treats each line once: the value its name finds is cleaned and written back under this
// line's name, or the line found is removed when the value ends up empty. A removal before or
// at the current line leaves the index where it is.
void CleanAttributeValues(TStringList& list)
{
    int index = 0;
    while (index < list.Count()) {
        const std::string name = list.Names(index);
        const int found = list.IndexOfName(name);
        const std::string value = found >= 0 ? CleanValue(list.Strings(found), name.size())
                                             : std::string();
        if (value.empty() && found >= 0) {
            list.Delete(found);
            if (found > index)
                ++index;
        } else {
            list.SetValue(name, value);
            ++index;
        }
    }
}

// The same pass over a long list: removals are marked and the list compacted at the end, which
// treats the same lines in the same order.
void CleanAttributeValuesIndexed(TStringList& list)
{
    std::vector<std::string> lines = list.TakeLines();
    TAttributeIndex index(lines);
    bool removedAny = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (index.Removed(int(i)))
            continue;
        const size_t eq = lines[i].find('=');
        const std::string name = eq == std::string::npos ? std::string() : lines[i].substr(0, eq);
        // Until a line goes, the index already knows each named line's answer.
        const int found = eq == std::string::npos ? index.FindUnnamed()
                          : removedAny            ? index.FindLive(int(i))
                                                  : index.FirstOfName(int(i));
        if (found < 0)
            continue;  // nothing found: the value is empty and there is no line to remove
        std::string value = CleanValue(lines[size_t(found)], name.size());
        if (value.empty()) {
            index.Remove(found);
            removedAny = true;
        } else {
            std::string& target = lines[size_t(found)];
            target.assign(name).append(1, '=').append(value);
        }
    }
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        if (!index.Removed(int(i)))
            kept.push_back(std::move(lines[i]));
    list.SetLines(std::move(kept));
}

// The usual attribute text (a few name="value" pairs with different names, one blank apart, no
// line breaks) straight into the list. Gives false, with the list untouched, for anything else,
// which the general pass below handles.
bool ParseSimpleAttributes(std::string_view attributes, TStringList& list)
{
    constexpr size_t kMaxLines = 8;
    std::string_view lines[kMaxLines];
    size_t nameLengths[kMaxLines];
    size_t count = 0;
    size_t start = 0;
    bool inQuotes = false;
    for (size_t i = 0; i <= attributes.size(); ++i) {
        const bool atEnd = i == attributes.size();
        if (!atEnd && (attributes[i] != ' ' || inQuotes)) {
            const char c = attributes[i];
            if (c == '"')
                inQuotes = !inQuotes;
            else if (c == '\r' || c == '\n' || c == 0)
                return false;
            continue;
        }
        const std::string_view line = attributes.substr(start, i - start);
        start = i + 1;
        if (atEnd && line.empty())
            break;  // a break at the very end adds no line
        const size_t eq = line.find('=');
        if (line.empty() || eq == std::string_view::npos || count == kMaxLines)
            return false;
        for (size_t j = 0; j < count; ++j)
            if (AnsiSameText(line.substr(0, eq), lines[j].substr(0, nameLengths[j])))
                return false;
        lines[count] = line;
        nameLengths[count] = eq;
        ++count;
    }
    // Every name finds its own line, so each line is cleaned on its own.
    for (size_t i = 0; i < count; ++i) {
        std::string_view value = lines[i].substr(nameLengths[i] + 1);
        if (value.size() > 2) {
            if (value.front() == '"')
                value.remove_prefix(1);
            if (value.back() == '"')
                value.remove_suffix(1);
        }
        std::string line(lines[i].substr(0, nameLengths[i] + 1));
        if (value.find_first_of("&<") == std::string_view::npos)
            line.append(value);
        else
            line.append(DecodeEntities(value));
        if (line.size() > nameLengths[i] + 1)
            list.Add(std::move(line));
    }
    return true;
}

} // namespace

void ParseAttributes(std::string_view tagText, TStringList& list)
{
    ParseAttributesAt(tagText, tagText.find(' '), list);
}

void ParseAttributesAt(std::string_view tagText, size_t blank, TStringList& list)
{
    list.Clear();
    if (blank == std::string_view::npos)
        return;
    size_t end = tagText.size();
    if (end > 0 && tagText[end - 1] == '>') {
        --end;
        if (end > blank + 1 && tagText[end - 1] == '/')
            --end;
    }
    const std::string_view attributes =
        end > blank + 1 ? tagText.substr(blank + 1, end - blank - 1) : std::string_view();
    if (ParseSimpleAttributes(attributes, list))
        return;

    std::string lines;
    lines.reserve(attributes.size() + 16);
    bool inQuotes = false;
    for (const char c : attributes) {
        if (c == '"')
            inQuotes = !inQuotes;
        if (c == ' ' && !inQuotes)
            lines.append("\r\n");
        else
            lines.push_back(c);
    }
    list.SetText(lines);

    if (list.Count() > kIndexedAttributeLines)
        CleanAttributeValuesIndexed(list);
    else
        CleanAttributeValues(list);
}

// ---- TXMLItem ----

TXMLItem::TXMLItem() = default;

void* TXMLItem::operator new(size_t size) { return TItemPool::Allocate(size); }

void TXMLItem::operator delete(void* block, size_t size) noexcept
{
    TItemPool::Release(block, size);
}

TXMLItem::~TXMLItem()
{
    FNotify = false;
    DestroyChildren();
}

void TXMLItem::DestroyChildren()
{
    // Without recursion, so that trees of any depth go: grandchildren move to the work list
    // before their parent is deleted.
    if (FItems.empty())
        return;
    std::vector<TXMLItem*> work(FItems.begin(), FItems.end());
    FItems.release();
    while (!work.empty()) {
        TXMLItem* item = work.back();
        work.pop_back();
        work.insert(work.end(), item->FItems.begin(), item->FItems.end());
        item->FItems.release();
        delete item;
    }
}

void TXMLItem::Clear()
{
    FNotify = false;
    DestroyChildren();
    if (FAttributes)
        FAttributes->Clear();
    FName.clear();
    FText.clear();
    FDecodedPrefix = 0;
    FNotify = true;
}

TXMLItem* TXMLItem::New()
{
    auto child = std::make_unique<TXMLItem>();
    // A fresh item stands in no list yet and has no subtree to pass the component on to.
    FItems.push_back(child.get());
    TXMLItem* added = child.release();
    added->FParent = this;
    added->FParser = FParser;
    Changed();
    return added;
}

TXMLItem* TXMLItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    return FItems[size_t(index)];
}

void TXMLItem::Delete(int index)
{
    TXMLItem* child = Items(index);
    delete child;
    FItems.erase(size_t(index));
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
    const auto from = FItems.begin() + current;
    const auto to = FItems.begin() + newIndex;
    if (current < newIndex)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
}

int TXMLItem::IndexOf(const TXMLItem* item) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

int TXMLItem::IndexOfName(std::string_view name, int start) const
{
    if (start < 0)
        throw EListError(start);
    for (int i = start; i < Count(); ++i)
        if (SameName(FItems[size_t(i)]->FName, name))
            return i;
    return -1;
}

TXMLItem* TXMLItem::ItemByName(std::string_view name)
{
    const int index = IndexOfName(name, 0);
    if (index >= 0)
        return FItems[size_t(index)];
    TXMLItem* child = New();
    child->SetName(std::string(name));
    return child;
}

TStringList& TXMLItem::Attributes()
{
    if (!FAttributes)
        FAttributes = std::make_unique<TStringList>();
    return *FAttributes;
}

const TStringList& TXMLItem::Attributes() const
{
    static const TStringList none;
    return FAttributes ? *FAttributes : none;
}

void TXMLItem::ReadAttributes(std::string_view tagText, size_t blank)
{
    // A tag without a blank has no attributes: no list needs to be made for it.
    if (FAttributes || blank != std::string_view::npos)
        ParseAttributesAt(tagText, blank, Attributes());
}

void TXMLItem::SetName(const std::string& name)
{
    FName = name;
    Changed();
}

void TXMLItem::SetText(const std::string& text)
{
    FText = text;
    FDecodedPrefix = 0;
    Changed();
}

void TXMLItem::JoinText(std::string_view piece, std::string& scratch)
{
    // Decoding works line by line (no entity holds a CR or LF), so decoding the joined text
    // again only changes what follows the lines known to be final.
    // A text of one piece, the common case, is not searched: its first join decodes it again.
    if (IsTrimmedEmpty(FText)) {
        // Decoded in the scratch buffer and copied, so the text holds no room for the bytes
        // that the replacements saved.
        const char* const end = piece.data() + piece.size();
        if (bytescan::FindEither(piece.data(), end, '<', '&') == end) {
            FText.assign(piece);
        } else {
            DecodeInto(scratch, piece);
            FText.assign(scratch);
        }
        FDecodedPrefix = 0;
    } else {
        size_t stable = FDecodedPrefix;
        std::string tail = FText.substr(stable);
        tail.append("\r\n").append(piece);
        const std::string decoded = DecodeEntities(tail);
        FText.resize(stable);
        FText.append(decoded);
        stable += StablePrefix(decoded);
        FDecodedPrefix = stable <= UINT32_MAX ? uint32_t(stable) : 0;
    }
    Changed();
}

void TXMLItem::SetParent(TXMLItem* item)
{
    // Leaving the old list first keeps an item from ever standing in two places.
    if (FParent) {
        auto& siblings = FParent->FItems;
        const auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            siblings.erase(size_t(it - siblings.begin()));
    }
    FParent = item;
    if (item)
        item->FItems.push_back(this);
}

void TXMLItem::SetParser(TLumXMLParser* parser)
{
    std::vector<TXMLItem*> work{this};
    while (!work.empty()) {
        TXMLItem* item = work.back();
        work.pop_back();
        item->FParser = parser;
        work.insert(work.end(), std::make_reverse_iterator(item->FItems.end()),
                    std::make_reverse_iterator(item->FItems.begin()));
    }
}

void TXMLItem::Changed()
{
    if (FNotify && FParser && FParser->FXMLItemChanged)
        Notify();
}

void TXMLItem::Notify()
{
    // A copy, so that a handler that replaces itself does not pull the rug out.
    const TXMLItemChanged handler = FParser->FXMLItemChanged;
    handler(FParser, this);
}

// ---- Loading ----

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

void TXMLItem::Parse(TXMLTokenizer& tokenizer)
{
    Clear();
    SetName(std::string());
    TXMLItem* current = this;
    std::string scratch;
    for (TXMLToken token = tokenizer.Token(); token != xtEOF; token = tokenizer.NextToken()) {
        switch (token) {
        case xtInstruction: {
            const std::string text = tokenizer.TokenText();
            const std::string upper = AsciiUpper(text);
            if (upper.find("XML-STYLESHEET") == std::string::npos)
                break;
            const size_t marker = upper.find("HREF=\"");
            if (marker == std::string::npos || FParser == nullptr)
                break;
            std::string value = text.substr(marker + 6);
            if (const size_t quote = value.find('"'); quote != std::string::npos)
                value.resize(quote);
            FParser->FStyleSheet = std::move(value);
            break;
        }
        case xtText: {
            if (current == nullptr)
                break;
            current->JoinText(tokenizer.TokenTextView(), scratch);
            break;
        }
        case xtStartTag: {
            if (current == nullptr)
                break;
            const std::string_view text = tokenizer.TokenTextView();
            if (!IsTrimmedEmpty(current->FName))
                current = current->New();
            const TTagParts parts = SplitTag(text);
            current->FName.assign(parts.name);
            current->Changed();
            current->ReadAttributes(text, parts.blank);
            break;
        }
        case xtEndTag:
            // A closed element gets no more children: its list need not keep room for them.
            // Climbing never leaves the item being loaded.
            if (current != nullptr) {
                current->FItems.shrink_to_fit();
                current = current == this ? nullptr : current->FParent;
            }
            break;
        case xtEmptyTag: {
            if (current == nullptr)
                break;
            const std::string_view text = tokenizer.TokenTextView();
            TXMLItem* child = current->New();
            const TTagParts parts = SplitTag(text);
            child->FName.assign(parts.name);
            child->Changed();
            child->ReadAttributes(text, parts.blank);
            break;
        }
        default:
            break;
        }
    }
}

// ---- TLumXMLParser ----

TLumXMLParser::TLumXMLParser(TComponent* owner) : TComponent(owner), FRoot(new TXMLItem)
{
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
    try {
        LoadFromStream(file);
    } catch (const EParserError&) {
        // A line did not fit the window: load again with the whole file at once.
        file.SetPosition(0);
        FRoot->LoadWholeStream(file);
    }
}

} // namespace pelmora
