// Writing the tree as XML: entity encoding, tag texts, the indented element tree, the files.
#include "ParserComponent.h"

#include "xml/AttributeIndex.h"
#include "xml/Entities.h"
#include "xml/TextRules.h"

#include "platform/Exceptions.h"
#include "platform/ReplacingFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace pelmora {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n";

// Writes into a buffer of its own through a pointer, which is never filled before it is
// written, so appending needs no size updates and no zeroing.
class TSaveWriter {
public:
    explicit TSaveWriter(size_t capacity = 256) { Grow(capacity); }
    TSaveWriter(const TSaveWriter&) = delete;
    TSaveWriter& operator=(const TSaveWriter&) = delete;

    std::string_view Bytes() const { return {FData.get(), FUsed}; }

    void Append(std::string_view bytes)
    {
        if (bytes.empty())
            return;  // an empty view may have no data pointer at all
        std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
        FUsed += bytes.size();
    }
    void Append(char c)
    {
        *Room(1) = c;
        ++FUsed;
    }
    void Blanks(int count)
    {
        if (count <= 0)
            return;
        // Indents are short: sixteen blanks stored at once, reaching into the room's end.
        static constexpr char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                             ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        char* d = Room(size_t(count) + 16);
        if (count <= 16)
            std::memcpy(d, kBlanks, 16);
        else
            std::memset(d, ' ', size_t(count));
        FUsed += size_t(count);
    }
    // The text is written into room made for its worst case (no replacement adds more than
    // five bytes), or, where the buffer would have to grow for that, for its exact need.
    void Encoded(std::string_view text)
    {
        size_t room = 6 * text.size() + 16;
        if (FCapacity - FUsed < room)
            room = text.size() + 5 * CountEncodable(text) + 16;
        char* const start = Room(room);
        FUsed += size_t(EncodeInto(start, text) - start);
    }

private:
    char* Room(size_t count)
    {
        if (FCapacity - FUsed < count)
            Grow(std::max(FUsed + count, 2 * FCapacity));
        return FData.get() + FUsed;
    }
    void Grow(size_t capacity)
    {
        std::unique_ptr<char[]> data(new char[capacity]);
        if (FUsed > 0)
            std::memcpy(data.get(), FData.get(), FUsed);
        FData = std::move(data);
        FCapacity = capacity;
    }

    std::unique_ptr<char[]> FData;
    size_t FUsed = 0;
    size_t FCapacity = 0;
};

// What the extension test of SaveToFile sees: from the last "." on, unless a backslash or a
// colon follows it.
bool HasStyleSheetExtension(std::string_view fileName)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = fileName.substr(dot);
    if (extension.find_first_of("\\:") != std::string_view::npos)
        return false;
    if (extension.size() != 4)
        return false;
    const char* upper = ".XSL";
    for (size_t i = 0; i < 4; ++i) {
        char c = extension[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (c != upper[i])
            return false;
    }
    return true;
}

} // namespace

// The element tree's bytes, item by item.
class TTreeWriter {
public:
    static void Write(TXMLItem& root, int indent, TSaveWriter& out);
    // GetTagText's bytes: the name, then ` name="value"` for each attribute line.
    static void WriteTagText(const TXMLItem& item, TSaveWriter& out);
};

void TTreeWriter::WriteTagText(const TXMLItem& item, TSaveWriter& out)
{
    out.Append(item.Name());
    const TStringList& attributes = item.Attributes();
    if (attributes.Count() == 0)
        return;
    const std::vector<std::string>& lines = attributes.Lines();
    // Long lists: each name's first line comes from an index instead of a scan.
    std::optional<TAttributeIndex> index;
    if (attributes.Count() > kIndexedAttributeLines)
        index.emplace(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t eq = line.find('=');
        const std::string_view name = line.substr(0, eq == std::string::npos ? 0 : eq);
        // The value comes from the first line of that name, as a lookup finds it.
        int found = 0;
        if (index)
            found = eq == std::string::npos ? index->FindUnnamed() : index->FirstOfName(int(i));
        else if (eq == std::string::npos || i > 0)
            found = attributes.IndexOfName(name);
        out.Append(' ');
        out.Append(name);
        out.Append("=\"");
        if (found >= 0 && name.size() + 1 < lines[size_t(found)].size())
            out.Encoded(std::string_view(lines[size_t(found)]).substr(name.size() + 1));
        out.Append('"');
    }
}


// About the size of the saved tree, above it unless texts are mostly special bytes: one
// allocation up front instead of a series of growing copies; room never written is never
// touched, so reserving generously costs no memory.
size_t TLumXMLParser::EstimateSavedSize(const TXMLItem& root)
{
    const size_t step = root.FCrLfInAsString ? 2 : 0;
    const size_t separator = root.FCrLfInAsString ? 2 : 0;
    size_t total = 0;
    std::vector<std::pair<const TXMLItem*, size_t>> work{{&root, 2}};
    while (!work.empty()) {
        const auto [item, indent] = work.back();
        work.pop_back();
        // Opening and closing tag with their indents and separators, then the text line.
        total += 2 * (indent + item->FNameLength + separator) + 5;
        for (const std::string& line : item->Attributes().Lines())
            total += line.size() + 4;
        total += indent + step + item->FTextLength + item->FTextLength / 2 + separator;
        TXMLItem* const* const children = item->Children();
        for (uint32_t i = 0; i < item->FCount; ++i)
            work.emplace_back(children[i], indent + step);
    }
    return total;
}

std::string TXMLItem::GetTagText() const
{
    std::string out;
    AppendTagText(out);
    return out;
}

void TXMLItem::AppendTagText(std::string& out) const
{
    TSaveWriter writer;
    TTreeWriter::WriteTagText(*this, writer);
    out.append(writer.Bytes());
}

std::string TXMLItem::AsString(int indent)
{
    std::string out;
    WriteTo(out, indent);
    return out;
}

void TXMLItem::WriteTo(std::string& text, int indent)
{
    TSaveWriter out;
    TTreeWriter::Write(*this, indent, out);
    text.append(out.Bytes());
}

void TTreeWriter::Write(TXMLItem& root, int indent, TSaveWriter& out)
{
    // Writes the opening of item; false when it was written whole as an empty tag.
    const auto open = [&out](TXMLItem* item, int n) {
        const std::string_view separator = item->FCrLfInAsString ? "\r\n" : "";
        const bool noText = IsTrimmedEmpty(item->Text());
        out.Blanks(n);
        out.Append('<');
        WriteTagText(*item, out);
        if (noText && item->FCount == 0) {
            out.Append("/>");
            out.Append(separator);
            return false;
        }
        out.Append('>');
        out.Append(separator);
        if (!noText) {
            out.Blanks(n + (item->FCrLfInAsString ? 2 : 0));
            out.Encoded(item->Text());
            out.Append(separator);
        }
        return true;
    };

    // An explicit stack instead of recursion, so that any depth can be written.
    struct Frame {
        TXMLItem* item;
        int indent;
        size_t next;
    };
    std::vector<Frame> stack;
    if (open(&root, indent))
        stack.push_back({&root, indent, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        TXMLItem* const item = frame.item;
        if (frame.next < item->FCount) {
            TXMLItem* child = item->Children()[frame.next++];
            child->SetCrLfInAsString(item->FCrLfInAsString);
            const int childIndent = frame.indent + (item->FCrLfInAsString ? 2 : 0);
            if (open(child, childIndent))
                stack.push_back({child, childIndent, 0});
            continue;
        }
        out.Blanks(frame.indent);
        out.Append("</");
        out.Append(item->Name());
        out.Append(item->FCrLfInAsString ? std::string_view(">\r\n") : std::string_view(">"));
        stack.pop_back();
    }
}

bool TLumXMLParser::AllowSave()
{
    bool allow = true;
    if (FBeforeSave)
        FBeforeSave(this, allow);
    return allow;
}

void TLumXMLParser::WriteDocument(TStream& stream, bool isStyleSheet)
{
    std::string head(kDeclaration);
    if (!isStyleSheet && !IsTrimmedEmpty(FStyleSheet))
        head.append("<?xml-stylesheet type=\"text/xsl\" href=\"")
            .append(FStyleSheet)
            .append("\"?>\r\n");
    stream.WriteBuffer(head);
    TSaveWriter body(EstimateSavedSize(*FRoot));
    TTreeWriter::Write(*FRoot, 2, body);
    stream.WriteBuffer(body.Bytes().data(), int64_t(body.Bytes().size()));
}

void TLumXMLParser::SaveToStream(TStream& stream, bool isStyleSheet)
{
    if (!AllowSave())
        return;
    WriteDocument(stream, isStyleSheet);
    if (FOnSaved)
        FOnSaved(this);
}

void TLumXMLParser::SaveToFile(const std::string& fileName)
{
    // The document goes to a new file that replaces the old one only once it is complete,
    // so a veto, a full disk or an exception never costs the user the file they had.
    TReplacingFile file(fileName);
    if (!AllowSave())
        return;
    THandleStream stream(file.Handle());
    WriteDocument(stream, HasStyleSheetExtension(fileName));
    file.Commit();
    if (FOnSaved)
        FOnSaved(this);
}

} // namespace pelmora
