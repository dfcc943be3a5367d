// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include <QString>

class QUrl;

namespace mirutona {

// File names are bytes; a QString from a file dialog may have lost some of
// them (bytes that are not UTF-8 come back as U+FFFD). Each such part of the
// path is matched against the names its folder really holds: the one name it
// stands for, or nothing when several would fit. A part that matches no name
// (a file still to be made) keeps the bytes of its text.
std::optional<std::string> native_path(const QString& path);

// The exact bytes of a file URL's path (a drop names files as URLs);
// nothing for a URL that is not a local file.
std::optional<std::string> native_path(const QUrl& url);

// A path for the screen; bytes that are not UTF-8 show as U+FFFD.
QString display_path(const std::string& native);

} // namespace mirutona
