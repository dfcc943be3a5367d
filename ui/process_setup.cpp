// SPDX-License-Identifier: MIT
#include "process_setup.h"

#include <csignal>

namespace mirutona {

void set_up_window_process()
{
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace mirutona
