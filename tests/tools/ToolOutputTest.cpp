#include "tools/ToolOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pelmora::EscapeForOutput;

struct EscapeCase {
    const char* name;
    std::string input;
    std::string expected;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, WritesExpectedBytes)
{
    EXPECT_EQ(EscapeForOutput(GetParam().input), GetParam().expected);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Bytes, EscapeTest,
    ::testing::Values(
        EscapeCase{"Empty", "", ""},
        EscapeCase{"PlainAscii", "a b=\"c\" <d/> ~", "a b=\"c\" <d/> ~"},
        EscapeCase{"Backslash", "a\\b\\\\", "a\\\\b\\\\\\\\"},
        EscapeCase{"Tab", "\tx\t", "\\tx\\t"},
        EscapeCase{"LineFeed", "x\ny", "x\\ny"},
        EscapeCase{"CarriageReturn", "x\r\ny", "x\\r\\ny"},
        EscapeCase{"Nul", "a\0b"s, "a\\x00b"},
        EscapeCase{"OtherControls", "\x01\x07\x08\x0b\x0c\x1b\x1f",
                   "\\x01\\x07\\x08\\x0b\\x0c\\x1b\\x1f"},
        EscapeCase{"Delete", "\x7f", "\\x7f"},
        EscapeCase{"SpaceAndTildeStayRaw", " ~", " ~"},
        EscapeCase{"HighBytesStayRaw", "\x80\xa0\xc3\xa9\xfe\xff", "\x80\xa0\xc3\xa9\xfe\xff"},
        EscapeCase{"HexIsLowercase", "\x1a\x1e", "\\x1a\\x1e"},
        EscapeCase{"Mixed", "\\\x7f\x80\t\x10z", "\\\\\\x7f\x80\\t\\x10z"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

} // namespace
