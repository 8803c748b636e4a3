#include "widgets/dialogs.h"

#include "widgets/kit_dialog.h"

QCoro::Task<bool> confirmDialog(QWidget *parent, ConfirmDialogTexts texts)
{
    const QList<DialogAction> actions{
        {texts.cancel, false, DialogAction::Kind::text, QStringLiteral("dialog_cancel"), false},
        {texts.confirm, true,
         texts.destructive ? DialogAction::Kind::filledError : DialogAction::Kind::filled,
         QStringLiteral("dialog_confirm"), true},
    };
    const QVariant answer = co_await KitDialog::ask(parent, texts.title, texts.body, actions);
    co_return answer.toBool();
}

QCoro::Task<void> alertDialog(QWidget *parent, QString title, QString body, QString closeLabel)
{
    const QList<DialogAction> actions{
        {closeLabel, true, DialogAction::Kind::text, QStringLiteral("dialog_close"), true}};
    co_await KitDialog::ask(parent, title, body, actions);
}
