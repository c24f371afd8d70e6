// Load, save, load again: the second tree must be the first one as the writer and the loader
// between them shape it. The first tree's save must also be the save of the same load made
// before any text was read.
//
// The first load reads the bytes through LoadFromStream (a line too long for the window retries
// with the whole stream; any other failure skips the input). The tree is saved to memory with
// CrLfInAsString on or off (by the first byte), leaving out the style-sheet line when StyleSheet
// holds a ">", which would end that markup early. The saved bytes are loaded again through the
// whole-stream tokenizer, so that no text is split at a window's edge.
//
// The input is compared only when every item of the first tree has
//   - a name without "/", without a CR LF or LF CR pair, not beginning with "?", "!--",
//     "!DOCTYPE" or "![CDATA[": any of these makes the written tag read back as another name or
//     another kind, or run on to a closer of its own;
//   - a name with a byte above 32 when it is written as a start tag (it has a non-blank text or
//     children): an unnamed open element is renamed by the next start tag instead;
//   - attribute values, as the writer looks them up, without CR LF: its "<br/>" would close the
//     tag;
//   - a text without a NUL byte (a CDATA section may hold one): written as text, it ends the
//     input that is loaded again.
// Then the second tree matches the first item by item (a first root written as an empty tag,
// having no text and no children, comes back as the only child of an unnamed root):
//   - the same name;
//   - the text that the pieces between the written "<br/>" give: each trimmed and cleaned as a
//     token, joined with CR LF and decoded whole at each join;
//   - one empty child "br" per CR LF of a non-blank text, ahead of the first tree's children;
//   - the same attribute lines, where each line is name=value with a non-empty value and a name
//     that holds no blank and no double quote and finds its own line: a blank or a quote in a
//     name splits the written attributes elsewhere, and the other forms are rewritten.
#include "fuzz/FuzzSupport.h"

#include <string_view>
#include <vector>

namespace {

using namespace pelmora;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool TrimmedEmpty(std::string_view text)
{
    for (const char c : text)
        if (!IsBlank(c))
            return false;
    return true;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// One left-to-right pass that deletes every non-overlapping `first second` pair.
std::string DeletePairs(std::string_view text, char first, char second)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == first && i + 1 < text.size() && text[i + 1] == second)
            ++i;
        else
            out.push_back(text[i]);
    }
    return out;
}

// What the tokenizer's TokenText makes of a token's bytes.
std::string CleanToken(std::string_view raw)
{
    const std::string paired = DeletePairs(DeletePairs(raw, '\r', '\n'), '\n', '\r');
    std::string out;
    for (const char c : paired)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out.push_back(c);
    return out;
}

std::vector<std::string_view> SplitAtCrLf(std::string_view text)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at = text.find("\r\n"); at != std::string_view::npos;
         at = text.find("\r\n", start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The writer drops a blank text; otherwise each CR LF of it goes out as "<br/>" markup.
int BreakCount(std::string_view text)
{
    return TrimmedEmpty(text) ? 0 : int(SplitAtCrLf(text).size()) - 1;
}

// The text the second load gives an item whose first-load text is text.
std::string ReloadedText(std::string_view text)
{
    std::string result;
    if (TrimmedEmpty(text))
        return result;
    for (const std::string_view piece : SplitAtCrLf(text)) {
        const std::string token = CleanToken(Trim(EncodeEntities(piece)));
        if (token.empty())
            continue;
        result = TrimmedEmpty(result) ? DecodeEntities(token)
                                      : DecodeEntities(result + "\r\n" + token);
    }
    return result;
}

bool WrittenAsStartTag(const TXMLItem& item)
{
    return !TrimmedEmpty(item.Text()) || item.Count() > 0;
}

bool NameReadsBack(const TXMLItem& item)
{
    const std::string_view name = item.Name();
    if (name.find('/') != std::string::npos || name.find("\r\n") != std::string::npos ||
        name.find("\n\r") != std::string::npos || name.starts_with('?') ||
        name.starts_with("!--") || name.starts_with("!DOCTYPE") || name.starts_with("![CDATA["))
        return false;
    return !WrittenAsStartTag(item) || !TrimmedEmpty(name);
}

bool TagStaysOneMarkup(const TStringList& attributes)
{
    for (int i = 0; i < attributes.Count(); ++i)
        if (attributes.Values(attributes.Names(i)).find("\r\n") != std::string::npos)
            return false;
    return true;
}

// Every line is name=value as ParseAttributes leaves it, so the written form parses back alike.
bool PlainAttributes(const TStringList& attributes)
{
    for (int i = 0; i < attributes.Count(); ++i) {
        const std::string& line = attributes.Strings(i);
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals + 1 == line.size())
            return false;
        const std::string_view name = std::string_view(line).substr(0, equals);
        if (name.find_first_of("\" ") != std::string_view::npos ||
            attributes.IndexOfName(name) != i)
            return false;
    }
    return true;
}

bool Comparable(const TXMLItem& root)
{
    std::vector<const TXMLItem*> work{&root};
    while (!work.empty()) {
        const TXMLItem* item = work.back();
        work.pop_back();
        if (!NameReadsBack(*item) || !TagStaysOneMarkup(item->Attributes()) ||
            item->Text().find('\0') != std::string_view::npos)
            return false;
        for (int i = 0; i < item->Count(); ++i)
            work.push_back(item->Items(i));
    }
    return true;
}

bool IsBreak(const TXMLItem& item)
{
    return item.Name() == "br" && item.Text().empty() && item.Attributes().Count() == 0 &&
           item.Count() == 0;
}

void CompareTrees(const TXMLItem& first, const TXMLItem& second)
{
    std::vector<std::pair<const TXMLItem*, const TXMLItem*>> work{{&first, &second}};
    while (!work.empty()) {
        const auto [a, b] = work.back();
        work.pop_back();
        if (a->Name() != b->Name())
            fuzz::Fail("a name changed in the round trip");
        if (ReloadedText(a->Text()) != b->Text())
            fuzz::Fail("a text changed in the round trip");
        if (PlainAttributes(a->Attributes()) &&
            a->Attributes().Lines() != b->Attributes().Lines())
            fuzz::Fail("attribute lines changed in the round trip");
        const int breaks = BreakCount(a->Text());
        if (b->Count() != breaks + a->Count())
            fuzz::Fail("the number of children changed in the round trip");
        for (int i = 0; i < breaks; ++i)
            if (!IsBreak(*b->Items(i)))
                fuzz::Fail("a line break of a text did not come back as an empty br");
        for (int i = 0; i < a->Count(); ++i)
            work.emplace_back(a->Items(i), b->Items(breaks + i));
    }
}

} // namespace

// Reads every item's text, parents before children.
void ReadEveryText(const TXMLItem& root)
{
    std::vector<const TXMLItem*> work{&root};
    while (!work.empty()) {
        const TXMLItem* item = work.back();
        work.pop_back();
        static_cast<void>(item->Text());
        for (int i = item->Count() - 1; i >= 0; --i)
            work.push_back(item->Items(i));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TLumXMLParser first(nullptr);
    if (!fuzz::LoadLikeFile(first, fuzz::BytesOf(data, size)))
        return 0;
    ReadEveryText(*first.Root());
    first.SetCrLfInAsString(size == 0 || (data[0] & 1) == 0);
    TMemoryStream saved;
    first.SaveToStream(saved, first.StyleSheet().find('>') != std::string::npos);

    // The same bytes loaded again and saved before any text is read: a loaded text waiting to be
    // cleaned or decoded must come out as it does once read.
    TLumXMLParser unread(nullptr);
    if (!fuzz::LoadLikeFile(unread, fuzz::BytesOf(data, size)))
        fuzz::Fail("the same bytes did not load again");
    unread.SetCrLfInAsString(first.CrLfInAsString());
    TMemoryStream unreadSaved;
    unread.SaveToStream(unreadSaved, unread.StyleSheet().find('>') != std::string::npos);
    if (unreadSaved.Bytes() != saved.Bytes())
        fuzz::Fail("a tree saved before its texts were read came out otherwise");

    if (!Comparable(*first.Root()))
        return 0;

    TLumXMLParser second(nullptr);
    saved.SetPosition(0);
    second.Root()->LoadWholeStream(saved);

    const TXMLItem& root = *second.Root();
    if (WrittenAsStartTag(*first.Root())) {
        CompareTrees(*first.Root(), root);
        return 0;
    }
    if (!root.Name().empty() || !root.Text().empty() || root.Attributes().Count() != 0 ||
        root.Count() != 1)
        fuzz::Fail("a root written as an empty tag did not come back as the only child");
    CompareTrees(*first.Root(), *root.Items(0));
    return 0;
}
