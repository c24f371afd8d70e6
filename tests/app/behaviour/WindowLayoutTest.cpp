// The window's shared sizes against the fake window: the column widths as the list grows and
// shrinks, the user's widths and fitted columns, a change of dpi, the cells' tooltips, and what
// --help and --version print.
#include "FakeReaderWindow.h"

#include "app/behaviour/ProgramInfo.h"
#include "app/behaviour/WindowLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelmora {
namespace {

using testapp::TFakeReaderWindow;

// One thing that happens to the list: the window's start at a dpi, a resize of the list, a
// user's resize of a column, a fit on a divider's double-click, a move to another dpi.
struct TColumnStep {
    enum { Start, List, Column, Fit, Dpi } Kind;
    int First = 0;
    int Second = 0;
};

struct TColumnCase {
    const char* Name;
    std::vector<TColumnStep> Steps;
    TColumnWidths Widths;
};

void PrintTo(const TColumnCase& columns, std::ostream* out)
{
    *out << columns.Name;
}

class ColumnLayoutTest : public ::testing::TestWithParam<TColumnCase> {};

TEST_P(ColumnLayoutTest, TheDescriptionTakesWhatTheListGains)
{
    TFakeReaderWindow window;
    TColumnLayout layout(window);
    for (const TColumnStep& step : GetParam().Steps) {
        switch (step.Kind) {
        case TColumnStep::Start: layout.Start(step.First); break;
        case TColumnStep::List: layout.ListResized(step.First); break;
        case TColumnStep::Column: layout.ColumnResized(step.First, step.Second); break;
        case TColumnStep::Fit: layout.FitColumn(step.First, step.Second); break;
        case TColumnStep::Dpi: layout.SetDpi(step.First); break;
        }
    }
    EXPECT_EQ(window.Widths, GetParam().Widths);
    EXPECT_EQ(layout.Widths(), GetParam().Widths);
}

using S = TColumnStep;

INSTANTIATE_TEST_SUITE_P(
    Steps, ColumnLayoutTest,
    ::testing::Values(
        TColumnCase{"FormsWidths", {{S::Start, 96}}, {250, 200, 50, 150}},
        TColumnCase{"AtTheFormsWidth", {{S::Start, 96}, {S::List, 684}}, {250, 200, 50, 150}},
        TColumnCase{"Widened", {{S::Start, 96}, {S::List, 1200}}, {250, 716, 50, 150}},
        TColumnCase{"WidenedAndBack",
                    {{S::Start, 96}, {S::List, 1200}, {S::List, 684}},
                    {250, 200, 50, 150}},
        TColumnCase{"AtTheSmallestWindow", {{S::Start, 96}, {S::List, kMinimumClientWidth}},
                    {250, 197, 50, 150}},
        TColumnCase{"NeverNarrowerThanItsLeast", {{S::Start, 96}, {S::List, 300}},
                    {250, 50, 50, 150}},
        TColumnCase{"FormsWidthsAt144Dpi", {{S::Start, 144}, {S::List, 1026}},
                    {375, 300, 75, 225}},
        TColumnCase{"WidenedAt144Dpi", {{S::Start, 144}, {S::List, 1800}},
                    {375, 1074, 75, 225}},
        TColumnCase{"UsersDescriptionMovesWithTheList",
                    {{S::Start, 96}, {S::List, 784}, {S::Column, 1, 260}, {S::List, 884}},
                    {250, 360, 50, 150}},
        TColumnCase{"UsersLinkWidthStays",
                    {{S::Start, 96}, {S::Column, 2, 120}, {S::List, 784}},
                    {250, 300, 120, 150}},
        TColumnCase{"FittedLink", {{S::Start, 96}, {S::Fit, 2, 183}}, {250, 200, 183, 150}},
        TColumnCase{"FittedNarrower", {{S::Start, 96}, {S::Fit, 0, 61}}, {61, 200, 50, 150}},
        // Fitted whole, a long description would push the link and the date out of sight.
        TColumnCase{"FitAtMostTheListsWidth",
                    {{S::Start, 96}, {S::List, 700}, {S::Fit, 1, 5000}},
                    {250, 700, 50, 150}},
        TColumnCase{"FittedDescriptionMovesWithTheList",
                    {{S::Start, 96}, {S::Fit, 1, 120}, {S::List, 784}},
                    {250, 220, 50, 150}},
        // A window laid out before its creation handler ran: the list's width counts.
        TColumnCase{"ListToldBeforeTheStart", {{S::List, 884}, {S::Start, 96}},
                    {250, 400, 50, 150}},
        TColumnCase{"NothingBeforeTheStartButTheList",
                    {{S::Column, 1, 20}, {S::Fit, 2, 500}, {S::List, 784}, {S::Start, 96}},
                    {250, 300, 50, 150}},
        TColumnCase{"MovedTo144Dpi",
                    {{S::Start, 96}, {S::List, 884}, {S::Dpi, 144}, {S::List, 1326}},
                    {375, 600, 75, 225}},
        TColumnCase{"MovedBackTo96Dpi",
                    {{S::Start, 144}, {S::Column, 2, 150}, {S::Dpi, 96}, {S::List, 684}},
                    {250, 200, 100, 150}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A toolkit reports the widths it is given as resizes of its own: they are no user's.
TEST(ColumnLayoutEcho, WidthsReportedBackChangeNothing)
{
    TFakeReaderWindow window;
    TColumnLayout layout(window);
    window.OnWidths = [&](const TColumnWidths& widths) {
        for (int column = 0; column < kColumnCount; ++column)
            layout.ColumnResized(column, widths[size_t(column)] + 1);
    };
    layout.Start(96);
    layout.ListResized(300);
    layout.ListResized(1000);
    EXPECT_EQ(window.Widths, (TColumnWidths{250, 516, 50, 150}));
    layout.ListResized(1000);
    EXPECT_EQ(window.WidthWrites, 3) << "the same width again is not shown again";
}

TEST(ScaledForDpi, RoundsToTheNearestPixel)
{
    EXPECT_EQ(ScaledForDpi(684, 96), 684);
    EXPECT_EQ(ScaledForDpi(684, 144), 1026);
    EXPECT_EQ(ScaledForDpi(249, 144), 374); // 373.5
    EXPECT_EQ(ScaledForDpi(11, 120), 14);   // 13.75
    EXPECT_EQ(ScaledForDpi(13, 120), 16);   // 16.25
}

TEST(CellToolTips, GiveEachCellsWholeText)
{
    const std::string description(3000, 'd');
    const TRowToolTips tips = CellToolTips(
        {"A title", description, "https://example.org/a/very/long/link", "Wed, 02 Apr 2014"
                                                                          " 20:48:32 +0200"});
    EXPECT_EQ(tips, (TRowToolTips{"A title", description, "https://example.org/a/very/long/link",
                                  "Wed, 02 Apr 2014 20:48:32 +0200"}));
}

TEST(MinimumClientSize, HoldsTheBandsControls)
{
    // The OK button ends at 673, the clock label at 136 + 537.
    EXPECT_GE(kMinimumClientWidth, 673);
    EXPECT_LE(kMinimumClientWidth, kFormClientWidth);
    EXPECT_GT(kMinimumClientHeight, kBandHeight + kStatusBarHeight);
    EXPECT_LE(kMinimumClientHeight, kFormClientHeight);
}

struct TInfoCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::optional<std::string> Text;
};

void PrintTo(const TInfoCase& info, std::ostream* out)
{
    *out << info.Name;
}

class ProgramInfoTest : public ::testing::TestWithParam<TInfoCase> {};

TEST_P(ProgramInfoTest, HelpAndVersionAnswerBeforeTheWindow)
{
    EXPECT_EQ(ProgramInfoText(GetParam().Arguments), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ProgramInfoTest,
    ::testing::Values(
        TInfoCase{"None", {}, std::nullopt},
        TInfoCase{"Link", {"http://example.org/rss.xml"}, std::nullopt},
        TInfoCase{"Help", {"--help"}, kProgramUsage},
        TInfoCase{"Version", {"--version"}, "pelmora 0.1.0\n"},
        TInfoCase{"AfterALink", {"feed://example.org/", "--version"}, kProgramVersion},
        TInfoCase{"FirstWins", {"--version", "--help"}, kProgramVersion},
        TInfoCase{"AfterTheEndOfOptions", {"--", "--help"}, std::nullopt},
        TInfoCase{"NoShortForm", {"-h", "-v"}, std::nullopt},
        TInfoCase{"NoPrefix", {"--helpful", "--vers"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ProgramUsage, NamesTheProgramAndItsOptions)
{
    EXPECT_EQ(kProgramUsage.rfind("usage: pelmora [--] [URL]\n", 0), 0u);
    EXPECT_NE(kProgramUsage.find("--version"), std::string::npos);
    EXPECT_EQ(kProgramUsage.back(), '\n');
}

} // namespace
} // namespace pelmora
