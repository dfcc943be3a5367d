// SPDX-License-Identifier: MIT
#include "core/hint/blocks.h"

namespace mirutona::hint {

void Blocks::put_close()
{
    if (depth() == 0) {
        ++unpaired_;
        return;
    }
    // After the last line, a namespace or extern "C" most probably ended
    // where the text does.
    const Block& b = blocks_.back();
    // A block without a line of its own says nothing more than its '{'.
    doubtful_ = !b.judged || b.crowded || (b.flat && closed_flat_);
    pop();
}

} // namespace mirutona::hint
