// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace mirutona {

// What `mirutona [FILE]` is asked to do, read before any window system is touched.
struct WindowCommand {
    enum class Kind { run, help, version, wrong } kind = Kind::run;
    std::string file;  // run: the file to load, absolute, in the bytes it was given in; empty for none
    std::string error; // wrong: why
};

WindowCommand parse_window_command(int argc, char** argv);

extern const char window_usage[];

} // namespace mirutona
