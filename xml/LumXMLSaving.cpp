// Writing the tree as XML: entity encoding, tag texts, the indented element tree, the files.
#include "LumXMLParser.h"

#include "xml/AttributeIndex.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n";

bool IsTrimmedEmpty(std::string_view text)
{
    for (unsigned char c : text)
        if (c > 32)
            return false;
    return true;
}

void AppendBlanks(std::string& out, int count)
{
    if (count > 0)
        out.append(size_t(count), ' ');
}

// Bytes that encoding may replace: "&", "<", ">", the double quote, and CR (before LF).
struct SpecialBytes {
    bool table[256];
    constexpr SpecialBytes() : table()
    {
        table[int('&')] = table[int('<')] = table[int('>')] = table[int('"')] = true;
        table[int('\r')] = true;
    }
};
constexpr SpecialBytes kSpecial;

// The five replacements in their order give the same result as one pass: none of them
// inserts text that a later one would match.
void AppendEncoded(std::string& out, std::string_view text)
{
    const size_t n = text.size();
    size_t from = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!kSpecial.table[static_cast<unsigned char>(text[i])])
            continue;
        std::string_view replacement;
        size_t length = 1;
        switch (text[i]) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '"': replacement = "&quot;"; break;
        default:
            if (i + 1 < n && text[i + 1] == '\n') {
                replacement = "<br/>";
                length = 2;
            }
            break;
        }
        if (replacement.empty())
            continue;
        out.append(text.data() + from, i - from).append(replacement);
        from = i + length;
        i += length - 1;
    }
    out.append(text.data() + from, n - from);
}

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

// Follows symbolic links, so that saving replaces the file a link points to, not the link.
std::string ResolveLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return path;
        target.resize(size_t(n));
        if (!target.empty() && target[0] != '/') {
            const size_t slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                     target;
        }
        path = std::move(target);
    }
    return path;
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A new file beside the target, created exclusively, removed again unless committed.
class TTemporaryFile {
public:
    TTemporaryFile(const std::string& target, const std::string& fileName)
    {
        const size_t slash = target.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        FPath = dir + "." + base + ".XXXXXX";
        FHandle = ::mkstemp(FPath.data());
        if (FHandle < 0)
            throw EFCreateError(fileName);
        // Keep an existing target's permission bits; a new file gets the usual ones.
        struct stat st {};
        const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 0777)
                                                             : (0666 & ~CurrentUmask());
        ::fchmod(FHandle, mode);
    }
    ~TTemporaryFile()
    {
        if (FHandle >= 0)
            ::close(FHandle);
        if (!FCommitted)
            ::unlink(FPath.c_str());
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    int Handle() const { return FHandle; }

    // Flushes the bytes to disk and renames the file over target.
    void Commit(const std::string& target, const std::string& fileName)
    {
        if (::fsync(FHandle) != 0)
            throw EWriteError();
        const int handle = FHandle;
        FHandle = -1;
        if (::close(handle) != 0)
            throw EWriteError();
        if (::rename(FPath.c_str(), target.c_str()) != 0)
            throw EFCreateError(fileName);
        FCommitted = true;
        SyncDirectoryOf(target);
    }

private:
    static void SyncDirectoryOf(const std::string& target)
    {
        const size_t slash = target.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    std::string FPath;
    int FHandle = -1;
    bool FCommitted = false;
};

} // namespace

// About the size of the saved tree, a little above it for texts without entities: one
// allocation up front instead of a series of growing copies (each touching fresh pages).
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
        total += 2 * (indent + item->FName.size() + separator) + 5;
        for (const std::string& line : item->Attributes().Lines())
            total += line.size() + 4;
        total += indent + step + item->FText.size() + item->FText.size() / 8 + separator;
        for (const TXMLItem* child : item->FItems)
            work.emplace_back(child, indent + step);
    }
    return total;
}

std::string EncodeEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendEncoded(out, text);
    return out;
}

std::string TXMLItem::GetTagText() const
{
    std::string out;
    AppendTagText(out);
    return out;
}

void TXMLItem::AppendTagText(std::string& out) const
{
    out.append(FName);
    const TStringList& attributes = Attributes();
    const int count = attributes.Count();
    if (count <= kIndexedAttributeLines) {
        for (int i = 0; i < count; ++i) {
            const std::string name = attributes.Names(i);
            out.append(" ").append(name).append("=\"");
            AppendEncoded(out, attributes.Values(name));
            out.append("\"");
        }
        return;
    }
    // Long lists: each name's first line comes from an index instead of a scan.
    const std::vector<std::string>& lines = attributes.Lines();
    TAttributeIndex index(lines);
    const int firstUnnamed = index.Find(std::string_view());
    for (int i = 0; i < count; ++i) {
        const std::string& line = lines[size_t(i)];
        const size_t eq = line.find('=');
        const std::string_view name =
            eq == std::string::npos ? std::string_view() : std::string_view(line).substr(0, eq);
        const int found = eq == std::string::npos ? firstUnnamed : index.FirstOfName(i);
        out.append(" ").append(name).append("=\"");
        if (found >= 0 && name.size() + 1 < lines[size_t(found)].size())
            AppendEncoded(out, std::string_view(lines[size_t(found)]).substr(name.size() + 1));
        out.append("\"");
    }
}

std::string TXMLItem::AsString(int indent)
{
    std::string out;
    WriteTo(out, indent);
    return out;
}

void TXMLItem::WriteTo(std::string& out, int indent)
{
    // Writes the opening of item; false when it was written whole as an empty tag.
    const auto open = [&out](TXMLItem* item, int n) {
        const std::string_view separator = item->FCrLfInAsString ? "\r\n" : "";
        const bool noText = IsTrimmedEmpty(item->FText);
        AppendBlanks(out, n);
        out.push_back('<');
        item->AppendTagText(out);
        if (noText && item->FItems.empty()) {
            out.append("/>").append(separator);
            return false;
        }
        out.append(">").append(separator);
        if (!noText) {
            AppendBlanks(out, n + (item->FCrLfInAsString ? 2 : 0));
            AppendEncoded(out, item->FText);
            out.append(separator);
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
    if (open(this, indent))
        stack.push_back({this, indent, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        TXMLItem* const item = frame.item;
        if (frame.next < item->FItems.size()) {
            TXMLItem* child = item->FItems[frame.next++];
            child->SetCrLfInAsString(item->FCrLfInAsString);
            const int childIndent = frame.indent + (item->FCrLfInAsString ? 2 : 0);
            if (open(child, childIndent))
                stack.push_back({child, childIndent, 0});
            continue;
        }
        AppendBlanks(out, frame.indent);
        out.append("</").append(item->FName).append(">");
        if (item->FCrLfInAsString)
            out.append("\r\n");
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
    std::string body;
    body.reserve(EstimateSavedSize(*FRoot));
    FRoot->WriteTo(body, 2);
    stream.WriteBuffer(std::move(body));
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
    const std::string target = ResolveLinks(fileName);
    TTemporaryFile file(target, fileName);
    if (!AllowSave())
        return;
    THandleStream stream(file.Handle());
    WriteDocument(stream, HasStyleSheetExtension(fileName));
    file.Commit(target, fileName);
    if (FOnSaved)
        FOnSaved(this);
}

} // namespace pelmora
