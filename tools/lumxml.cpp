// lumxml: shows byte for byte what the XML engine makes of a file: its tokens, the tree it
// loads, or the document it saves.
#include "platform/Exceptions.h"
#include "platform/ProgramStart.h"
#include "platform/Streams.h"
#include "tools/ToolOutput.h"
#include "xml/LumXMLParser.h"
#include "xml/LumXMLTokenizer.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace pelmora;

constexpr std::string_view kUsage =
    "usage: lumxml tokens [--large] [--] FILE\n"
    "       lumxml tree [--large] [--] FILE\n"
    "       lumxml save [--flat] [--xsl] [--] FILE\n"
    "       lumxml --help | --version\n";

// What --help adds under the usage line.
constexpr std::string_view kHelp =
    "\n"
    "Shows byte for byte what the XML engine makes of FILE.\n"
    "  tokens     one line per token: KIND, LINE, TEXT (escaped)\n"
    "  tree       the load events, the style sheet, then one line per item (escaped)\n"
    "  save       the document as the engine writes it, indented, lines ending in CR LF\n"
    "  --large    read through the whole-stream tokenizer (tokens, tree)\n"
    "  --flat     write the document on one line (save)\n"
    "  --xsl      leave out the style-sheet instruction (save)\n"
    "  --         ends the options: the word after it is the file\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "Exit status: 0 done, 1 the file could not be read or loaded, 2 bad usage.\n";

constexpr std::string_view kVersion = "lumxml " PELMORA_VERSION "\n";

// Standard output, gathered in memory and written through one descriptor, so that all of it
// is out before any message goes to standard error.
class TOutput {
public:
    void Append(std::string_view bytes)
    {
        FBuffer += bytes;
        if (FBuffer.size() >= kFlushSize)
            Flush();
    }

    // Writes what is gathered; raises "Stream write error" when the descriptor refuses it.
    void Flush()
    {
        const std::string pending = std::exchange(FBuffer, {});
        FStdout.WriteBuffer(pending);
    }

    // The descriptor itself, for writers that produce their own bytes.
    TStream& Stream()
    {
        Flush();
        return FStdout;
    }

private:
    static constexpr size_t kFlushSize = 64 * 1024;
    std::string FBuffer;
    THandleStream FStdout{1};
};

enum class TCommandKind { Tokens, Tree, Save, Help, Version };

struct TCommand {
    TCommandKind kind = TCommandKind::Tokens;
    bool large = false;
    bool flat = false;
    bool styleSheet = false;
    std::string fileName;
};

std::optional<TCommandKind> CommandKindOf(std::string_view word)
{
    if (word == "tokens")
        return TCommandKind::Tokens;
    if (word == "tree")
        return TCommandKind::Tree;
    if (word == "save")
        return TCommandKind::Save;
    return std::nullopt;
}

// Sets the flag that option names for the command; false when the command has no such option.
bool ApplyOption(std::string_view option, TCommand& command)
{
    const bool loads = command.kind != TCommandKind::Save;
    if (loads && option == "--large")
        command.large = true;
    else if (!loads && option == "--flat")
        command.flat = true;
    else if (!loads && option == "--xsl")
        command.styleSheet = true;
    else
        return false;
    return true;
}

// --help or --version before any "--" answers whatever else the line holds; the first wins.
std::optional<TCommandKind> InfoRequest(const std::vector<std::string>& arguments)
{
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view word = arguments[i];
        if (word == "--")
            break;
        if (word == "--help")
            return TCommandKind::Help;
        if (word == "--version")
            return TCommandKind::Version;
    }
    return std::nullopt;
}

// "COMMAND [OPTIONS] [--] FILE": before "--" every word that begins with "-" (but "-" itself)
// is an option; exactly one other word, the file, is required.
std::optional<TCommand> ParseCommandLine(const std::vector<std::string>& arguments)
{
    TCommand command;
    if (const std::optional<TCommandKind> info = InfoRequest(arguments)) {
        command.kind = *info;
        return command;
    }
    if (arguments.size() < 2)
        return std::nullopt;
    const std::optional<TCommandKind> kind = CommandKindOf(arguments[1]);
    if (!kind)
        return std::nullopt;
    command.kind = *kind;
    int files = 0;
    bool options = true;
    for (size_t i = 2; i < arguments.size(); ++i) {
        const std::string_view word = arguments[i];
        if (options && word == "--") {
            options = false;
        } else if (options && word.size() > 1 && word.starts_with('-')) {
            if (!ApplyOption(word, command))
                return std::nullopt;
        } else {
            command.fileName = word;
            ++files;
        }
    }
    if (files != 1)
        return std::nullopt;
    return command;
}

std::unique_ptr<TXMLTokenizer> MakeTokenizer(TStream& stream, bool large)
{
    if (large)
        return std::make_unique<TXMLLargeTokenizer>(stream);
    return std::make_unique<TXMLTokenizer>(stream);
}

void PrintToken(const TXMLTokenizer& tokenizer, TOutput& out)
{
    std::string line = std::to_string(unsigned(tokenizer.Token()));
    line += '\t';
    line += std::to_string(tokenizer.SourceLine());
    line += '\t';
    line += EscapeForOutput(tokenizer.TokenText());
    line += '\n';
    out.Append(line);
}

// Every token from the one the constructor read up to and including the end of input.
void PrintTokens(const TCommand& command, TOutput& out)
{
    TFileStream file(command.fileName);
    const std::unique_ptr<TXMLTokenizer> tokenizer = MakeTokenizer(file, command.large);
    while (true) {
        PrintToken(*tokenizer, out);
        if (tokenizer->Token() == xtEOF)
            break;
        tokenizer->NextToken();
    }
}

void LoadDocument(TLumXMLParser& parser, const TCommand& command)
{
    if (!command.large) {
        parser.LoadFromFile(command.fileName);
        return;
    }
    TFileStream file(command.fileName);
    parser.Root()->LoadWholeStream(file);
}

void PrintEvents(const std::vector<std::string>& events, TOutput& out)
{
    std::string line = "events\t";
    for (size_t i = 0; i < events.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += events[i];
    }
    line += '\n';
    out.Append(line);
}

void PrintItem(const TXMLItem& item, int depth, TOutput& out)
{
    std::string line = std::to_string(depth);
    line += '\t';
    line += EscapeForOutput(item.Name());
    line += '\t';
    line += EscapeForOutput(item.Text());
    for (const std::string& attribute : item.Attributes().Lines()) {
        line += '\t';
        line += EscapeForOutput(attribute);
    }
    line += '\n';
    out.Append(line);
}

// Pre-order with an explicit stack: hostile documents nest far deeper than the call stack.
void PrintItems(const TXMLItem& root, TOutput& out)
{
    std::vector<std::pair<const TXMLItem*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        PrintItem(*item, depth, out);
        for (int i = item->Count() - 1; i >= 0; --i)
            pending.emplace_back(item->Items(i), depth + 1);
    }
}

// The tree is printed whatever the load did, so a failed load still shows what it built.
void PrintTree(const TCommand& command, TOutput& out)
{
    TLumXMLParser parser(nullptr);
    std::vector<std::string> events;
    parser.SetBeforeLoad([&events](TObject*, bool&) { events.emplace_back("BeforeLoad"); });
    parser.SetOnLoaded([&events](TObject*) { events.emplace_back("OnLoaded"); });
    std::exception_ptr failure;
    try {
        LoadDocument(parser, command);
    } catch (...) {
        failure = std::current_exception();
    }
    PrintEvents(events, out);
    out.Append("stylesheet\t" + EscapeForOutput(parser.StyleSheet()) + "\n");
    PrintItems(*parser.Root(), out);
    if (failure)
        std::rethrow_exception(failure);
}

void SaveDocument(const TCommand& command, TOutput& out)
{
    TLumXMLParser parser(nullptr);
    parser.LoadFromFile(command.fileName);
    parser.SetCrLfInAsString(!command.flat);
    parser.SaveToStream(out.Stream(), command.styleSheet);
}

void Run(const TCommand& command, TOutput& out)
{
    switch (command.kind) {
    case TCommandKind::Tokens: PrintTokens(command, out); break;
    case TCommandKind::Tree: PrintTree(command, out); break;
    case TCommandKind::Save: SaveDocument(command, out); break;
    case TCommandKind::Help: out.Append(std::string(kUsage) + std::string(kHelp)); break;
    case TCommandKind::Version: out.Append(kVersion); break;
    }
}

int ReportFailure(std::string_view message, TOutput& out)
{
    try {
        out.Flush();
    } catch (const std::exception&) {
        // Standard output is gone; the message that brought us here still goes out.
    }
    WriteToStderr("lumxml: " + std::string(message) + "\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    UseBinaryStandardStreams();
    const std::optional<TCommand> command = ParseCommandLine(ProgramArguments(argc, argv));
    if (!command) {
        WriteToStderr(kUsage);
        return 2;
    }
    TOutput out;
    try {
        Run(*command, out);
        out.Flush();
    } catch (const std::exception& error) {
        return ReportFailure(error.what(), out);
    } catch (...) {
        return ReportFailure("unknown error", out);
    }
    return 0;
}
