#include "feed/LocalSource.h"

#include "feed/FeedText.h"
#include "feed/Utf16Document.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "xml/LumXMLParser.h"

#include <utility>

namespace pelmora {

namespace {

// How much of a document is read to find its form and its declaration.
constexpr int64_t kHeadBytes = 1024;

// As LoadFromFile does: a line too long for the window loads again with the whole stream.
void LoadWithRetry(TLumXMLParser& parser, TStream& stream)
{
    try {
        parser.LoadFromStream(stream);
    } catch (const EParserError&) {
        stream.SetPosition(0);
        parser.Root()->LoadWholeStream(stream);
    }
}

// The first bytes of stream, which is then back at its start.
std::string HeadOf(TStream& stream)
{
    std::string head(size_t(kHeadBytes), '\0');
    int64_t got = 0;
    while (got < kHeadBytes) {
        const int64_t read = stream.Read(head.data() + got, kHeadBytes - got);
        if (read <= 0)
            break;
        got += read;
    }
    head.resize(size_t(got));
    stream.SetPosition(0);
    return head;
}

} // namespace

TLocalSource RefusedSource(TTransferFailure failure, std::string why)
{
    TLocalSource source;
    source.Failure = failure;
    source.Why = std::move(why);
    return source;
}

TLocalSource OpenedSource(int handle, int64_t size)
{
    TLocalSource source;
    source.Handle = handle;
    source.Size = size;
    return source;
}

std::string LoadLocalFile(TLumXMLParser& parser, const std::string& path, int64_t maxBytes)
{
    const TLocalSource source = OpenLocalSource(path, maxBytes);
    if (source.Handle < 0) {
        if (source.Failure == TTransferFailure::FileNotFound)
            throw EFOpenError(path);
        throw Exception(FailureStatusText(source.Failure));
    }
    THandleStream file(source.Handle, true);
    const std::string head = HeadOf(file);
    const TDocumentForm form = DocumentFormOf(head);
    if (form == TDocumentForm::Utf32)
        throw Exception(kUtf32Message);
    if (form == TDocumentForm::Bytes) {
        LoadWithRetry(parser, file);
        return DeclaredCharset(head);
    }
    TMemoryStream converted;
    WriteUtf16AsUtf8(file, converted, form);
    converted.SetPosition(0);
    LoadWithRetry(parser, converted);
    return DeclaredCharset(std::string_view(converted.Bytes()).substr(0, size_t(kHeadBytes)));
}

} // namespace pelmora
