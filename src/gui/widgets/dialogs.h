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
    bool destructive = false; // the confirmation is a filled button in the error colour
};

// True only when the confirming action was chosen; Cancel, Escape and closing give false.
QCoro::Task<bool> confirmDialog(QWidget *parent, ConfirmDialogTexts texts);
// Completes when the dialog is closed, by its button or otherwise.
QCoro::Task<void> alertDialog(QWidget *parent, QString title, QString body, QString closeLabel);
