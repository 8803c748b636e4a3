#include "app/tavrin_app.h"

TavrinApp::TavrinApp(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TavrinApp"));
    setWindowTitle(QStringLiteral("Tavrin"));
    resize(420, 720);
}
