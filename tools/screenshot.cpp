// Renders the main window offscreen after loading a sample and checking it,
// for the README. Usage: mirutona-screenshot SOURCE PNG
#include <cstdio>

#include <QAction>
#include <QApplication>

#include "form1.h"
#include "platform.h"

namespace {

class SamplePlatform : public mirutona::Platform {
public:
    explicit SamplePlatform(QString path) : path_(std::move(path)) {}
    void message_box(QWidget*, const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    QString open_file_name(QWidget*, const QString&) override { return path_; }
    QString save_file_name(QWidget*, const QString&) override { return {}; }
    bool clipboard_has_text() override { return false; }
    QString clipboard_text() override { return {}; }
    void set_clipboard_text(const QString&) override {}

private:
    QString path_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: mirutona-screenshot SOURCE PNG\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SamplePlatform platform(QString::fromLocal8Bit(argv[1]));
    mirutona::Form1 form(platform);
    form.show();
    form.findChild<QAction*>(QStringLiteral("filerd"))->trigger();
    form.findChild<QAction*>(QStringLiteral("chk"))->trigger();
    QApplication::processEvents();
    return form.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
