// ParseAttributes and GetTagText against their plain line-by-line form, over the bytes taken
// as one tag text and over every tag the bytes hold. The engine takes short cuts for the usual
// name="value" tags and an index for long lists; both must give the plain form's results.
#include "fuzz/FuzzSupport.h"

#include <string_view>

namespace {

using namespace pelmora;

// The attribute text of a tag: behind the first blank, without the closing ">" or "/>".
std::string_view AttributeText(std::string_view tagText, size_t blank)
{
    size_t end = tagText.size();
    if (end > 0 && tagText[end - 1] == '>') {
        --end;
        if (end > blank + 1 && tagText[end - 1] == '/')
            --end;
    }
    return end > blank + 1 ? tagText.substr(blank + 1, end - blank - 1) : std::string_view();
}

// Splitting at blanks outside double quotes, then each line in turn: the value its name finds
// is unquoted, decoded and written back under this line's name; an empty value removes the
// line found, and the pass goes on with the line after the current one.
std::vector<std::string> PlainParseAttributes(std::string_view tagText)
{
    TStringList list;
    const size_t blank = tagText.find(' ');
    if (blank == std::string_view::npos)
        return {};
    std::string split;
    bool inQuotes = false;
    for (const char c : AttributeText(tagText, blank)) {
        if (c == '"')
            inQuotes = !inQuotes;
        if (c == ' ' && !inQuotes)
            split.append("\r\n");
        else
            split.push_back(c);
    }
    list.SetText(split);

    int index = 0;
    while (index < list.Count()) {
        const std::string name = list.Names(index);
        const int found = list.IndexOfName(name);
        std::string value = list.Values(name);
        if (value.size() > 2) {
            if (value.front() == '"')
                value.erase(0, 1);
            if (value.back() == '"')
                value.pop_back();
        }
        value = DecodeEntities(value);
        if (value.empty() && found >= 0) {
            list.Delete(found);
            index += found > index ? 1 : 0;
        } else {
            list.SetValue(name, value);
            ++index;
        }
    }
    return list.Lines();
}

// The name, then for each line a blank, its name, "=" and the quoted, encoded value that the
// name finds (the first line of that name).
std::string PlainTagText(const std::string& name, const TStringList& attributes)
{
    std::string out = name;
    for (int i = 0; i < attributes.Count(); ++i) {
        const std::string lineName = attributes.Names(i);
        out.append(" ").append(lineName).append("=\"");
        out.append(EncodeEntities(attributes.Values(lineName))).append("\"");
    }
    return out;
}

// The plain pass costs a scan per line; longer tags only slow the search down.
constexpr size_t kMaxCheckedTag = 2048;

void CheckTag(std::string_view tagText)
{
    if (tagText.size() > kMaxCheckedTag)
        return;
    TXMLItem item;
    ParseAttributes(tagText, item.Attributes());
    if (item.Attributes().Lines() != PlainParseAttributes(tagText))
        fuzz::Fail("ParseAttributes differs from the plain pass");
    item.SetName("t");
    if (item.GetTagText() != PlainTagText("t", item.Attributes()))
        fuzz::Fail("GetTagText differs from the plain lookups");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = fuzz::BytesOf(data, size);
    CheckTag(bytes);
    TMemoryStream stream(bytes);
    try {
        TXMLLargeTokenizer tokenizer(stream);
        for (TXMLToken kind = tokenizer.Token(); kind != xtEOF; kind = tokenizer.NextToken())
            if (kind == xtStartTag || kind == xtEmptyTag)
                CheckTag(tokenizer.TokenText());
    } catch (const EParserError&) {
        // A CDATA section never closed ends the tags to check.
    }
    return 0;
}
