// Local sources: the checks that let only a regular file within
// the cap be read (a folder, FIFO, socket or device refused at once, without waiting), and the
// local file loaded as pelmora-feed loads it.
#include "feed/LocalSource.h"
#include "feed/FeedListing.h"
#include "feed/Transfer.h"
#include "feed/Utf16Document.h"
#include "platform/Exceptions.h"
#include "tests/support/SampleFeeds.h"
#include "tests/support/ScratchDirectory.h"
#include "xml/LumXMLParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace pelmora {
namespace {

using testsupport::SamplePath;
using testsupport::TScratchDirectory;
using testsupport::WriteAll;

// A place for the odd sources, each made by a case.
class LocalSource : public ::testing::Test {
protected:
    TScratchDirectory Dir;
};

// A file of size bytes that takes no room on disk.
std::string SparseFile(const TScratchDirectory& dir, const std::string& name, uintmax_t size)
{
    const std::string path = dir.File(name);
    std::ofstream(std::filesystem::u8path(path)).put('<');
    std::filesystem::resize_file(std::filesystem::u8path(path), size);
    return path;
}

struct TSourceCase {
    const char* Name;
    // Makes the source in the folder and gives its path.
    std::function<std::string(const TScratchDirectory&)> Make;
    TTransferFailure Failure;
};

void PrintTo(const TSourceCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class LocalSourceKinds : public LocalSource, public ::testing::WithParamInterface<TSourceCase> {};

TEST_P(LocalSourceKinds, OpensOnlyARegularFileWithinTheCap)
{
    const std::string path = GetParam().Make(Dir);
    const TLocalSource source = OpenLocalSource(path, kMaxDownloadBytes);
    EXPECT_EQ(source.Failure, GetParam().Failure) << source.Why;
    EXPECT_EQ(source.Handle >= 0, GetParam().Failure == TTransferFailure::None);
    CloseLocalSource(source.Handle);
}

// The same through a transfer of the file: address, which fails at its start.
TEST_P(LocalSourceKinds, TransferOfItsAddressEndsAsTheCheckSays)
{
    const std::string path = GetParam().Make(Dir);
    std::string address = "file://" + path;
    if (path.size() > 2 && path[1] == ':') {
        address = "file:///" + path; // a drive's path, as file:///C:/x
        std::replace(address.begin(), address.end(), '\\', '/');
    } else if (!path.starts_with("/")) {
        GTEST_SKIP() << "no file: address for " << path;
    }
    TTransfer transfer(address, Dir.File("local.xml"));
    transfer.Start();
    while (transfer.Advance(20) == TTransferState::Running) {
    }
    EXPECT_EQ(transfer.Failure(), GetParam().Failure) << transfer.Error();
    EXPECT_EQ(transfer.State(), GetParam().Failure == TTransferFailure::None
                                    ? TTransferState::Done
                                    : TTransferState::Failed);
}

const TSourceCase kSourceCases[] = {
    {"RegularFile", [](const auto& dir) { return dir.Write("a.xml", "<rss/>"); },
     TTransferFailure::None},
    {"EmptyFile", [](const auto& dir) { return dir.Write("a.xml", ""); },
     TTransferFailure::None},
    {"Missing", [](const auto& dir) { return dir.File("absent.xml"); },
     TTransferFailure::FileNotFound},
    {"Folder",
     [](const auto& dir) {
         std::filesystem::create_directory(std::filesystem::u8path(dir.File("folder")));
         return dir.File("folder");
     },
     TTransferFailure::NotRegularFile},
    // Judged by its size, never read: 3 GB would take long.
    {"SparseOverTheCap",
     [](const auto& dir) { return SparseFile(dir, "big.xml", uintmax_t(3) << 30); },
     TTransferFailure::TooLarge},
    {"OneByteOverTheCap",
     [](const auto& dir) { return SparseFile(dir, "big.xml", uintmax_t(kMaxDownloadBytes) + 1); },
     TTransferFailure::TooLarge},
#if !defined(_WIN32)
    {"Fifo",
     [](const auto& dir) {
         const std::string path = dir.File("fifo");
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
     },
     TTransferFailure::NotRegularFile},
    {"LinkToAFifo",
     [](const auto& dir) {
         const std::string fifo = dir.File("fifo");
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         std::filesystem::create_symlink(fifo, dir.File("link.xml"));
         return dir.File("link.xml");
     },
     TTransferFailure::NotRegularFile},
    {"LinkToARegularFile",
     [](const auto& dir) {
         std::filesystem::create_symlink(dir.Write("a.xml", "<rss/>"), dir.File("link.xml"));
         return dir.File("link.xml");
     },
     TTransferFailure::None},
    {"Socket",
     [](const auto& dir) {
         const std::string path = dir.File("socket");
         const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         EXPECT_EQ(::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(handle); // the name stays
         return path;
     },
     TTransferFailure::NotRegularFile},
    {"DevNull", [](const auto&) { return std::string("/dev/null"); },
     TTransferFailure::NotRegularFile},
    {"DevUrandom", [](const auto&) { return std::string("/dev/urandom"); },
     TTransferFailure::NotRegularFile},
    {"Terminal", [](const auto&) { return std::string("/dev/tty"); },
     TTransferFailure::NotRegularFile},
#else
    {"Nul", [](const auto&) { return std::string("NUL"); }, TTransferFailure::NotRegularFile},
    {"NulInAFolder", [](const auto& dir) { return dir.File("nul.xml"); },
     TTransferFailure::NotRegularFile},
    {"Com1", [](const auto&) { return std::string("COM1"); },
     TTransferFailure::NotRegularFile},
    {"Console", [](const auto&) { return std::string("CON"); },
     TTransferFailure::NotRegularFile},
    {"Pipe", [](const auto&) { return std::string("\\\\.\\pipe\\pelmora-test"); },
     TTransferFailure::NotRegularFile},
    {"DeviceNamespace", [](const auto&) { return std::string("\\\\.\\C:"); },
     TTransferFailure::NotRegularFile},
    {"LongPathToARegularFile",
     [](const auto& dir) {
         std::string path = dir.Write("a.xml", "<rss/>");
         for (char& c : path)
             if (c == '/')
                 c = '\\';
         return "\\\\?\\" + path;
     },
     TTransferFailure::None},
#endif
};

INSTANTIATE_TEST_SUITE_P(Kinds, LocalSourceKinds, ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LocalSource, OpenedFileIsReadFromItsStart)
{
    const std::string path = Dir.Write("a.xml", "<rss><channel/></rss>");
    const TLocalSource source = OpenLocalSource(path, kMaxDownloadBytes);
    ASSERT_GE(source.Handle, 0) << source.Why;
    EXPECT_EQ(source.Size, 21);
    CloseLocalSource(source.Handle);
}

TEST_F(LocalSource, TheCapComesFromTheCaller)
{
    const std::string path = Dir.Write("a.xml", "<rss/>");
    EXPECT_EQ(OpenLocalSource(path, 5).Failure, TTransferFailure::TooLarge);
    const TLocalSource source = OpenLocalSource(path, 6);
    EXPECT_EQ(source.Failure, TTransferFailure::None);
    CloseLocalSource(source.Handle);
}

// --- A local file loaded as pelmora-feed loads it. ---

std::string Utf16Le(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

TEST_F(LocalSource, LoadedFileIsListedWithItsDeclaredCharset)
{
    TLumXMLParser parser(nullptr);
    EXPECT_EQ(LoadLocalFile(parser, SamplePath("rss2-windows-1250.xml"), kMaxDownloadBytes),
              "windows-1250");
    EXPECT_EQ(ListFeed(*parser.Root()), testsupport::kWindows1250Rows);
}

TEST_F(LocalSource, Utf16FileIsLoadedAsUtf8)
{
    const std::string path = Dir.Write(
        "a.xml", Utf16Le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                         u"<rss><channel><title>Zprávy \U0001F600</title></channel></rss>"));
    TLumXMLParser parser(nullptr);
    EXPECT_EQ(LoadLocalFile(parser, path, kMaxDownloadBytes), "UTF-8");
    EXPECT_EQ(ListFeed(*parser.Root()),
              (std::vector<TFeedRow>{{"Zprávy \xF0\x9F\x98\x80", "", "", ""}}));
}

// Each refusal with its message, before the parser is touched.
struct TRefusalCase {
    const char* Name;
    std::function<std::string(const TScratchDirectory&)> Make;
    // Empty: "Cannot open file PATH".
    std::string Message;
};

void PrintTo(const TRefusalCase& testCase, std::ostream* out)
{
    *out << testCase.Name;
}

class LocalFileRefusals : public LocalSource,
                          public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(LocalFileRefusals, SayWhy)
{
    const std::string path = GetParam().Make(Dir);
    TLumXMLParser parser(nullptr);
    try {
        LoadLocalFile(parser, path, kMaxDownloadBytes);
        FAIL() << "no error raised";
    } catch (const Exception& error) {
        EXPECT_EQ(error.what(), GetParam().Message.empty() ? "Cannot open file " + path
                                                           : GetParam().Message);
    }
    EXPECT_EQ(parser.Root()->Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LocalFileRefusals,
    ::testing::Values(
        TRefusalCase{"Missing", [](const auto& dir) { return dir.File("absent.xml"); }, ""},
        TRefusalCase{"Folder", [](const auto& dir) { return dir.Path(); },
                     "Zdroj není obyčejný soubor"},
        TRefusalCase{"OverTheCap",
                     [](const auto& dir) {
                         return SparseFile(dir, "big.xml", uintmax_t(3) << 30);
                     },
                     "Soubor je příliš velký"},
        TRefusalCase{"Utf32",
                     [](const auto& dir) {
                         return dir.Write("a.xml", std::string("\xFF\xFE\0\0<\0\0\0", 8));
                     },
                     kUtf32Message}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
