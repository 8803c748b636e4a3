// The yardstick of the client's start-up benchmark: an empty Qt Widgets window, nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.resize(420, 760);
    window.show();
    return app.exec();
}
