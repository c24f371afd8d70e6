// The body of an answer decoded as it arrives, for a transfer whose system does not decode it.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <string>

namespace pelmora {

// The gzip or zlib decoding of a body as it arrives; nothing for a plain one.
class TBodyDecoder {
public:
    // gzip, x-gzip and deflate are decoded, everything else passes through as sent.
    explicit TBodyDecoder(const std::string& coding)
    {
        int windowBits = 0;
        if (coding == "gzip" || coding == "x-gzip")
            windowBits = 16 + MAX_WBITS;
        else if (coding == "deflate")
            windowBits = MAX_WBITS;
        if (windowBits != 0 && ::inflateInit2(&FStream, windowBits) == Z_OK)
            FActive = true;
    }
    ~TBodyDecoder()
    {
        if (FActive)
            ::inflateEnd(&FStream);
    }
    TBodyDecoder(const TBodyDecoder&) = delete;
    TBodyDecoder& operator=(const TBodyDecoder&) = delete;

    // Hands the decoded bytes to sink in pieces; false when the bytes do not decode or sink
    // refused.
    template <class TSink>
    bool Feed(const char* data, size_t size, TSink&& sink)
    {
        if (!FActive)
            return sink(data, size);
        if (FEnded)
            return true; // what follows a complete stream is ignored
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        FStream.avail_in = uInt(size);
        char out[64 * 1024];
        while (FStream.avail_in > 0) {
            FStream.next_out = reinterpret_cast<Bytef*>(out);
            FStream.avail_out = sizeof out;
            const int result = ::inflate(&FStream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                FBroken = true;
                return false;
            }
            const size_t made = sizeof out - FStream.avail_out;
            if (made > 0 && !sink(out, made))
                return false;
            if (result == Z_STREAM_END) {
                FEnded = true;
                return true;
            }
            if (result == Z_BUF_ERROR && made == 0)
                break;
        }
        return true;
    }

    bool Broken() const { return FBroken; }
    // A coded body must end with its stream's end.
    bool Complete() const { return !FActive || FEnded; }

private:
    z_stream FStream{};
    bool FActive = false;
    bool FEnded = false;
    bool FBroken = false;
};

} // namespace pelmora
