// lumxml run as a child process; its standard output, standard error and exit code are
// compared byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace std::string_literals;

// What one run of the tool left behind.
struct ToolRun {
    std::string out;
    std::string err;
    int exitCode = -1;  // the exit status, or 128 + the signal that ended it
};

enum class Capture {
    Apart,            // standard output and standard error each into its own pipe
    Together,         // both into one pipe, to see the order in which they arrive
    StdoutToDevFull,  // standard output refuses every write
};

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A file descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

struct Pipe {
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            Fail("pipe2");
        read = std::make_unique<Descriptor>(fds[0]);
        write = std::make_unique<Descriptor>(fds[1]);
    }
    std::unique_ptr<Descriptor> read;
    std::unique_ptr<Descriptor> write;
};

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Reads both pipes to their end at the same time, so that neither child stream can block.
void DrainPipes(int outFd, int errFd, ToolRun& run)
{
    std::array<pollfd, 2> polls{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&run.out, &run.err};
    while (polls[0].fd >= 0 || polls[1].fd >= 0) {
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            Fail("poll");
        }
        for (size_t i = 0; i < polls.size(); ++i) {
            if (polls[i].fd < 0 || polls[i].revents == 0)
                continue;
            char chunk[65536];
            const ssize_t got = ::read(polls[i].fd, chunk, sizeof chunk);
            if (got > 0)
                sinks[i]->append(chunk, size_t(got));
            else if (got == 0 || errno != EINTR)
                polls[i].fd = -1;
        }
    }
}

int WaitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            Fail("waitpid");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ToolRun RunLumxml(const std::vector<std::string>& args, Capture capture = Capture::Apart)
{
    Pipe out;
    Pipe err;
    SpawnActions actions;
    if (capture == Capture::StdoutToDevFull)
        posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/full", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(actions.Get(), out.write->Get(), 1);
    const int errTarget = capture == Capture::Together ? out.write->Get() : err.write->Get();
    posix_spawn_file_actions_adddup2(actions.Get(), errTarget, 2);

    std::vector<std::string> words{LUMXML_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, LUMXML_PATH, actions.Get(), nullptr, argv.data(),
                                    environ);
    if (spawned != 0) {
        errno = spawned;
        Fail("posix_spawn " LUMXML_PATH);
    }
    out.write->Close();
    err.write->Close();
    ToolRun run;
    DrainPipes(out.read->Get(), err.read->Get(), run);
    run.exitCode = WaitForExit(pid);
    return run;
}

// A fresh directory for one test's files, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "lumxml-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            Fail("mkdtemp");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes bytes as they are into a file of the directory; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path file = path_ / name;
        std::ofstream stream(file, std::ios::binary);
        stream.write(bytes.data(), std::streamsize(bytes.size()));
        if (!stream)
            throw std::runtime_error("cannot write " + file.string());
        return file.string();
    }
    std::string PathOf(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void ExpectRun(const ToolRun& run, const std::string& out, const std::string& err, int exitCode)
{
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.exitCode, exitCode);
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
    TempDir dir_;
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
    TempDir dir;
    const std::string file = dir.Write("odd.xml", OddDocument());
    ExpectRun(RunLumxml({"tree", file}),
              "events\tBeforeLoad OnLoaded\n"
              "stylesheet\ta\\tb.xsl\n"
              "0\ta\t" + kOddTextEscaped + "\tk=v\\x02w\n",
              "", 0);
}

TEST(EscapeOutputTest, TokensEscapeTokenText)
{
    TempDir dir;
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
    TempDir dir;
    const std::string document = OneLineDocument();
    ASSERT_GT(document.size(), 4096u);
    const std::string file = dir.Write("oneline.xml", document);
    ExpectRun(RunLumxml({"tree", file}),
              "events\tBeforeLoad BeforeLoad OnLoaded\nstylesheet\t\n" + OneLineItems(), "", 0);
}

TEST(LongLineTest, TreeLargeLoadsInOneAttempt)
{
    TempDir dir;
    const std::string file = dir.Write("oneline.xml", OneLineDocument());
    ExpectRun(RunLumxml({"tree", "--large", file}),
              "events\tBeforeLoad OnLoaded\nstylesheet\t\n" + OneLineItems(), "", 0);
}

TEST(LongLineTest, TokensFailInTheConstructorWithTheWindowTokenizer)
{
    TempDir dir;
    const std::string file = dir.Write("oneline.xml", OneLineDocument());
    ExpectRun(RunLumxml({"tokens", file}), "", "lumxml: Line too long on line 1\n", 1);
}

TEST(LongLineTest, TokensLargeReadTheWholeLine)
{
    TempDir dir;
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
    TempDir dir_;
    std::string file_;
    std::string printed_;
};

TEST_F(LateLongLineTest, TokensKeepWhatWasPrintedBeforeTheError)
{
    ExpectRun(RunLumxml({"tokens", file_}), printed_, "lumxml: Line too long on line 101\n", 1);
}

TEST_F(LateLongLineTest, StandardOutputArrivesBeforeTheError)
{
    const ToolRun run = RunLumxml({"tokens", file_}, Capture::Together);
    EXPECT_EQ(run.out, printed_ + "lumxml: Line too long on line 101\n");
    EXPECT_EQ(run.exitCode, 1);
}

// Hostile feeds nest this deep; printing must not recurse.
TEST(DeepTreeTest, TreePrintsAMillionLevels)
{
    constexpr int kDepth = 1000000;
    TempDir dir;
    std::string document;
    document.reserve(size_t(kDepth) * 4);
    for (int i = 0; i < kDepth; ++i)
        document += "<a>\n";
    const std::string file = dir.Write("deep.xml", document);
    std::string expected = "events\tBeforeLoad OnLoaded\nstylesheet\t\n";
    for (int depth = 0; depth < kDepth; ++depth)
        expected += std::to_string(depth) + "\ta\t\n";
    const ToolRun run = RunLumxml({"tree", file});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out == expected) << "output of " << run.out.size() << " bytes, expected "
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
    TempDir dir;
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

// --- failures -------------------------------------------------------------------------------

struct MissingFileCase {
    const char* name;
    std::vector<std::string> options;  // the command and its options
    std::string expected;              // standard output
};

class MissingFileTest : public ::testing::TestWithParam<MissingFileCase> {};

TEST_P(MissingFileTest, FailsWithTheOpenErrorAfterWhatItPrints)
{
    TempDir dir;
    const std::string file = dir.PathOf("missing.xml");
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
    TempDir dir;
    const std::string file = dir.Write("feed.xml", FeedDocument());
    for (const char* command : {"save", "tree", "tokens"}) {
        const ToolRun run = RunLumxml({command, file}, Capture::StdoutToDevFull);
        EXPECT_EQ(run.err, "lumxml: Stream write error\n") << command;
        EXPECT_EQ(run.exitCode, 1) << command;
    }
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, PrintsOneUsageLineAndExitsTwo)
{
    ExpectRun(RunLumxml(GetParam().args), "",
              "usage: lumxml tokens [--large] FILE | tree [--large] FILE"
              " | save [--flat] [--xsl] FILE\n",
              2);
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
                      UsageCase{"UnknownOption", {"save", "--pretty", "f.xml"}}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

} // namespace
