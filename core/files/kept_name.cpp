// SPDX-License-Identifier: MIT
#include "core/files/kept_name.h"

#include <charconv>

namespace mirutona {

namespace {

constexpr std::string_view marker = ".mirutona-";
// Leaves room for the fields within the 255 bytes a name may have.
constexpr std::size_t max_base = 140;

constexpr std::string_view kind_word(KeptName::Kind kind)
{
    switch (kind) {
    case KeptName::Kind::part:
        return "part";
    case KeptName::Kind::old:
        return "old";
    case KeptName::Kind::fresh:
        break;
    }
    return "new";
}

void append_hex(std::string& out, std::uint64_t value)
{
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    out.append(buffer, end);
}

// Takes a hex field ended by '-' off the front of `rest`.
bool take_hex(std::string_view& rest, std::uint64_t& value)
{
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos) return false;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, value, 16);
    if (ec != std::errc() || end != rest.data() + dash) return false;
    rest.remove_prefix(dash + 1);
    return true;
}

} // namespace

std::string kept_name_prefix(std::string_view file_name, bool hidden)
{
    std::string out(hidden ? 1 : 0, '.');
    out.append(file_name.substr(0, max_base)).append(marker);
    return out;
}

std::string format_kept_name(std::string_view file_name, bool hidden, const KeptName& kept, std::string_view unique)
{
    std::string out = kept_name_prefix(file_name, hidden);
    out.append(kind_word(kept.kind)).push_back('-');
    for (const std::uint64_t field : {kept.file.fs, kept.file.ino, kept.file.birth, kept.size, kept.hash}) {
        append_hex(out, field);
        out.push_back('-');
    }
    out.append(unique);
    return out;
}

std::optional<KeptName> parse_kept_name(std::string_view name)
{
    const std::size_t at = name.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = name.substr(at + marker.size());
    KeptName kept;
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view word = rest.substr(0, dash);
    if (word == "new") kept.kind = KeptName::Kind::fresh;
    else if (word == "part") kept.kind = KeptName::Kind::part;
    else if (word == "old") kept.kind = KeptName::Kind::old;
    else return std::nullopt;
    rest.remove_prefix(dash + 1);
    for (std::uint64_t* field : {&kept.file.fs, &kept.file.ino, &kept.file.birth, &kept.size, &kept.hash}) {
        if (!take_hex(rest, *field)) return std::nullopt;
    }
    if (rest.empty() || rest.find('-') != std::string_view::npos) return std::nullopt;
    return kept;
}

} // namespace mirutona
