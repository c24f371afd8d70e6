// The Windows transfer's decoding of a body as it arrives: gzip and deflate decoded whatever the
// pieces, any other coding passed through, a cut stream, bytes that do not decode and a sink
// that refuses each told apart.
#include "feed/windows/BodyDecoder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>

namespace pelmora {
namespace {

std::string Compressed(const std::string& text, int windowBits)
{
    z_stream stream{};
    EXPECT_EQ(::deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8,
                             Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string out(::deflateBound(&stream, uLong(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(::deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    ::deflateEnd(&stream);
    return out;
}

// A body larger than the decoder's own buffer, so that one piece decodes in several.
std::string FeedText()
{
    std::string text;
    for (int i = 0; text.size() < 300 * 1024; ++i)
        text += "<item><title>Entry " + std::to_string(i) + "</title></item>\n";
    return text;
}

struct TCodingCase {
    const char* Coding;
    int WindowBits; // 0: sent as it is
};

void PrintTo(const TCodingCase& testCase, std::ostream* out)
{
    *out << testCase.Coding;
}

class DecodedBodies : public ::testing::TestWithParam<TCodingCase> {};

TEST_P(DecodedBodies, ComeOutWholeWhateverThePieces)
{
    const std::string text = FeedText();
    const std::string sent =
        GetParam().WindowBits != 0 ? Compressed(text, GetParam().WindowBits) : text;
    for (const size_t piece : {size_t(1), size_t(7), size_t(4096), sent.size()}) {
        TBodyDecoder decoder(GetParam().Coding);
        std::string got;
        for (size_t at = 0; at < sent.size(); at += piece) {
            const size_t size = std::min(piece, sent.size() - at);
            ASSERT_TRUE(decoder.Feed(sent.data() + at, size, [&got](const char* data, size_t n) {
                got.append(data, n);
                return true;
            })) << "piece " << piece << " at " << at;
        }
        EXPECT_TRUE(decoder.Complete()) << "piece " << piece;
        EXPECT_FALSE(decoder.Broken()) << "piece " << piece;
        EXPECT_EQ(got, text) << "piece " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Codings, DecodedBodies,
                         ::testing::Values(TCodingCase{"gzip", 16 + MAX_WBITS},
                                           TCodingCase{"x-gzip", 16 + MAX_WBITS},
                                           TCodingCase{"deflate", MAX_WBITS},
                                           TCodingCase{"", 0}, TCodingCase{"br", 0}));

TEST(BodyDecoder, CutStreamIsNotComplete)
{
    const std::string sent = Compressed(FeedText(), 16 + MAX_WBITS);
    TBodyDecoder decoder("gzip");
    EXPECT_TRUE(decoder.Feed(sent.data(), sent.size() / 2, [](const char*, size_t) {
        return true;
    }));
    EXPECT_FALSE(decoder.Complete());
    EXPECT_FALSE(decoder.Broken());
}

TEST(BodyDecoder, BytesThatDoNotDecodeAreBroken)
{
    const std::string sent = "<rss>not compressed at all</rss>";
    TBodyDecoder decoder("gzip");
    EXPECT_FALSE(decoder.Feed(sent.data(), sent.size(), [](const char*, size_t) {
        return true;
    }));
    EXPECT_TRUE(decoder.Broken());
    EXPECT_FALSE(decoder.Complete());
}

TEST(BodyDecoder, RefusingSinkStopsTheFeedWithoutBreakingIt)
{
    const std::string sent = Compressed(FeedText(), MAX_WBITS);
    TBodyDecoder decoder("deflate");
    EXPECT_FALSE(decoder.Feed(sent.data(), sent.size(), [](const char*, size_t) {
        return false;
    }));
    EXPECT_FALSE(decoder.Broken());
}

} // namespace
} // namespace pelmora
