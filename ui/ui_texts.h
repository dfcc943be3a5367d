// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Every text the windows show, in one place.
namespace mirutona::str {

inline const QString app_title = QStringLiteral("ミルトナ");

// Captions of the main window after a load.
inline const QString caption_file = QStringLiteral("ミルトナ - ");   // + the file chosen in the dialog
inline const QString caption_drop = QStringLiteral("ミルトナ ");     // + the dropped file
inline const QString caption_clip = QStringLiteral("ミルトナ -  クリップボードから読込");

inline const QString open_filter = QStringLiteral("Cソース(*.c)|*.c|Javaソース(*.java)|*.java|その他(*.*)|*.*");
inline const QString csv_filter = QStringLiteral("csvファイル(*.csv)|*.csv");

inline const QString line_count = QStringLiteral("読込行数");
inline const QString line_count_prefix = QStringLiteral("読込行数: ");

// Messages.
inline const QString load_aborted = QStringLiteral("ソースファイル読み込みを中断しました。");
// Why a load failed, below the message, after the file's name.
inline const QString load_file = QStringLiteral("ファイル: ");
inline const QString load_missing = QStringLiteral("ファイルが見つかりません。");
inline const QString load_folder = QStringLiteral("フォルダーです。ファイルを選んでください。");
inline const QString load_not_regular = QStringLiteral("通常のファイルではありません（FIFO、デバイス、ソケットなど）。");
inline const QString load_no_permission = QStringLiteral("このファイルを読む権限がありません。");
inline const QString load_cannot_open = QStringLiteral("ファイルを開けません: "); // + the system's reason
inline const QString load_cannot_read = QStringLiteral("ファイルを読めません: "); // + the system's reason
inline const QString load_too_large = QStringLiteral("ファイルが大きすぎます。読み込めるのは%1 MiBまでです。");
inline const QString load_empty = QStringLiteral("ファイルが空です。");
inline const QString load_too_many_lines = QStringLiteral("行が多すぎます（%1行）。読み込めるのは%2行までです。");
inline const QString no_clip_text = QStringLiteral("クリップボードにテキストがありません");
inline const QString clip_too_long = QStringLiteral("クリップボードのテキストが長すぎます。読み込めるのは32767文字までです。");
inline const QString not_checked = QStringLiteral("まだ{}のチェックを行っていません");
inline const QString no_file = QStringLiteral("ファイルから読み込んでいません。");
inline const QString saved = QStringLiteral("保存できました");
inline const QString save_failed = QStringLiteral("ファイルに保存できませんでした。ファイルは元のままです。");
inline const QString save_unencodable = QStringLiteral("行目にファイルの文字コードで書けない文字があります。保存を中断しました。ファイルは元のままです。"); // after a line number
inline const QString save_not_writable = QStringLiteral("読み込んだときに元のバイトのまま書き戻せない文字があったため、このファイルには保存できません。ファイルは元のままです。");
inline const QString save_not_restored = QStringLiteral("ファイルに保存できませんでした。元の内容に戻すこともできませんでした。元の内容は次のファイルに残っています: "); // + its path
inline const QString save_write_protected = QStringLiteral("ファイルが書き込み禁止になっているため保存できませんでした。ファイルは元のままです。");
inline const QString save_restored = QStringLiteral("ファイルに保存できませんでした。ファイルは保存前の内容に戻しました。");
inline const QString saved_not_kept = QStringLiteral("保存できました。ただし、書き込みで外れたファイルの属性を元に戻せませんでした: "); // + their names
inline const QString csv_done = QStringLiteral("CSV出力できました。");
inline const QString csv_aborted = QStringLiteral("CSV出力を中断しました。");

inline const QString csv_not_restored = QStringLiteral("CSV出力を中断しました。元の内容に戻すこともできませんでした。元の内容は次のファイルに残っています: "); // + its path

// A write in place whose file was moved or removed while it was written.
inline const QString written_elsewhere = QStringLiteral("書き込みの間にファイルが別の名前に移されたため、内容は読み込んだ名前のファイルではなく次のファイルに書き込まれました: "); // + its path
inline const QString written_nowhere = QStringLiteral("書き込みの間にファイルが移動または削除されたため、書き込んだ内容は読み込んだ名前のファイルにはありません。移った先も見つかりません。");
// Copies left by an interrupted save that cannot be shown to be this file's; %1 lists them.
inline const QString left_copy_unmatched = QStringLiteral("前回の保存が残したファイルがありますが、今のファイルから取ったものとは確かめられないため、戻さずにそのまま残しています:\n%1");

inline const QString left_copy_not_restored = QStringLiteral("保存前の内容に戻せませんでした。保存前の内容は次のファイルに残っています: "); // + its path

// Questions.
inline const QString changed_on_disk = QStringLiteral("読み込んだ後にファイルが変更されています。上書きしますか？");
inline const QString replaced_on_disk = QStringLiteral("読み込んだファイルが別のファイルに置き換えられています。上書きしますか？");
inline const QString gone_from_disk = QStringLiteral("読み込んだファイルが見つかりません。新しく作って保存しますか？");
// A copy of the file's old bytes left by a save that was stopped half-way; %1 is its path.
inline const QString left_copy = QStringLiteral("前回の保存が途中で止まったため、保存前の内容が次のファイルに残っています:\n%1\nファイルを保存前の内容に戻しますか？（いいえ: ファイルは今のまま読み込み、このファイルも残します）");
inline const QString unsaved_file = QStringLiteral("修正した行が保存されていません。保存しますか？");
inline const QString unsaved_clip = QStringLiteral("修正した行が保存されていません。修正を破棄しますか？");

// Buttons of question boxes.
inline const QString yes = QStringLiteral("はい");
inline const QString no = QStringLiteral("いいえ");
inline const QString save = QStringLiteral("保存");
inline const QString discard = QStringLiteral("破棄");
inline const QString cancel = QStringLiteral("キャンセル");

} // namespace mirutona::str
