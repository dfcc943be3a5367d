// SPDX-License-Identifier: MIT
#include "reference_scan.h"

namespace mirutona::test {

namespace {

// Decodes well-formed UTF-8 into code points; any other byte stands for itself.
std::u32string characters(const std::string& s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + len > s.size()) len = 1;
        char32_t c = len == 1 ? b : b & (0x3F >> (len - 1));
        for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += len;
    }
    return out;
}

struct Rec {
    std::string brace, pos, pair;
    std::size_t index; // of the brace among its line's characters
};

} // namespace

std::u32string reference_characters(const std::string& utf8) { return characters(utf8); }

ScanResult reference_scan(const std::vector<std::string>& lines, std::vector<std::size_t>* char_index)
{
    std::vector<Rec> list;
    int stop = 0;
    bool blk_ok = true;
    for (std::size_t i = 1; i <= lines.size() && stop == 0; ++i) {
        const std::u32string line = characters(lines[i - 1]);
        bool line_ok = true;
        for (std::size_t j = 0; j < line.size(); ++j) {
            const char32_t c1 = line[j];
            const std::u32string c2 = line.substr(j, 2);
            if (c2 == U"//") line_ok = false;
            if (c2 == U"*/") blk_ok = true;
            else if (c2 == U"/*") blk_ok = false;
            if (line_ok && blk_ok && c1 == U'{') list.push_back({"{", std::to_string(i), "*", j});
            if (line_ok && blk_ok && c1 == U'}') {
                list.push_back({"}", std::to_string(i), "*", j});
                const std::size_t n = list.size();
                std::size_t k = n - 1;
                while (k >= 1 && list[k - 1].pair != "*") --k;
                if (k >= 1) {
                    list[n - 1].pair = list[k - 1].pos;
                    list[k - 1].pair = std::to_string(i);
                } else {
                    stop = static_cast<int>(i);
                    break;
                }
            }
        }
    }
    ScanResult result;
    result.stop_line = stop;
    for (const Rec& r : list) {
        result.brace_list.push_back({r.brace[0], std::stoi(r.pos), r.pair == "*" ? 0 : std::stoi(r.pair)});
        if (char_index) char_index->push_back(r.index);
    }
    return result;
}

Balance window_balance(const TextBalance& balance, const ScanResult& records)
{
    Balance out;
    out.stop_line = static_cast<int>(balance.stop_line);
    balance.open.for_each([&](std::uint64_t ordinal) {
        out.unmatched.push_back({'{', records.brace_list.at(ordinal - 1).pos});
    });
    if (balance.stop_line != 0) out.unmatched.push_back({'}', out.stop_line});
    return out;
}

} // namespace mirutona::test
