// Document saving: entity encoding, the element writer, the head, files and their safety.
#include "xml/LumXMLParser.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include "tests/support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

using namespace std::string_literals;
using namespace pelmora;
using enginetest::CrLfLines;
using enginetest::Dump;
using enginetest::EventLog;
using enginetest::LimitedStream;
using enginetest::MessageOf;
using enginetest::ReadFile;
using enginetest::TempDir;
using enginetest::TextCase;
using enginetest::WriteFile;

using Lines = std::vector<std::string>;

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n";

std::string StyleSheetLine(const std::string& href)
{
    return "<?xml-stylesheet type=\"text/xsl\" href=\"" + href + "\"?>\r\n";
}

std::string SaveToString(TLumXMLParser& parser, bool isStyleSheet = false)
{
    TMemoryStream stream;
    parser.SaveToStream(stream, isStyleSheet);
    return std::string(stream.Bytes());
}

// A small document: attributes, texts with markup characters, an empty element; view.xsl.
void BuildSampleDocument(TLumXMLParser& parser)
{
    TXMLItem* doc = parser.Root();
    doc->SetName("doc");
    doc->Attributes().Add("lang=cs");
    TXMLItem* title = doc->New();
    title->SetName("title");
    title->SetText("A & B");
    TXMLItem* note = doc->New();
    note->SetName("note");
    note->Attributes().Add("id=7");
    TXMLItem* body = doc->New();
    body->SetName("body");
    body->SetText("x<y");
    parser.SetStyleSheet("view.xsl");
}

const std::string kSampleTree =
    CrLfLines({"  <doc lang=\"cs\">", "    <title>", "      A &amp; B", "    </title>",
               "    <note id=\"7\"/>", "    <body>", "      x&lt;y", "    </body>", "  </doc>"});
const std::string kSampleIndented = kDeclaration + StyleSheetLine("view.xsl") + kSampleTree;
// The same document saved as a style sheet itself: no style-sheet line.
const std::string kSampleAsStyleSheet = kDeclaration + kSampleTree;

const std::string kSampleFlat =
    kDeclaration + StyleSheetLine("view.xsl") +
    "  <doc lang=\"cs\">  <title>  A &amp; B  </title>  <note id=\"7\"/>  <body>  x&lt;y"
    "  </body>  </doc>";

// --- EncodeEntities ----------------------------------------------------------------------

class EncodeEntitiesTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(EncodeEntitiesTest, ReplacesTheFiveInOrder)
{
    EXPECT_EQ(EncodeEntities(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EncodeEntitiesTest,
    ::testing::Values(TextCase{"Empty", "", ""},
                      TextCase{"Plain", "plain text", "plain text"},
                      TextCase{"Ampersand", "A & B", "A &amp; B"},
                      TextCase{"Markup", "<>\"", "&lt;&gt;&quot;"},
                      TextCase{"InsertedAmpersandsNotDoubled", "&lt;", "&amp;lt;"},
                      TextCase{"CrLfBecomesBreak", "a\r\nb\r\n", "a<br/>b<br/>"},
                      TextCase{"LoneCrAndLfStay", "a\rb\nc\n\r", "a\rb\nc\n\r"},
                      TextCase{"CrBeforeCrLf", "\r\r\n", "\r<br/>"},
                      TextCase{"LfAfterCrLf", "\r\n\n", "<br/>\n"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// The five replacements as written down: each over the whole result of the one before.
std::string EncodeStepByStep(std::string text)
{
    const std::pair<std::string, std::string> steps[] = {
        {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"\r\n", "<br/>"}};
    for (const auto& [from, to] : steps) {
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

// Each special byte (and CR LF, and a lone CR) at every offset around the 16-, 64- and 128-byte
// steps the encoder takes, in texts ending just after it, a little later, or well past it.
class EncodeBoundaryTest : public ::testing::TestWithParam<std::string> {};

TEST_P(EncodeBoundaryTest, EveryOffsetAsStepByStep)
{
    const std::string special = GetParam();
    for (size_t at = 0; at < 200; ++at) {
        for (const size_t tail : {size_t(0), size_t(1), size_t(15), size_t(70)}) {
            std::string text(at, 'x');
            text += special;
            text += std::string(tail, 'y');
            // A second special further on, so that a chunk holds two marks with a gap.
            if (tail == 70)
                text[at + special.size() + 40] = '&';
            ASSERT_EQ(EncodeEntities(text), EncodeStepByStep(text)) << at << ", " << tail;
        }
    }
    // Texts made only of it, of every length up to past two chunks.
    std::string dense;
    while (dense.size() < 300) {
        ASSERT_EQ(EncodeEntities(dense), EncodeStepByStep(dense)) << dense.size();
        dense += special;
    }
}

const char* const kSpecialNames[] = {"Amp", "Lt", "Gt", "Quot", "CrLf", "LoneCr", "CrCrLf", "Lf"};

INSTANTIATE_TEST_SUITE_P(Specials, EncodeBoundaryTest,
                         ::testing::Values("&", "<", ">", "\"", "\r\n", "\r", "\r\r\n", "\n"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return std::string(kSpecialNames[info.index]);
                         });

// --- The element writer ------------------------------------------------------------------

struct WriterCase {
    const char* name;
    std::function<void(TXMLItem&)> build;
    int indent;
    std::string expected;
    friend void PrintTo(const WriterCase& c, std::ostream* out) { *out << c.name; }
};

class ElementWriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(ElementWriterTest, AsStringAndWriteToAgree)
{
    TXMLItem item;
    GetParam().build(item);
    EXPECT_EQ(item.AsString(GetParam().indent), GetParam().expected);
    std::string out = "before";
    item.WriteTo(out, GetParam().indent);
    EXPECT_EQ(out, "before" + GetParam().expected);
}

TXMLItem* AddChild(TXMLItem& item, const std::string& name, const std::string& text = "")
{
    TXMLItem* child = item.New();
    child->SetName(name);
    child->SetText(text);
    return child;
}

INSTANTIATE_TEST_SUITE_P(
    Items, ElementWriterTest,
    ::testing::Values(
        WriterCase{"EmptyElement", [](TXMLItem& i) { i.SetName("a"); }, 2, "  <a/>\r\n"},
        WriterCase{"NamelessElement", [](TXMLItem&) {}, 2, "  </>\r\n"},
        WriterCase{"BlankTextIsDropped",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       i.SetText(" \r\n\t ");
                   },
                   2, "  <a/>\r\n"},
        WriterCase{"BlankTextWithChildren",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       i.SetText("  ");
                       AddChild(i, "b");
                   },
                   2, CrLfLines({"  <a>", "    <b/>", "  </a>"})},
        WriterCase{"TextBeforeChildren",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       i.SetText("t");
                       AddChild(i, "b");
                   },
                   2, CrLfLines({"  <a>", "    t", "    <b/>", "  </a>"})},
        WriterCase{"TextIsNotTrimmed",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       i.SetText("  t ");
                   },
                   2, CrLfLines({"  <a>", "      t ", "  </a>"})},
        WriterCase{"CrLfInTextBecomesBreak",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       i.SetText("x\r\ny");
                   },
                   2, CrLfLines({"  <a>", "    x<br/>y", "  </a>"})},
        WriterCase{"LoneCrAndLfGoOutRaw",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       i.SetText("x\ry\nz");
                   },
                   2, CrLfLines({"  <a>", "    x\ry\nz", "  </a>"})},
        WriterCase{"NamesAreNotEncoded",
                   [](TXMLItem& i) {
                       i.SetName("a&b");
                       i.Attributes().Add("k<=v&");
                   },
                   2, "  <a&b k<=\"v&amp;\"/>\r\n"},
        WriterCase{"ValuesAreEncoded",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       i.Attributes().Add("v=<&>\r\n");
                   },
                   2, "  <a v=\"&lt;&amp;&gt;<br/>\"/>\r\n"},
        WriterCase{"LineWithoutEquals",
                   [](TXMLItem& i) {
                       i.SetName("o");
                       i.Attributes().Add("selected");
                   },
                   2, "  <o =\"\"/>\r\n"},
        WriterCase{"LineWithoutEqualsTakesALeadingEqualsValue",
                   [](TXMLItem& i) {
                       i.SetName("o");
                       i.Attributes().Add("selected");
                       i.Attributes().Add("=v");
                   },
                   2, "  <o =\"v\" =\"v\"/>\r\n"},
        WriterCase{"DuplicatesInOtherCaseWriteTheFirstValue",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       i.Attributes().Add("A=1");
                       i.Attributes().Add("A=\"2\"");
                   },
                   2, "  <a A=\"1\" A=\"1\"/>\r\n"},
        WriterCase{"DoubleQuotesInValue",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       i.Attributes().Add("a=\"\"");
                   },
                   2, "  <a a=\"&quot;&quot;\"/>\r\n"},
        WriterCase{"Nesting",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       AddChild(*AddChild(i, "b"), "c");
                   },
                   2, CrLfLines({"  <a>", "    <b>", "      <c/>", "    </b>", "  </a>"})},
        WriterCase{"ZeroIndent",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       AddChild(i, "b");
                   },
                   0, CrLfLines({"<a>", "  <b/>", "</a>"})},
        WriterCase{"NegativeIndentIsNoIndent",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       AddChild(i, "b");
                   },
                   -2, CrLfLines({"<a>", "<b/>", "</a>"})},
        WriterCase{"FlatItem",
                   [](TXMLItem& i) {
                       i.SetName("a");
                       i.SetCrLfInAsString(false);
                       AddChild(i, "b", "t");
                   },
                   2, "  <a>  <b>  t  </b>  </a>"}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return info.param.name; });

struct TagTextCase {
    const char* name;
    Lines lines;
    std::string attributes;
    friend void PrintTo(const TagTextCase& c, std::ostream* out) { *out << c.name; }
};

class TagTextTest : public ::testing::TestWithParam<TagTextCase> {
protected:
    static std::string TagTextOf(const Lines& lines)
    {
        TXMLItem item;
        item.SetName("e");
        for (const auto& line : lines)
            item.Attributes().Add(line);
        return item.GetTagText();
    }
};

TEST_P(TagTextTest, WritesEachLineWithTheFirstValueOfItsName)
{
    EXPECT_EQ(TagTextOf(GetParam().lines), "e" + GetParam().attributes);
}

// Lists of different lengths may be looked up in different ways: the same lines behind any
// number of others must be written the same.
TEST_P(TagTextTest, PaddedListGivesTheSame)
{
    for (const int fillers : {1, 7, 10, 16, 20, 40}) {
        SCOPED_TRACE(std::to_string(fillers) + " lines in front");
        Lines lines;
        std::string attributes;
        for (int i = 0; i < fillers; ++i) {
            lines.push_back("fill" + std::to_string(i) + "=" + std::to_string(i));
            attributes += " fill" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        }
        lines.insert(lines.end(), GetParam().lines.begin(), GetParam().lines.end());
        EXPECT_EQ(TagTextOf(lines), "e" + attributes + GetParam().attributes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TagTextTest,
    ::testing::Values(
        TagTextCase{"None", {}, ""},
        TagTextCase{"Plain", {"a=1", "b=x y"}, " a=\"1\" b=\"x y\""},
        TagTextCase{"EmptyValue", {"a="}, " a=\"\""},
        TagTextCase{"ValueWithEquals", {"a=b=c"}, " a=\"b=c\""},
        TagTextCase{"LineWithoutEquals", {"selected"}, " =\"\""},
        TagTextCase{"LineWithoutEqualsTakesALeadingEqualsValue", {"selected", "=v"},
                    " =\"v\" =\"v\""},
        TagTextCase{"DuplicatesInOtherCase", {"Ab=1", "aB=2", "AB=3"},
                    " Ab=\"1\" aB=\"1\" AB=\"1\""},
        TagTextCase{"NamesRawValuesEncoded", {"k<=v&\"\r\n"}, " k<=\"v&amp;&quot;<br/>\""}),
    [](const ::testing::TestParamInfo<TagTextCase>& info) { return info.param.name; });

TEST(FlagCopyTest, ChildrenTakeTheirParentsFlag)
{
    TXMLItem item;
    item.SetName("a");
    TXMLItem* child = AddChild(item, "b");
    TXMLItem* grandchild = AddChild(*child, "c");
    item.SetCrLfInAsString(false);
    (void)item.AsString(2);
    EXPECT_FALSE(child->CrLfInAsString());
    EXPECT_FALSE(grandchild->CrLfInAsString());
    item.SetCrLfInAsString(true);
    EXPECT_EQ(item.AsString(2), CrLfLines({"  <a>", "    <b>", "      <c/>", "    </b>",
                                           "  </a>"}));
    EXPECT_TRUE(grandchild->CrLfInAsString());
}

// --- SaveToStream ------------------------------------------------------------------------

TEST(SaveStreamTest, SampleDocumentIndented)
{
    TLumXMLParser parser(nullptr);
    BuildSampleDocument(parser);
    // A child's own flag does not count: the root's decides.
    parser.Root()->Items(0)->SetCrLfInAsString(false);
    EventLog log;
    log.Attach(parser);
    EXPECT_EQ(SaveToString(parser), kSampleIndented);
    EXPECT_EQ(log.events, (Lines{"BeforeSave", "OnSaved"}));
}

TEST(SaveStreamTest, SampleDocumentFlat)
{
    TLumXMLParser parser(nullptr);
    BuildSampleDocument(parser);
    parser.SetCrLfInAsString(false);
    EXPECT_EQ(SaveToString(parser), kSampleFlat);
    for (int i = 0; i < parser.Root()->Count(); ++i)
        EXPECT_FALSE(parser.Root()->Items(i)->CrLfInAsString()) << "child " << i;

    parser.SetCrLfInAsString(true);
    EXPECT_EQ(SaveToString(parser), kSampleIndented);
}

TEST(SaveStreamTest, SavingReportsNoChange)
{
    TLumXMLParser parser(nullptr);
    BuildSampleDocument(parser);
    parser.SetCrLfInAsString(false);
    EventLog log;
    log.Attach(parser);
    (void)SaveToString(parser);
    EXPECT_EQ(log.events, (Lines{"BeforeSave", "OnSaved"}));
}

TEST(SaveStreamTest, NeverLoadedTree)
{
    TLumXMLParser parser(nullptr);
    EXPECT_EQ(SaveToString(parser), kDeclaration + "  </>\r\n");
}

struct HeadCase {
    const char* name;
    std::string styleSheet;
    bool isStyleSheet;
    std::string head;
    friend void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.name; }
};

class SaveHeadTest : public ::testing::TestWithParam<HeadCase> {};

TEST_P(SaveHeadTest, WritesTheStyleSheetLineOnlyWhenItHasContent)
{
    TLumXMLParser parser(nullptr);
    parser.SetStyleSheet(GetParam().styleSheet);
    EXPECT_EQ(SaveToString(parser, GetParam().isStyleSheet), GetParam().head + "  </>\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    StyleSheets, SaveHeadTest,
    ::testing::Values(
        HeadCase{"Empty", "", false, kDeclaration},
        HeadCase{"BlanksOnly", "   ", false, kDeclaration},
        HeadCase{"ControlBytesOnly", "\t\r\n", false, kDeclaration},
        HeadCase{"Plain", "v.xsl", false, kDeclaration + StyleSheetLine("v.xsl")},
        HeadCase{"SurroundingBlanksKept", " v.xsl ", false,
                 kDeclaration + StyleSheetLine(" v.xsl ")},
        HeadCase{"NotEncoded", "a\"b&c.xsl", false, kDeclaration + StyleSheetLine("a\"b&c.xsl")},
        HeadCase{"DocumentIsAStyleSheet", "v.xsl", true, kDeclaration}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return info.param.name; });

TEST(SaveStreamTest, WritesAtThePositionWithoutCutting)
{
    TLumXMLParser parser(nullptr);
    BuildSampleDocument(parser);
    const std::string filler(1000, '#');
    TMemoryStream stream(filler);
    stream.SetPosition(3);
    parser.SaveToStream(stream, false);
    const size_t written = kSampleIndented.size();
    EXPECT_EQ(stream.Bytes(), "###" + kSampleIndented + filler.substr(3 + written));
    EXPECT_EQ(stream.Position(), int64_t(3 + written));
}

TEST(SaveStreamTest, HeadAndTreeGoInTwoWrites)
{
    TLumXMLParser parser(nullptr);
    BuildSampleDocument(parser);
    LimitedStream stream(1 << 20);
    parser.SaveToStream(stream, false);
    const int64_t head = int64_t(kDeclaration.size() + StyleSheetLine("view.xsl").size());
    EXPECT_EQ(stream.writes,
              (std::vector<int64_t>{head, int64_t(kSampleIndented.size()) - head}));
}

TEST(SaveStreamTest, ShortWriteRaisesAndKeepsWhatWasWritten)
{
    TLumXMLParser parser(nullptr);
    BuildSampleDocument(parser);
    EventLog log;
    log.Attach(parser);
    const size_t head = kDeclaration.size() + StyleSheetLine("view.xsl").size();
    LimitedStream stream(int64_t(head + 10));
    EXPECT_EQ(MessageOf<EWriteError>([&] { parser.SaveToStream(stream, false); }),
              "Stream write error");
    EXPECT_EQ(stream.Bytes(), kSampleIndented.substr(0, head + 10));
    EXPECT_EQ(log.events, (Lines{"BeforeSave"}));
}

TEST(SaveStreamTest, VetoWritesNothing)
{
    TLumXMLParser parser(nullptr);
    BuildSampleDocument(parser);
    int saved = 0;
    parser.SetBeforeSave([](TObject*, bool& allow) { allow = false; });
    parser.SetOnSaved([&](TObject*) { ++saved; });
    TMemoryStream stream;
    parser.SaveToStream(stream, false);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(saved, 0);
}

TEST(SaveStreamTest, ReachableThroughTheInterface)
{
    TLumXMLParser parser(nullptr);
    BuildSampleDocument(parser);
    TMemoryStream stream;
    static_cast<IXMLParser&>(parser).SaveToStream(stream, true);
    EXPECT_EQ(stream.Bytes(), kSampleAsStyleSheet);
}

// --- SaveToFile --------------------------------------------------------------------------

struct FileNameCase {
    const char* name;
    std::string fileName;
    bool styleSheetLine;
    friend void PrintTo(const FileNameCase& c, std::ostream* out) { *out << c.name; }
};

class SaveFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(SaveFileNameTest, StyleSheetsGetNoStyleSheetLine)
{
#if defined(_WIN32)
    // Windows reads a backslash as a folder and a colon as an NTFS stream of the file before it.
    const std::string fileName = GetParam().fileName;
    if (fileName.find_first_of("\\:") != std::string::npos)
        GTEST_SKIP() << "not a plain file name on Windows";
#endif
    TempDir dir;
    TLumXMLParser parser(nullptr);
    BuildSampleDocument(parser);
    const std::string name = dir.File(GetParam().fileName);
    parser.SaveToFile(name);
    EXPECT_EQ(ReadFile(name), GetParam().styleSheetLine ? kSampleIndented : kSampleAsStyleSheet);
    EXPECT_EQ(dir.Names(), (Lines{GetParam().fileName}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveFileNameTest,
    ::testing::Values(FileNameCase{"LowerXsl", "a.xsl", false},
                      FileNameCase{"UpperXsl", "a.XSL", false},
                      FileNameCase{"MixedXsl", "a.Xsl", false},
                      FileNameCase{"OnlyExtension", ".xsl", false},
                      FileNameCase{"BackupOfXsl", "a.xsl.bak", true},
                      FileNameCase{"DotInDirectoryPart", "dir.xsl\\a", true},
                      FileNameCase{"DotBeforeColon", "a.xsl:b", true},
                      FileNameCase{"Xml", "a.xml", true},
                      FileNameCase{"NoExtension", "feed", true}),
    [](const ::testing::TestParamInfo<FileNameCase>& info) { return info.param.name; });

// A directory holding an existing document that a save may replace.
class SaveFileTest : public ::testing::Test {
protected:
    SaveFileTest()
    {
        BuildSampleDocument(parser);
        WriteFile(target, old);
        log.Attach(parser);
    }

    TempDir dir;
    const std::string target = dir.File("doc.xml");
    const std::string old = "<old>" + std::string(10000, 'o') + "</old>\r\n";
    TLumXMLParser parser{nullptr};
    EventLog log;
};

TEST_F(SaveFileTest, ReplacesTheFileCompletely)
{
    parser.SaveToFile(target);
    EXPECT_EQ(ReadFile(target), kSampleIndented);
    EXPECT_EQ(dir.Names(), (Lines{"doc.xml"}));
    EXPECT_EQ(log.events, (Lines{"BeforeSave", "OnSaved"}));
}

TEST_F(SaveFileTest, CreatesANewFile)
{
    const std::string fresh = dir.File("new.xml");
    parser.SaveToFile(fresh);
    EXPECT_EQ(ReadFile(fresh), kSampleIndented);
    EXPECT_EQ(dir.Names(), (Lines{"doc.xml", "new.xml"}));
}

TEST_F(SaveFileTest, OnSavedComesAfterTheFileIsInPlace)
{
    std::string seen;
    parser.SetOnSaved([&](TObject*) { seen = ReadFile(target); });
    parser.SaveToFile(target);
    EXPECT_EQ(seen, kSampleIndented);
}

TEST_F(SaveFileTest, VetoLeavesTheFileUntouched)
{
    parser.SetBeforeSave([&](TObject*, bool& allow) {
        log.events.push_back("BeforeSave");
        allow = false;
    });
    parser.SaveToFile(target);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(dir.Names(), (Lines{"doc.xml"}));
    EXPECT_EQ(log.events, (Lines{"BeforeSave"}));
}

TEST_F(SaveFileTest, ExceptionFromBeforeSaveLeavesTheFileUntouched)
{
    parser.SetBeforeSave([](TObject*, bool&) { throw std::runtime_error("not now"); });
    EXPECT_THROW(parser.SaveToFile(target), std::runtime_error);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(dir.Names(), (Lines{"doc.xml"}));
}

#if !defined(_WIN32)
// Limits the size of files this process may write, for the guard's lifetime.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit lowered = FOld;
        lowered.rlim_cur = bytes;
        FActive = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Active() const { return FActive; }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
    bool FActive = false;
};
#endif

TEST_F(SaveFileTest, WriteFailureLeavesTheFileUntouched)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no limit on the size of a process's files to run out of";
#else
    for (int i = 0; i < 2000; ++i)
        AddChild(*parser.Root(), "item", "some text of the item");
    log.events.clear();
    std::string message;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        message = MessageOf<EStreamError>([&] { parser.SaveToFile(target); });
    }
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(dir.Names(), (Lines{"doc.xml"}));
    EXPECT_EQ(log.events, (Lines{"BeforeSave"}));
#endif
}

TEST_F(SaveFileTest, KeepsThePermissionBits)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows files have no permission bits; a new one takes its folder's rights";
#else
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        parser.SaveToFile(target);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
#endif
}

TEST_F(SaveFileTest, SymbolicLinkStaysAndItsTargetIsReplaced)
{
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links need a privilege on Windows; the name itself is replaced there";
#else
    namespace fs = std::filesystem;
    fs::create_directory(dir.File("sub"));
    const std::string real = dir.File("sub/real.xml");
    fs::rename(target, real);
    const std::string link = dir.File("link.xml");
    fs::create_symlink("sub/real.xml", link);

    parser.SaveToFile(link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "sub/real.xml");
    EXPECT_EQ(ReadFile(real), kSampleIndented);
    EXPECT_EQ(dir.Names(), (Lines{"link.xml", "sub"}));
    Lines inSub;
    for (const auto& entry : fs::directory_iterator(dir.File("sub")))
        inSub.push_back(entry.path().filename().string());
    EXPECT_EQ(inSub, (Lines{"real.xml"}));
#endif
}

TEST_F(SaveFileTest, NameWithCzechLetters)
{
    const std::string name = dir.File("\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD.xml");  // Žluťoučký
    parser.SaveToFile(name);
    parser.SaveToFile(name);  // and once more over the file the first save made
    EXPECT_EQ(ReadFile(name), kSampleIndented);
    EXPECT_EQ(dir.Names(), (Lines{"doc.xml", "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD.xml"}));
}

TEST_F(SaveFileTest, AFileOpenForReading)
{
    // A reader's shared lock keeps the save's exclusive one out: the save fails before any
    // event, and the reader goes on reading the old document whole.
    TFileStream reader(target);
    EXPECT_EQ(MessageOf<EFCreateError>([&] { parser.SaveToFile(target); }),
              "Cannot create file " + target);
    EXPECT_TRUE(log.events.empty());
    std::string bytes(old.size() + 1, '\0');
    bytes.resize(size_t(reader.Read(bytes.data(), int64_t(bytes.size()))));
    EXPECT_EQ(bytes, old);
    EXPECT_EQ(dir.Names(), (Lines{"doc.xml"}));
}

TEST_F(SaveFileTest, MissingDirectoryCannotBeCreated)
{
    const std::string name = dir.File("missing/doc.xml");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { parser.SaveToFile(name); }),
              "Cannot create file " + name);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(dir.Names(), (Lines{"doc.xml"}));
}

TEST_F(SaveFileTest, ReachableThroughTheInterface)
{
    static_cast<IXMLParser&>(parser).SaveToFile(target);
    EXPECT_EQ(ReadFile(target), kSampleIndented);
}

// --- Round trip --------------------------------------------------------------------------

class RoundTripTest : public ::testing::TestWithParam<bool> {};

TEST_P(RoundTripTest, LoadingWhatWasSavedGivesTheTreeBack)
{
    TLumXMLParser source(nullptr);
    TXMLItem* doc = source.Root();
    doc->SetName("doc");
    doc->Attributes().Add("lang=cs");
    doc->Attributes().Add("q=say \"hi\" & <go>");
    AddChild(*doc, "title", "  A & B  ");
    AddChild(*doc, "note")->Attributes().Add("id=7");
    TXMLItem* body = AddChild(*doc, "body", "line1\r\nline2");
    AddChild(*body, "p", "x<y");
    AddChild(*doc, "empty");
    source.SetStyleSheet("view.xsl");
    source.SetCrLfInAsString(GetParam());

    TempDir dir;
    const std::string name = dir.File("round.xml");
    source.SaveToFile(name);
    TLumXMLParser loaded(nullptr);
    loaded.LoadFromFile(name);
    EXPECT_EQ(Dump(*loaded.Root()),
              (Lines{"0<doc> @lang=cs @q=say \"hi\" & <go>", "1<title>A & B", "1<note> @id=7",
                     "1<body>line1\r\nline2", "2<br>", "2<p>x<y", "1<empty>"}));
    EXPECT_EQ(loaded.StyleSheet(), "view.xsl");
}

INSTANTIATE_TEST_SUITE_P(Layouts, RoundTripTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Indented" : "Flat";
                         });

// A loaded CDATA section's text is saved as any text, encoded, so the output holds no section
// and loads again to the same text (with the "br" child that each CR LF becomes).
struct SectionSaveCase {
    const char* name;
    std::string document;
    Lines saved;  // the tree's lines after the declaration, indented
    Lines loaded; // the tree loaded again from what was saved
    friend void PrintTo(const SectionSaveCase& c, std::ostream* out) { *out << c.name; }
};

class SectionSaveTest : public ::testing::TestWithParam<SectionSaveCase> {};

TEST_P(SectionSaveTest, SavedEncodedAndLoadedBack)
{
    TLumXMLParser parser(nullptr);
    TMemoryStream in(GetParam().document);
    parser.LoadFromStream(in);
    const std::string saved = SaveToString(parser);
    EXPECT_EQ(saved, kDeclaration + CrLfLines(GetParam().saved));
    TLumXMLParser again(nullptr);
    TMemoryStream out(saved);
    again.LoadFromStream(out);
    EXPECT_EQ(Dump(*again.Root()), GetParam().loaded);
    Lines withoutBreaks = GetParam().loaded;
    std::erase_if(withoutBreaks, [](const std::string& line) { return line.ends_with("<br>"); });
    EXPECT_EQ(Dump(*parser.Root()), withoutBreaks);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, SectionSaveTest,
    ::testing::Values(
        SectionSaveCase{"MarkupAndEntities", "<a><t><![CDATA[A & B <i>x</i> &amp;]]></t></a>",
                        {"  <a>", "    <t>", "      A &amp; B &lt;i&gt;x&lt;/i&gt; &amp;amp;",
                         "    </t>", "  </a>"},
                        {"0<a>", "1<t>A & B <i>x</i> &amp;"}},
        SectionSaveCase{"QuotesAndEndMarkers", "<a><![CDATA[say \"hi\" ]]]]><![CDATA[>]]></a>",
                        {"  <a>", "    say &quot;hi&quot; ]]<br/>&gt;", "  </a>"},
                        {"0<a>say \"hi\" ]]\r\n>", "1<br>"}},
        SectionSaveCase{"BesideOrdinaryText", "<a>x &amp;amp; <![CDATA[<&>]]> y</a>",
                        {"  <a>", "    x &amp;<br/>&lt;&amp;&gt;<br/>y", "  </a>"},
                        {"0<a>x &\r\n<&>\r\ny", "1<br>", "1<br>"}}),
    [](const ::testing::TestParamInfo<SectionSaveCase>& info) { return info.param.name; });

// --- Deep trees --------------------------------------------------------------------------

TEST(DeepSaveTest, MillionLevelsFlat)
{
    constexpr int kDepth = 1000000;
    TLumXMLParser parser(nullptr);
    TXMLItem* item = parser.Root();
    item->SetName("a");
    for (int i = 1; i < kDepth; ++i) {
        item = item->New();
        item->SetName("a");
    }
    parser.SetCrLfInAsString(false);

    std::string expected = kDeclaration;
    expected.reserve(expected.size() + size_t(kDepth) * 11);
    for (int i = 1; i < kDepth; ++i)
        expected += "  <a>";
    expected += "  <a/>";
    for (int i = 1; i < kDepth; ++i)
        expected += "  </a>";

    const std::string saved = SaveToString(parser);
    EXPECT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved == expected) << "the flat output differs";
    EXPECT_FALSE(item->CrLfInAsString());
}

} // namespace
