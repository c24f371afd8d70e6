// Long attribute lists treat names as short lists do, also names that the locale folds together
// but whose byte lengths differ. Runs under a UTF-8 locale.
#include "xml/LumXMLParser.h"

#include "platform/LocaleCompare.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace pelmora;
using Lines = std::vector<std::string>;

struct NamePair {
    const char* name;
    std::string first;
    std::string second;
    friend void PrintTo(const NamePair& c, std::ostream* out) { *out << c.name; }
};

class LongAttributeListTest : public ::testing::TestWithParam<NamePair> {
protected:
    // The two attributes behind padding attributes p0=0 ... of other names.
    static std::string Attributes(const NamePair& pair, int padding)
    {
        std::string text;
        for (int i = 0; i < padding; ++i)
            text += " p" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        return text + " " + pair.first + "=\"1\" " + pair.second + "=\"2\"";
    }
    static Lines Padding(int padding)
    {
        Lines lines;
        for (int i = 0; i < padding; ++i)
            lines.push_back("p" + std::to_string(i) + "=" + std::to_string(i));
        return lines;
    }
};

TEST_P(LongAttributeListTest, LoadingFoldsTheNamesAsAShortList)
{
    const NamePair& pair = GetParam();
    if (!AnsiSameText(pair.first, pair.second))
        GTEST_SKIP() << "this machine's locale does not fold these names (needs C.UTF-8)";
    TStringList shortList;
    ParseAttributes("<t" + Attributes(pair, 0) + ">", shortList);
    // The second name finds the first line, so the short list does not keep both as written.
    ASSERT_NE(shortList.Lines(), (Lines{pair.first + "=1", pair.second + "=2"}));
    for (const int padding : {15, 40}) {
        TStringList longList;
        ParseAttributes("<t" + Attributes(pair, padding) + ">", longList);
        Lines expected = Padding(padding);
        expected.insert(expected.end(), shortList.Lines().begin(), shortList.Lines().end());
        EXPECT_EQ(longList.Lines(), expected) << padding << " padding attributes";
    }
}

TEST_P(LongAttributeListTest, SavingWritesTheFirstValueAsAShortList)
{
    const NamePair& pair = GetParam();
    if (!AnsiSameText(pair.first, pair.second))
        GTEST_SKIP() << "this machine's locale does not fold these names (needs C.UTF-8)";
    const auto tagText = [&pair](int padding) {
        TXMLItem item;
        item.SetName("t");
        for (const std::string& line : Padding(padding))
            item.Attributes().Add(line);
        item.Attributes().Add(pair.first + "=1");
        item.Attributes().Add(pair.second + "=2");
        return item.GetTagText();
    };
    const std::string shortTag = tagText(0);
    // The second line writes the value its name finds in the first line, not its own.
    ASSERT_NE(shortTag, "t " + pair.first + "=\"1\" " + pair.second + "=\"2\"");
    for (const int padding : {15, 40}) {
        std::string expected = "t";
        for (const std::string& line : Padding(padding))
            expected += " " + line.substr(0, line.find('=')) + "=\"" +
                        line.substr(line.find('=') + 1) + "\"";
        EXPECT_EQ(tagText(padding), expected + shortTag.substr(1)) << padding;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, LongAttributeListTest,
    ::testing::Values(NamePair{"AsciiCase", "name", "NAME"},
                      NamePair{"KelvinSignAfterK", "k", "\xE2\x84\xAA"},
                      NamePair{"KAfterKelvinSign", "\xE2\x84\xAA", "K"},
                      NamePair{"LongSInAName", "ab\xC5\xBF", "abs"}),
    [](const ::testing::TestParamInfo<NamePair>& info) { return info.param.name; });

} // namespace
