// The list's rows held compactly: a row's cells lie one after another in large blocks, and its
// enclosures and link bases apart, only where it has any, so that an empty row costs a few
// dozen bytes instead of a TFeedRow's two hundred.
#pragma once

#include "app/behaviour/WindowLayout.h"
#include "feed/FeedListing.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

class TPackedRows {
public:
    void Clear();
    // A copy of row at the end.
    void Append(const TFeedRow& row);
    size_t Size() const { return FEntries.size(); }
    // The text of row's cell in column (0 title, 1 description, 2 link, 3 date).
    std::string_view Cell(size_t row, int column) const;
    // The whole row, as it was appended.
    TFeedRow Row(size_t row) const;

private:
    // Where a row's cells lie: one block, from Offset on, each Lengths long in column order.
    struct TEntry {
        uint32_t Block = 0;
        uint32_t Offset = 0;
        std::array<uint32_t, kColumnCount> Lengths{};
        // Index into FExtras, -1 when the row has no enclosures and no link bases.
        int32_t Extras = -1;
        TTextKind TitleKind = TTextKind::Plain;
        TTextKind DescriptionKind = TTextKind::Html;
    };
    struct TExtras {
        std::vector<std::string> LinkBases;
        std::vector<TEnclosure> Enclosures;
    };

    // Blocks are allocated once at their full size and never grow, so a cell never moves.
    std::vector<std::unique_ptr<char[]>> FBlocks;
    size_t FLastBlockSize = 0;
    size_t FLastBlockUsed = 0;
    std::vector<TEntry> FEntries;
    std::vector<TExtras> FExtras;
};

} // namespace pelmora
