// Writing the tree as XML: entity encoding, tag texts, the indented element tree, the files.
#include "ParserComponent.h"

#include "xml/AttributeIndex.h"
#include "xml/ByteScan.h"
#include "xml/Entities.h"
#include "xml/TextRules.h"

#include "platform/Exceptions.h"
#include "platform/ReplacingFile.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace pelmora {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n";
constexpr std::string_view kStyleSheetOpen = "<?xml-stylesheet type=\"text/xsl\" href=\"";
constexpr std::string_view kStyleSheetClose = "\"?>\r\n";

// Writes into a buffer of its own through a pointer, so appending needs no size updates; the
// buffer's room is never filled, so each byte of the output is written once.
class TSaveWriter {
public:
    explicit TSaveWriter(size_t capacity = 0) : FData(capacity) {}
    TSaveWriter(const TSaveWriter&) = delete;
    TSaveWriter& operator=(const TSaveWriter&) = delete;

    std::string_view Bytes() const { return FData.View(); }
    // The bytes written, handed over uncopied; the writer is left empty.
    TByteBuffer Take() { return std::move(FData); }

    void Append(std::string_view bytes)
    {
        if (bytes.empty())
            return;  // an empty view may have no data pointer at all
        std::memcpy(FData.Room(bytes.size()), bytes.data(), bytes.size());
        FData.SetSize(FData.Size() + bytes.size());
    }
    void Append(char c)
    {
        *FData.Room(1) = c;
        FData.SetSize(FData.Size() + 1);
    }
    // Indent blanks, the encoded text, then CR LF when lineEnd is true.
    void Encoded(std::string_view text, int indent, bool lineEnd)
    {
        const size_t blanks = size_t(std::max(indent, 0));
        char* d = PutBlanks(EncodedRoom(text, blanks + 16 + 2), blanks);
        d = EncodeInto(d, text);
        std::memcpy(d, "\r\n", 2);
        Written(d + (lineEnd ? 2 : 0));
    }
    // ` name="value"` with the value encoded.
    void Attribute(std::string_view name, std::string_view value)
    {
        char* d = EncodedRoom(value, name.size() + 4);
        *d = ' ';
        d = bytescan::CopyFew(d + 1, name.data(), name.size());
        std::memcpy(d, "=\"", 2);
        d = EncodeInto(d + 2, value);
        *d = '"';
        Written(d + 1);
    }
    // At least count bytes to write into, then Written with the end of what was written.
    char* Room(size_t count) { return FData.Room(count); }
    void Written(const char* end) { FData.SetSize(size_t(end - FData.Data())); }

    // Indents are short: sixteen blanks stored at once, reaching into the room's end.
    static char* PutBlanks(char* d, size_t count)
    {
        static constexpr char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                             ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        if (count <= 16)
            std::memcpy(d, kBlanks, 16);
        else
            std::memset(d, ' ', count);
        return d + count;
    }

private:
    // Room for fixed bytes and text encoded: made for its worst case (no replacement adds more
    // than five bytes), or, where the room reserved so far is too small for that, for its
    // exact need.
    char* EncodedRoom(std::string_view text, size_t fixed)
    {
        fixed += kEncodeScratch;
        size_t room = fixed + 6 * text.size();
        if (FData.Capacity() - FData.Size() < room)
            room = fixed + text.size() + 5 * CountEncodable(text);
        return FData.Room(room);
    }

    TByteBuffer FData;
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
    // GetTagText's bytes: the name, then the attributes.
    static void WriteTagText(const TXMLItem& item, TSaveWriter& out)
    {
        out.Append(item.Name());
        if (HasAttributes(item))
            WriteAttributes(item, out);
    }

private:
    // The item's text as saving writes it: the one place where a save fetches a text.
    static std::string_view SavedText(const TXMLItem& item) { return item.Text(); }
    // True when the text trimmed is empty; most texts start with a byte that decides it.
    static bool IsBlank(std::string_view text)
    {
        return text.empty() || (static_cast<unsigned char>(text[0]) <= 32 && IsTrimmedEmpty(text));
    }
    static bool HasAttributes(const TXMLItem& item)
    {
        // Asking for the list parses a loaded tag's waiting attribute bytes.
        return item.FAttributes != 0 && item.Attributes().Count() > 0;
    }
    // ` name="value"` for each attribute line.
    static void WriteAttributes(const TXMLItem& item, TSaveWriter& out);
    // Indent blanks, then "<" (or "</" for an end tag) and the name; room as PutTagRoom gives.
    static char* PutTagStart(char* d, const TXMLItem& item, size_t blanks, bool end)
    {
        d = TSaveWriter::PutBlanks(d, blanks);
        d[0] = '<';
        d[1] = '/';
        d += end ? 2 : 1;
        // A short name is its slot's eight bytes stored whole, reaching into the room's end.
        if (item.FNameLength <= TXMLItem::kShortName) {
            std::memcpy(d, item.FNameSlot, TXMLItem::kShortName);
            return d + item.FNameLength;
        }
        return bytescan::CopyFew(d, item.NameBytes(), item.FNameLength);
    }
    // The room a tag start, its end (four bytes at most) and what is stored past them need.
    static size_t PutTagRoom(const TXMLItem& item, size_t blanks)
    {
        return blanks + item.FNameLength + 40;
    }
    // The first length bytes of end, four of them stored whole; room as PutTagRoom gives.
    static char* PutEnd(char* d, const char* end, size_t length)
    {
        std::memcpy(d, end, 4);
        return d + length;
    }
    // Writes the opening of item at indent (its whole element when it is empty, with its
    // text); false when it was written whole.
    static bool Open(TXMLItem& item, int indent, TSaveWriter& out);
    // Writes the end tag of item at indent.
    static void Close(const TXMLItem& item, int indent, TSaveWriter& out)
    {
        const size_t blanks = size_t(std::max(indent, 0));
        char* d = PutTagStart(out.Room(PutTagRoom(item, blanks)), item, blanks, true);
        out.Written(PutEnd(d, ">\r\n", item.FCrLfInAsString ? 3 : 1));
    }
};

inline bool TTreeWriter::Open(TXMLItem& item, int indent, TSaveWriter& out)
{
    const bool crlf = item.FCrLfInAsString;
    const std::string_view text = SavedText(item);
    const bool noText = IsBlank(text);
    const bool empty = noText && item.FCount == 0;
    const size_t blanks = size_t(std::max(indent, 0));
    char* d = PutTagStart(out.Room(PutTagRoom(item, blanks)), item, blanks, false);
    if (HasAttributes(item)) {
        out.Written(d);
        WriteAttributes(item, out);
        d = out.Room(8);
    }
    if (empty) {
        out.Written(PutEnd(d, "/>\r\n", crlf ? 4 : 2));
        return false;
    }
    out.Written(PutEnd(d, ">\r\n", crlf ? 3 : 1));
    if (!noText)
        out.Encoded(text, indent + (crlf ? 2 : 0), crlf);
    return true;
}

void TTreeWriter::WriteAttributes(const TXMLItem& item, TSaveWriter& out)
{
    const TStringList& attributes = item.Attributes();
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
        std::string_view value;
        if (found >= 0 && name.size() + 1 < lines[size_t(found)].size())
            value = std::string_view(lines[size_t(found)]).substr(name.size() + 1);
        out.Attribute(name, value);
    }
}


// About the size of the saved tree from the bytes its store holds, without a walk over its items:
// an item takes more room there than its tags, indents and usual attributes at a usual depth,
// and texts grow by half at most unless they are mostly special bytes. Deep trees, dense texts
// and long attribute lists (kept outside the store) need more, which the writer grows to; room
// never written is never touched, so reserving generously costs no memory.
size_t TLumXMLParser::EstimateSavedSize(const TXMLItem& root)
{
    if (root.FStore == nullptr)
        return 256;  // a tree without a store has no children, long name or text
    const size_t held = root.FStore->BytesHeld();
    return held + held / 2;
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
    TSaveWriter out;
    TTreeWriter::Write(*this, indent, out);
    return std::string(out.Bytes());
}

void TXMLItem::WriteTo(std::string& text, int indent)
{
    TSaveWriter out;
    TTreeWriter::Write(*this, indent, out);
    text.append(out.Bytes());
}

void TTreeWriter::Write(TXMLItem& root, int indent, TSaveWriter& out)
{
    // An explicit stack instead of recursion, so that any depth can be written.
    struct Frame {
        TXMLItem* item;
        int indent;
        size_t next;
    };
    std::vector<Frame> stack;
    if (Open(root, indent, out))
        stack.push_back({&root, indent, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        TXMLItem* const item = frame.item;
        if (frame.next < item->FCount) {
            TXMLItem* child = item->Children()[frame.next++];
            // Stored only when it changes, so an item already right is not written to.
            if (child->FCrLfInAsString != item->FCrLfInAsString)
                child->SetCrLfInAsString(item->FCrLfInAsString);
            const int childIndent = frame.indent + (item->FCrLfInAsString ? 2 : 0);
            if (Open(*child, childIndent, out))
                stack.push_back({child, childIndent, 0});
            continue;
        }
        Close(*item, frame.indent, out);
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
    const bool styleSheet = !isStyleSheet && !IsTrimmedEmpty(FStyleSheet);
    const size_t headRoom = kDeclaration.size() + kStyleSheetOpen.size() + FStyleSheet.size() +
                            kStyleSheetClose.size();
    TSaveWriter out(headRoom + EstimateSavedSize(*FRoot));
    out.Append(kDeclaration);
    if (styleSheet) {
        out.Append(kStyleSheetOpen);
        out.Append(FStyleSheet);
        out.Append(kStyleSheetClose);
    }
    const size_t head = out.Bytes().size();
    TTreeWriter::Write(*FRoot, 2, out);
    // One buffer for head and tree, which an empty memory stream takes over uncopied.
    stream.WriteBuffer(out.Take(), head);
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
    // No load opens the file while it is being replaced, and none may be reading it now.
    file.LockTarget();
    if (!AllowSave())
        return;
    THandleStream stream(file.Handle());
    WriteDocument(stream, HasStyleSheetExtension(fileName));
    file.Commit();
    if (FOnSaved)
        FOnSaved(this);
}

} // namespace pelmora
