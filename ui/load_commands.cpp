#include "load_commands.h"

#include <QFile>
#include <QPlainTextEdit>

#include "core/line_split.h"
#include "core/source_load.h"
#include "flex_grid.h"
#include "form1.h"
#include "line_edit.h"
#include "platform.h"
#include "text_convert.h"
#include "ui_texts.h"

namespace mirutona {

namespace {

// Puts a completely read text on the window.
void show_text(Form1& f, SourceLines lines, std::string src_path, TextFormat format, const QString& caption)
{
    // Reset: this also abandons a line edit in progress.
    f.table.chk_done = false;
    abandon_edit(f);
    f.Text3->clear();
    f.init_grid();

    // Fill: the grid shows the table's lines.
    f.table.src_line = std::move(lines);
    f.table.src_path = std::move(src_path);
    f.table.format = format;
    f.MSFlexGrid1->set_rows(f.table.line_cnt() + 1);
    f.show_line_cnt();
    f.MSFlexGrid1->cells().refill();
    f.setWindowTitle(caption);
}

void load_file(Form1& f, const QString& path, const QString& caption_prefix)
{
    std::string native = QFile::encodeName(path).toStdString();
    auto loaded = load_source_file(native);
    if (!loaded) {
        f.platform.message_box(&f, str::load_aborted);
        return;
    }
    LoadedText text = std::move(loaded).value();
    show_text(f, std::move(text.lines), std::move(native), text.format, caption_prefix + path);
}

} // namespace

void filerd_click(Form1& f)
{
    const QString path = f.platform.open_file_name(&f, str::open_filter);
    if (path.isEmpty()) {
        f.platform.message_box(&f, str::load_aborted);
        return;
    }
    load_file(f, path, str::caption_file);
}

void drop_file(Form1& f, const QString& path) { load_file(f, path, str::caption_drop); }

void clip_rd_click(Form1& f)
{
    if (!f.platform.clipboard_has_text()) {
        f.platform.message_box(&f, str::no_clip_text);
        return;
    }
    auto lines = split_clipboard(to_utf8(f.platform.clipboard_text()));
    if (!lines) {
        f.platform.message_box(&f, str::clip_too_long);
        return;
    }
    if (lines.value().empty()) { // empty text: nothing to load
        f.platform.message_box(&f, str::no_clip_text);
        return;
    }
    show_text(f, std::move(lines).value(), std::string(), TextFormat{}, str::caption_clip);
}

} // namespace mirutona
