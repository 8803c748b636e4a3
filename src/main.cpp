#include "app/tavrin_app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TavrinApp shell;
    shell.show();
    return app.exec();
}
