// SPDX-License-Identifier: MIT
#include "load_commands.h"

#include "report_box.h"

#include <cerrno>
#include <cstring>
#include <set>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include "core/files/left_copies.h"
#include "core/limits.h"
#include "core/text/line_split.h"
#include "core/files/source_load.h"
#include "flex_grid.h"
#include "form1.h"
#include "line_edit.h"
#include "native_path.h"
#include "platform.h"
#include "text_convert.h"
#include "ui_texts.h"
#include "unsaved_corrections.h"
#include "write_commands.h"

namespace mirutona {

namespace {

// Puts a completely read text on the window.
void show_text(Form1& f, LoadedText text, std::string src_path, const QString& caption)
{
    // Reset: this also abandons a line edit in progress.
    f.table.chk_done = false;
    abandon_edit(f);
    f.Text3->clear();
    f.note_fix.reset();
    f.init_grid();

    // Fill: the grid shows the table's lines.
    f.table.src_line = std::move(text.lines);
    f.table.src_path = std::move(src_path);
    f.table.src_file = text.file;
    f.table.format = text.format;
    f.set_corrected(false);
    f.MSFlexGrid1->set_rows(f.table.line_cnt() + 1);
    f.show_line_cnt();
    f.MSFlexGrid1->cells().refill();
    f.set_caption(caption);
}

// A save of this file that was stopped half-way (a crash, a kill) may have
// left the only whole copy of its old bytes: offer to put them back first.
// Putting one back is a save: if the file is not what the question was about
// by the time it is written, the copies are judged again for what is there
// now, and asked about again.
void offer_left_copies(Form1& f, const std::string& path)
{
    // Copies that cannot be shown to be this file's are said once in a run.
    static std::set<std::string> reported;
    constexpr int max_attempts = 5;
    const std::vector<std::string> dirs = copy_dirs();
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        const LeftCopies found = find_left_copies(path, dirs);
        QStringList unmatched;
        for (const std::string& copy : found.unmatched) {
            if (reported.insert(copy).second) unmatched << display_path(copy);
        }
        if (!unmatched.isEmpty()) f.platform.message_box(&f, str::left_copy_unmatched.arg(unmatched.join(QLatin1Char('\n'))));
        bool changed = false;
        for (const LeftCopy& copy : found.offered) {
            const QString question = str::left_copy.arg(display_path(copy.path));
            if (f.platform.question(&f, question, {Answer::yes, Answer::no}, Answer::no) != Answer::yes) continue;
            const auto restored = restore_left_copy(path, found, copy, dirs);
            changed = !restored && restored.error().code == WriteError::Code::changed;
            if (changed) break;
            if (!restored) f.platform.message_box(&f, str::left_copy_not_restored + display_path(copy.path));
            else if (const QString elsewhere = written_elsewhere_message(restored.value()); !elsewhere.isEmpty())
                f.platform.message_box(&f, elsewhere);
            return;
        }
        if (!changed) return; // every copy declined, or none
    }
}

// Why a file could not be loaded, and which file it was.
QString load_failure(const LoadError& e, const std::string& path)
{
    QString why;
    switch (e.kind) {
    case LoadError::Kind::empty:
        why = str::load_empty;
        break;
    case LoadError::Kind::too_many_lines:
        why = str::load_too_many_lines.arg(QLocale(QLocale::Japanese).toString(static_cast<qulonglong>(e.lines)),
                                          QLocale(QLocale::Japanese).toString(max_lines));
        break;
    case LoadError::Kind::unreadable:
        switch (e.read.code) {
        case ReadError::Code::cannot_open:
            why = e.read.sys_errno == ENOENT || e.read.sys_errno == ENOTDIR ? str::load_missing
                  : e.read.sys_errno == EACCES || e.read.sys_errno == EPERM ? str::load_no_permission
                                                                           : str::load_cannot_open + QString::fromLocal8Bit(std::strerror(e.read.sys_errno));
            break;
        case ReadError::Code::not_regular:
            why = e.read.sys_errno == EISDIR ? str::load_folder : str::load_not_regular;
            break;
        case ReadError::Code::cannot_read:
            why = str::load_cannot_read + QString::fromLocal8Bit(std::strerror(e.read.sys_errno));
            break;
        case ReadError::Code::too_large:
            why = str::load_too_large.arg(max_file_bytes >> 20);
            break;
        }
        break;
    }
    return str::load_file + display_path(path) + QLatin1Char('\n') + why;
}

void load_file(Form1& f, const std::string& path, const QString& caption_prefix)
{
    offer_left_copies(f, path);
    auto loaded = load_source_file(path);
    if (!loaded) {
        f.platform.message_box(&f, str::load_aborted, load_failure(loaded.error(), path));
        return;
    }
    f.dialog_folder = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath();
    show_text(f, std::move(loaded).value(), path, caption_prefix + display_path(path));
}

} // namespace

void filerd_click(Form1& f)
{
    if (!may_drop_text(f)) return;
    const QString chosen = f.platform.open_file_name(&f, str::open_filter, f.dialog_folder);
    const auto path = chosen.isEmpty() ? std::nullopt : native_path(chosen);
    if (!path) {
        f.platform.message_box(&f, str::load_aborted);
        return;
    }
    f.dialog_folder = QFileInfo(chosen).absolutePath(); // even if the file then fails to load
    load_file(f, *path, str::caption_file);
}

void load_named_file(Form1& f, const std::string& path) { load_file(f, path, str::caption_file); }

void drop_file(Form1& f, const std::string& path)
{
    if (!may_drop_text(f)) return;
    load_file(f, path, str::caption_drop);
}

void clip_rd_click(Form1& f)
{
    if (!f.platform.clipboard_has_text()) {
        f.platform.message_box(&f, str::no_clip_text);
        return;
    }
    if (!may_drop_text(f)) return;
    auto lines = split_clipboard(to_utf8(f.platform.clipboard_text()));
    if (!lines) {
        f.platform.message_box(&f, str::clip_too_long);
        return;
    }
    if (lines.value().empty()) { // empty text: nothing to load
        f.platform.message_box(&f, str::no_clip_text);
        return;
    }
    show_text(f, LoadedText{std::move(lines).value(), TextFormat{}, FileIdentity{}}, std::string(), str::caption_clip);
}

} // namespace mirutona
