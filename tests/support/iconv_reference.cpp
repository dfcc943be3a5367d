// SPDX-License-Identifier: MIT
#include "iconv_reference.h"

#include <iconv.h>

#include <stdexcept>

namespace mirutona::test {

namespace {

bool convert(iconv_t cd, std::string_view in, std::string& out)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char buffer[64];
    char* op = buffer;
    std::size_t out_left = sizeof buffer;
    if (iconv(cd, &ip, &in_left, &op, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) return false;
    out.assign(buffer, static_cast<std::size_t>(op - buffer));
    return true;
}

} // namespace

IconvDecoded iconv_decode_cp932(std::string_view bytes)
{
    const iconv_t cd = iconv_open("UTF-8", "CP932");
    IconvDecoded d;
    std::string c;
    for (std::size_t i = 0; i < bytes.size();) {
        d.starts.push_back(i);
        if (convert(cd, bytes.substr(i, 1), c)) {
            i += 1;
        } else if (i + 1 < bytes.size() && convert(cd, bytes.substr(i, 2), c)) {
            i += 2;
        } else {
            c = "\xEF\xBF\xBD";
            d.replaced = true;
            i += 1;
        }
        d.text += c;
    }
    iconv_close(cd);
    return d;
}

std::string iconv_encode_cp932(const std::string& utf8)
{
    const iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string out(utf8.size() * 2 + 8, '\0');
    char* ip = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* op = out.data();
    std::size_t out_left = out.size();
    const std::size_t rc = iconv(cd, &ip, &in_left, &op, &out_left);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("not encodable in code page 932");
    out.resize(out.size() - out_left);
    return out;
}

} // namespace mirutona::test
