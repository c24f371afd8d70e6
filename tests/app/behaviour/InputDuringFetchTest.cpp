// What becomes of the user's input while a fetch runs.
#include "app/behaviour/InputDuringFetch.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmora {
namespace {

struct TInputCase {
    const char* Name;
    TInputKind Kind;
    TInputVerdict Verdict;
};

void PrintTo(const TInputCase& input, std::ostream* out)
{
    *out << input.Name;
}

class InputDuringFetchTest : public ::testing::TestWithParam<TInputCase> {};

TEST_P(InputDuringFetchTest, InputIsDroppedEscCancelsTheRestGoesThrough)
{
    EXPECT_EQ(InputDuringFetch(GetParam().Kind), GetParam().Verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InputDuringFetchTest,
    ::testing::Values(
        TInputCase{"PaintTimersResizeClose", TInputKind::Other, TInputVerdict::Deliver},
        TInputCase{"Pointer", TInputKind::Pointer, TInputVerdict::Drop},
        TInputCase{"Key", TInputKind::Key, TInputVerdict::Drop},
        TInputCase{"Escape", TInputKind::EscapePress, TInputVerdict::CancelAndDrop},
        TInputCase{"Touch", TInputKind::Touch, TInputVerdict::Drop},
        TInputCase{"Drag", TInputKind::Drag, TInputVerdict::Refuse}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelmora
