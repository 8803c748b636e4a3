/*
 * Loads the account's sessions and keeps one tile for each, with every action written as a
 * coroutine started detached from a click. _load() is the one path that fills the page: the
 * constructor, the reload and retry signals, a revocation and an approved QR sign-in all end up
 * there. A generation counter lets the newest load win. Since the screen can be destroyed while a
 * coroutine waits, each one holds a QPointer to it and tests that before touching members again.
 */
#include "screens/account/sessions_screen.h"

#include "account/qr_payload.h"
#include "account/session_listing.h"
#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "screens/account/list_page_body.h"
#include "screens/account/session_tile.h"
#include "screens/qr/qr_approve_confirm_screen.h"
#include "screens/qr/qr_scanner_screen.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/icon_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/kit_dialog.h"
#include "widgets/navigator.h"
#include "widgets/outlined_button.h"
#include "widgets/progress_indicator.h"
#include "widgets/snack_bar_host.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

SessionsScreen::SessionsScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_appBar(new AppBar(QString()))
    , m_scan(new IconButton(QStringLiteral("qr_scanner"), QString(), 22))
    , m_reload(new IconButton(QStringLiteral("refresh"), QString(), 22))
    , m_body(new ListPageBody(QStringLiteral("sessions")))
{
    setObjectName(QStringLiteral("sessions_screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_appBar->setObjectName(QStringLiteral("sessions_app_bar"));
    m_appBar->setBackLabel(QString());
    m_scan->setObjectName(QStringLiteral("sessions_add_by_qr"));
    m_reload->setObjectName(QStringLiteral("sessions_reload"));
    m_appBar->addAction(m_scan);
    m_appBar->addAction(m_reload);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    outer->addWidget(m_body, 1);

    const auto again = [this] {
        startDetached(_refresh(), QStringLiteral("[sessions] reload"));
    };
    connect(m_reload, &IconButton::clicked, this, again);
    connect(m_body, &ListPageBody::reloadRequested, this, again);
    connect(m_scan, &IconButton::clicked, this,
            [this] { startDetached(_addByQr(), QStringLiteral("[sessions] add by QR")); });
    orderFocus({m_appBar, m_body});
    // Focus given to the screen itself lands on the back button, when the bar has one.
    if (QWidget *back = m_appBar->findChild<IconButton *>(QStringLiteral("back_button")))
        setFocusProxy(back);
    retranslate();
    // This comes last because a QCoro task runs at once up to its first suspension, so _load()
    // already uses the body and the reload button here.
    startDetached(_load(), QStringLiteral("[sessions] load"));
}

SessionsScreen::~SessionsScreen() = default;

QCoro::Task<void> SessionsScreen::_load()
{
    // Each load takes a number, and only the holder of the latest may show its answer. If load 4
    // is still waiting when load 5 starts, m_generation is 5 and the answer to 4 is dropped,
    // whichever arrives first. The dropped one leaves the reload button disabled; load 5 enables
    // it.
    const quint64 mine = ++m_generation;
    m_body->setPhase(ListPageBody::Phase::loading);
    m_reload->setEnabled(false);
    QPointer<SessionsScreen> self(this);
    QList<DeviceSession> sessions;
    std::exception_ptr error;
    try {
        auto listing = listSessionsOrFail(m_scope.account());
        sessions = co_await std::move(listing);
    } catch (...) {
        // The failure is kept instead of handled here, so that it passes the same staleness test
        // as a good answer and can be described again after a language change.
        error = std::current_exception();
    }
    if (!self || mine != self->m_generation)
        co_return;
    // m_error and the phase must both be set before retranslate(), which reads them to choose the
    // state text. A failure also empties the list, so no old tiles remain behind the error.
    m_error = error;
    showSessions(error ? QList<DeviceSession>() : sessions);
    m_body->setPhase(error                ? ListPageBody::Phase::failed
                     : sessions.isEmpty() ? ListPageBody::Phase::empty
                                          : ListPageBody::Phase::shown);
    m_reload->setEnabled(true);
    retranslate();
}

QCoro::Task<void> SessionsScreen::_refresh()
{
    auto loading = _load();
    co_await std::move(loading);
}

void SessionsScreen::showSessions(const QList<DeviceSession> &sessions)
{
    // One reading of the clock serves all tiles, so their ages are comparable.
    const QDateTime now = m_scope.clock().now();
    // Tiles are reused by position. Going from 3 sessions to 5 refills tiles 0 to 2 and builds 3
    // and 4; going from 3 to 2 deletes the last one.
    while (m_tiles.size() > sessions.size())
        delete m_tiles.takeLast();
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (i == m_tiles.size()) {
            auto *tile = new SessionTile;
            // The session is read from the tile at the click, not captured here, because a later
            // load may give the same tile another session.
            connect(tile, &SessionTile::endRequested, this, [this, tile] {
                startDetached(_revoke(tile->session()), QStringLiteral("[sessions] end"));
            });
            m_body->list()->addWidget(tile);
            m_tiles.append(tile);
        }
        m_tiles[i]->setSession(sessions[i], now);
    }
    // Set again after each load, since tiles may have been added or deleted.
    QList<QWidget *> order{m_appBar, m_body->retryButton()};
    for (SessionTile *tile : std::as_const(m_tiles))
        order.append(tile);
    orderFocus(order);
}

// The session is taken by value because the coroutine outlives the click: a reload during the
// question may refill or delete the tile it came from.
QCoro::Task<void> SessionsScreen::_revoke(DeviceSession session)
{
    QPointer<SessionsScreen> self(this);
    const auto texts = AppLocalizations::current();
    const QString label =
        session.deviceLabel.isEmpty() ? texts->sessionUnknown() : session.deviceLabel;
    const QList<DialogAction> actions{
        {texts->cancel(),
         false,
         DialogAction::Kind::text,
         QStringLiteral("dialog_cancel"),
         true,
         {}},
        {texts->sessionRevokeConfirm(),
         true,
         DialogAction::Kind::filledError,
         QStringLiteral("dialog_confirm"),
         false,
         {}},
    };
    auto asking =
        KitDialog::ask(this, texts->sessionRevokeTitle(), texts->sessionRevokeBody(label), actions);
    // A dialog closed without a result gives an invalid QVariant, which toBool() turns into false,
    // so it counts as a refusal.
    const bool yes = (co_await std::move(asking)).toBool();
    if (!yes || !self)
        co_return;
    auto revoking = m_scope.account().revokeSession(session.id);
    const bool ended = co_await std::move(revoking);
    if (!self)
        co_return;
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->showMessage(ended ? texts->sessionRevokeSuccess() : texts->sessionRevokeFailed());
    // The list is loaded again even when the revocation failed, so the page shows what the control
    // plane now reports.
    auto reloading = _refresh();
    co_await std::move(reloading);
}

QCoro::Task<void> SessionsScreen::_addByQr()
{
    QPointer<SessionsScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto scanning = navigator->push(new QrScannerScreen(QrScanMode::loginNonce));
    const QVariant scanned = co_await std::move(scanning);
    // An invalid value means the scanner closed without a code, which ends the flow silently. A
    // code that was read but holds no login nonce gets a message instead.
    if (!scanned.isValid() || !self)
        co_return;
    const std::optional<QString> nonce = parseQrLoginNonce(scanned.toString());
    if (!nonce) {
        if (SnackBarHost *snacks = SnackBarHost::of(this))
            snacks->showMessage(AppLocalizations::current()->qrLoginRejectedTitle());
        co_return;
    }
    // Looked up afresh, as the earlier pointer may no longer hold after the wait for the scanner.
    navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto approving =
        navigator->push(new QrApproveConfirmScreen(m_scope.account(), m_scope.lock(), *nonce));
    const QVariant approved = co_await std::move(approving);
    if (!self || !approved.toBool())
        co_return;
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->showMessage(AppLocalizations::current()->qrApproveSuccess());
    auto reloading = _refresh();
    co_await std::move(reloading);
}

void SessionsScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_appBar->setTitle(texts->mySessions());
    m_appBar->setBackLabel(texts->wizardBack());
    m_scan->setLabel(texts->sessionAddByQr());
    m_reload->setLabel(texts->ticketsRefresh());
    m_body->progress()->setAccessibleName(texts->mySessions());
    m_body->setRetryLabel(texts->retry());
    // The loading and shown phases have no state text. The error is described anew from the stored
    // exception, so it follows the language.
    if (m_body->phase() == ListPageBody::Phase::failed)
        m_body->setState(QStringLiteral("error"), describeException(m_error));
    else if (m_body->phase() == ListPageBody::Phase::empty)
        m_body->setState(QStringLiteral("devices"), texts->sessionNone());
}

void SessionsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
