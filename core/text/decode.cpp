// SPDX-License-Identifier: MIT
#include "core/text/decode.h"

#include "core/text/cp932.h"
#include "core/text/utf8.h"
#include "core/text/utf8_validator.h"

namespace mirutona {

DecodedText decode_bytes(std::string bytes)
{
    DecodedText out;
    if (std::string_view(bytes).starts_with(utf8_bom)) {
        bytes.erase(0, utf8_bom.size());
        out.format = {Encoding::utf8, true, true};
        if (check_utf8(bytes).valid) {
            out.text = std::move(bytes);
        } else {
            LossyText lossy = decode_utf8_lossy(bytes);
            out.text = std::move(lossy.text);
            out.format.writable = false;
        }
        return out;
    }

    const Utf8Check check = check_utf8(bytes);
    if (check.ascii) {
        out.text = std::move(bytes);
        return out; // code page 932, which leaves ASCII as it is
    }
    if (check.valid) {
        out.format.encoding = Encoding::utf8;
        out.text = std::move(bytes);
        return out;
    }

    Cp932Codec codec;
    LossyText lossy = codec.decode(bytes);
    out.text = std::move(lossy.text);
    // Some characters have two code page 932 forms; one of them would come back
    // different on saving, so such a text is not written back either.
    out.format.writable = !lossy.replaced && codec.encode(out.text) == bytes;
    return out;
}

} // namespace mirutona
