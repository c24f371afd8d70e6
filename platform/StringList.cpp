#include "StringList.h"

#include "Exceptions.h"
#include "LocaleCompare.h"

#include <cstring>

namespace pelmora {

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
}

const std::string& TStringList::Strings(int index) const
{
    CheckIndex(index);
    return FLines[size_t(index)];
}

void TStringList::Insert(int index, std::string line)
{
    if (index < 0 || index > Count())
        throw EListError(index);
    FLines.insert(FLines.begin() + index, std::move(line));
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    FLines.erase(FLines.begin() + index);
}

std::string TStringList::Names(int index) const
{
    const std::string& line = Strings(index);
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

int TStringList::IndexOfName(std::string_view name) const
{
    for (size_t i = 0; i < FLines.size(); ++i) {
        const std::string_view line = FLines[i];
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos && AnsiSameText(line.substr(0, eq), name))
            return int(i);
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const
{
    const int index = IndexOfName(name);
    if (index < 0)
        return std::string();
    const std::string& line = FLines[size_t(index)];
    const size_t skip = name.size() + 1;
    return skip >= line.size() ? std::string() : line.substr(skip);
}

void TStringList::SetValue(std::string_view name, std::string_view value)
{
    const int index = IndexOfName(name);
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name).append(1, '=').append(value);
    if (index >= 0)
        FLines[size_t(index)] = std::move(line);
    else
        FLines.push_back(std::move(line));
}

void TStringList::SetText(std::string_view text)
{
    FLines.clear();
    if (const void* nul = std::memchr(text.data(), 0, text.size()))
        text = text.substr(0, size_t(static_cast<const char*>(nul) - text.data()));
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            FLines.emplace_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        FLines.emplace_back(text.substr(start));
}

std::string TStringList::Text() const
{
    std::string out;
    for (const std::string& line : FLines)
        out.append(line).append("\r\n");
    return out;
}

} // namespace pelmora
