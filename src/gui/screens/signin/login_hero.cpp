/*
 * Shows the brand mark with the name under it and runs the dialog that changes the server address.
 * A long press on the mark starts showServerDialog, a coroutine that waits for the dialog's
 * answer, works out the chosen address and hands it to the account. The address is checked when
 * Save is pressed, and the account may still refuse it by throwing. Each wait can outlive the
 * widget, so a guarded pointer is checked before members are used again.
 */
#include "screens/signin/login_hero.h"

#include "account/account_provider.h"
#include "account/server_url_rule.h"
#include "l10n/app_localizations.h"
#include "screens/signin/brand_mark.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"
#include "widgets/snack_bar_host.h"
#include "widgets/text_field.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {
// notHttps leaves the switch and shares the last return, which also answers for a value outside
// the listed ones. With no default label, compilers can warn when a new problem is not handled.
QString refusalText(ServerUrlRule::Problem problem)
{
    const auto l10n = AppLocalizations::current();
    switch (problem) {
    case ServerUrlRule::Problem::hiddenCharacters:
        return l10n->qaServerHiddenCharacters();
    case ServerUrlRule::Problem::notAnAddress:
        return l10n->qaServerInvalid();
    case ServerUrlRule::Problem::notHttps:
        break;
    }
    return l10n->qaServerRefused();
}
} // namespace

// The brand name is kept rather than set once, because retranslate must choose between it and the
// translated app title on each language change.
LoginHero::LoginHero(AccountProvider &account, const QString &brandName, const QString &logoUrl,
                     QWidget *parent)
    : QWidget(parent)
    , m_account(account)
    , m_mark(new BrandMark(88))
    , m_name(new Label(QString(), Label::Style::headlineSmall))
    , m_brandName(brandName)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::current().spacing.md);
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    m_name->setObjectName(QStringLiteral("login-brand-name"));
    m_name->setAlignment(Qt::AlignCenter);
    column->addWidget(m_name);
    m_mark->setLogoUrl(logoUrl);
    connect(m_mark, &BrandMark::longPressed, this,
            [this] { startDetached(showServerDialog(), QStringLiteral("server dialog")); });
    retranslate();
}

// An empty brand name falls back to the app's title. The mark gets the same name for screen
// readers, since a picture has no text of its own.
void LoginHero::retranslate()
{
    const auto l10n = AppLocalizations::current();
    const QString name = m_brandName.isEmpty() ? l10n->appTitle() : m_brandName;
    m_name->setText(name);
    m_mark->setAccessibleName(name);
    // The way to the hidden dialog for those who cannot press long: its press action.
    m_mark->setAccessibleDescription(l10n->qaServerTitle());
}

void LoginHero::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// The answer is one of three: "reset" takes the default address, "save" the typed one, and cancel
// carries an empty value that leaves the address alone.
QCoro::Task<void> LoginHero::showServerDialog()
{
    const auto l10n = AppLocalizations::current();
    QPointer<LoginHero> self(this);
    // A missing address and one of spaces alone are treated alike: "  " trims to "" and the
    // default is shown as current.
    const QString stored = m_account.serverUrl().value_or(QString()).trimmed();
    const QString current = stored.isEmpty() ? m_account.defaultServerUrl() : stored;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::current().spacing.sm);
    auto *input = new TextField;
    input->setObjectName(QStringLiteral("server-address"));
    input->setAccessibleName(l10n->qaServerTitle());
    input->setText(current);
    input->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    column->addWidget(input);
    auto *refusal = new Label(QString(), Label::Style::bodySmall, Label::Tone::error);
    refusal->setObjectName(QStringLiteral("server-address-refusal"));
    refusal->setWordWrap(true);
    refusal->hide();
    column->addWidget(refusal);
    auto *now =
        new Label(l10n->qaServerCurrent(current), Label::Style::bodySmall, Label::Tone::muted);
    now->setObjectName(QStringLiteral("server-address-current"));
    now->setWordWrap(true);
    column->addWidget(now);

    // The input's text when Save was chosen; it outlives the dialog.
    auto typed = std::make_shared<QString>();
    DialogAction save{l10n->save(), QStringLiteral("save"), DialogAction::Kind::filled,
                      QStringLiteral("server-save"), true};
    // Runs while the dialog's widgets still exist, so it may read the input directly. The text is
    // copied into the shared string because the code after the wait must not rely on those
    // widgets. A refused text returns before the copy and leaves the string empty.
    save.accepts = [input, refusal, typed] {
        // Only an address the account holder accepts may replace the current one; the refusal
        // says what is wrong with it.
        const QString text = input->text().trimmed();
        if (const auto problem = ServerUrlRule::check(text)) {
            input->setError(true);
            refusal->setText(refusalText(*problem));
            refusal->show();
            // The dialog was sized without the line: make room for it under the field.
            refusal->window()->adjustSize();
            return false;
        }
        *typed = text;
        return true;
    };
    auto asked = KitDialog::ask(this, l10n->qaServerTitle(), l10n->qaServerBody(),
                                {{l10n->qaServerReset(), QStringLiteral("reset"),
                                  DialogAction::Kind::text, QStringLiteral("server-reset"), false},
                                 {l10n->cancel(), QVariant(), DialogAction::Kind::text,
                                  QStringLiteral("server-cancel"), false},
                                 save},
                                content);
    const QVariant answer = co_await std::move(asked);
    if (!self)
        co_return;
    QString chosen;
    // For cancel neither branch matches and chosen stays empty.
    if (answer.toString() == u"reset")
        chosen = self->m_account.defaultServerUrl();
    else if (answer.toString() == u"save")
        chosen = *typed;
    chosen = chosen.trimmed();
    // Covers cancel as well as choices that change nothing, such as Reset while the default is
    // already in use. The account is not called and no message appears.
    if (chosen.isEmpty() || chosen == current)
        co_return;
    // The call and the wait both stand inside the try, so a refusal is caught whether it is thrown
    // at once or from the task.
    try {
        auto change = self->m_account.setServerUrl(chosen);
        co_await std::move(change);
    } catch (const std::invalid_argument &) {
        // Refused by the account holder's rule: the old address stays.
        co_return;
    }
    // The second wait needs its own check, as the widget may have gone while the address was being
    // changed.
    if (!self)
        co_return;
    // Without a host above this widget the change still holds; only the message is left out.
    if (SnackBarHost *snacks = SnackBarHost::of(self))
        snacks->showMessage(l10n->qaServerChanged());
}
