// Seeded, deterministic generators of the benchmark's documents: feeds of a chosen shape and
// size, and the hostile shapes whose cost must grow in proportion to their size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::bench {

enum class TFeedFormat { Rss2, Rss1 };

struct TFeedOptions {
    TFeedFormat Format = TFeedFormat::Rss2;
    bool CrLf = true;      // line ends CR LF, else LF
    bool Indented = true;  // one tag per line, two blanks per level; else all on one line
    uint64_t Seed = 1;
};

// Writes a feed piece by piece; item i depends only on the seed and i, so a feed can be
// measured before it is written and streamed without being held.
class TFeedWriter {
public:
    explicit TFeedWriter(const TFeedOptions& options) : FOptions(options) {}

    // The declaration and channel head; RSS 1.0 lists every item's address in it.
    void AppendHead(std::string& out, int64_t itemCount) const;
    void AppendItem(std::string& out, int64_t index) const;
    void AppendTail(std::string& out) const;
    // How many items fit in a feed of at most maxBytes bytes (at least one).
    int64_t ItemsForSize(uint64_t maxBytes) const;

private:
    void AppendRss2Item(std::string& out, int64_t index) const;
    void AppendRss1Item(std::string& out, int64_t index) const;
    void AppendLine(std::string& out, int depth, std::string_view text) const;
    void AppendElement(std::string& out, int depth, std::string_view name,
                       std::string_view text) const;

    TFeedOptions FOptions;
};

// Writes a whole feed of itemCount items to fileName; returns the number of bytes written.
uint64_t WriteFeedFile(const std::string& fileName, const TFeedOptions& options,
                       int64_t itemCount);

// The shapes whose loading, tokenizing or saving must cost time in proportion to size.
enum class TScaleShape {
    Attributes,   // one element with n attributes, on one line
    TextPieces,   // one element whose text comes in n pieces around comments and empty tags
    EntityPieces, // the same, but the first piece ends inside an entity nested n deep
    LongText,     // a text of n bytes over many lines
    LongComment,  // a comment of n bytes over many lines
    LongTag,      // a start tag of n bytes over many lines (one long attribute value)
    Siblings,     // n sibling elements under the root
    Deep,         // elements nested n deep
    // Display texts (a cell's text as the engine gives it), n pieces each:
    OpenQuotes,   // tags holding a quote that no value opens, then one quote
    OpenComments, // comments that never close, with "--" and ">" inside
    OpenScript,   // script elements whose end tag never comes, "</" inside
    OpenStyle,    // the same for style
    NestedMarkup, // elements nested n deep, with markup in quoted values
    References,   // references of every form, doubly escaped, unknown and cut
};

std::string_view ScaleShapeName(TScaleShape shape);
// A document of the shape with n units (attributes, pieces, bytes, elements); CR LF line ends.
std::string ScaleDocument(TScaleShape shape, int64_t n);

// One file of the benchmark's data set.
struct TDataFile {
    std::string Name;  // file name inside the data directory
    bool IsFeed = true;
    TFeedOptions Feed;
    uint64_t Bytes = 0;      // feeds sized by bytes (an upper bound) ...
    int64_t Items = 0;       // ... or by item count when non-zero
    TScaleShape Shape = TScaleShape::Attributes;
    int64_t Units = 0;       // for scale documents
};

// The feeds the throughput, listing and memory rows use.
// The one-line feed the bench also reloads through a relative path: with "./" its name is
// 24 bytes.
inline constexpr const char* kOneLineReloadFile = "rss2-390KB-oneline.xml";
std::vector<TDataFile> FeedDataFiles();
// The scale documents: each shape at its base size and at 16 times it.
std::vector<TDataFile> ScaleDataFiles();
// The scale document's file name for a shape and unit count.
std::string ScaleFileName(TScaleShape shape, int64_t units);
// Base unit count of each shape; the large document has 16 times as many.
int64_t ScaleBaseUnits(TScaleShape shape);
std::vector<TScaleShape> AllScaleShapes();

// Writes one data file into directory; returns its size in bytes.
uint64_t WriteDataFile(const std::string& directory, const TDataFile& file);

} // namespace pelmora::bench
