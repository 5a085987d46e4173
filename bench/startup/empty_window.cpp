// The baseline of bench_startup: an empty Qt Widgets window of the given size and nothing else;
// with "text", one label in it (so that Qt loads its fonts before the window is mapped).
// Usage: bench_startup_empty WIDTH HEIGHT [text]
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        return 2;
    }
    QWidget window;
    window.setFixedSize(QString::fromLatin1(argv[1]).toInt(), QString::fromLatin1(argv[2]).toInt());
    if (argc == 4) {
        new QLabel(QStringLiteral("Zu verkürzenden Link einfügen"), &window);
    }
    window.show();
    return app.exec();
}
