// Whatever the window tokenizer accepts, the whole-stream tokenizer reads alike: the same kinds
// once adjacent text tokens are merged, the same markup texts and CDATA sections, and the same
// bytes above 32 in each run of other text. The window may split a text at a line start;
// nothing else may differ.
#include "fuzz/FuzzSupport.h"

namespace {

using namespace pelmora;

// Stands for a CDATA section among the kinds: a text token that is never split or merged.
constexpr int kSection = -1;

struct TTokens {
    std::vector<int> kinds;          // adjacent xtText tokens count once
    std::vector<std::string> texts;  // per kind: the markup or section text, or a text run's
                                     // visible bytes
};

void AppendVisible(std::string& out, const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 32)
            out.push_back(c);
}

// Reads every token into tokens; false when the tokenizer raised.
template <class Tokenizer> bool ReadTokens(const std::string& bytes, TTokens& tokens)
{
    TMemoryStream stream(bytes);
    try {
        Tokenizer tokenizer(stream);
        for (TXMLToken kind = tokenizer.Token(); kind != xtEOF; kind = tokenizer.NextToken()) {
            if (tokenizer.TokenIsCData()) {
                tokens.kinds.push_back(kSection);
                tokens.texts.push_back(tokenizer.TokenText());
                continue;
            }
            const bool continuesText = kind == xtText && !tokens.kinds.empty() &&
                                       tokens.kinds.back() == xtText;
            if (!continuesText) {
                tokens.kinds.push_back(kind);
                tokens.texts.emplace_back();
            }
            if (kind == xtText)
                AppendVisible(tokens.texts.back(), tokenizer.TokenText());
            else
                tokens.texts.back() = tokenizer.TokenText();
        }
        return true;
    } catch (const EParserError&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = fuzz::BytesOf(data, size);
    TTokens window;
    if (!ReadTokens<TXMLTokenizer>(bytes, window))
        return 0;
    TTokens whole;
    if (!ReadTokens<TXMLLargeTokenizer>(bytes, whole))
        fuzz::Fail("the whole-stream tokenizer rejects what the window accepts");
    if (window.kinds != whole.kinds)
        fuzz::Fail("the tokenizers give different kinds");
    if (window.texts != whole.texts)
        fuzz::Fail("the tokenizers give different token texts");
    return 0;
}
