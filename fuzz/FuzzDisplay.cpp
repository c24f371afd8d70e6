// The display text on any bytes: a cell of UTF-8 without line breaks, never much longer than
// the text, and a cost in proportion to the text. The input repeated to 64 KiB may cost at
// most 64 times the single run's work for each copy, counted in the steps the display text
// takes, so the check is the same on every run and machine.
#include "fuzz/FuzzSupport.h"

#include "feed/DisplayText.h"
#include "feed/FeedText.h"

#include <cstdint>
#include <string>

namespace {

using pelmora::TTextKind;

constexpr size_t kRepeatedBytes = 64 * 1024;
constexpr uint64_t kMostWorkPerCopy = 64;

// Shown as kind, with what it cost.
std::string Shown(const std::string& text, TTextKind kind, uint64_t& work)
{
    const uint64_t before = pelmora::DisplayTextSteps();
    std::string shown = pelmora::DisplayText(text, kind);
    work = pelmora::DisplayTextSteps() - before;
    return shown;
}

// The repeated text is not checked for UTF-8 again: the check would cost more than the run.
void CheckShown(const std::string& text, const std::string& shown,
                const pelmora::TFeedTextDecoder* utf8)
{
    if (shown.find_first_of("\r\n") != std::string::npos)
        pelmora::fuzz::Fail("display text holds a line break");
    // Only two references' texts are longer than they are, by one byte in five.
    if (shown.size() > text.size() + text.size() / 5)
        pelmora::fuzz::Fail("display text longer than its references allow");
    if (utf8 && utf8->Decode(text) == text && utf8->Decode(shown) != shown)
        pelmora::fuzz::Fail("display text of UTF-8 is no UTF-8");
}

void CheckKind(const std::string& text, TTextKind kind, const pelmora::TFeedTextDecoder& utf8)
{
    uint64_t single = 0;
    CheckShown(text, Shown(text, kind, single), &utf8);
    if (text.empty() || text.size() >= kRepeatedBytes)
        return;
    const size_t copies = (kRepeatedBytes + text.size() - 1) / text.size();
    std::string repeated;
    repeated.reserve(copies * text.size());
    for (size_t i = 0; i < copies; ++i)
        repeated += text;
    uint64_t work = 0;
    CheckShown(repeated, Shown(repeated, kind, work), nullptr);
    if (work > kMostWorkPerCopy * copies * single) {
        std::fprintf(stderr, "%zu copies cost %llu steps, one %llu\n", copies,
                     static_cast<unsigned long long>(work),
                     static_cast<unsigned long long>(single));
        pelmora::fuzz::Fail("display text costs more than its length allows");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const pelmora::TFeedTextDecoder utf8("UTF-8");
    const std::string bytes = pelmora::fuzz::BytesOf(data, size);
    CheckKind(bytes, TTextKind::Html, utf8);
    CheckKind(bytes, TTextKind::Plain, utf8);
    return 0;
}
