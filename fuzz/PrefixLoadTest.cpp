// Every prefix of every fixture, handed over in a block of exactly its size, loads through both
// tokenizers and saves. Under the sanitizers any read past a block, a window or a token's end
// is reported at the first prefix that makes it.
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "xml/LumXMLParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pelmora;
namespace fs = std::filesystem;

// A read-only stream over a heap block of exactly the bytes given: no spare capacity and no
// terminating NUL hide a read past the end.
class TExactBlockStream : public TStream {
public:
    explicit TExactBlockStream(std::string_view bytes)
        : FSize(int64_t(bytes.size())), FData(bytes.empty() ? nullptr : new char[bytes.size()])
    {
        if (!bytes.empty())
            std::memcpy(FData.get(), bytes.data(), bytes.size());
    }

    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, std::max<int64_t>(count, 0));
        if (n > 0)
            std::memcpy(buffer, FData.get() + FPosition, size_t(n));
        FPosition += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                           : origin == TSeekOrigin::soCurrent   ? FPosition
                                                                : FSize;
        if (base + offset < 0)
            throw EStreamError("Stream seek error");
        FPosition = base + offset;
        return FPosition;
    }
    int64_t Size() override { return FSize; }

private:
    int64_t FSize;
    std::unique_ptr<char[]> FData;
    int64_t FPosition = 0;
};

// Larger files (the window-sized fuzz seeds) are left to the fuzzers: every prefix of a file
// costs time in the square of its size.
constexpr uintmax_t kMaxFixtureBytes = 4000;

// Feed-shaped files anywhere under the roots, and every file of a folder named "regression".
bool IsFixture(const fs::path& path)
{
    if (path.parent_path().filename() != "regression" && fs::file_size(path) > kMaxFixtureBytes)
        return false;
    static const std::set<std::string> kExtensions{".xml", ".rss", ".rdf", ".atom", ".xsl"};
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return kExtensions.count(extension) > 0 || path.parent_path().filename() == "regression";
}

std::vector<std::string> FixtureFiles()
{
    std::vector<std::string> files;
    std::string_view roots = PELMORA_PREFIX_FIXTURE_ROOTS;
    while (!roots.empty()) {
        const size_t colon = roots.find(':');
        const fs::path root(std::string(roots.substr(0, colon)));
        roots = colon == std::string_view::npos ? std::string_view() : roots.substr(colon + 1);
        if (!fs::is_directory(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file() && IsFixture(entry.path()))
                files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadBytes(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A prefix may end inside a CDATA section, a comment, an instruction or a document type
// declaration, which neither tokenizer takes.
bool IsUnterminatedSection(const EParserError& error)
{
    for (const char* what : {"CDATA section", "comment", "processing instruction",
                             "document type declaration"})
        if (StartsWith(error.what(), std::string("Unterminated ") + what + " on line "))
            return true;
    return false;
}

// Loads and saves one prefix; a failure names what went wrong.
testing::AssertionResult LoadsAndSaves(std::string_view prefix)
{
    TLumXMLParser parser(nullptr);
    try {
        TExactBlockStream stream(prefix);
        parser.LoadFromStream(stream);
    } catch (const EParserError& error) {
        if (!StartsWith(error.what(), "Line too long on line ") && !IsUnterminatedSection(error))
            return testing::AssertionFailure() << "window load raised: " << error.what();
    } catch (const Exception& error) {
        return testing::AssertionFailure() << "window load raised: " << error.what();
    }
    try {
        try {
            TExactBlockStream stream(prefix);
            parser.Root()->LoadWholeStream(stream);
        } catch (const EParserError& error) {
            // What was built before the open markup is saved all the same.
            if (!IsUnterminatedSection(error))
                throw;
        }
        TMemoryStream saved;
        parser.SaveToStream(saved, false);
    } catch (const Exception& error) {
        return testing::AssertionFailure() << "whole-stream load or save raised: " << error.what();
    }
    return testing::AssertionSuccess();
}

class PrefixLoad : public testing::TestWithParam<std::string> {};

TEST_P(PrefixLoad, EveryPrefixLoadsAndSaves)
{
    const std::string bytes = ReadBytes(GetParam());
    for (size_t length = 0; length <= bytes.size(); ++length)
        ASSERT_TRUE(LoadsAndSaves(std::string_view(bytes).substr(0, length)))
            << GetParam() << ", prefix of " << length << " bytes";
}

// A test name of letters and digits from the file's path.
std::string NameOf(const testing::TestParamInfo<std::string>& info)
{
    std::string name;
    bool upper = true;
    for (const char c : fs::path(info.param).lexically_relative(PELMORA_PREFIX_NAME_BASE)
                            .string()) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name.push_back(upper ? char(std::toupper(static_cast<unsigned char>(c))) : c);
            upper = false;
        } else {
            upper = true;
        }
    }
    return name + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PrefixLoad, testing::ValuesIn(FixtureFiles()), NameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PrefixLoad);

} // namespace
