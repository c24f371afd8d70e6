#include "app/behaviour/PackedRows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pelmora {

namespace {

// Large enough that a block's bookkeeping is nothing beside it, small enough for one short feed.
constexpr size_t kBlockBytes = 256 * 1024;

const std::string& CellOf(const TFeedRow& row, int column)
{
    switch (column) {
    case 0: return row.Title;
    case 1: return row.Description;
    case 2: return row.Link;
    default: return row.Date;
    }
}

} // namespace

void TPackedRows::Clear()
{
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    FLastBlockSize = 0;
    FLastBlockUsed = 0;
    FEntries.clear();
    FEntries.shrink_to_fit();
    FExtras.clear();
    FExtras.shrink_to_fit();
}

void TPackedRows::Append(const TFeedRow& row)
{
    TEntry entry;
    size_t bytes = 0;
    for (int column = 0; column < kColumnCount; ++column) {
        const size_t length = CellOf(row, column).size();
        // Offsets are 32 bits wide: far beyond any document the window takes.
        if (length > UINT32_MAX || bytes + length > UINT32_MAX)
            throw std::length_error("row too long");
        entry.Lengths[size_t(column)] = uint32_t(length);
        bytes += length;
    }
    if (bytes > 0) {
        if (FBlocks.empty() || FLastBlockSize - FLastBlockUsed < bytes) {
            const size_t size = std::max(kBlockBytes, bytes);
            FBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            FLastBlockSize = size;
            FLastBlockUsed = 0;
        }
        entry.Block = uint32_t(FBlocks.size() - 1);
        entry.Offset = uint32_t(FLastBlockUsed);
        char* at = FBlocks.back().get() + FLastBlockUsed;
        for (int column = 0; column < kColumnCount; ++column) {
            const std::string& cell = CellOf(row, column);
            std::memcpy(at, cell.data(), cell.size());
            at += cell.size();
        }
        FLastBlockUsed += bytes;
    }
    if (!row.LinkBases.empty() || !row.Enclosures.empty()) {
        entry.Extras = int32_t(FExtras.size());
        FExtras.push_back({row.LinkBases, row.Enclosures});
    }
    entry.TitleKind = row.TitleKind;
    entry.DescriptionKind = row.DescriptionKind;
    FEntries.push_back(entry);
}

std::string_view TPackedRows::Cell(size_t row, int column) const
{
    const TEntry& entry = FEntries[row];
    const size_t length = entry.Lengths[size_t(column)];
    if (length == 0)
        return {};
    size_t offset = entry.Offset;
    for (int before = 0; before < column; ++before)
        offset += entry.Lengths[size_t(before)];
    return std::string_view(FBlocks[entry.Block].get() + offset, length);
}

TFeedRow TPackedRows::Row(size_t row) const
{
    const TEntry& entry = FEntries[row];
    TFeedRow shown{std::string(Cell(row, 0)), std::string(Cell(row, 1)),
                   std::string(Cell(row, 2)), std::string(Cell(row, 3))};
    shown.TitleKind = entry.TitleKind;
    shown.DescriptionKind = entry.DescriptionKind;
    if (entry.Extras >= 0) {
        const TExtras& extras = FExtras[size_t(entry.Extras)];
        shown.LinkBases = extras.LinkBases;
        shown.Enclosures = extras.Enclosures;
    }
    return shown;
}

} // namespace pelmora
