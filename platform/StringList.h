// The ordered list of byte-string lines that holds an element's attributes ("name=value").
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmora {

class TStringList {
public:
    int Count() const { return int(FLines.size()); }
    // The line at index; raises EListError outside 0..Count-1.
    const std::string& Strings(int index) const;
    void Add(std::string line) { FLines.push_back(std::move(line)); }
    void Insert(int index, std::string line);
    void Delete(int index);
    void Clear() { FLines.clear(); }
    // Makes room for count lines in all.
    void Reserve(size_t count) { FLines.reserve(count); }

    // Bytes before the first "=" of line index, or empty when it has none.
    std::string Names(int index) const;
    // First line with a "=" whose name equals name ignoring case (user's locale); -1 if none.
    int IndexOfName(std::string_view name) const;
    // The bytes of the line found for name after name.size() + 1 bytes; empty if none.
    std::string Values(std::string_view name) const;
    // Non-empty value: replaces the line found by name=value, or appends it. Empty value:
    // removes the line found, if any.
    void SetValue(std::string_view name, std::string_view value);
    // Empties the list and splits text into lines at CR LF, lone CR and lone LF; a break at
    // the very end adds no empty line; a NUL byte ends the text.
    void SetText(std::string_view text);
    // The lines, each followed by CR LF.
    std::string Text() const;

    const std::vector<std::string>& Lines() const { return FLines; }
    // Replaces all lines at once, or takes them all out (for bulk rewrites with an index).
    void SetLines(std::vector<std::string> lines) { FLines = std::move(lines); }
    std::vector<std::string> TakeLines() { return std::exchange(FLines, {}); }

private:
    void CheckIndex(int index) const;
    std::vector<std::string> FLines;
};

} // namespace pelmora
