#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// The two dialogs screens ask most, over KitDialog.
struct ConfirmDialogTexts
{
    QString title;
    QString body;
    QString confirm;
    QString cancel;
    // The confirmation is a filled button in the error colour, and Enter takes the safe way out
    // (Cancel) rather than it.
    bool destructive = false;
};

// True only when the confirming action was chosen; Cancel, Escape and closing give false.
QCoro::Task<bool> confirmDialog(QWidget *parent, ConfirmDialogTexts texts);
// Completes when the dialog is closed, by its button or otherwise.
QCoro::Task<void> alertDialog(QWidget *parent, QString title, QString body, QString closeLabel);
// Closes every dialog and bottom sheet open over `window` as if the user had cancelled it, so
// that each asker hears "no": the screen they were asked for has gone (the app lock engaged).
void cancelOpenDialogs(QWidget *window);
