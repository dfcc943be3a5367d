// SPDX-License-Identifier: MIT
#include "write_commands.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include "core/report/csv.h"
#include "core/files/file_write.h"
#include "core/text/text_write.h"
#include "form1.h"
#include "native_path.h"
#include "platform.h"
#include "text_convert.h"
#include "ui_texts.h"

namespace mirutona {

namespace {

// How often the file may change under a save before it gives up.
constexpr int max_attempts = 5;

QString encode_failure(const EncodeError& e)
{
    if (e.code == EncodeError::Code::not_writable) return str::save_not_writable;
    return QString::number(e.line) + str::save_unencodable;
}

// Asks before writing over what is no longer the file that was loaded.
bool may_write(Form1& f, const WriteTarget& target)
{
    QString question;
    if (!target.exists()) question = str::gone_from_disk;
    else if (!target.identity().same_file(f.table.src_file)) question = str::replaced_on_disk;
    else if (target.identity() != f.table.src_file) question = str::changed_on_disk;
    else return true;
    return f.platform.question(&f, question, {Answer::yes, Answer::no}, Answer::no) == Answer::yes;
}

QString saved_message(const Written& written)
{
    if (written.not_kept.empty()) return str::saved;
    QStringList names;
    for (const std::string& name : written.not_kept) names << QString::fromStdString(name);
    return str::saved_not_kept + names.join(QStringLiteral("、"));
}

} // namespace

QString written_elsewhere_message(const Written& written)
{
    if (!written.elsewhere) return {};
    if (written.elsewhere->empty()) return str::written_nowhere;
    return str::written_elsewhere + display_path(*written.elsewhere);
}

std::vector<std::string> copy_dirs()
{
    std::vector<std::string> dirs;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty()) dirs.push_back(QFile::encodeName(cache).toStdString());
    dirs.push_back(QFile::encodeName(QDir::tempPath()).toStdString());
    return dirs;
}

bool save_to_file(Form1& f)
{
    if (f.table.src_path.empty()) {
        f.platform.message_box(&f, str::no_file);
        return false;
    }
    const auto bytes = encode_for_file(f.table.src_line, f.table.format);
    if (!bytes) {
        f.platform.message_box(&f, encode_failure(bytes.error()));
        return false;
    }
    // Each attempt decides on what the path leads to now; a change between the
    // decision (and its question) and the write sends it back to decide again.
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        auto target = WriteTarget::open(f.table.src_path, true);
        if (!target) {
            const bool protected_file = target.error().code == WriteError::Code::not_writable;
            f.platform.message_box(&f, protected_file ? str::save_write_protected : str::save_failed);
            return false;
        }
        const bool as_loaded = target.value().exists() && target.value().identity() == f.table.src_file;
        if (!may_write(f, target.value())) return false;
        const auto written = target.value().write(bytes.value(), copy_dirs());
        if (written) {
            // Never "saved" when the text is not where the user thinks.
            if (const QString elsewhere = written_elsewhere_message(written.value()); !elsewhere.isEmpty()) {
                f.platform.message_box(&f, elsewhere);
                return false;
            }
            f.table.src_file = written.value().identity;
            f.set_corrected(false);
            f.platform.message_box(&f, saved_message(written.value()));
            return true;
        }
        const WriteError& e = written.error();
        switch (e.code) {
        case WriteError::Code::changed:
            continue;
        case WriteError::Code::restored:
            // Back as it was loaded: the next save need not ask about it.
            if (as_loaded) f.table.src_file = e.identity;
            f.platform.message_box(&f, str::save_restored);
            return false;
        case WriteError::Code::not_restored:
            f.platform.message_box(&f, str::save_not_restored + display_path(e.copy));
            return false;
        default:
            f.platform.message_box(&f, str::save_failed);
            return false;
        }
    }
    f.platform.message_box(&f, str::save_failed);
    return false;
}

void filewr_click(Form1& f) { save_to_file(f); }

void clip_wr_click(Form1& f)
{
    if (f.table.line_cnt() == 0) return;
    f.platform.set_clipboard_text(to_qstring(clipboard_text(f.table.src_line)));
}

void csv_out_click(Form1& f)
{
    if (f.table.line_cnt() == 0) return;
    const auto aborted = [&f](const QString& text = str::csv_aborted) { f.platform.message_box(&f, text); };
    const QString chosen = f.platform.save_file_name(&f, str::csv_filter, f.dialog_folder);
    auto path = chosen.isEmpty() ? std::nullopt : native_path(chosen);
    if (!path) return aborted();
    // A name without an extension gets the one the dialog offered.
    if (path->find('.', path->rfind('/') + 1) == std::string::npos) *path += ".csv";
    // Summaries only from a check of this very text; before one, every field is empty.
    const std::string bytes = csv_file_bytes(f.table.src_line, f.table.chk_done ? &f.results : nullptr);
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        // Only a regular file, new or existing, is ever written.
        auto target = WriteTarget::open(*path, true);
        if (!target) return aborted();
        const auto written = target.value().write(bytes, copy_dirs());
        if (written) {
            const QString elsewhere = written_elsewhere_message(written.value());
            return f.platform.message_box(&f, elsewhere.isEmpty() ? str::csv_done : elsewhere);
        }
        const WriteError& e = written.error();
        if (e.code == WriteError::Code::changed) continue;
        return aborted(e.code == WriteError::Code::not_restored ? str::csv_not_restored + display_path(e.copy) : str::csv_aborted);
    }
    aborted();
}

} // namespace mirutona
