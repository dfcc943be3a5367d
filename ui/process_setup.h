// SPDX-License-Identifier: MIT
#pragma once

namespace mirutona {

// What the window program sets before anything else: no signal may end it
// with unsaved corrections in it because a write failed. A file size limit met
// while saving (SIGXFSZ) and a pipe closed under a write (SIGPIPE) then fail
// that write with EFBIG or EPIPE, which the write reports like any other failure.
void set_up_window_process();

} // namespace mirutona
