/*
 * Turns the two common questions into lists of actions for KitDialog and awaits the answer, and
 * cancels the dialogs and sheets still open over a window.
 */
#include "widgets/dialogs.h"

#include "widgets/bottom_sheet.h"
#include "widgets/kit_dialog.h"

#include <QPointer>

QCoro::Task<bool> confirmDialog(QWidget *parent, ConfirmDialogTexts texts)
{
    // Exactly one action has its last field true: Cancel when the choice is destructive, the
    // confirming one otherwise.
    const QList<DialogAction> actions{
        {texts.cancel, false, DialogAction::Kind::text, QStringLiteral("dialog_cancel"),
         texts.destructive},
        {texts.confirm, true,
         texts.destructive ? DialogAction::Kind::filledError : DialogAction::Kind::filled,
         QStringLiteral("dialog_confirm"), !texts.destructive},
    };
    const QVariant answer = co_await KitDialog::ask(parent, texts.title, texts.body, actions);
    // An invalid QVariant converts to false, so an answer without a value counts as a refusal.
    co_return answer.toBool();
}

QCoro::Task<void> alertDialog(QWidget *parent, QString title, QString body, QString closeLabel)
{
    const QList<DialogAction> actions{
        {closeLabel, true, DialogAction::Kind::text, QStringLiteral("dialog_close"), true}};
    co_await KitDialog::ask(parent, title, body, actions);
}

void cancelOpenDialogs(QWidget *window)
{
    if (!window)
        return;
    // Guarded first: an asker that resumes may close or delete others.
    QList<QPointer<QDialog>> dialogs;
    for (QDialog *dialog : window->findChildren<QDialog *>())
        dialogs.append(dialog);
    QList<QPointer<BottomSheet>> sheets;
    for (BottomSheet *sheet : window->findChildren<BottomSheet *>())
        sheets.append(sheet);
    // A dialog opened over another goes first.
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it) {
        // The pointer is null by now if an earlier reject() led to this dialog's deletion, and a
        // dialog already hidden is not rejected again.
        if (*it && (*it)->isVisible())
            (*it)->reject();
    }
    for (const QPointer<BottomSheet> &sheet : std::as_const(sheets)) {
        if (sheet)
            sheet->close();
    }
}
