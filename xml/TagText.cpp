#include "TagText.h"

#include "xml/AttributeIndex.h"
#include "xml/ByteScan.h"
#include "xml/Entities.h"

#include "platform/LocaleCompare.h"

#include <vector>

namespace pelmora {

std::string ExtractTagName(std::string_view tagText)
{
    return std::string(SplitTag(tagText).name);
}

namespace {

// The one rule for a value: longer than two bytes, a leading and then a trailing double quote
// are dropped; then entities are decoded. Appended to line.
void AppendCleanValue(std::string& line, std::string_view value)
{
    if (value.size() > 2) {
        if (value.front() == '"')
            value.remove_prefix(1);
        if (value.back() == '"')
            value.remove_suffix(1);
    }
    if (!MayDecode(value)) {
        line.append(value);
        return;
    }
    const size_t start = line.size();
    line.resize(start + value.size());
    char* const end = DecodeInto(line.data() + start, value);
    line.resize(size_t(end - line.data()));
}

// The value that a name of nameLength bytes finds in line, cleaned, as "name=" + value under
// the given name; the value part is empty when nothing is left of it.
std::string CleanLine(std::string_view name, std::string_view found, size_t nameLength)
{
    std::string line;
    line.reserve(name.size() + 1 + found.size());
    line.append(name).append(1, '=');
    if (nameLength + 1 < found.size())
        AppendCleanValue(line, found.substr(nameLength + 1));
    return line;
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
        if (found < 0) {
            ++index;  // a line without "=" finds nothing: its value is empty, nothing to remove
            continue;
        }
        std::string line = CleanLine(name, list.Strings(found), name.size());
        if (line.size() == name.size() + 1) {
            list.Delete(found);
            if (found > index)
                ++index;
        } else {
            list.SetValue(name, std::string_view(line).substr(name.size() + 1));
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
        std::string line = CleanLine(name, lines[size_t(found)], name.size());
        if (line.size() == name.size() + 1) {
            index.Remove(found);
            removedAny = true;
        } else {
            lines[size_t(found)] = std::move(line);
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
    const char* const data = attributes.data();
    const char* const end = data + attributes.size();
    for (size_t i = 0;; ++i) {
        // Only a blank, a quote, a line break or a NUL matters here, all of them 0x22 or below.
        i = size_t(bytescan::FindAtMost(data + i, end, '"') - data);
        const bool atEnd = i == attributes.size();
        if (!atEnd) {
            const char c = data[i];
            if (c == '"')
                inQuotes = !inQuotes;
            else if (c == '\r' || c == '\n' || c == 0)
                return false;
            if (c != ' ' || inQuotes)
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
        if (atEnd)
            break;
    }
    list.Reserve(count);
    // Every name finds its own line, so each line is cleaned on its own.
    for (size_t i = 0; i < count; ++i) {
        std::string line = CleanLine(lines[i].substr(0, nameLengths[i]), lines[i], nameLengths[i]);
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

    // A blank outside double quotes ends a line.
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

} // namespace pelmora
