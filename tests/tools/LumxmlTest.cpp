// lumxml run as a child process; its standard output, standard error and exit code are
// compared byte for byte.
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

using pelmora::testsupport::RunProgram;
using pelmora::testsupport::TCapture;
using pelmora::testsupport::TProcessResult;
using pelmora::testsupport::TScratchDirectory;

TProcessResult RunLumxml(const std::vector<std::string>& args,
                         TCapture capture = TCapture::Apart)
{
    return RunProgram(LUMXML_PATH, args, {}, capture);
}

void ExpectRun(const TProcessResult& run, const std::string& out, const std::string& err,
               int exitCode)
{
    EXPECT_EQ(run.Out, out);
    EXPECT_EQ(run.Err, err);
    EXPECT_EQ(run.ExitCode, exitCode);
}

// A small feed whose every line ends in CR LF.
std::string FeedDocument()
{
    const char* const lines[] = {
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
        "<?xml-stylesheet type=\"text/xsl\" href=\"feed.xsl\"?>",
        "<rss version=\"2.0\">",
        "<channel>",
        "<title>Rates &amp; news</title>",
        "<!-- note -->",
        "<item><title>A &lt;B&gt;</title><link>page1</link><guid isPermaLink=\"false\" /></item>",
        "</channel>",
        "</rss>",
    };
    std::string document;
    for (const char* line : lines)
        document += line + "\r\n"s;
    return document;
}

const std::string kFeedTree =
    "events\tBeforeLoad OnLoaded\n"
    "stylesheet\tfeed.xsl\n"
    "0\trss\t\tversion=2.0\n"
    "1\tchannel\t\n"
    "2\ttitle\tRates & news\n"
    "2\titem\t\n"
    "3\ttitle\tA <B>\n"
    "3\tlink\tpage1\n"
    "3\tguid\t\tisPermaLink=false\n";

// Each token with the line counter while it is current: only line feeds between tokens count.
const std::string kFeedTokens =
    "8\t1\t<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n"
    "8\t2\t<?xml-stylesheet type=\"text/xsl\" href=\"feed.xsl\"?>\n"
    "10\t3\t<rss version=\"2.0\">\n"
    "10\t4\t<channel>\n"
    "10\t5\t<title>\n"
    "9\t5\tRates &amp; news\n"
    "11\t5\t</title>\n"
    "6\t6\t<!-- note -->\n"
    "10\t7\t<item>\n"
    "10\t7\t<title>\n"
    "9\t7\tA &lt;B&gt;\n"
    "11\t7\t</title>\n"
    "10\t7\t<link>\n"
    "9\t7\tpage1\n"
    "11\t7\t</link>\n"
    "12\t7\t<guid isPermaLink=\"false\" />\n"
    "11\t7\t</item>\n"
    "11\t8\t</channel>\n"
    "11\t9\t</rss>\n"
    "0\t10\t\n";

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n";
const std::string kFeedStyleSheetLine =
    "<?xml-stylesheet type=\"text/xsl\" href=\"feed.xsl\"?>\r\n";

const std::string kFeedIndented =
    "  <rss version=\"2.0\">\r\n"
    "    <channel>\r\n"
    "      <title>\r\n"
    "        Rates &amp; news\r\n"
    "      </title>\r\n"
    "      <item>\r\n"
    "        <title>\r\n"
    "          A &lt;B&gt;\r\n"
    "        </title>\r\n"
    "        <link>\r\n"
    "          page1\r\n"
    "        </link>\r\n"
    "        <guid isPermaLink=\"false\"/>\r\n"
    "      </item>\r\n"
    "    </channel>\r\n"
    "  </rss>\r\n";

const std::string kFeedFlat =
    "  <rss version=\"2.0\">  <channel>  <title>  Rates &amp; news  </title>  <item>"
    "  <title>  A &lt;B&gt;  </title>  <link>  page1  </link>  <guid isPermaLink=\"false\"/>"
    "  </item>  </channel>  </rss>";

// --- tree and tokens of the feed, in both tokenizers ---------------------------------------

struct ModeCase {
    const char* name;
    std::vector<std::string> options;
};

class FeedTest : public ::testing::TestWithParam<ModeCase> {
protected:
    std::vector<std::string> Args(const std::string& command, const std::string& file) const
    {
        std::vector<std::string> args{command};
        args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
        args.push_back(file);
        return args;
    }
    TScratchDirectory dir_;
};

TEST_P(FeedTest, TreeShowsEventsStyleSheetAndItems)
{
    const std::string file = dir_.Write("feed.xml", FeedDocument());
    ExpectRun(RunLumxml(Args("tree", file)), kFeedTree, "", 0);
}

TEST_P(FeedTest, TokensShowKindLineAndText)
{
    const std::string file = dir_.Write("feed.xml", FeedDocument());
    ExpectRun(RunLumxml(Args("tokens", file)), kFeedTokens, "", 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tokenizers, FeedTest,
    ::testing::Values(ModeCase{"Window", {}}, ModeCase{"Large", {"--large"}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// --- escaping of what the engine delivers --------------------------------------------------

// A text with every kind of byte the escape treats: backslash, tab, controls, DEL, high
// bytes, a lone CR and a lone LF (the tokenizer removes only CR LF and LF CR pairs).
const std::string kOddText = "b\\s\tt\x01\x1f\x7f\x80\xa0\xff" "c\rd\ne";
const std::string kOddTextEscaped = "b\\\\s\\tt\\x01\\x1f\\x7f\x80\xa0\xff" "c\\rd\\ne";

std::string OddDocument()
{
    return "<?xml-stylesheet href=\"a\tb.xsl\"?>\n<a k=\"v\x02w\">" + kOddText + "</a>\n";
}

TEST(EscapeOutputTest, TreeEscapesNameTextStyleSheetAndAttributes)
{
    TScratchDirectory dir;
    const std::string file = dir.Write("odd.xml", OddDocument());
    ExpectRun(RunLumxml({"tree", file}),
              "events\tBeforeLoad OnLoaded\n"
              "stylesheet\ta\\tb.xsl\n"
              "0\ta\t" + kOddTextEscaped + "\tk=v\\x02w\n",
              "", 0);
}

TEST(EscapeOutputTest, TokensEscapeTokenText)
{
    TScratchDirectory dir;
    const std::string file = dir.Write("odd.xml", OddDocument());
    ExpectRun(RunLumxml({"tokens", file}),
              "8\t1\t<?xml-stylesheet href=\"a\\tb.xsl\"?>\n"
              "10\t2\t<a k=\"v\\x02w\">\n"
              "9\t2\t" + kOddTextEscaped + "\n"
              "11\t2\t</a>\n"
              "0\t3\t\n",
              "", 0);
}

// --- documents beyond the window ------------------------------------------------------------

constexpr int kOneLineItems = 600;

// A document on one line, longer than the 4096-byte window.
std::string OneLineDocument()
{
    std::string document = "<r>";
    for (int i = 0; i < kOneLineItems; ++i)
        document += "<i>" + std::to_string(i) + "</i>";
    return document + "</r>";
}

std::string OneLineItems()
{
    std::string lines = "0\tr\t\n";
    for (int i = 0; i < kOneLineItems; ++i)
        lines += "1\ti\t" + std::to_string(i) + "\n";
    return lines;
}

TEST(LongLineTest, TreeLoadsThroughTheWholeFileRetry)
{
    TScratchDirectory dir;
    const std::string document = OneLineDocument();
    ASSERT_GT(document.size(), 4096u);
    const std::string file = dir.Write("oneline.xml", document);
    ExpectRun(RunLumxml({"tree", file}),
              "events\tBeforeLoad BeforeLoad OnLoaded\nstylesheet\t\n" + OneLineItems(), "", 0);
}

TEST(LongLineTest, TreeLargeLoadsInOneAttempt)
{
    TScratchDirectory dir;
    const std::string file = dir.Write("oneline.xml", OneLineDocument());
    ExpectRun(RunLumxml({"tree", "--large", file}),
              "events\tBeforeLoad OnLoaded\nstylesheet\t\n" + OneLineItems(), "", 0);
}

TEST(LongLineTest, TokensFailInTheConstructorWithTheWindowTokenizer)
{
    TScratchDirectory dir;
    const std::string file = dir.Write("oneline.xml", OneLineDocument());
    ExpectRun(RunLumxml({"tokens", file}), "", "lumxml: Line too long on line 1\n", 1);
}

TEST(LongLineTest, TokensLargeReadTheWholeLine)
{
    TScratchDirectory dir;
    const std::string file = dir.Write("oneline.xml", OneLineDocument());
    std::string expected = "10\t1\t<r>\n";
    for (int i = 0; i < kOneLineItems; ++i)
        expected += "10\t1\t<i>\n9\t1\t" + std::to_string(i) + "\n11\t1\t</i>\n";
    expected += "11\t1\t</r>\n0\t1\t\n";
    ExpectRun(RunLumxml({"tokens", "--large", file}), expected, "", 0);
}

// 100 short lines, then a line of 5000 bytes: the window tokenizer fails at line 101, after
// it has delivered the first 100 tokens.
class LateLongLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string document;
        for (int i = 0; i < 100; ++i)
            document += "<a>\n";
        document += std::string(5000, 'x') + "\n";
        file_ = dir_.Write("late.xml", document);
        for (int line = 1; line <= 100; ++line)
            printed_ += "10\t" + std::to_string(line) + "\t<a>\n";
    }
    TScratchDirectory dir_;
    std::string file_;
    std::string printed_;
};

TEST_F(LateLongLineTest, TokensKeepWhatWasPrintedBeforeTheError)
{
    ExpectRun(RunLumxml({"tokens", file_}), printed_, "lumxml: Line too long on line 101\n", 1);
}

TEST_F(LateLongLineTest, StandardOutputArrivesBeforeTheError)
{
    const TProcessResult run = RunLumxml({"tokens", file_}, TCapture::Together);
    EXPECT_EQ(run.Out, printed_ + "lumxml: Line too long on line 101\n");
    EXPECT_EQ(run.ExitCode, 1);
}

// Hostile feeds nest this deep; printing must not recurse.
TEST(DeepTreeTest, TreePrintsAMillionLevels)
{
    constexpr int kDepth = 1000000;
    TScratchDirectory dir;
    std::string document;
    document.reserve(size_t(kDepth) * 4);
    for (int i = 0; i < kDepth; ++i)
        document += "<a>\n";
    const std::string file = dir.Write("deep.xml", document);
    std::string expected = "events\tBeforeLoad OnLoaded\nstylesheet\t\n";
    for (int depth = 0; depth < kDepth; ++depth)
        expected += std::to_string(depth) + "\ta\t\n";
    const TProcessResult run = RunLumxml({"tree", file});
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Out == expected) << "output of " << run.Out.size() << " bytes, expected "
                                     << expected.size();
}

// --- save -----------------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    std::string document;
    std::vector<std::string> options;
    std::string expected;
};

class SaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveTest, WritesExactlyTheSavedBytes)
{
    TScratchDirectory dir;
    const std::string file = dir.Write("doc.xml", GetParam().document);
    std::vector<std::string> args{"save"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.push_back(file);
    ExpectRun(RunLumxml(args), GetParam().expected, "", 0);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SaveTest,
    ::testing::Values(
        SaveCase{"Indented", FeedDocument(), {},
                 kDeclaration + kFeedStyleSheetLine + kFeedIndented},
        SaveCase{"Flat", FeedDocument(), {"--flat"},
                 kDeclaration + kFeedStyleSheetLine + kFeedFlat},
        SaveCase{"StyleSheetDocument", FeedDocument(), {"--xsl"},
                 kDeclaration + kFeedIndented},
        SaveCase{"FlatStyleSheetDocument", FeedDocument(), {"--xsl", "--flat"},
                 kDeclaration + kFeedFlat},
        SaveCase{"EmptyDocument", "", {}, kDeclaration + "  </>\r\n"}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

// --- CDATA sections -------------------------------------------------------------------------

// A blog-style feed: an author and a description of two lines in CDATA sections.
const std::string kSectionFeed =
    "<rss version=\"2.0\"><channel>\r\n"
    "<item><dc:creator><![CDATA[Ann]]></dc:creator>\r\n"
    "<description><![CDATA[<p>A &amp; B</p>\r\n<p>C</p>]]></description></item>\r\n"
    "<item><title>Two</title></item>\r\n"
    "</channel></rss>\r\n";

TEST_P(FeedTest, TokensShowASectionAsOneTextOnItsFirstLine)
{
    const std::string file = dir_.Write("sections.xml", kSectionFeed);
    ExpectRun(RunLumxml(Args("tokens", file)),
              "10\t1\t<rss version=\"2.0\">\n10\t1\t<channel>\n"
              "10\t2\t<item>\n10\t2\t<dc:creator>\n9\t2\tAnn\n11\t2\t</dc:creator>\n"
              "10\t3\t<description>\n9\t3\t<p>A &amp; B</p>\\r\\n<p>C</p>\n"
              "11\t4\t</description>\n11\t4\t</item>\n"
              "10\t5\t<item>\n10\t5\t<title>\n9\t5\tTwo\n11\t5\t</title>\n11\t5\t</item>\n"
              "11\t6\t</channel>\n11\t6\t</rss>\n0\t7\t\n",
              "", 0);
}

TEST_P(FeedTest, UnterminatedSectionFailsNamingItsLine)
{
    const std::string file = dir_.Write("open.xml", "<a>\r\n<![CDATA[x\r\n");
    const TProcessResult run = RunLumxml(Args("tokens", file));
    EXPECT_EQ(run.Out, "10\t1\t<a>\n");
    EXPECT_EQ(run.Err, "lumxml: Unterminated CDATA section on line 2\n");
    EXPECT_EQ(run.ExitCode, 1);
}

// Saved, the sections are texts like any other: encoded, with no section left in the output.
TEST(SectionSaveTest, WritesTheSectionsAsEncodedText)
{
    TScratchDirectory dir;
    const std::string file = dir.Write("sections.xml", kSectionFeed);
    ExpectRun(RunLumxml({"save", file}),
              kDeclaration +
                  "  <rss version=\"2.0\">\r\n"
                  "    <channel>\r\n"
                  "      <item>\r\n"
                  "        <dc:creator>\r\n"
                  "          Ann\r\n"
                  "        </dc:creator>\r\n"
                  "        <description>\r\n"
                  "          &lt;p&gt;A &amp;amp; B&lt;/p&gt;<br/>&lt;p&gt;C&lt;/p&gt;\r\n"
                  "        </description>\r\n"
                  "      </item>\r\n"
                  "      <item>\r\n"
                  "        <title>\r\n"
                  "          Two\r\n"
                  "        </title>\r\n"
                  "      </item>\r\n"
                  "    </channel>\r\n"
                  "  </rss>\r\n",
              "", 0);
}

// --- failures -------------------------------------------------------------------------------

struct MissingFileCase {
    const char* name;
    std::vector<std::string> options;  // the command and its options
    std::string expected;              // standard output
};

class MissingFileTest : public ::testing::TestWithParam<MissingFileCase> {};

TEST_P(MissingFileTest, FailsWithTheOpenErrorAfterWhatItPrints)
{
    TScratchDirectory dir;
    const std::string file = dir.File("missing.xml");
    std::vector<std::string> args = GetParam().options;
    args.push_back(file);
    ExpectRun(RunLumxml(args), GetParam().expected, "lumxml: Cannot open file " + file + "\n",
              1);
}

const std::string kEmptyTree = "events\t\nstylesheet\t\n0\t\t\n";

INSTANTIATE_TEST_SUITE_P(
    Commands, MissingFileTest,
    ::testing::Values(MissingFileCase{"Tokens", {"tokens"}, ""},
                      MissingFileCase{"TokensLarge", {"tokens", "--large"}, ""},
                      MissingFileCase{"Tree", {"tree"}, kEmptyTree},
                      MissingFileCase{"TreeLarge", {"tree", "--large"}, kEmptyTree},
                      MissingFileCase{"Save", {"save"}, ""}),
    [](const ::testing::TestParamInfo<MissingFileCase>& info) { return info.param.name; });

TEST(WriteFailureTest, RefusedStandardOutputIsAnError)
{
    TScratchDirectory dir;
    const std::string file = dir.Write("feed.xml", FeedDocument());
    for (const char* command : {"save", "tree", "tokens"}) {
        const TProcessResult run = RunLumxml({command, file}, TCapture::StdoutToDevFull);
        EXPECT_EQ(run.Err, "lumxml: Stream write error\n") << command;
        EXPECT_EQ(run.ExitCode, 1) << command;
    }
}

const std::string kUsage =
    "usage: lumxml tokens [--large] [--] FILE\n"
    "       lumxml tree [--large] [--] FILE\n"
    "       lumxml save [--flat] [--xsl] [--] FILE\n"
    "       lumxml --help | --version\n";

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, PrintsTheUsageAndExitsTwo)
{
    ExpectRun(RunLumxml(GetParam().args), "", kUsage, 2);
}

INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, UsageTest,
    ::testing::Values(UsageCase{"NoArguments", {}},
                      UsageCase{"UnknownCommand", {"dump", "f.xml"}},
                      UsageCase{"OptionBeforeCommand", {"--large", "tokens", "f.xml"}},
                      UsageCase{"TokensWithoutFile", {"tokens"}},
                      UsageCase{"TreeWithOnlyAnOption", {"tree", "--large"}},
                      UsageCase{"SaveWithoutFile", {"save", "--flat"}},
                      UsageCase{"TwoFiles", {"tree", "a.xml", "b.xml"}},
                      UsageCase{"SaveOptionOnTokens", {"tokens", "--flat", "f.xml"}},
                      UsageCase{"XslOptionOnTree", {"tree", "--xsl", "f.xml"}},
                      UsageCase{"LargeOptionOnSave", {"save", "--large", "f.xml"}},
                      UsageCase{"UnknownOption", {"save", "--pretty", "f.xml"}},
                      UsageCase{"UnknownShortOption", {"tokens", "-x"}},
                      UsageCase{"NothingAfterTheEndOfOptions", {"tokens", "--"}},
                      UsageCase{"TwoFilesAroundTheEndOfOptions", {"tree", "a.xml", "--", "b.xml"}},
                      UsageCase{"OptionAfterTheEndOfOptionsIsASecondFile",
                                {"tokens", "--", "f.xml", "--large"}},
                      UsageCase{"HelpAfterTheEndOfOptionsIsAFile",
                                {"tree", "a.xml", "--", "--help"}}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// --- --help, --version and "--" ---------------------------------------------------------------

enum class TInfo { Help, Version };

struct InfoCase {
    const char* name;
    std::vector<std::string> args;
    TInfo expected;
};

class InfoTest : public ::testing::TestWithParam<InfoCase> {};

// The help is the usage and more, on standard output; it wins over anything else on the line.
TEST_P(InfoTest, AnswersOnStandardOutputAndExitsZero)
{
    const TProcessResult run = RunLumxml(GetParam().args);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.ExitCode, 0);
    if (GetParam().expected == TInfo::Version) {
        EXPECT_EQ(run.Out, "lumxml " PELMORA_VERSION "\n");
        return;
    }
    EXPECT_TRUE(run.Out.starts_with(kUsage + "\n")) << run.Out;
    for (const char* word : {"tokens", "tree", "save", "--large", "--flat", "--xsl", "CR LF",
                             "\n  --  ", "--help", "--version", "Exit status"})
        EXPECT_NE(run.Out.find(word), std::string::npos) << word;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, InfoTest,
    ::testing::Values(InfoCase{"Help", {"--help"}, TInfo::Help},
                      InfoCase{"HelpAfterACommand", {"tokens", "--help"}, TInfo::Help},
                      InfoCase{"HelpAmongOptionsAndAFile", {"save", "--flat", "--help", "f.xml"},
                               TInfo::Help},
                      InfoCase{"HelpBesideABadOption", {"tree", "--flat", "--help"}, TInfo::Help},
                      InfoCase{"HelpBeforeTheEndOfOptions", {"tree", "--help", "--", "f.xml"},
                               TInfo::Help},
                      InfoCase{"Version", {"--version"}, TInfo::Version},
                      InfoCase{"VersionAfterACommand", {"save", "f.xml", "--version"},
                               TInfo::Version},
                      InfoCase{"TheFirstWinsVersion", {"--version", "--help"}, TInfo::Version},
                      InfoCase{"TheFirstWinsHelp", {"--help", "--version"}, TInfo::Help}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return info.param.name; });

// Files whose names look like options, each with a document of its own, read from the
// directory they lie in.
struct EndOfOptionsCase {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
};

class EndOfOptionsTest : public ::testing::TestWithParam<EndOfOptionsCase> {};

TEST_P(EndOfOptionsTest, TheWordAfterTheEndOfOptionsIsTheFile)
{
    TScratchDirectory dir;
    for (const char* name : {"--large", "-x", "--help", "--version", "--"})
        dir.Write(name, "<" + std::string(name).substr(name[1] == '-' ? 2 : 1) + "/>");
    // A relative name, so the word itself begins with "-".
    std::vector<std::string> args{"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", dir.Path(),
                                  LUMXML_PATH};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    ExpectRun(RunProgram("/bin/sh", args), GetParam().expected, "", 0);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, EndOfOptionsTest,
    ::testing::Values(
        EndOfOptionsCase{"OptionName", {"tokens", "--", "--large"}, "12\t1\t<large/>\n0\t1\t\n"},
        EndOfOptionsCase{"OptionBeforeIt", {"tokens", "--large", "--", "-x"},
                         "12\t1\t<x/>\n0\t1\t\n"},
        EndOfOptionsCase{"HelpName", {"tree", "--", "--help"},
                         "events\tBeforeLoad OnLoaded\nstylesheet\t\n0\t\t\n1\thelp\t\n"},
        EndOfOptionsCase{"VersionName", {"save", "--flat", "--", "--version"},
                         kDeclaration + "  <>  <version/>  </>"},
        EndOfOptionsCase{"TheEndOfOptionsItself", {"tokens", "--", "--"},
                         "12\t1\t</>\n0\t1\t\n"}),
    [](const ::testing::TestParamInfo<EndOfOptionsCase>& info) { return info.param.name; });

} // namespace
