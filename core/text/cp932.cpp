// SPDX-License-Identifier: MIT
#include "core/text/cp932.h"

#include <cerrno>

#include <iconv.h>

#include "core/text/cp932_table.h"
#include "core/text/utf8_validator.h"

namespace mirutona {

namespace {

const iconv_t no_iconv = reinterpret_cast<iconv_t>(-1);

iconv_t handle(void* h) { return static_cast<iconv_t>(h); }

bool is_ascii(std::string_view s) { return check_utf8(s).ascii; }

} // namespace

Cp932Codec::Cp932Codec()
    : from_utf8_(iconv_open("CP932", "UTF-8"))
{
}

Cp932Codec::~Cp932Codec()
{
    if (handle(from_utf8_) != no_iconv) iconv_close(handle(from_utf8_));
}

LossyText Cp932Codec::decode(std::string_view bytes)
{
    LossyText result;
    decode_cp932(bytes, true, result.text, &result.replaced);
    return result;
}

std::optional<std::string> Cp932Codec::encode_raw(std::string_view utf8)
{
    const iconv_t cd = handle(from_utf8_);
    if (cd == no_iconv) return std::nullopt;
    std::string out(utf8.size() + 16, '\0');
    std::size_t used = 0;
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    while (true) {
        std::size_t out_left = out.size() - used;
        char* op = out.data() + used;
        const std::size_t rc = iconv(cd, &in, &in_left, &op, &out_left);
        used = static_cast<std::size_t>(op - out.data());
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno != E2BIG) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            return std::nullopt;
        }
        out.resize(out.size() * 2);
    }
    out.resize(used);
    return out;
}

std::optional<std::string> Cp932Codec::encode(std::string_view utf8)
{
    if (is_ascii(utf8)) return std::string(utf8);
    auto bytes = encode_raw(utf8);
    if (!bytes) return std::nullopt;
    // iconv maps some characters one way only (U+00A5 to a backslash, U+2014 to
    // the dash of U+2015, ...): keep only an encoding that reads back unchanged.
    const LossyText back = decode(*bytes);
    if (back.replaced || back.text != utf8) return std::nullopt;
    return bytes;
}

} // namespace mirutona
