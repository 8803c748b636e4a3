#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// The about box of the settings: the product, its version and every library and font the
// client ships with, each with its licence.
class LicensesDialog final
{
public:
    static QCoro::Task<void> show(QWidget *parent, QString version);
    // The list the dialog shows, built for the current language.
    static QWidget *content();
};
