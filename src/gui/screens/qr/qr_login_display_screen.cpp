/*
 * Shows a sign-in request as a QR code and follows its state object through waiting, approval and
 * the failure views. The first build holds just the progress indicator; buildRest adds the code
 * block and the status view later, or sooner when refresh or codeCard asks for them through
 * ensureRest. The state's changed signal leads to refresh, which sets visibility and texts from
 * the phase, and signedIn closes the page with true. Until buildRest has run, the pointers to its
 * widgets are null, and code that uses them has to allow for that.
 */
#include "screens/qr/qr_login_display_screen.h"

#include "account/qr_payload.h"
#include "l10n/app_localizations.h"
#include "screens/qr/qr_code_card.h"
#include "screens/qr/qr_countdown_row.h"
#include "screens/qr/qr_status_view.h"
#include "theme/theme.h"
#include "widgets/app_bar.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"
#include "widgets/staged_build.h"

#include <QVBoxLayout>

QrLoginDisplayScreen::QrLoginDisplayScreen(AccountProvider &account, QrLoginSeams seams,
                                           QWidget *parent)
    : SignInPage(QString(), QStringLiteral("qr_login_display"), 400, parent)
    , m_state(new QrLoginDisplayScreenState(account, seams, this))
    , m_progress(new ProgressIndicator)
{
    column()->setSpacing(0);
    column()->addStretch(1);
    m_progress->setObjectName(QStringLiteral("qr_login_progress"));
    column()->addWidget(m_progress, 0, Qt::AlignHCenter);
    column()->addStretch(1);

    connect(m_state, &QrLoginDisplayScreenState::changed, this, &QrLoginDisplayScreen::refresh);
    connect(m_state, &QrLoginDisplayScreenState::signedIn, this, [this] { close(true); });
    // Must exist before begin(): without an account service the error phase arrives during that
    // call, and refresh then relies on m_rest to build the status view at once.
    m_rest = new StagedBuild({[this] {
                                 buildRest();
                             }},
                             this);
    retranslate();
    m_state->begin();
}

void QrLoginDisplayScreen::buildRest()
{
    m_explain = new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted);
    m_hint = new Label(QString(), Label::Style::bodySmall, Label::Tone::muted);
    m_code = new QrCodeCard;
    m_countdown = new QrCountdownRow;
    m_status = new QrStatusView;
    // Hidden before it joins the page, so that it is not shown for a turn while loading.
    m_waiting = new QWidget;
    m_waiting->hide();
    m_status->hide();

    auto *waiting = new QVBoxLayout(m_waiting);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(0);
    m_explain->setObjectName(QStringLiteral("qr_login_explain"));
    m_explain->setAlignment(Qt::AlignCenter);
    m_explain->setWordWrap(true);
    waiting->addWidget(m_explain);
    // The card's own shadow margin makes up part of the 24 px above and the 20 px below.
    waiting->addSpacing(12);
    waiting->addWidget(m_code, 0, Qt::AlignHCenter);
    waiting->addSpacing(4);
    waiting->addWidget(m_countdown);
    waiting->addSpacing(8);
    m_hint->setObjectName(QStringLiteral("qr_login_waiting_hint"));
    m_hint->setAlignment(Qt::AlignCenter);
    waiting->addWidget(m_hint);
    // Below the progress indicator, above the closing stretch.
    const int below = column()->indexOf(m_progress) + 1;
    // With the progress indicator at index 1, the waiting block goes to 2 and the status view to
    // 3. Looking the index up keeps the order right when widgets are added above.
    column()->insertWidget(below, m_waiting);
    column()->insertWidget(below + 1, m_status);

    // Unsupported leaves the page; the expired, rejected and error views start a new request.
    connect(m_status, &QrStatusView::activated, this, [this] {
        if (m_state->phase() == QrState::unsupported)
            close();
        else
            m_state->begin();
    });
    // retranslate skips these labels while they do not exist, so the build sets their texts
    // itself.
    const auto l10n = AppLocalizations::current();
    m_explain->setText(l10n->qrLoginExplain());
    m_hint->setText(l10n->qrLoginWaitingHint());
    // The phase may have moved on before this build, so it is applied to the new widgets now.
    refresh();
}

// Does nothing once the build is finished, so it may be called repeatedly.
void QrLoginDisplayScreen::ensureRest()
{
    if (m_rest && !m_rest->isFinished())
        m_rest->finish();
}

// Finishes the build first, so a caller gets the card even before the later turn.
QrCodeCard *QrLoginDisplayScreen::codeCard()
{
    ensureRest();
    return m_code;
}

void QrLoginDisplayScreen::retranslate()
{
    SignInPage::retranslate();
    const auto l10n = AppLocalizations::current();
    appBar()->setTitle(l10n->qrLoginTitle());
    // m_explain and m_hint are made together in buildRest, so one test covers both.
    if (m_explain) {
        m_explain->setText(l10n->qrLoginExplain());
        m_hint->setText(l10n->qrLoginWaitingHint());
    }
    refresh();
}

void QrLoginDisplayScreen::refresh()
{
    const auto l10n = AppLocalizations::current();
    const QrState phase = m_state->phase();
    // Approving shows the progress indicator again, while the code disappears because its block is
    // visible in waiting alone.
    m_progress->setVisible(phase == QrState::loading || phase == QrState::approving);
    if (!m_waiting) {
        // Nothing but the progress indicator shows yet.
        if (phase == QrState::loading || phase == QrState::approving)
            return;
        // buildRest sets m_waiting before its own call to refresh, so that nested call passes the
        // test above and does not come back here.
        ensureRest();
        return; // the rest's build refreshes the page
    }
    m_waiting->setVisible(phase == QrState::waiting);
    // The state stores the request and the remaining time before it announces waiting, so code and
    // seconds belong to the same request.
    if (phase == QrState::waiting && m_state->start()) {
        m_code->setText(QrPayload::loginRequest(m_state->start()->nonce));
        m_countdown->setSeconds(QrCountdown::shownSeconds(m_state->remaining()));
    }
    switch (phase) {
    case QrState::expired:
        m_status->showStatus(QStringLiteral("refresh"), Inks::muted, l10n->qrLoginExpiredTitle(),
                             l10n->qrLoginExpiredBody(), l10n->qrLoginRefresh());
        break;
    case QrState::rejected:
        m_status->showStatus(QStringLiteral("shield"), Inks::error, l10n->qrLoginRejectedTitle(),
                             l10n->qrLoginRejectedBody(), l10n->retry());
        break;
    case QrState::error:
        m_status->showStatus(QStringLiteral("error"), Inks::error, l10n->qrLoginErrorTitle(),
                             l10n->qrLoginErrorBody(), l10n->retry());
        break;
    case QrState::unsupported:
        m_status->showStatus(QStringLiteral("cloud_off"), Inks::muted,
                             l10n->qrLoginUnsupportedTitle(), l10n->qrLoginUnsupportedBody(),
                             l10n->qrLoginUnsupportedBack());
        break;
    case QrState::loading:
    case QrState::waiting:
    case QrState::approving:
        m_status->hide();
        break;
    }
}
