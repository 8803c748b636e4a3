/*
 * Holds the steps that policy screens share around an edit: asking for a rule or a list name in a
 * dialog, bringing a running tunnel up to date, and reporting a save that failed. The functions
 * keep no state of their own; the widget passed as context supplies the texts, the message host
 * and the place for the dialog. editPolicyRule() goes on to applyPolicyEdit() only after the
 * dialog answers true, while promptListName() just returns the name.
 */
#include "screens/routes/policy_edits.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "routing/policy_provider.h"
#include "screens/routes/rule_editor.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "widgets/kit_dialog.h"
#include "widgets/snack_bar_host.h"
#include "widgets/text_field.h"

#include <QPointer>

using namespace std::chrono_literals;

QCoro::Task<void> applyPolicyEdit(QWidget *context, TunnelProvider &tunnel)
{
    const TunnelState state = tunnel.state();
    if (state != TunnelState::connected && state != TunnelState::connecting)
        co_return;
    const auto texts = AppLocalizations::of(context);
    SnackBarHost *host = SnackBarHost::of(context);
    // In this mode the edit needs no reconnect, so the user gets a message and the tunnel is left
    // running.
    if (tunnel.desktopVpnEnabled()) {
        if (host && texts)
            host->showMessage(texts->ruleAppliedLive(), 2s);
        co_return;
    }
    if (host && texts)
        host->showMessage(texts->reconnectingApply(), 2s);
    // The context is not touched from here on, so it may be deleted during the waits.
    QCoro::Task<void> stopping = tunnel.disconnect();
    co_await std::move(stopping);
    QCoro::Task<void> starting = tunnel.connect();
    co_await std::move(starting);
}

// Must be called from inside a catch block, because the text for the log is read from the
// exception being handled. A null context only drops the message; the log entry and the reload
// still happen.
void reportFailedPolicySave(QWidget *context, PolicyProvider &policy, const QString &what)
{
    logDetachedFailure(what, describeException(std::current_exception()));
    const auto texts = context ? AppLocalizations::of(context) : nullptr;
    if (SnackBarHost *host = context ? SnackBarHost::of(context) : nullptr; host && texts)
        host->showMessage(texts->syncFailed());
    startDetached(policy.loadPersonal(), QStringLiteral("[rules] reload"));
}

QCoro::Task<void> editPolicyRule(QWidget *context, PolicyProvider &policy, TunnelProvider &tunnel,
                                 QString list, std::optional<PersonalRule> replace)
{
    const auto texts = AppLocalizations::of(context);
    if (!texts)
        co_return;
    QPointer<QWidget> guard(context);
    const bool adding = !replace.has_value();
    auto *editor = new RuleEditor(policy, std::move(list), std::move(replace));
    editor->setMessageContext(context);
    QPointer<RuleEditor> body(editor);
    DialogAction save{texts->save(), true, DialogAction::Kind::filled,
                      QStringLiteral("rule_editor_save"), false};
    // Pressing save starts the editor's own save and returns false, so the press alone is not
    // taken as an answer. The weak pointer covers an editor that is already gone.
    save.accepts = [body] {
        if (body)
            body->requestSave();
        return false;
    };
    const QList<DialogAction> actions{
        {texts->cancel(), false, DialogAction::Kind::text, QStringLiteral("rule_editor_cancel")},
        save};
    QCoro::Task<QVariant> asking =
        KitDialog::ask(context, adding ? texts->rtAddRuleTitle() : texts->rtEditRule(), QString(),
                       actions, editor);
    // The task runs up to its first wait as soon as it is created, so focus can be set before its
    // answer is awaited.
    if (body)
        body->valueField()->setFocus();
    const QVariant answer = co_await std::move(asking);
    // Cancel answers false, and so does an empty variant; neither touches the tunnel.
    if (!guard || !answer.toBool())
        co_return;
    QCoro::Task<void> applying = applyPolicyEdit(guard, tunnel);
    co_await std::move(applying);
}

QCoro::Task<std::optional<QString>> promptListName(QWidget *context, QString title, QString initial)
{
    const auto texts = AppLocalizations::of(context);
    if (!texts)
        co_return std::nullopt;
    auto *field = new TextField(texts->rtListNameHint());
    field->setObjectName(QStringLiteral("list_name_field"));
    field->setAccessibleName(texts->rtListNameHint());
    field->setText(initial);
    QPointer<TextField> input(field);
    // Enter gives the same answer as the save button.
    QObject::connect(field, &QLineEdit::returnPressed, field, [field] {
        if (KitDialog *dialog = KitDialog::of(field))
            dialog->finish(true);
    });
    const QList<DialogAction> actions{
        {texts->cancel(), false, DialogAction::Kind::text, QStringLiteral("list_name_cancel")},
        {texts->save(), true, DialogAction::Kind::filled, QStringLiteral("list_name_save"), true}};
    QCoro::Task<QVariant> asking = KitDialog::ask(context, title, QString(), actions, field);
    if (input)
        input->setFocus();
    // The field goes with the dialog; read it before the dialog is deleted.
    QString typed;
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [&typed](const QString &text) { typed = text; });
    // The field was filled before the connection above was made, so without this copy an unedited
    // name would come back empty.
    typed = initial;
    const QVariant answer = co_await std::move(asking);
    if (!answer.toBool())
        co_return std::nullopt;
    // Blanks at the ends are dropped, so "  Work " gives "Work"; a name of blanks alone counts as
    // a cancel.
    const QString name = typed.trimmed();
    if (name.isEmpty())
        co_return std::nullopt;
    co_return name;
}
