// A read-only stream whose bytes are a feed generated as they are read, so a document far
// larger than memory can be tokenized without a file.
#pragma once

#include "bench/FeedGen.h"
#include "platform/Streams.h"

#include <cstdint>
#include <string>

namespace pelmora::bench {

class TGeneratedFeedStream : public TStream {
public:
    // A feed of exactly totalBytes bytes: items, the closing tags, then blanks up to the size.
    TGeneratedFeedStream(const TFeedOptions& options, int64_t totalBytes);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void*, int64_t) override { return 0; }
    // Moves within the bytes generated last (enough for a tokenizer to step back to its
    // token); anything further raises, since the bytes are not kept.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FTotal; }

private:
    void GenerateMore();

    TFeedWriter FWriter;
    int64_t FTotal;
    int64_t FNextItem = 0;
    bool FTailWritten = false;
    std::string FChunk;         // the bytes generated last
    int64_t FChunkStart = 0;    // the stream position of FChunk's first byte
    int64_t FPosition = 0;
    std::string FTail;
};

} // namespace pelmora::bench
