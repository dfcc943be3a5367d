// SPDX-License-Identifier: MIT
#include "unsaved_corrections.h"

#include "form1.h"
#include "platform.h"
#include "ui_texts.h"
#include "write_commands.h"

namespace mirutona {

bool may_drop_text(Form1& f)
{
    if (!f.table.corrected) return true;
    if (f.table.src_path.empty()) { // clipboard text: there is no file to save to
        return f.platform.question(&f, str::unsaved_clip, {Answer::discard, Answer::cancel}, Answer::cancel) == Answer::discard;
    }
    switch (f.platform.question(&f, str::unsaved_file, {Answer::save, Answer::discard, Answer::cancel}, Answer::save)) {
    case Answer::save:
        return save_to_file(f);
    case Answer::discard:
        return true;
    default:
        return false;
    }
}

} // namespace mirutona
