#pragma once

#include <string>

#include <QString>

namespace mirutona {

// Replaces the file at `path` with `bytes` all at once: they go to a temporary
// file beside it, which takes the old file's place only when everything was
// written. On failure the old file is left as it was.
bool save_file(const QString& path, const std::string& bytes);

} // namespace mirutona
