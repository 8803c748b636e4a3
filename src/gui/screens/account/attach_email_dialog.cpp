/*
 * Provides the form for an e-mail address and a password, and ask(), the coroutine that shows it
 * in a KitDialog. Enter in the password field and the Link button take separate paths, but both
 * run validate() and then store result() in an optional shared with ask(). When the dialog answers
 * true, ask() returns that optional, otherwise nothing.
 */
#include "screens/account/attach_email_dialog.h"

#include "l10n/app_localizations.h"
#include "screens/signin/labeled_field.h"
#include "theme/theme.h"
#include "widgets/kit_dialog.h"
#include "widgets/text_field.h"

#include <QPointer>
#include <QVBoxLayout>

bool AttachEmailDialog::emailValid(const QString &email)
{
    return email.contains(u'@');
}

bool AttachEmailDialog::passwordValid(const QString &password)
{
    // Eight code units pass and seven do not. A character outside the basic plane counts as two,
    // so four of them are enough.
    return password.size() >= minPasswordLength;
}

AttachEmailDialog::AttachEmailDialog(QWidget *parent)
    : QWidget(parent)
    , m_email(nullptr)
    , m_password(nullptr)
{
    setObjectName(QStringLiteral("attach_email_form"));
    const auto texts = AppLocalizations::current();
    m_email = new LabeledField(texts->amEmailLabel(), QStringLiteral("attach_email_address"));
    m_password =
        new LabeledField(texts->amPasswordLabel(), QStringLiteral("attach_email_password"));
    m_email->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    m_password->makeSecret(texts->showPassword(), texts->hidePassword());
    m_email->setValidator([](const QString &text) -> std::optional<QString> {
        if (emailValid(text))
            return std::nullopt;
        // Looked up when the check runs, so the message is in the language in use at that moment.
        return AppLocalizations::current()->amInvalidEmail();
    });
    m_password->setValidator([](const QString &text) -> std::optional<QString> {
        if (passwordValid(text))
            return std::nullopt;
        return AppLocalizations::current()->amPasswordTooShort();
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::current().spacing.md);
    column->addWidget(m_email);
    column->addWidget(m_password);
    connect(m_email, &LabeledField::submitted, this,
            [this] { m_password->input()->setFocus(Qt::TabFocusReason); });
    connect(m_password, &LabeledField::submitted, this, [this] {
        if (!validate())
            return;
        // The values are stored before finish(), because ask() reads them once the dialog has
        // completed. A form made without ask() has no callback here.
        if (m_accepted)
            m_accepted(result());
        if (KitDialog *dialog = KitDialog::of(this))
            dialog->finish(true);
    });
}

bool AttachEmailDialog::validate()
{
    // Both checks run before the results are combined; with a direct && a bad address would keep
    // the password's message from showing.
    const bool email = m_email->validate();
    const bool password = m_password->validate();
    return email && password;
}

EmailFormResult AttachEmailDialog::result() const
{
    return {m_email->text().trimmed(), m_password->text()};
}

QCoro::Task<std::optional<EmailFormResult>> AttachEmailDialog::ask(QWidget *parent)
{
    const auto texts = AppLocalizations::current();
    auto *form = new AttachEmailDialog;
    QPointer<AttachEmailDialog> guard(form);
    // The values are taken when Link is accepted, before the dialog and its form go.
    auto taken = std::make_shared<std::optional<EmailFormResult>>();
    // Serves Enter in the password field. The callbacks and the coroutine share `taken`, so the
    // values remain after the form is deleted.
    form->m_accepted = [taken](EmailFormResult result) {
        *taken = std::move(result);
    };
    const QList<DialogAction> actions{
        {texts->cancel(),
         false,
         DialogAction::Kind::text,
         QStringLiteral("dialog_cancel"),
         false,
         {}},
        {texts->amLink(), true, DialogAction::Kind::filled, QStringLiteral("attach_email_submit"),
         false,
         [guard, taken] {
             if (!guard || !guard->validate())
                 return false;
             *taken = guard->result();
             return true;
         }},
    };
    auto asking = KitDialog::ask(parent, texts->amLinkEmailTitle(), QString(), actions, form);
    const QVariant answer = co_await std::move(asking);
    // An empty QVariant converts to false too, so it counts as a cancelled dialog.
    if (!answer.toBool())
        co_return std::nullopt;
    co_return *taken;
}
