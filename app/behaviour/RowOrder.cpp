#include "app/behaviour/RowOrder.h"

#include "feed/TextFold.h"
#include "platform/LocaleSortKey.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <ctime>
#include <numeric>

namespace pelmora {

namespace {

// The words of folded text, split at blanks.
std::vector<std::string> Words(std::string_view folded)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && (folded[i] == ' ' || folded[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < folded.size() && folded[i] != ' ' && folded[i] != '\t')
            ++i;
        if (i > start)
            words.emplace_back(folded.substr(start, i - start));
    }
    return words;
}

} // namespace

std::string FoundText(size_t shown, size_t total)
{
    return "Nalezeno " + std::to_string(shown) + " z " + std::to_string(total);
}

std::string DateToolTip(const std::string& date)
{
    const std::optional<TFeedInstant> instant = ParseFeedDate(date);
    if (!instant)
        return date;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::seconds>(*instant));
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &seconds) != 0)
        return date;
#else
    if (!localtime_r(&seconds, &local))
        return date;
#endif
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    return date + "\nMístní čas: " + std::to_string(local.tm_mday) + ". "
           + std::to_string(local.tm_mon + 1) + ". " + std::to_string(local.tm_year + 1900)
           + " " + clock;
}

TRowToolTips ShownToolTips(const TFeedRow& shown)
{
    TRowToolTips tips = CellToolTips(shown);
    tips[kDateColumn] = DateToolTip(shown.Date);
    return tips;
}

void TRowOrder::Clear()
{
    FRows.Clear();
    FSorted.clear();
    FShown.clear();
    FWords.clear();
    FWordList.clear();
    FFolded.clear();
    FKeyColumn = -1;
    FKeyBytes.clear();
    FKeyEnds.clear();
    FDateKeys.clear();
}

void TRowOrder::Append(const TFeedRow& row)
{
    FRows.Append(row);
}

void TRowOrder::PinFirst(bool pinned)
{
    FPinFirst = pinned;
}

void TRowOrder::Update()
{
    FFolded.clear();
    FKeyColumn = -1;
    Sort();
    Filter(false);
}

void TRowOrder::ClickColumn(int column)
{
    if (column < 0 || column >= kColumnCount)
        return;
    if (FDirection == TSortDirection::None || column != FColumn)
        FDirection = TSortDirection::Ascending;
    else if (FDirection == TSortDirection::Ascending)
        FDirection = TSortDirection::Descending;
    else
        FDirection = TSortDirection::None;
    FColumn = column;
    Sort();
    Filter(false);
}

void TRowOrder::DocumentOrder()
{
    FDirection = TSortDirection::None;
    Sort();
    Filter(false);
}

void TRowOrder::MakeKeys()
{
    if (FKeyColumn == FColumn)
        return;
    FKeyBytes.clear();
    FKeyEnds.clear();
    FDateKeys.clear();
    FKeyBytes.shrink_to_fit();
    FKeyEnds.shrink_to_fit();
    FDateKeys.shrink_to_fit();
    if (FColumn == kDateColumn) {
        FDateKeys.reserve(FRows.Size());
        for (size_t i = 0; i < FRows.Size(); ++i)
            FDateKeys.push_back(ParseFeedDate(FRows.Cell(i, kDateColumn)));
    } else {
        FKeyEnds.reserve(FRows.Size());
        // The texts lie apart from one another: reading the next ones early hides the wait.
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < FRows.Size(); ++i) {
            if (i + kAhead < FRows.Size())
                __builtin_prefetch(FRows.Cell(i + kAhead, FColumn).data());
            AppendLocaleSortHead(FKeyBytes, FRows.Cell(i, FColumn));
            FKeyEnds.push_back(FKeyBytes.size());
        }
    }
    FKeyColumn = FColumn;
}

std::string_view TRowOrder::TextKey(int row) const
{
    const size_t start = row == 0 ? 0 : FKeyEnds[size_t(row) - 1];
    return std::string_view(FKeyBytes).substr(start, FKeyEnds[size_t(row)] - start);
}

namespace {

// A row to sort with its key's first bytes at hand, so that most comparisons read no key.
struct TSortEntry {
    std::array<uint64_t, 4> Head;
    int Row;
    // How many of Head's bytes are the key's; the rest are padding that decides nothing.
    uint32_t HeadBytes;
};

// Up to eight bytes of key from offset, big-endian and padded with zero bytes: two heads
// order as the keys' bytes there do, and equal heads leave the order to the whole keys.
uint64_t KeyHead(std::string_view key, size_t offset)
{
    uint64_t head = 0;
    for (size_t i = 0; i < 8; ++i) {
        const size_t at = offset + i;
        head = (head << 8) | (at < key.size() ? static_cast<unsigned char>(key[at]) : 0u);
    }
    return head;
}

} // namespace

void TRowOrder::Sort()
{
    FSorted.resize(FRows.Size());
    std::iota(FSorted.begin(), FSorted.end(), 0);
    if (FDirection == TSortDirection::None || FRows.Size() == 0)
        return;
    MakeKeys();
    const auto first = FSorted.begin() + (FPinFirst ? 1 : 0);
    const bool descending = FDirection == TSortDirection::Descending;
    if (FColumn == kDateColumn) {
        // An unparsed date sorts last either way; equal ones keep the document's order.
        std::stable_sort(first, FSorted.end(), [&](int a, int b) {
            const std::optional<TFeedInstant>& x = FDateKeys[size_t(a)];
            const std::optional<TFeedInstant>& y = FDateKeys[size_t(b)];
            if (!x || !y)
                return x.has_value() && !y.has_value();
            return descending ? *y < *x : *x < *y;
        });
        return;
    }
    const auto less = [this](int a, int b) {
        const int order = CompareSortHeads(TextKey(a), TextKey(b));
        if (order != 0)
            return order < 0;
        // The heads hold the base letters of the texts' starts: the whole keys decide the rest.
        const std::string_view x = FRows.Cell(size_t(a), FColumn);
        const std::string_view y = FRows.Cell(size_t(b), FColumn);
        if (x == y)
            return false;
        return LocaleSortKey(x) < LocaleSortKey(y);
    };
    std::vector<TSortEntry> entries;
    entries.reserve(size_t(FSorted.end() - first));
    for (auto row = first; row != FSorted.end(); ++row) {
        const std::string_view key = TextKey(*row);
        entries.push_back(
            {{KeyHead(key, 0), KeyHead(key, 8), KeyHead(key, 16), KeyHead(key, 24)}, *row,
             uint32_t(std::min<size_t>(key.size(), 32))});
    }
    // Heads that differ in bytes of both keys decide as the keys would; else the keys decide.
    const auto entryLess = [&less](const TSortEntry& a, const TSortEntry& b) {
        for (size_t i = 0; i < a.Head.size(); ++i) {
            const uint64_t differ = a.Head[i] ^ b.Head[i];
            if (differ == 0)
                continue;
            const size_t at = i * 8 + size_t(std::countl_zero(differ)) / 8;
            if (at < std::min(a.HeadBytes, b.HeadBytes))
                return a.Head[i] < b.Head[i];
            break;
        }
        return less(a.Row, b.Row);
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const TSortEntry& a, const TSortEntry& b) {
                         return descending ? entryLess(b, a) : entryLess(a, b);
                     });
    for (size_t i = 0; i < entries.size(); ++i)
        first[ptrdiff_t(i)] = entries[i].Row;
}

bool TRowOrder::Matches(int row) const
{
    const std::string& text = FFolded[size_t(row)];
    for (const std::string& word : FWordList)
        if (text.find(word) == std::string::npos)
            return false;
    return true;
}

void TRowOrder::Find(std::string_view words)
{
    const std::string folded = FoldForFind(words);
    // More letters typed only narrow what the last words found.
    const bool narrower = !FWords.empty() && folded.size() > FWords.size() &&
                          folded.compare(0, FWords.size(), FWords) == 0;
    FWords = folded;
    FWordList = Words(FWords);
    if (FWordList.empty())
        FWords.clear();
    Filter(narrower);
}

void TRowOrder::PrepareFind()
{
    if (FFolded.size() == FRows.Size())
        return;
    FFolded.clear();
    FFolded.reserve(FRows.Size());
    for (size_t row = 0; row < FRows.Size(); ++row) {
        const std::string_view title = FRows.Cell(row, 0);
        const std::string_view description = FRows.Cell(row, 1);
        const std::string_view link = FRows.Cell(row, 2);
        std::string text;
        text.reserve(title.size() + description.size() + link.size() + 2);
        AppendFoldForFind(text, title);
        text.push_back('\n');
        AppendFoldForFind(text, description);
        text.push_back('\n');
        AppendFoldForFind(text, link);
        FFolded.push_back(std::move(text));
    }
}

void TRowOrder::Filter(bool fromShown)
{
    if (FWordList.empty()) {
        FShown = FSorted;
        return;
    }
    PrepareFind();
    const std::vector<int>& from = fromShown ? FShown : FSorted;
    std::vector<int> kept;
    kept.reserve(from.size());
    for (const int row : from)
        if (Matches(row))
            kept.push_back(row);
    FShown = std::move(kept);
}

} // namespace pelmora
