#include "tools/ToolOutput.h"

#include "platform/Streams.h"

#include <cstdint>

namespace pelmora {
namespace {

// Bytes that go out as they are: everything but the C0 controls, DEL and the backslash.
bool IsPlain(unsigned char c) { return c >= 0x20 && c != 0x7F && c != '\\'; }

void AppendEscaped(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '\\': out += "\\\\"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    default:
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
}

} // namespace

std::string EscapeForOutput(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (IsPlain(c))
            out += byte;
        else
            AppendEscaped(out, c);
    }
    return out;
}

void WriteToStderr(std::string_view bytes)
{
    THandleStream stderrStream(2);
    stderrStream.Write(bytes.data(), int64_t(bytes.size()));
}

} // namespace pelmora
