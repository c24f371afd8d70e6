// The platform core: attribute lines, exceptions, streams, components, locale comparison, large
// blocks.
#include "platform/AsciiText.h"
#include "platform/Component.h"
#include "platform/Exceptions.h"
#include "platform/LocaleCompare.h"
#include "platform/LocaleSortKey.h"
#include "platform/Memory.h"
#include "platform/ReplacingFile.h"
#include "platform/Streams.h"
#include "platform/StringList.h"

#include "tests/support/EngineTestSupport.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
// Windows' own macros of these names would hide the component's constants.
#undef S_OK
#undef E_NOINTERFACE
#else
#include <langinfo.h>
#include <locale.h>
#include <sys/mman.h>
#endif

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using enginetest::MessageOf;
using pelmora::TStringList;

TStringList ListOf(const std::vector<std::string>& lines)
{
    TStringList list;
    for (const auto& line : lines)
        list.Add(line);
    return list;
}

// --- Attribute lines ---------------------------------------------------------------------

// The ASCII rules: only A-Z fold, only 0-9, a-f and A-F are hex digits, whatever the locale.
struct TAsciiCase {
    char Byte;
    char Lower;
    int HexValue;
};

class AsciiTextTest : public ::testing::TestWithParam<TAsciiCase> {};

TEST_P(AsciiTextTest, FoldsOnlyAsciiLettersAndReadsHexDigits)
{
    EXPECT_EQ(pelmora::AsciiLower(GetParam().Byte), GetParam().Lower);
    EXPECT_EQ(pelmora::HexDigitValue(GetParam().Byte), GetParam().HexValue);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, AsciiTextTest,
    ::testing::Values(TAsciiCase{'A', 'a', 10}, TAsciiCase{'F', 'f', 15}, TAsciiCase{'G', 'g', -1},
                      TAsciiCase{'Z', 'z', -1}, TAsciiCase{'a', 'a', 10}, TAsciiCase{'f', 'f', 15},
                      TAsciiCase{'g', 'g', -1}, TAsciiCase{'0', '0', 0}, TAsciiCase{'9', '9', 9},
                      TAsciiCase{'@', '@', -1}, TAsciiCase{'[', '[', -1}, TAsciiCase{'/', '/', -1},
                      TAsciiCase{':', ':', -1}, TAsciiCase{'`', '`', -1},
                      TAsciiCase{'\xC9', '\xC9', -1}, TAsciiCase{'\0', '\0', -1}));

TEST(AsciiTextTest, SameAsciiTextIgnoresOnlyTheCaseOfAsciiLetters)
{
    EXPECT_TRUE(pelmora::SameAsciiText("Content-Location:", "content-location:"));
    EXPECT_FALSE(pelmora::SameAsciiText("\xC9", "\xE9"));
    EXPECT_FALSE(pelmora::SameAsciiText("rss", "rss2"));
    EXPECT_FALSE(pelmora::SameAsciiText("[", "{"));
}

TEST(AsciiTextTest, AsciiLoweredLowersOnlyAsciiLetters)
{
    EXPECT_EQ(pelmora::AsciiLowered("HTTP://Example.ORG/A?B=Č"), "http://example.org/a?b=Č");
    EXPECT_EQ(pelmora::AsciiLowered("\xC9@[`{\0Z"s), "\xC9@[`{\0z"s);
    EXPECT_EQ(pelmora::AsciiLowered(""), "");
}

TEST(AsciiTextTest, TrimmedByDropsTheBlanksAtEitherEndOnly)
{
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    EXPECT_EQ(pelmora::TrimmedBy(" \t a b \t", space), "a b");
    EXPECT_EQ(pelmora::TrimmedBy("a\t", space), "a");
    EXPECT_EQ(pelmora::TrimmedBy("\na\n", space), "\na\n");
    EXPECT_EQ(pelmora::TrimmedBy(" \t ", space), "");
    EXPECT_EQ(pelmora::TrimmedBy("", space), "");
}

TEST(AsciiTextTest, StartsWithAsciiTextIgnoresOnlyTheCaseOfAsciiLetters)
{
    EXPECT_TRUE(pelmora::StartsWithAsciiText("FILE:///tmp/a", "file:"));
    EXPECT_TRUE(pelmora::StartsWithAsciiText("Feed:https://a", "feed:"));
    EXPECT_TRUE(pelmora::StartsWithAsciiText("file:", "FILE:"));
    EXPECT_TRUE(pelmora::StartsWithAsciiText("any", ""));
    EXPECT_FALSE(pelmora::StartsWithAsciiText("fil", "file:"));
    EXPECT_FALSE(pelmora::StartsWithAsciiText("\xC9x", "\xE9"));
    EXPECT_FALSE(pelmora::StartsWithAsciiText("file;", "file:"));
}

TEST(StringListTest, NameIsTheBytesBeforeTheFirstEquals)
{
    const TStringList list = ListOf({"a=1", "=x", "selected", "a=b=c", "", "Key = v"});
    const std::vector<std::string> expected = {"a", "", "", "a", "", "Key "};
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Names(i), expected[size_t(i)]) << "line " << i;
}

struct LookupCase {
    const char* name;
    std::vector<std::string> lines;
    std::string key;
    int index;
    std::string value;
    friend void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }
};

class StringListLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(StringListLookupTest, FindsTheFirstLineWithThatName)
{
    const TStringList list = ListOf(GetParam().lines);
    EXPECT_EQ(list.IndexOfName(GetParam().key), GetParam().index);
    EXPECT_EQ(list.Values(GetParam().key), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StringListLookupTest,
    ::testing::Values(
        LookupCase{"Exact", {"x=0", "a=1"}, "a", 1, "1"},
        LookupCase{"IgnoresCase", {"x=0", "HREF=u"}, "href", 1, "u"},
        LookupCase{"FirstOfDuplicatesWins", {"A=1", "a=2"}, "a", 0, "1"},
        LookupCase{"LineWithoutEqualsIsNeverFound", {"selected", "x=1"}, "selected", -1, ""},
        LookupCase{"EmptyNameFindsALeadingEquals", {"selected", "=v"}, "", 1, "v"},
        LookupCase{"EmptyNameIgnoresLinesWithoutEquals", {"selected", ""}, "", -1, ""},
        LookupCase{"ValueKeepsLaterEquals", {"a=b=c"}, "a", 0, "b=c"},
        LookupCase{"EmptyValue", {"a="}, "a", 0, ""},
        LookupCase{"PrefixIsNoMatch", {"ab=1"}, "a", -1, ""},
        LookupCase{"Missing", {"a=1"}, "b", -1, ""},
        LookupCase{"EmptyList", {}, "a", -1, ""}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

struct SetValueCase {
    const char* name;
    std::vector<std::string> before;
    std::string key;
    std::string value;
    std::vector<std::string> after;
    friend void PrintTo(const SetValueCase& c, std::ostream* out) { *out << c.name; }
};

class StringListSetValueTest : public ::testing::TestWithParam<SetValueCase> {};

TEST_P(StringListSetValueTest, ReplacesAppendsOrRemoves)
{
    TStringList list = ListOf(GetParam().before);
    list.SetValue(GetParam().key, GetParam().value);
    EXPECT_EQ(list.Lines(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StringListSetValueTest,
    ::testing::Values(
        SetValueCase{"ReplacesInPlaceInTheNewCase", {"x=0", "A=1", "y=2"}, "a", "9",
                     {"x=0", "a=9", "y=2"}},
        SetValueCase{"ReplacesOnlyTheFirst", {"a=1", "a=2"}, "a", "3", {"a=3", "a=2"}},
        SetValueCase{"AppendsWhenMissing", {"x=0"}, "z", "3", {"x=0", "z=3"}},
        SetValueCase{"LineWithoutEqualsGetsAnotherLine", {"selected"}, "selected", "1",
                     {"selected", "selected=1"}},
        SetValueCase{"EmptyValueRemoves", {"x=0", "A=1", "y=2"}, "a", "", {"x=0", "y=2"}},
        SetValueCase{"EmptyValueForMissingNameDoesNothing", {"x=0", "b"}, "b", "",
                     {"x=0", "b"}},
        SetValueCase{"EmptyNameEmptyValueRemovesLeadingEquals", {"x", "=", "y"}, "", "",
                     {"x", "y"}}),
    [](const ::testing::TestParamInfo<SetValueCase>& info) { return info.param.name; });

struct SetTextCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    friend void PrintTo(const SetTextCase& c, std::ostream* out) { *out << c.name; }
};

class StringListSetTextTest : public ::testing::TestWithParam<SetTextCase> {};

TEST_P(StringListSetTextTest, SplitsAtEveryKindOfBreak)
{
    TStringList list = ListOf({"stale=1"});
    list.SetText(GetParam().text);
    EXPECT_EQ(list.Lines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Text, StringListSetTextTest,
    ::testing::Values(
        SetTextCase{"Empty", "", {}},
        SetTextCase{"NoBreak", "a=1", {"a=1"}},
        SetTextCase{"CrLf", "a\r\nb", {"a", "b"}},
        SetTextCase{"LoneCr", "a\rb", {"a", "b"}},
        SetTextCase{"LoneLf", "a\nb", {"a", "b"}},
        SetTextCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
        SetTextCase{"TwoCrLfGiveAnEmptyLine", "a\r\n\r\nb", {"a", "", "b"}},
        SetTextCase{"TwoCrGiveAnEmptyLine", "a\r\rb", {"a", "", "b"}},
        SetTextCase{"TrailingCrLfAddsNoLine", "a\r\n", {"a"}},
        SetTextCase{"TrailingLfAddsNoLine", "a\n", {"a"}},
        SetTextCase{"TrailingCrAddsNoLine", "a\r", {"a"}},
        SetTextCase{"LoneBreakIsOneEmptyLine", "\n", {""}},
        SetTextCase{"BlanksStay", " a \t", {" a \t"}},
        SetTextCase{"NulEndsTheText", "a\r\nb\0c\nd"s, {"a", "b"}},
        SetTextCase{"LeadingNulGivesNothing", "\0a"s, {}}),
    [](const ::testing::TestParamInfo<SetTextCase>& info) { return info.param.name; });

TEST(StringListTest, IndexOutsideTheListRaisesListError)
{
    TStringList list = ListOf({"a", "b"});
    EXPECT_EQ(MessageOf<pelmora::EListError>([&] { (void)list.Strings(2); }),
              "List index out of bounds (2)");
    EXPECT_EQ(MessageOf<pelmora::EListError>([&] { list.Delete(-1); }),
              "List index out of bounds (-1)");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "b"}));
}

// --- Exceptions --------------------------------------------------------------------------

TEST(ExceptionTest, MessagesAreTheSystemsOwn)
{
    EXPECT_STREQ(pelmora::EParserError("Line too long", 101).what(),
                 "Line too long on line 101");
    EXPECT_STREQ(pelmora::EListError(-1).what(), "List index out of bounds (-1)");
    EXPECT_STREQ(pelmora::EListError(3).what(), "List index out of bounds (3)");
    EXPECT_STREQ(pelmora::EFOpenError("/x/a b.xml").what(), "Cannot open file /x/a b.xml");
    EXPECT_STREQ(pelmora::EFCreateError("c.xml").what(), "Cannot create file c.xml");
    EXPECT_STREQ(pelmora::EWriteError().what(), "Stream write error");
}

TEST(ExceptionTest, FileErrorsAreStreamErrors)
{
    // Callers that catch the stream base must see every file failure.
    EXPECT_THROW(throw pelmora::EFOpenError("a"), pelmora::EStreamError);
    EXPECT_THROW(throw pelmora::EFCreateError("a"), pelmora::EStreamError);
    EXPECT_THROW(throw pelmora::EWriteError(), pelmora::EStreamError);
    EXPECT_THROW(throw pelmora::EParserError("x", 1), pelmora::Exception);
}

// --- Streams -----------------------------------------------------------------------------

TEST(FileStreamTest, MissingFileCannotBeOpened)
{
    enginetest::TempDir dir;
    const std::string name = dir.File("missing.xml");
    EXPECT_EQ(MessageOf<pelmora::EFOpenError>([&] { pelmora::TFileStream stream(name); }),
              "Cannot open file " + name);
}

TEST(FileStreamTest, DirectoryCannotBeOpened)
{
    enginetest::TempDir dir;
    EXPECT_EQ(MessageOf<pelmora::EFOpenError>([&] { pelmora::TFileStream stream(dir.Path()); }),
              "Cannot open file " + dir.Path());
}

TEST(FileStreamTest, ReadersShareTheFile)
{
    enginetest::TempDir dir;
    const std::string name = dir.File("shared.xml");
    enginetest::WriteFile(name, "<a/>");
    pelmora::TFileStream first(name);
    pelmora::TFileStream second(name);
    char bytes[4] = {};
    EXPECT_EQ(second.Read(bytes, 4), 4);
    EXPECT_EQ(first.Read(bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "<a/>");
}

// A writer's exclusive lock and the readers' shared one keep each other out, whichever came
// first, until the holder lets go.
TEST(FileStreamTest, WriterAndReadersKeepEachOtherOut)
{
    enginetest::TempDir dir;
    const std::string name = dir.File("locked.xml");
    enginetest::WriteFile(name, "<a/>");
    {
        pelmora::TReplacingFile writer(name);
        writer.LockTarget();
        EXPECT_EQ(MessageOf<pelmora::EFOpenError>([&] { pelmora::TFileStream reader(name); }),
                  "Cannot open file " + name);
        pelmora::TReplacingFile other(name);
        EXPECT_EQ(MessageOf<pelmora::EFCreateError>([&] { other.LockTarget(); }),
                  "Cannot create file " + name);
    }
    {
        pelmora::TFileStream reader(name);
        pelmora::TReplacingFile writer(name);
        EXPECT_EQ(MessageOf<pelmora::EFCreateError>([&] { writer.LockTarget(); }),
                  "Cannot create file " + name);
    }
    pelmora::TReplacingFile writer(name);
    EXPECT_NO_THROW(writer.LockTarget());
}

// Once the new file has taken the name, readers open it, lock and all.
TEST(FileStreamTest, ReadersOpenTheFileThatReplacedALockedOne)
{
    enginetest::TempDir dir;
    const std::string name = dir.File("replaced.xml");
    enginetest::WriteFile(name, "<old/>");
    pelmora::TReplacingFile writer(name);
    writer.LockTarget();
    pelmora::THandleStream out(writer.Handle());
    out.WriteBuffer(std::string("<new/>"));
    writer.Commit();
    EXPECT_EQ(pelmora::ReadFileBytes(name), "<new/>");
}

// A file that does not exist yet has nothing to lock.
TEST(FileStreamTest, NewFileHasNoLockToTake)
{
    enginetest::TempDir dir;
    pelmora::TReplacingFile writer(dir.File("new.xml"));
    EXPECT_NO_THROW(writer.LockTarget());
}

TEST(FileStreamTest, OtherReadersStillRead)
{
    // The lock keeps out only openers that ask for it; Windows' locks are mandatory, so it must
    // lie outside the file's bytes.
    enginetest::TempDir dir;
    const std::string name = dir.File("shared.xml");
    enginetest::WriteFile(name, "<a>text</a>");
    pelmora::TFileStream holder(name);
    EXPECT_EQ(enginetest::ReadFile(name), "<a>text</a>");
    char bytes[4] = {};
    EXPECT_EQ(holder.Read(bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "<a>t");
}

TEST(FileStreamTest, NameWithCzechLetters)
{
    enginetest::TempDir dir;
    // "Žluťoučký kůň.xml": UTF-8 in the engine, UTF-16 at the Win32 boundary.
    const std::string name =
        dir.File("\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88.xml");
    enginetest::WriteFile(name, "<k\xC5\xAF\xC5\x88/>");
    EXPECT_EQ(pelmora::ReadFileBytes(name), "<k\xC5\xAF\xC5\x88/>");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{name.substr(dir.Path().size() + 1)}));
}

TEST(FileStreamTest, ReadsSeeksAndReportsItsSize)
{
    enginetest::TempDir dir;
    const std::string name = dir.File("data.bin");
    enginetest::WriteFile(name, "0123456789");
    pelmora::TFileStream stream(name);
    EXPECT_EQ(stream.FileName(), name);
    EXPECT_EQ(stream.Size(), 10);
    EXPECT_EQ(stream.Position(), 0);
    char bytes[4] = {};
    EXPECT_EQ(stream.Read(bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    EXPECT_EQ(stream.Seek(-2, pelmora::TSeekOrigin::soCurrent), 2);
    EXPECT_EQ(stream.Read(bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "2345");
    stream.SetPosition(8);
    EXPECT_EQ(stream.Read(bytes, 4), 2);
    EXPECT_EQ(stream.Read(bytes, 4), 0);
    EXPECT_EQ(stream.Size(), 10);
    EXPECT_EQ(stream.Position(), 10);
}

TEST(MemoryStreamTest, ReadsWritesAndSeeks)
{
    pelmora::TMemoryStream stream("abcdef");
    EXPECT_EQ(stream.Size(), 6);
    char bytes[8] = {};
    EXPECT_EQ(stream.Read(bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "abcd");
    EXPECT_EQ(stream.Seek(-3, pelmora::TSeekOrigin::soCurrent), 1);
    EXPECT_EQ(stream.Write("XY", 2), 2);
    EXPECT_EQ(stream.Bytes(), "aXYdef");
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(stream.Read(bytes, 8), 3);
    EXPECT_EQ(stream.Read(bytes, 8), 0);
    // Writing past the end grows the stream, the gap filled with zero bytes.
    stream.SetPosition(8);
    stream.WriteBuffer("z"s);
    EXPECT_EQ(stream.Bytes(), "aXYdef\0\0z"s);
    EXPECT_EQ(stream.Seek(0, pelmora::TSeekOrigin::soEnd), 9);
}

TEST(MemoryStreamTest, ReadBufferBeyondTheEndRaises)
{
    pelmora::TMemoryStream stream("ab");
    char bytes[4] = {};
    EXPECT_THROW(stream.ReadBuffer(bytes, 3), pelmora::EReadError);
}

TEST(StreamTest, ShortWriteRaisesStreamWriteError)
{
    enginetest::LimitedStream stream(4);
    EXPECT_NO_THROW(stream.WriteBuffer("abc"s));
    EXPECT_EQ(MessageOf<pelmora::EWriteError>([&] { stream.WriteBuffer("de"s); }),
              "Stream write error");
    EXPECT_EQ(stream.Bytes(), "abcd");
    const std::string more = "f";
    EXPECT_THROW(stream.WriteBuffer(more), pelmora::EWriteError);
    EXPECT_THROW(stream.WriteBuffer(more.data(), 1), pelmora::EWriteError);
}

// A memory stream that counts the bytes it is asked to write.
class CountingMemoryStream : public pelmora::TMemoryStream {
public:
    int64_t Write(const void* buffer, int64_t count) override
    {
        asked += count;
        return pelmora::TMemoryStream::Write(buffer, count);
    }
    int64_t asked = 0;
};

TEST(MemoryStreamTest, DerivedStreamSeesEveryWrite)
{
    // Handing bytes over without a copy must not go around a derived stream's own Write.
    CountingMemoryStream stream;
    std::string bytes = "moved bytes";
    stream.WriteBuffer(std::move(bytes));
    stream.WriteBuffer("copied"s);
    EXPECT_EQ(stream.asked, 17);
    EXPECT_EQ(stream.Bytes(), "moved bytescopied");
}

// A buffer holding bytes, as a writer fills one: through its room, then the size moved on.
pelmora::TByteBuffer BufferOf(std::string_view bytes)
{
    pelmora::TByteBuffer buffer;
    std::memcpy(buffer.Room(bytes.size()), bytes.data(), bytes.size());
    buffer.SetSize(bytes.size());
    return buffer;
}

TEST(MemoryStreamTest, EmptyStreamTakesATwoPartWriteOver)
{
    const std::string expected = "head" + std::string(100, 'x');
    pelmora::TByteBuffer bytes = BufferOf(expected);
    const char* const buffer = bytes.Data();
    pelmora::TMemoryStream stream;
    stream.WriteBuffer(std::move(bytes), 4);
    EXPECT_EQ(stream.Bytes(), expected);
    EXPECT_EQ(stream.Bytes().data(), buffer);
    EXPECT_EQ(stream.Position(), int64_t(expected.size()));
    EXPECT_EQ(bytes.Size(), 0u);
    // The stream goes on from there like any other.
    stream.WriteBuffer("!"s);
    EXPECT_EQ(stream.Bytes(), expected + "!");
}

TEST(MemoryStreamTest, TwoPartWriteIsTwoWritesWhereItCannotBeTakenOver)
{
    // A derived stream and a stream that already holds bytes, handed strings and buffers.
    for (const bool buffer : {false, true}) {
        SCOPED_TRACE(buffer ? "buffer" : "string");
        const auto write = [buffer](pelmora::TStream& stream, std::string bytes, size_t head) {
            if (buffer)
                stream.WriteBuffer(BufferOf(bytes), head);
            else
                stream.WriteBuffer(std::move(bytes), head);
        };
        CountingMemoryStream derived;
        write(derived, "head+rest", 5);
        EXPECT_EQ(derived.asked, 9);
        EXPECT_EQ(derived.Bytes(), "head+rest");
        pelmora::TMemoryStream filled("0123456789"s);
        filled.SetPosition(2);
        write(filled, "ab+cd", 3);
        EXPECT_EQ(filled.Bytes(), "01ab+cd789");
        EXPECT_EQ(filled.Position(), 7);
        pelmora::TMemoryStream moved;
        moved.SetPosition(3);
        write(moved, "ab", 1);
        EXPECT_EQ(moved.Bytes(), "\0\0\0ab"s);
        enginetest::LimitedStream limited(1 << 10);
        write(limited, "head+rest", 5);
        EXPECT_EQ(limited.writes, (std::vector<int64_t>{5, 4}));
        EXPECT_EQ(limited.Bytes(), "head+rest");
    }
}

// Growing a buffer keeps its bytes, wherever its block moves, small or large; Resize fills
// with zeros only.
struct ByteBufferCase {
    size_t reserved;  // capacity made first
    size_t pieces;    // appended pieces of 37 bytes each
};

class ByteBufferTest : public ::testing::TestWithParam<ByteBufferCase> {};

TEST_P(ByteBufferTest, GrowsKeepingItsBytes)
{
    pelmora::TByteBuffer buffer(GetParam().reserved);
    EXPECT_GE(buffer.Capacity(), GetParam().reserved);
    std::string expected;
    for (size_t i = 0; i < GetParam().pieces; ++i) {
        const std::string piece(37, char('a' + i % 26));
        if (i % 2 == 0) {
            buffer.Append(piece.data(), piece.size());
        } else {
            char* room = buffer.Room(piece.size());
            ASSERT_GE(buffer.Capacity() - buffer.Size(), piece.size());
            std::memcpy(room, piece.data(), piece.size());
            buffer.SetSize(buffer.Size() + piece.size());
        }
        expected += piece;
        if (i % 1000 == 0) {
            ASSERT_EQ(buffer.View(), expected);
        }
    }
    ASSERT_EQ(buffer.View(), expected);
    buffer.Resize(expected.size() + 5);
    EXPECT_EQ(buffer.View(), expected + std::string(5, '\0'));
    buffer.Resize(3);
    EXPECT_EQ(buffer.View(), expected.substr(0, 3));
    pelmora::TByteBuffer moved = std::move(buffer);
    EXPECT_EQ(moved.View(), expected.substr(0, 3));
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_EQ(buffer.Data(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ByteBufferTest,
                         ::testing::Values(ByteBufferCase{0, 1}, ByteBufferCase{0, 300},
                                           ByteBufferCase{37, 2}, ByteBufferCase{1 << 20, 40},
                                           ByteBufferCase{5, 3000},
                                           // Large enough to ask for huge pages as it grows.
                                           ByteBufferCase{size_t(3) << 20, 200000}));

// --- Components --------------------------------------------------------------------------

// A component that counts its destruction.
class CountedComponent : public pelmora::TComponent {
public:
    CountedComponent(pelmora::TComponent* owner, std::vector<std::string>& log, std::string tag)
        : TComponent(owner), FLog(log), FTagName(std::move(tag)) {}
    ~CountedComponent() override { FLog.push_back(FTagName); }

private:
    std::vector<std::string>& FLog;
    std::string FTagName;
};

TEST(LargeBlockTest, AFreedBlockServesTheNextOfItsLengthUntilMemoryIsReturned)
{
    using namespace pelmora;
    // Small-page blocks, such as a whole one-line feed's buffer, and huge-page ones alike.
    for (const size_t size : {kSystemBlocksFrom, size_t(390001), kHugePagesFrom * 3 + 1}) {
        SCOPED_TRACE(size);
        ReturnFreeMemory();  // no block kept from before
        char* const first = static_cast<char*>(AllocateLargeBlock(size));
        std::memset(first, 'a', size);
        FreeLargeBlock(first, size);
        char* const second = static_cast<char*>(AllocateLargeBlock(size));
#if defined(__linux__) || defined(_WIN32)
        EXPECT_EQ(second, first);
#endif
        std::memset(second, 'b', size);
        EXPECT_EQ(second[0], 'b');
        EXPECT_EQ(second[size - 1], 'b');
        FreeLargeBlock(second, size);
        ReturnFreeMemory();
        // Given back, the block is gone; a new one is whole and writable.
        char* const third = static_cast<char*>(AllocateLargeBlock(size));
        std::memset(third, 'c', size);
        EXPECT_EQ(std::string(third + size - 5, 5), "ccccc");
        FreeLargeBlock(third, size);
        ReturnFreeMemory();
    }
}

#if defined(__linux__) || defined(_WIN32)
// True while the page at block belongs to the process.
bool Mapped(const void* block)
{
#if defined(_WIN32)
    MEMORY_BASIC_INFORMATION page{};
    return ::VirtualQuery(block, &page, sizeof page) == sizeof page && page.State == MEM_COMMIT;
#else
    unsigned char resident = 0;
    return ::mincore(const_cast<void*>(block), 4096, &resident) == 0;
#endif
}

TEST(LargeBlockTest, BlocksOver16MiBAndThoseBeyondTwoGoBackAtOnce)
{
    using namespace pelmora;
    ReturnFreeMemory();
    const size_t large = (size_t(16) << 20) + 1;
    void* const big = AllocateLargeBlock(large);
    FreeLargeBlock(big, large);
    EXPECT_FALSE(Mapped(big));

    void* blocks[3];
    for (void*& block : blocks)
        block = AllocateLargeBlock(kHugePagesFrom);
    for (void* block : blocks)
        FreeLargeBlock(block, kHugePagesFrom);
    EXPECT_TRUE(Mapped(blocks[0]));
    EXPECT_TRUE(Mapped(blocks[1]));
    EXPECT_FALSE(Mapped(blocks[2]));
    ReturnFreeMemory();
    EXPECT_FALSE(Mapped(blocks[0]));
    EXPECT_FALSE(Mapped(blocks[1]));
}

TEST(LargeBlockTest, SixBlocksBelowTheHugePageSizeAreKept)
{
    using namespace pelmora;
    ReturnFreeMemory();
    const size_t size = 390001;
    void* blocks[7];
    for (void*& block : blocks)
        block = AllocateLargeBlock(size);
    for (void* block : blocks)
        FreeLargeBlock(block, size);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(Mapped(blocks[i])) << i;
    EXPECT_FALSE(Mapped(blocks[6]));
    // Kept apart from the huge-page blocks: those still find their two slots.
    void* const huge = AllocateLargeBlock(kHugePagesFrom);
    FreeLargeBlock(huge, kHugePagesFrom);
    EXPECT_TRUE(Mapped(huge));
    ReturnFreeMemory();
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FALSE(Mapped(blocks[i])) << i;
    EXPECT_FALSE(Mapped(huge));
}
#endif

TEST(ComponentTest, OwnerDestroysWhatItOwns)
{
    std::vector<std::string> destroyed;
    auto* owner = new CountedComponent(nullptr, destroyed, "owner");
    auto* first = new CountedComponent(owner, destroyed, "first");
    auto* second = new CountedComponent(owner, destroyed, "second");
    new CountedComponent(second, destroyed, "grandchild");
    new CountedComponent(owner, destroyed, "third");
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(owner->Components(0), first);
    EXPECT_EQ(second->Owner(), owner);

    // A component destroyed on its own leaves its owner's list.
    delete first;
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), second);

    delete owner;
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<std::string>{"first", "grandchild", "owner", "second",
                                                   "third"}));
}

TEST(ComponentTest, HasNameTagAndAnswersForIInterfaceOnly)
{
    pelmora::TComponent component(nullptr);
    EXPECT_EQ(component.Name(), "");
    EXPECT_EQ(component.Tag(), 0);
    component.SetName("LumXMLParser1");
    component.SetTag(7);
    EXPECT_EQ(component.Name(), "LumXMLParser1");
    EXPECT_EQ(component.Tag(), 7);

    void* object = nullptr;
    EXPECT_EQ(component.QueryInterface(pelmora::IID_IInterface, &object), pelmora::S_OK);
    EXPECT_NE(object, nullptr);
    const pelmora::TGUID other = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(component.QueryInterface(other, &object), pelmora::E_NOINTERFACE);
}

// --- Locale comparison -------------------------------------------------------------------

struct SameTextCase {
    const char* name;
    std::string a;
    std::string b;
    bool same;
    friend void PrintTo(const SameTextCase& c, std::ostream* out) { *out << c.name; }
};

class AnsiSameTextTest : public ::testing::TestWithParam<SameTextCase> {};

TEST_P(AnsiSameTextTest, ComparesIgnoringCase)
{
    EXPECT_EQ(pelmora::AnsiSameText(GetParam().a, GetParam().b), GetParam().same);
    EXPECT_EQ(pelmora::AnsiSameText(GetParam().b, GetParam().a), GetParam().same);
}

TEST_P(AnsiSameTextTest, FoldKeysAgree)
{
    // Long attribute lists are looked up through these keys instead of the comparison.
    EXPECT_EQ(pelmora::AnsiFoldKey(GetParam().a) == pelmora::AnsiFoldKey(GetParam().b),
              GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    AnyLocale, AnsiSameTextTest,
    ::testing::Values(
        SameTextCase{"Empty", "", "", true},
        SameTextCase{"AsciiFold", "pubDate", "PUBDATE", true},
        SameTextCase{"DifferentLetter", "title", "titlf", false},
        SameTextCase{"DifferentLength", "item", "items", false},
        SameTextCase{"EmptyAndNot", "", "a", false},
        // These pairs differ by 32 like letters do, but are not letters.
        SameTextCase{"BracketIsNotBrace", "[", "{", false},
        SameTextCase{"AtIsNotBacktick", "@", "`", false},
        SameTextCase{"DigitsExact", "a1", "a1", true},
        SameTextCase{"EmbeddedNul", "a\0b"s, "A\0B"s, true},
        SameTextCase{"EqualHighBytes", "\xE9t\xE9", "\xE9t\xE9", true},
        SameTextCase{"EqualInvalidUtf8", "\xFF\xFE\xC3", "\xFF\xFE\xC3", true},
        SameTextCase{"EqualUtf8", "\xC5\xBEluv", "\xC5\xBEluv", true},
        SameTextCase{"HighByteAgainstAscii", "\xE9", "e", false}),
    [](const ::testing::TestParamInfo<SameTextCase>& info) { return info.param.name; });

struct SortHeadCase {
    const char* name;
    std::string text;
    size_t minCharacters;
    size_t length; // bytes of text the head covers
    friend void PrintTo(const SortHeadCase& c, std::ostream* out) { *out << c.name; }
};

class SortHeadLengthTest : public ::testing::TestWithParam<SortHeadCase> {};

TEST_P(SortHeadLengthTest, EndsOnlyWhereNoLetterGroupIsCut)
{
    EXPECT_EQ(pelmora::SortHeadLength(GetParam().text, GetParam().minCharacters),
              GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(
    AnyLocale, SortHeadLengthTest,
    ::testing::Values(
        SortHeadCase{"ShortTextWhole", "chata", 4, 5},
        SortHeadCase{"BeforeABlank", "hrad u lesa", 4, 4},
        SortHeadCase{"OnPastLetters", "hrady u lesa", 4, 5},
        SortHeadCase{"ChNeverCut", "abcchx 1", 4, 6},
        SortHeadCase{"ApostropheJoins", "abcc'h.", 4, 6},
        SortHeadCase{"BeforeADigitOrSlash", "abcd9", 4, 4},
        SortHeadCase{"BeforePunctuation", "example.org/x", 7, 7},
        SortHeadCase{"CountsCharactersNotBytes", "\xC5\xBE\xC5\xBE\xC5\xBE\xC5\xBE ok", 4, 8},
        SortHeadCase{"CombiningMarkStaysWithItsLetter", "abcd\xCC\x81 e", 4, 6},
        SortHeadCase{"BeforeAnIdeograph", "abcd\xE4\xB8\xAD", 4, 4}, // 中
        SortHeadCase{"BetweenIdeographs", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 2, 6},
        SortHeadCase{"NulJoinsItsNeighbours", "abcc\0h x"s, 4, 6},
        SortHeadCase{"NoBreakAtAll", "abcdefghij", 4, 10}),
    [](const ::testing::TestParamInfo<SortHeadCase>& info) { return info.param.name; });

// True when the user's locale, as the environment gives it, encodes in UTF-8.
bool UserLocaleIsUtf8()
{
#if defined(_WIN32)
    return false;  // Windows reads names by a rule of its own (below)
#else
    const locale_t locale = newlocale(LC_ALL_MASK, "", locale_t(nullptr));
    if (!locale)
        return false;
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset == "UTF-8";
#endif
}

class AnsiSameTextUtf8Test : public ::testing::TestWithParam<SameTextCase> {};

TEST_P(AnsiSameTextUtf8Test, FoldsLettersBeyondAscii)
{
    if (!UserLocaleIsUtf8())
        GTEST_SKIP() << "the environment's locale is not a POSIX UTF-8 one";
    EXPECT_EQ(pelmora::AnsiSameText(GetParam().a, GetParam().b), GetParam().same);
    EXPECT_EQ(pelmora::AnsiSameText(GetParam().b, GetParam().a), GetParam().same);
    EXPECT_EQ(pelmora::AnsiFoldKey(GetParam().a) == pelmora::AnsiFoldKey(GetParam().b),
              GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Utf8Locale, AnsiSameTextUtf8Test,
    ::testing::Values(
        SameTextCase{"CzechWord", "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD",  // Žluťoučký
                     "\xC5\xBElu\xC5\xA4OU\xC4\x8Ck\xC3\x9D", true},         // žluŤOUČkÝ
        SameTextCase{"MixedWithAscii", "\xC3\x89" "cole", "\xC3\xA9" "COLE", true}, // École
        SameTextCase{"DifferentAccents", "\xC3\xA9", "\xC3\xA8", false},          // é, è
        SameTextCase{"KelvinSignIsK", "\xE2\x84\xAA", "k", true},                   // K
        // Latin-1 bytes are no UTF-8: they only ever equal themselves, never their case pair.
        SameTextCase{"UndecodableBytesExact", "\xE9", "\xC9", false},
        SameTextCase{"UndecodableBytesBesideLetters", "x\xE9", "X\xE9", true},
        SameTextCase{"TruncatedSequence", "\xC5", "\xC5\xBD", false}),
    [](const ::testing::TestParamInfo<SameTextCase>& info) { return info.param.name; });

// --- Locale comparison on Windows ----------------------------------------------------------
// Each string is read as UTF-8 when it is valid UTF-8, else in the ANSI code page; its letters
// fold one for one by the user's locale; nothing is ignored, nor does a letter expand.

struct WindowsSameTextCase {
    const char* name;
    unsigned codePage;  // the ANSI code page the row needs, 0 for any
    std::string a;
    std::string b;
    bool same;
    friend void PrintTo(const WindowsSameTextCase& c, std::ostream* out) { *out << c.name; }
};

class AnsiSameTextWindowsTest : public ::testing::TestWithParam<WindowsSameTextCase> {};

TEST_P(AnsiSameTextWindowsTest, ReadsUtf8OrTheAnsiCodePage)
{
#if defined(_WIN32)
    const WindowsSameTextCase& row = GetParam();
    if (row.codePage != 0 && row.codePage != ::GetACP())
        GTEST_SKIP() << "needs the ANSI code page " << row.codePage << ", this is " << ::GetACP();
    EXPECT_EQ(pelmora::AnsiSameText(row.a, row.b), row.same);
    EXPECT_EQ(pelmora::AnsiSameText(row.b, row.a), row.same);
    EXPECT_EQ(pelmora::AnsiFoldKey(row.a) == pelmora::AnsiFoldKey(row.b), row.same);
#else
    GTEST_SKIP() << "Windows' rule; a POSIX system reads names in its locale's charset";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    WindowsLocale, AnsiSameTextWindowsTest,
    ::testing::Values(
        WindowsSameTextCase{"Ascii", 0, "pubDate", "PUBDATE", true},
        WindowsSameTextCase{"CzechInUtf8", 0, "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD",
                            "\xC5\xBElu\xC5\xA4OU\xC4\x8Ck\xC3\x9D", true},  // Žluťoučký
        WindowsSameTextCase{"CzechInWindows1250", 1250, "\x8Elu\x9Dou\xE8k\xFD",
                            "\x9Elu\x8DOU\xC8k\xDD", true},
        // A letter is the same letter in either encoding.
        WindowsSameTextCase{"CzechLetterInBoth", 1250, "\xC5\xBD", "\x9E", true},      // Ž, ž
        WindowsSameTextCase{"LatinLetterInBoth", 1252, "\xC3\xA9t\xC3\xA9", "\xC9T\xC9", true},
        WindowsSameTextCase{"Windows1252Letters", 1252, "\xE9", "\xC9", true},          // é, É
        WindowsSameTextCase{"DifferentAccents", 0, "\xC3\xA9", "\xC3\xA8", false},     // é, è
        WindowsSameTextCase{"AccentIsNotIgnored", 0, "\xC3\xA9", "e", false},
        // Ligatures fold as letters of their own and never expand.
        WindowsSameTextCase{"LigatureCase", 0, "\xC3\xA6", "\xC3\x86", true},          // æ, Æ
        WindowsSameTextCase{"LigatureIsNotItsLetters", 0, "\xC3\xA6", "ae", false},
        WindowsSameTextCase{"SharpSIsNotSs", 0, "stra\xC3\x9F" "e", "STRASSE", false},
        WindowsSameTextCase{"CapitalSharpS", 0, "\xE1\xBA\x9E", "\xC3\x9F", true},     // ẞ, ß
        WindowsSameTextCase{"KelvinSignIsK", 0, "\xE2\x84\xAA", "k", true},
        WindowsSameTextCase{"KelvinSignBesideLetters", 0, "\xE2\x84\xAA\xC3\xA9", "K\xC3\x89",
                            true},
        // NUL and other control bytes count as characters.
        WindowsSameTextCase{"NulIsNotIgnored", 0, "\xC3\xA9\0"s, "\xC3\xA9", false},
        WindowsSameTextCase{"NulFoldsAround", 0, "\xC3\xA9\0x"s, "\xC3\x89\0X"s, true},
        WindowsSameTextCase{"ControlIsNotIgnored", 0, "\xC3\xA9\x01", "\xC3\xA9", false},
        WindowsSameTextCase{"TruncatedSequence", 0, "\xC5", "\xC5\xBD", false}),
    [](const ::testing::TestParamInfo<WindowsSameTextCase>& info) { return info.param.name; });

// A second run under another user's locale checks that the locale is what the rows assume.
TEST(AnsiSameTextWindowsTest, RunsInTheAnsiCodePageAsked)
{
    const char* const expected = std::getenv("PELMORA_EXPECT_ANSI_CODE_PAGE");
    if (expected == nullptr)
        GTEST_SKIP() << "no ANSI code page asked for";
#if defined(_WIN32)
    EXPECT_EQ(std::to_string(::GetACP()), expected);
#else
    GTEST_SKIP() << "POSIX systems have no ANSI code page";
#endif
}

} // namespace
