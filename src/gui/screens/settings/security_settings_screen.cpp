/*
 * Lays out the security page: the app-lock switch, the rows that need a PIN, a warning and the
 * connect card. The switch, the PIN rows and the warning follow the lock holder through refresh(),
 * while the user's actions run as detached coroutines that change the holder and not the widgets.
 * Turning the lock on goes straight to choosePin(); changing the PIN or turning the lock off first
 * passes the local authentication gate. The PIN rows are built once and perhaps later than the
 * rest, so code that touches them must allow for their absence.
 */
#include "screens/settings/security_settings_screen.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "screens/lock/local_auth_gate.h"
#include "screens/settings/biometric_tile.h"
#include "screens/settings/connect_biometric_tile.h"
#include "screens/settings/pin_setup_screen.h"
#include "screens/settings/policy_tile.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/card.h"
#include "widgets/divider.h"
#include "widgets/keyboard_focus.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"
#include "widgets/list_tile.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar_host.h"
#include "widgets/staged_build.h"
#include "widgets/switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace std::chrono_literals;

// `lock` is kept by reference, here and in the tiles, and must outlive the page.
SecuritySettingsScreen::SecuritySettingsScreen(LockProvider &lock, QWidget *parent)
    : QWidget(parent)
    , m_lock(lock)
    , m_appBar(new AppBar(QString(), this))
{
    const Theme &theme = Theme::current();
    setObjectName(QStringLiteral("security-settings-screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // Built from the top down, each part placed before it is filled: a widget moved under a new
    // parent is styled again, all that is in it too.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar->addBackButton(QString());
    outer->addWidget(m_appBar);

    auto *scroll = new QScrollArea(this);
    outer->addWidget(scroll, 1);
    // No Tab stop of its own: it scrolls to the row that takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *canvas = new QWidget;
    scroll->setWidget(canvas);
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);
    // A settings list reads best at the width of a column, also in a wide window.
    auto *list = new QWidget(canvas);
    list->setMaximumWidth(640);
    // The stretches of 1, 1000 and 1 give the list nearly all the width up to its maximum of 640.
    // In a canvas 1000 wide, each side then gets 180.
    centre->addStretch(1);
    centre->addWidget(list, 1000);
    centre->addStretch(1);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(theme.spacing.lg, theme.spacing.lg, theme.spacing.lg,
                               theme.spacing.xxl);
    column->setSpacing(0);

    auto *lockCard = new Card(list);
    column->addWidget(lockCard);
    lockCard->setObjectName(QStringLiteral("security-lock-card"));
    lockCard->body()->setContentsMargins(0, theme.spacing.xs, 0, theme.spacing.xs);
    lockCard->body()->setSpacing(0);
    m_lockTile = new ListTile(QString(), QString(), QStringLiteral("lock"), lockCard);
    lockCard->body()->addWidget(m_lockTile);
    m_lockTile->setObjectName(QStringLiteral("security-app-lock"));
    m_switch = new Switch(m_lockTile);
    m_switch->setObjectName(QStringLiteral("security-app-lock-switch"));
    m_lockTile->setTrailing(m_switch);
    m_pinRows = new QWidget(lockCard);
    m_pinRows->setVisible(false);
    lockCard->body()->addWidget(m_pinRows);

    column->addSpacing(theme.spacing.md);
    m_warning = new Label(QString(), Label::Style::bodySmall, Label::Tone::muted, list);
    m_warning->setObjectName(QStringLiteral("security-no-recovery"));
    m_warning->setWordWrap(true);
    m_warning->setContentsMargins(theme.spacing.xs, 0, theme.spacing.xs, 0);
    m_warning->setVisible(false);
    column->addWidget(m_warning);
    column->addSpacing(theme.spacing.xl);

    // The card is not part of m_pinRows, so refresh() leaves it visible when the lock is off.
    m_connectCard = new Card(list);
    column->addWidget(m_connectCard);
    m_connectCard->setObjectName(QStringLiteral("security-connect-card"));
    m_connectCard->body()->setContentsMargins(0, theme.spacing.xs, 0, theme.spacing.xs);
    m_connectCard->body()->addWidget(new ConnectBiometricTile(lock, m_connectCard));
    column->addStretch(1);

    // The rows of a PIN are hidden while the lock is off: then they come a turn later.
    if (m_lock.hasPin())
        buildPinRows();
    else
        m_build = new StagedBuild({[this] {
                                      buildPinRows();
                                  }},
                                  this);

    // The switch always shows the holder's value; flipping it only starts an action.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        // The click has already flipped the switch, and refresh() puts it back to the holder's
        // value, while `on` keeps what the user asked for. Without a PIN, a click gives true, the
        // switch returns to off and setupPin() starts; the switch turns on at a refresh that finds
        // a PIN.
        refresh();
        if (on)
            startDetached(setupPin(), QStringLiteral("app lock on"));
        else
            startDetached(disableLock(), QStringLiteral("app lock off"));
    });
    connect(&m_lock, &LockProvider::changed, this, &SecuritySettingsScreen::refresh);
    retranslate();
    setFocusProxy(m_switch);
    refresh();
}

// The constructor, the staged build and refresh() can all get here, in varying order. m_changeTile
// marks that the rows exist, so a later call does nothing and m_pinRows does not get a second set
// of rows.
void SecuritySettingsScreen::buildPinRows()
{
    if (m_changeTile)
        return;
    auto *rows = new QVBoxLayout(m_pinRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(new Divider(Qt::Horizontal, m_pinRows));
    m_changeTile = new ListTile(QString(), QString(), QStringLiteral("password"), m_pinRows);
    m_changeTile->setObjectName(QStringLiteral("security-change-pin"));
    m_changeTile->setChevron();
    m_changeTile->setClickable(true);
    rows->addWidget(m_changeTile);
    rows->addWidget(new Divider(Qt::Horizontal, m_pinRows));
    rows->addWidget(new BiometricTile(m_lock, m_pinRows));
    rows->addWidget(new Divider(Qt::Horizontal, m_pinRows));
    rows->addWidget(new PolicyTile(m_lock, m_pinRows));
    connect(m_changeTile, &ListTile::clicked, this,
            [this] { startDetached(changePin(), QStringLiteral("PIN change")); });
    // Rows built after the card below still come before it for Tab.
    orderFocus({m_appBar, m_lockTile, m_pinRows, m_connectCard});
    // The change tile was created with empty texts. This also works from inside the constructor,
    // because the bar, the lock tile and the warning that retranslate() fills exist before the
    // rows are built.
    retranslate();
}

void SecuritySettingsScreen::retranslate()
{
    const auto l10n = AppLocalizations::current();
    m_appBar->setTitle(l10n->security());
    m_appBar->addBackButton(l10n->wizardBack());
    m_lockTile->setTitle(l10n->lockAppLock());
    m_lockTile->setSubtitle(l10n->lockAppLockDesc());
    m_warning->setText(l10n->lockNoRecoveryWarning());
    // The tile is null until the rows are built, and a language change can come before that.
    if (m_changeTile) {
        m_changeTile->setTitle(l10n->lockChangePin());
        m_changeTile->setSubtitle(l10n->lockChangePinDesc());
    }
}

void SecuritySettingsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void SecuritySettingsScreen::refresh()
{
    const bool on = m_lock.hasPin();
    {
        // Keeps setChecked() from emitting toggled() while the switch is brought in line with the
        // holder; the block ends with these braces.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(on);
    }
    // A PIN can be set before the staged build has had its turn. The rows are then built here, so
    // that the container is not shown empty.
    if (on)
        buildPinRows();
    m_pinRows->setVisible(on);
    m_warning->setVisible(on);
}

// Pushes the PIN page, waits for its result and stores it. The answer is true only when a PIN was
// stored and this page still exists; a missing navigator, going back, a refusal by setPin() and an
// exception all give false, so callers need a single test.
QCoro::Task<bool> SecuritySettingsScreen::choosePin()
{
    QPointer<SecuritySettingsScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return false;
    // Built inside the stack, the page is styled once instead of again when it is pushed.
    auto pushed = navigator->push(new PinSetupScreen(navigator));
    const QVariant result = co_await std::move(pushed);
    // Going back leaves an invalid result. The page may also have been destroyed during the wait,
    // and m_lock is reached through it, so `self` is tested before the store.
    if (!self || !result.isValid())
        co_return false;
    try {
        auto stored = self->m_lock.setPin(result.toString());
        const bool ok = co_await std::move(stored);
        // The page can go away during the store as well. The answer is false then even though the
        // PIN has been stored, which keeps callers from using a page that is gone.
        co_return ok &&self;
    } catch (...) {
        // A secure store that cannot be written ends the action; the switch shows the holder.
        co_return false;
    }
}

// Starts from a lock that is off, so there is no current PIN to ask for and, unlike in
// changePin(), no gate comes first. A false result ends it without a message.
QCoro::Task<void> SecuritySettingsScreen::setupPin()
{
    QPointer<SecuritySettingsScreen> self(this);
    auto chosen = choosePin();
    const bool stored = co_await std::move(chosen);
    if (self && stored)
        self->showSnack(AppLocalizations::current()->lockPinSetSuccess());
}

QCoro::Task<void> SecuritySettingsScreen::changePin()
{
    // The page can be destroyed during either wait, so `self` is tested after each one before a
    // member is used.
    QPointer<SecuritySettingsScreen> self(this);
    // Only the owner may replace the PIN: ask for the current one first.
    auto gate = showLocalAuthGate(this, m_lock, AppLocalizations::current()->lockUnlockReason());
    const bool confirmed = co_await std::move(gate);
    if (!self || !confirmed)
        co_return;
    auto chosen = self->choosePin();
    const bool stored = co_await std::move(chosen);
    if (self && stored)
        self->showSnack(AppLocalizations::current()->lockPinChanged());
}

// Asks twice before anything is removed: the dialog confirms the intention, then the gate confirms
// the owner. A no at either point leaves the holder untouched.
QCoro::Task<void> SecuritySettingsScreen::disableLock()
{
    QPointer<SecuritySettingsScreen> self(this);
    const auto l10n = AppLocalizations::current();
    auto asked = KitDialog::ask(this, l10n->lockDisableTitle(), l10n->lockDisableBody(),
                                {{l10n->cancel(), false, DialogAction::Kind::text,
                                  QStringLiteral("security-disable-cancel"), false},
                                 {l10n->lockDisableConfirm(), true, DialogAction::Kind::text,
                                  QStringLiteral("security-disable-confirm"), true}});
    // toBool() gives false for an invalid variant too, so a dialog that ends without an answer
    // counts as a refusal.
    const bool confirmed = (co_await std::move(asked)).toBool();
    if (!self || !confirmed)
        co_return;
    // Only the owner may remove the lock: ask for the current PIN before it goes.
    auto gate = showLocalAuthGate(self, self->m_lock, l10n->lockUnlockReason());
    const bool owner = co_await std::move(gate);
    if (!self || !owner)
        co_return;
    // Nothing uses the page after this wait, so `self` needs no further test. The switch, the PIN
    // rows and the warning change through the holder's signal and refresh(), not from here.
    try {
        auto reset = self->m_lock.reset();
        co_await std::move(reset);
    } catch (...) {
        // The switch shows whatever the holder holds.
    }
}

// Without a snack bar host for this page the message is dropped, and the action it reports is not
// affected.
void SecuritySettingsScreen::showSnack(const QString &text)
{
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->showMessage(text, 2s);
}
