// Both tokenizers over the bytes: every token and its text, until the end of input.
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <string_view>

namespace {

using namespace pelmora;

// What every token's text must look like, whatever the bytes around it.
void CheckToken(TXMLToken kind, bool section, const std::string& text)
{
    if (section) {
        // A CDATA section's bytes are any, even none, up to its first "]]>".
        if (kind != xtText)
            fuzz::Fail("a CDATA section that is not a text token");
        if (text.find("]]>") != std::string::npos)
            fuzz::Fail("a CDATA section runs past its first ]]>");
        return;
    }
    if (text.empty())
        fuzz::Fail("a token without text");
    if (kind == xtText) {
        if (static_cast<unsigned char>(text.front()) <= 32)
            fuzz::Fail("text token begins with a blank");
        if (text.find('<') != std::string::npos || text.find('\0') != std::string::npos)
            fuzz::Fail("text token holds a byte that ends text");
        return;
    }
    if (text.front() != '<')
        fuzz::Fail("markup token does not begin with <");
    // Comments and instructions end with their closer (cleaning may bring an earlier one
    // together, so only the end is checked). Other markup ends at its first ">", or at the end of
    // the input, but for instructions of other names and document type declarations, which
    // may hold a ">" (their kind does not tell them from markup that cleaning made look alike).
    const std::string_view markup = text;
    if (kind == xtComment) {
        if (markup.size() < 7 || !markup.ends_with("-->"))
            fuzz::Fail("a comment does not end with -->");
        return;
    }
    if (kind == xtInstruction) {
        if (markup.size() < 4 || !markup.ends_with("?>"))
            fuzz::Fail("an instruction does not end with ?>");
        return;
    }
    const size_t close = markup.find('>');
    if (close == std::string_view::npos || close + 1 == markup.size())
        return;
    if (!markup.starts_with("<?") && !markup.starts_with("<!DOCTYPE"))
        fuzz::Fail("markup token runs past its >");
    if (!markup.ends_with('>'))
        fuzz::Fail("an instruction or declaration holding a > does not end with one");
}

template <class Tokenizer> void ReadEveryToken(const std::string& bytes)
{
    TMemoryStream stream(bytes);
    try {
        Tokenizer tokenizer(stream);
        while (tokenizer.Token() != xtEOF) {
            CheckToken(tokenizer.Token(), tokenizer.TokenIsCData(), tokenizer.TokenText());
            tokenizer.NextToken();
        }
        if (!tokenizer.TokenText().empty() || tokenizer.NextToken() != xtEOF)
            fuzz::Fail("input goes on after xtEOF");
        const auto lineFeeds = std::count(bytes.begin(), bytes.end(), '\n');
        if (tokenizer.SourceLine() < 1 || tokenizer.SourceLine() > lineFeeds + 1)
            fuzz::Fail("line counter outside the document");
    } catch (const EParserError& error) {
        // A line too long for the window is a valid answer of the window tokenizer, and a CDATA
        // section, comment, instruction or declaration that is never closed one of both.
        const std::string message = error.what();
        bool known = message.rfind("Line too long on line ", 0) == 0;
        for (const char* what : {"CDATA section", "comment", "processing instruction",
                                 "document type declaration"})
            known = known ||
                    message.rfind(std::string("Unterminated ") + what + " on line ", 0) == 0;
        if (!known)
            fuzz::Fail("parser error other than a line too long or open markup");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = pelmora::fuzz::BytesOf(data, size);
    ReadEveryToken<pelmora::TXMLTokenizer>(bytes);
    ReadEveryToken<pelmora::TXMLLargeTokenizer>(bytes);
    return 0;
}
