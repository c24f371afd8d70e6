// The list's compactly held rows: every row comes back as it was appended, whatever its cells'
// lengths (none, short, longer than a block), its kinds, enclosures and link bases.
#include "app/behaviour/PackedRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora {
namespace {

struct TPackedCase {
    const char* Name;
    std::vector<TFeedRow> Rows;
};

void PrintTo(const TPackedCase& packed, std::ostream* out)
{
    *out << packed.Name;
}

TFeedRow Linked(TFeedRow row, std::vector<std::string> bases, std::vector<TEnclosure> enclosures)
{
    row.LinkBases = std::move(bases);
    row.Enclosures = std::move(enclosures);
    return row;
}

TFeedRow Kinds(TFeedRow row, TTextKind title, TTextKind description)
{
    row.TitleKind = title;
    row.DescriptionKind = description;
    return row;
}

const std::string kLong(300 * 1024, 'x');

std::vector<TFeedRow> Many(size_t count)
{
    std::vector<TFeedRow> rows;
    for (size_t i = 0; i < count; ++i)
        rows.push_back({"t" + std::to_string(i), std::string(i % 97, 'd'), "", "l"});
    return rows;
}

class PackedRows : public testing::TestWithParam<TPackedCase> {};

TEST_P(PackedRows, GivesBackEveryRowAsAppended)
{
    const std::vector<TFeedRow>& rows = GetParam().Rows;
    TPackedRows packed;
    for (const TFeedRow& row : rows)
        packed.Append(row);
    ASSERT_EQ(packed.Size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(packed.Row(i), rows[i]) << "row " << i;
        EXPECT_EQ(packed.Cell(i, 0), rows[i].Title) << "row " << i;
        EXPECT_EQ(packed.Cell(i, 1), rows[i].Description) << "row " << i;
        EXPECT_EQ(packed.Cell(i, 2), rows[i].Link) << "row " << i;
        EXPECT_EQ(packed.Cell(i, 3), rows[i].Date) << "row " << i;
    }
    packed.Clear();
    EXPECT_EQ(packed.Size(), 0u);
    packed.Append({"after", "clear", "", ""});
    EXPECT_EQ(packed.Row(0), (TFeedRow{"after", "clear", "", ""}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PackedRows,
    testing::Values(
        TPackedCase{"empty_rows", {{}, {}, {}}},
        TPackedCase{"one_cell_each", {{"a", "", "", ""}, {"", "b", "", ""}, {"", "", "c", ""},
                                      {"", "", "", "d"}}},
        TPackedCase{"longer_than_a_block",
                    {{"before", "", "", ""}, {kLong, kLong, "", "d"}, {"after", "", "l", ""}}},
        TPackedCase{"kinds", {Kinds({"t", "d", "", ""}, TTextKind::Html, TTextKind::Plain),
                              Kinds({}, TTextKind::Plain, TTextKind::Html)}},
        TPackedCase{"enclosures_and_bases",
                    {Linked({"t", "", "x", ""}, {"http://a/", "b/"}, {}),
                     {"plain", "", "", ""},
                     Linked({}, {}, {{"http://e/1.mp3", "audio/mpeg", "12"}, {"u", "", ""}})}},
        TPackedCase{"many_across_blocks", Many(20000)}),
    [](const testing::TestParamInfo<TPackedCase>& info) { return info.param.Name; });

} // namespace
} // namespace pelmora
