// The instant a feed's date names, read from the forms feeds write: RFC 822 and 1123 with
// their zones, ISO 8601 and RFC 3339, and dates in Czech, English, German and French words.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace pelmora {

// An instant to the millisecond, in UTC.
using TFeedInstant = std::chrono::sys_time<std::chrono::milliseconds>;

// The instant text names; nothing when it names none. A time without a zone is read as UTC,
// so that a feed sorts the same on every computer; a date without a time is its midnight.
std::optional<TFeedInstant> ParseFeedDate(std::string_view text);

} // namespace pelmora
