// SPDX-License-Identifier: MIT
#include "native_path.h"

#include <dirent.h>

#include <QFile>
#include <QStringList>
#include <QUrl>

namespace mirutona {

namespace {

std::string bytes_of(const QString& text) { return QFile::encodeName(text).toStdString(); }

// The names in `folder` that show as `shown`; at most two are needed to know.
std::vector<std::string> names_shown_as(const std::string& folder, const QString& shown)
{
    std::vector<std::string> out;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir)) {
        if (display_path(entry->d_name) == shown) out.emplace_back(entry->d_name);
        if (out.size() > 1) break;
    }
    ::closedir(dir);
    return out;
}

} // namespace

QString display_path(const std::string& native) { return QFile::decodeName(QByteArray::fromStdString(native)); }

std::optional<std::string> native_path(const QString& path)
{
    if (!path.contains(QChar::ReplacementCharacter)) return bytes_of(path);
    std::string out;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        const QString& part = parts[i];
        if (!part.contains(QChar::ReplacementCharacter)) {
            out += bytes_of(part);
            continue;
        }
        const std::vector<std::string> names = names_shown_as(out, part);
        if (names.size() > 1) return std::nullopt; // which one was meant cannot be told
        out += names.empty() ? bytes_of(part) : names.front();
    }
    return out;
}

std::optional<std::string> native_path(const QUrl& url)
{
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost"))) return std::nullopt;
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

} // namespace mirutona
