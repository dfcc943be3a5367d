#include "write_commands.h"

#include <QFile>

#include "core/csv.h"
#include "core/text_write.h"
#include "form1.h"
#include "platform.h"
#include "save_file.h"
#include "text_convert.h"
#include "ui_texts.h"

namespace mirutona {

namespace {

QString encode_failure(const EncodeError& e)
{
    if (e.code == EncodeError::Code::not_writable) return str::save_not_writable;
    return QString::number(e.line) + str::save_unencodable;
}

} // namespace

void filewr_click(Form1& f)
{
    if (f.table.src_path.empty()) {
        f.platform.message_box(&f, str::no_file);
        return;
    }
    const auto bytes = encode_for_file(f.table.src_line, f.table.format);
    if (!bytes) {
        f.platform.message_box(&f, encode_failure(bytes.error()));
        return;
    }
    if (!save_file(QFile::decodeName(f.table.src_path.c_str()), bytes.value())) {
        f.platform.message_box(&f, str::save_failed);
        return;
    }
    f.platform.message_box(&f, str::saved);
}

void clip_wr_click(Form1& f)
{
    if (f.table.line_cnt() == 0) return;
    f.platform.set_clipboard_text(to_qstring(clipboard_text(f.table.src_line)));
}

void csv_out_click(Form1& f)
{
    if (f.table.line_cnt() == 0) return;
    const QString path = f.platform.save_file_name(&f, str::csv_filter);
    // Summaries only from a check of this very text; before one, every field is empty.
    if (path.isEmpty()
        || !save_file(path, csv_file_bytes(f.table.src_line, f.table.chk_done ? &f.results : nullptr))) {
        f.platform.message_box(&f, str::csv_aborted);
        return;
    }
    f.platform.message_box(&f, str::csv_done);
}

} // namespace mirutona
