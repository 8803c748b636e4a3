/*
 * Shows the account's sign-in methods as three tiles and carries out attaching and detaching for
 * two of them. A tile's signal starts a detached coroutine that asks for confirmation, calls the
 * account provider, shows the outcome and lifts the busy state. The coroutines leave the tiles'
 * linked state alone: refresh() sets it from the provider's data when that reports a change.
 * m_busy keeps two actions from running at once, and a QPointer tells a coroutine after a wait
 * whether the screen still exists.
 */
#include "screens/account/auth_methods_screen.h"

#include "account/auth_method_error_text.h"
#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "screens/account/attach_email_dialog.h"
#include "screens/account/method_tile.h"
#include "screens/account/passphrase_disclosure.h"
#include "screens/lock/local_auth_gate.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/card.h"
#include "widgets/content_box.h"
#include "widgets/divider.h"
#include "widgets/icon_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"
#include "widgets/snack_bar_host.h"

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kColumn = 640;
} // namespace

AuthMethodsScreen::AuthMethodsScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_appBar(new AppBar(QString(), this))
{
    setObjectName(QStringLiteral("auth_methods_screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    const Spacing &s = Theme::current().spacing;
    m_appBar->setObjectName(QStringLiteral("auth_methods_app_bar"));
    m_appBar->setBackLabel(QString());

    // Built from the top down, each part placed before it is filled: a widget moved under a new
    // parent is styled again, all that is in it too.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    auto *scroll = new QScrollArea(this);
    outer->addWidget(scroll, 1);
    scroll->setObjectName(QStringLiteral("auth_methods_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *column = new QWidget;
    auto *box = new ContentBox(column, kColumn);
    QSizePolicy policy = box->sizePolicy();
    // Lets the wrapped intro text get more height when the column becomes narrower.
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    scroll->setWidget(box);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(s.lg, s.lg, s.lg, s.lg);
    columnLayout->setSpacing(s.lg);
    m_intro = new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted, column);
    m_intro->setObjectName(QStringLiteral("auth_methods_intro"));
    m_intro->setWordWrap(true);
    columnLayout->addWidget(m_intro);
    auto *card = new Card(column);
    columnLayout->addWidget(card);
    columnLayout->addStretch(1);
    card->body()->setContentsMargins(0, s.xs, 0, s.xs);
    card->body()->setSpacing(0);
    m_passphrase =
        new MethodTile(QStringLiteral("password"), QStringLiteral("method_passphrase"), true, card);
    card->body()->addWidget(m_passphrase);
    card->body()->addWidget(new Divider(Qt::Horizontal, card));
    m_email = new MethodTile(QStringLiteral("alternate_email"), QStringLiteral("method_email"),
                             true, card);
    card->body()->addWidget(m_email);
    card->body()->addWidget(new Divider(Qt::Horizontal, card));
    // This tile only shows state: no attach or detach handler is connected for it below.
    m_google = new MethodTile(QStringLiteral("account_circle"), QStringLiteral("method_google"),
                              false, card);
    card->body()->addWidget(m_google);

    connect(m_passphrase, &MethodTile::attachRequested, this, [this] {
        startDetached(_attachPassphrase(), QStringLiteral("[methods] attach passphrase"));
    });
    connect(m_passphrase, &MethodTile::detachRequested, this, [this] {
        startDetached(_detachPassphrase(), QStringLiteral("[methods] detach passphrase"));
    });
    connect(m_email, &MethodTile::attachRequested, this,
            [this] { startDetached(_attachEmail(), QStringLiteral("[methods] attach email")); });
    connect(m_email, &MethodTile::detachRequested, this,
            [this] { startDetached(_detachEmail(), QStringLiteral("[methods] detach email")); });
    connect(&m_scope.account(), &AccountProvider::changed, this, &AuthMethodsScreen::refresh);
    orderFocus({m_appBar, m_passphrase, m_email, m_google});
    // Giving the screen focus puts it on the back button. The button is found by its object name
    // inside the bar, and if there is none the screen gets no proxy.
    if (QWidget *back = m_appBar->findChild<IconButton *>(QStringLiteral("back_button")))
        setFocusProxy(back);
    retranslate();
    refresh();
}

QString AuthMethodsScreen::_errorText(const AppLocalizations &messages, std::exception_ptr error)
{
    return authMethodErrorText(messages, error);
}

// The flag is what the coroutines test, and the tiles show it. Both change here together, so that
// a tile does not look idle while an action runs.
void AuthMethodsScreen::setBusy(bool busy)
{
    m_busy = busy;
    for (MethodTile *tile : {m_passphrase, m_email, m_google})
        tile->setBusy(busy);
}

void AuthMethodsScreen::snack(const QString &text)
{
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->showMessage(text);
}

// Asked before a method is attached; detaching goes through _confirm() instead.
QCoro::Task<bool> AuthMethodsScreen::confirmOwner()
{
    auto gate = showLocalAuthGate(this, m_scope.lock(), AppLocalizations::current()->amTitle());
    const bool confirmed = co_await std::move(gate);
    co_return confirmed;
}

QCoro::Task<void> AuthMethodsScreen::_attachPassphrase()
{
    if (m_busy)
        co_return;
    // Each wait below can outlast the screen, and then no member may be touched. The pointer lives
    // in the coroutine's frame and can still be tested.
    QPointer<AuthMethodsScreen> self(this);
    // Busy from here on, so no second action starts while the owner is asked.
    setBusy(true);
    auto confirming = confirmOwner();
    const bool confirmed = co_await std::move(confirming);
    if (!self)
        co_return;
    // A refusal shows no message, but the busy state has to be lifted, or no further action could
    // start.
    if (!confirmed) {
        setBusy(false);
        co_return;
    }
    try {
        auto attaching = m_scope.account().attachPassphrase();
        const QString passphrase = co_await std::move(attaching);
        if (!self)
            co_return;
        // Awaited inside the action, so the screen stays busy until the passphrase has been shown
        // and closed. An error while showing it is reported like one from the provider.
        auto showing = _showPassphraseDisclosure(passphrase);
        co_await std::move(showing);
    } catch (...) {
        // co_await is not allowed in a catch block, so the report has to be a plain call.
        if (self)
            snack(authMethodErrorText(*AppLocalizations::current(), std::current_exception()));
    }
    // Reached after success and after an error, so both lift the busy state in one place.
    if (self)
        setBusy(false);
}

// Takes the passphrase by value, so that the coroutine's frame holds its own copy across the wait.
QCoro::Task<void> AuthMethodsScreen::_showPassphraseDisclosure(QString passphrase)
{
    auto showing = PassphraseDisclosure::show(this, std::move(passphrase));
    co_await std::move(showing);
}

QCoro::Task<void> AuthMethodsScreen::_detachPassphrase()
{
    if (m_busy)
        co_return;
    QPointer<AuthMethodsScreen> self(this);
    // Fetched before the first wait and kept in the frame, so the question and the report use the
    // same language even if it changes in between.
    const auto texts = AppLocalizations::current();
    auto asking = _confirm(texts->amDetachPassphraseTitle(), texts->amDetachPassphraseBody());
    const bool yes = co_await std::move(asking);
    // The screen is not busy while the question is open, so another action may have begun, and
    // m_busy is tested a second time. `self` has to come before it in the condition, because
    // m_busy can be read only while the screen exists.
    if (!yes || !self || self->m_busy)
        co_return;
    setBusy(true);
    try {
        auto detaching = m_scope.account().detachPassphrase();
        co_await std::move(detaching);
        if (self)
            snack(texts->amPassphraseDeleted());
    } catch (...) {
        if (self)
            snack(authMethodErrorText(*texts, std::current_exception()));
    }
    if (self)
        setBusy(false);
}

// Goes through two steps before the provider is called: the form first, then the owner's
// confirmation. Cancelling either ends it without a message.
QCoro::Task<void> AuthMethodsScreen::_attachEmail()
{
    if (m_busy)
        co_return;
    QPointer<AuthMethodsScreen> self(this);
    auto asking = AttachEmailDialog::ask(this);
    const std::optional<EmailFormResult> form = co_await std::move(asking);
    if (!form || !self || self->m_busy)
        co_return;
    // Set after the form is filled in and before the owner is asked, so no second action can start
    // during that check. From here on each way out with the screen still there has to lift it.
    setBusy(true);
    auto confirming = confirmOwner();
    const bool confirmed = co_await std::move(confirming);
    if (!self)
        co_return;
    if (!confirmed) {
        setBusy(false);
        co_return;
    }
    const auto texts = AppLocalizations::current();
    try {
        // `form` lives in the coroutine's frame, so the address and password stay valid for the
        // whole call.
        auto attaching = m_scope.account().attachEmail(form->email, form->password);
        co_await std::move(attaching);
        if (self)
            snack(texts->amEmailLinkedCheckInbox());
    } catch (...) {
        if (self)
            snack(authMethodErrorText(*texts, std::current_exception()));
    }
    if (self)
        setBusy(false);
}

// Follows the same steps as _detachPassphrase(), with the busy test before and after the question;
// a change to that order belongs in both.
QCoro::Task<void> AuthMethodsScreen::_detachEmail()
{
    if (m_busy)
        co_return;
    QPointer<AuthMethodsScreen> self(this);
    const auto texts = AppLocalizations::current();
    auto asking = _confirm(texts->amDetachEmailTitle(), texts->amDetachEmailBody());
    const bool yes = co_await std::move(asking);
    if (!yes || !self || self->m_busy)
        co_return;
    setBusy(true);
    try {
        auto detaching = m_scope.account().detachEmail();
        co_await std::move(detaching);
        if (self)
            snack(texts->amEmailDeleted());
    } catch (...) {
        if (self)
            snack(authMethodErrorText(*texts, std::current_exception()));
    }
    if (self)
        setBusy(false);
}

// Title and text are taken by value, because the coroutine may be suspended after the caller's own
// strings are gone.
QCoro::Task<bool> AuthMethodsScreen::_confirm(QString title, QString body)
{
    const auto texts = AppLocalizations::current();
    const QList<DialogAction> actions{
        {texts->cancel(),
         false,
         DialogAction::Kind::text,
         QStringLiteral("dialog_cancel"),
         true,
         {}},
        {texts->delete_(),
         true,
         DialogAction::Kind::filledError,
         QStringLiteral("dialog_confirm"),
         false,
         {}},
    };
    auto asking = KitDialog::ask(this, title, body, actions);
    const QVariant answer = co_await std::move(asking);
    // An empty QVariant converts to false, so the deletion goes ahead only on an explicit yes.
    co_return answer.toBool();
}

void AuthMethodsScreen::refresh()
{
    const std::optional<MeResponse> &me = m_scope.account().me();
    // Without account data all three conditions are false, and the tiles show as not linked.
    m_passphrase->setLinked(me && me->hasPassphrase);
    m_email->setLinked(me && me->hasPassword);
    m_google->setLinked(me && me->oauthProvider == u"google");
    // Two subtitles depend on the account's data, so they have to be set again along with the
    // linked state.
    retranslate();
}

void AuthMethodsScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_appBar->setTitle(texts->amTitle());
    m_appBar->setBackLabel(texts->wizardBack());
    m_intro->setText(texts->amIntro());
    m_passphrase->setTitle(texts->amPassphrase());
    m_email->setTitle(texts->amEmailPassword());
    // The Google row's name is the same in every language.
    m_google->setTitle(QStringLiteral("Google"));
    for (MethodTile *tile : {m_passphrase, m_email, m_google})
        tile->setButtonTexts(texts->amLink(), texts->delete_());
    const std::optional<MeResponse> &me = m_scope.account().me();
    // The address appears only when a password is set; an address alone would otherwise look like
    // a linked method.
    m_email->setSubtitle(me && me->hasPassword ? me->email : QString());
    m_google->setSubtitle(me && me->oauthProvider == u"google" ? texts->amLinked()
                                                               : texts->amLinkViaGoogleSignin());
}

void AuthMethodsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Unlike on the account tab, no alignment is set by hand here, so a change of direction needs
    // no work of its own.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
