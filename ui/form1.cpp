// SPDX-License-Identifier: MIT
#include "form1.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>

#include "about_window.h"
#include "accessibility.h"
#include "check_command.h"
#include "client_area.h"
#include "designed_label.h"
#include "flex_grid.h"
#include "fonts.h"
#include "form2.h"
#include "highlight.h"
#include "line_box.h"
#include "line_edit.h"
#include "load_commands.h"
#include "native_path.h"
#include "report_box.h"
#include "twips.h"
#include "ui_texts.h"
#include "unsaved_corrections.h"
#include "write_commands.h"

// Resources in a static library are not registered by themselves.
static void init_resources() { Q_INIT_RESOURCE(mirutona); }

namespace mirutona {

namespace {

// Designed sizes, in twips.
constexpr int inner_width = 7770;
constexpr int inner_height = 7095;
constexpr int min_width = 4050;

// The path of the first file among dropped data, as bytes.
std::optional<std::string> first_local_file(const QMimeData* data)
{
    if (!data || !data->hasUrls()) return std::nullopt;
    for (const QUrl& url : data->urls()) {
        if (auto path = native_path(url)) return path;
    }
    return std::nullopt;
}

// Qt's mark of unsaved changes in a title, and how a literal one is written.
const QString modified_mark = QStringLiteral("[*]");
const QString literal_mark = QStringLiteral("[*][*]");

} // namespace

Form1::Form1(Platform& platform_, QWidget* parent)
    : QMainWindow(parent)
    , platform(platform_)
{
    init_resources();
    install_accessibility();
    setObjectName(QStringLiteral("Form1"));
    set_caption(str::app_title);
    setWindowIcon(QIcon(QStringLiteral(":/mirutona/icon.png")));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    build_menus();
    build_controls();

    // The height cannot change; the width cannot go below its minimum.
    setFixedHeight(menuBar()->sizeHint().height() + twips_y(this, inner_height));
    keep_outer_minimum();
    resize(tw(inner_width), height());
    centre_on_screen(this);
}

Form1::~Form1() { delete about_; }

int Form1::tw(int twips) const { return twips_x(this, twips); }

void Form1::build_menus()
{
    const auto action = [this](QWidget* owner, const char* name, const QString& caption, auto handler) {
        QAction* a = new QAction(caption, owner);
        a->setObjectName(QString::fromLatin1(name));
        owner->addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    const auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = menuBar()->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    QMenu* file_mn = menu("file_mn", QStringLiteral("ファイル"));
    action(file_mn, "filerd", QStringLiteral("ファイルから読み込み"), [this] { filerd_click(*this); })->setShortcut(QKeySequence::Open);
    action(file_mn, "filewr", QStringLiteral("ファイルに保存"), [this] { filewr_click(*this); })->setShortcut(QKeySequence::Save);
    action(file_mn, "csv_out", QStringLiteral("CSV出力"), [this] { csv_out_click(*this); });

    QMenu* clip_mn = menu("clip_mn", QStringLiteral("クリップボード"));
    action(clip_mn, "clip_rd", QStringLiteral("クリップボードから読み込み"), [this] { clip_rd_click(*this); });
    action(clip_mn, "clip_wr", QStringLiteral("クリップボードに貼り付け"), [this] { clip_wr_click(*this); });

    action(menuBar(), "chk", QStringLiteral("チェック"), [this] { chk_click(*this); })->setShortcut(Qt::Key_F5);
    action(menuBar(), "see_ver", QStringLiteral("バージョン情報"), [this] { see_ver_click(); });
}

void Form1::build_controls()
{
    auto* client = new ClientArea(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    connect(client, &ClientArea::background_clicked, this, [this] { abandon_edit(*this); });

    Label5 = new DesignedLabel(str::line_count, client);
    place(Label5, "Label5", 6120, 0, 1455, 255);

    MSFlexGrid1 = new FlexGrid(table, results, client);
    place(MSFlexGrid1, "MSFlexGrid1", 120, 240, 7575, 4935);
    MSFlexGrid1->setFont(gothic_font(9));
    MSFlexGrid1->setAccessibleName(QStringLiteral("ソース"));
    MSFlexGrid1->setAccessibleDescription(QStringLiteral("行番号、{}有無、ソースの表"));
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(std::max(MSFlexGrid1->fontMetrics().height() + 2, twips_y(this, 240)));
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, &Form1::grid_dbl_click);

    Label3 = new DesignedLabel(QStringLiteral("ソース修正"), client);
    place(Label3, "Label3", 120, 5280, 975, 255);
    Label3->setFont(p_gothic_font(9.75));

    Text1 = new LineBox(client);
    place(Text1, "Text1", 120, 5520, 735, 285);
    Text1->setEnabled(false);
    Text1->setAccessibleName(QStringLiteral("修正中の行の番号"));
    Text1->setFont(p_gothic_font(11.25));

    Text4 = new LineBox(client);
    place(Text4, "Text4", 840, 5520, 6735, 270);
    Text4->setMaxLength(255);
    Text4->setAccessibleName(Label3->text());
    Text4->setFont(p_gothic_font(11.25));
    Text4->setToolTip(QStringLiteral("テキストボックス内でenterを押すことで修正を確定できます。"));
    Text4->setAcceptDrops(false); // dropped files go to the window, never into the line
    connect(Text4, &LineBox::returnPressed, this, [this] { text4_enter(*this); });
    connect(Text4, &LineBox::escapePressed, this, [this] { abandon_edit(*this); });

    Label1 = new DesignedLabel(QStringLiteral("チェック結果"), client);
    place(Label1, "Label1", 120, 6000, 1095, 255);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(p_gothic_font(9.75));

    ProgressBar1 = new QProgressBar(client);
    place(ProgressBar1, "ProgressBar1", 1200, 6000, 6375, 255);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    Text3 = new ReportBox(client);
    Text3->setAccessibleName(Label1->text());
    place(Text3, "Text3", 120, 6240, 7455, 735);
    Text3->setFont(gothic_font(11.25));
    Text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text3->setAcceptDrops(false); // dropped files go to the window
    connect(Text3, &ReportBox::line_chosen, this, [this](int r) {
        MSFlexGrid1->go_to(r, 2);
        // The note's line also offers its fix as an edit.
        if (note_fix && Text3->current() == note_fix->report_line) start_fix_edit(*this, note_fix->fix);
    });
}

void Form1::init_grid()
{
    FlexGrid& g = *MSFlexGrid1;
    g.clear();
    g.set_cols(3);
    g.set_rows(10001);
    g.set_col_width(0, 800);
    g.set_col_width(1, 700);
    g.set_col_width(2, 5500);
    g.cells().set_header(0, QStringLiteral("行番号"));
    g.cells().set_header(1, QStringLiteral("{}有無"));
    g.cells().set_header(2, QStringLiteral("ソース"));
}

void Form1::set_caption(const QString& caption)
{
    setWindowTitle(QString(caption).replace(modified_mark, literal_mark) + modified_mark);
}

QString Form1::caption() const
{
    QString title = windowTitle();
    title.chop(modified_mark.size());
    return title.replace(literal_mark, modified_mark);
}

void Form1::set_corrected(bool corrected)
{
    table.corrected = corrected;
    setWindowModified(corrected);
}

void Form1::show_line_cnt() { Label5->setText(str::line_count_prefix + QString::number(table.line_cnt())); }

void Form1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isMinimized()) return;
    keep_outer_minimum();
    apply_resize_rule();
}

void Form1::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    keep_outer_minimum(); // the window manager's frame is known by now
}

void Form1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    keep_outer_minimum();
}

void Form1::keep_outer_minimum()
{
    const int frame = frameGeometry().width() - geometry().width();
    const int inner = std::max(1, tw(min_width) - frame);
    if (minimumWidth() != inner) setMinimumWidth(inner);
}

void Form1::apply_resize_rule()
{
    const int inner = width();
    MSFlexGrid1->resize(inner - tw(240), MSFlexGrid1->height());
    Text4->resize(inner - tw(1000), Text4->height());
    Text3->resize(inner - tw(240), Text3->height());
    Label5->move(inner - Label5->width(), Label5->y());
    ProgressBar1->resize(inner - Label1->width(), ProgressBar1->height());
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (first_local_file(event->mimeData())) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event)
{
    const auto path = first_local_file(event->mimeData());
    if (!path) return; // only files are taken
    event->acceptProposedAction();
    drop_file(*this, *path);
}

Form2& Form1::choice_window()
{
    if (!form2_) {
        form2_ = new Form2(this, results);
        connect(form2_, &Form2::Combo1_Click, this, [this](const QString& entry) { combo1_click(*this, entry); });
    }
    return *form2_;
}

void Form1::grid_dbl_click()
{
    const int r = MSFlexGrid1->row();
    switch (MSFlexGrid1->col()) {
    case 1:
        summary_dbl_click(*this, r);
        break;
    case 2:
        start_edit(*this, r);
        break;
    default:
        break;
    }
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (!may_drop_text(*this)) {
        event->ignore();
        return;
    }
    if (form2_) form2_->close();
    QMainWindow::closeEvent(event);
    // Looked at once the window is hidden.
    QMetaObject::invokeMethod(this, &Form1::end_if_no_window, Qt::QueuedConnection);
}

void Form1::end_if_no_window()
{
    if (!isVisible() && !(about_ && about_->isVisible())) emit no_window_left();
}

void Form1::see_ver_click()
{
    if (!about_) {
        about_ = new AboutWindow();
        connect(about_, &AboutWindow::closed, this, &Form1::end_if_no_window, Qt::QueuedConnection);
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

} // namespace mirutona
