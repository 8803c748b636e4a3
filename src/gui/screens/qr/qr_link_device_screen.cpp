/*
 * Shows a device hand-off as a QR code and mirrors the phases of its state object. The widgets are
 * built once in the constructor; afterwards the state's changed signal leads to refresh, which
 * picks what is visible: the progress indicator, the block with code, countdown and warning, or
 * the status view. The status view's button feeds back into the state by starting a new hand-off,
 * or closes the page in the unsupported phase.
 */
#include "screens/qr/qr_link_device_screen.h"

#include "account/qr_payload.h"
#include "l10n/app_localizations.h"
#include "screens/qr/qr_code_card.h"
#include "screens/qr/qr_countdown_row.h"
#include "screens/qr/qr_status_view.h"
#include "theme/theme.h"
#include "widgets/app_bar.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The warning box: the error container at 40 %, 12 px corners and padding.
// Its ground, the error container at 40 %, comes from the style sheet (link_device_warning).
QWidget *warningBox(Label *label)
{
    // The box has no parent yet; the layout it is added to gives it one, and the label goes along
    // as its child.
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("link_device_warning"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new IconLabel(QStringLiteral("warning"), 18, Inks::error), 0, Qt::AlignTop);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}
} // namespace

QrLinkDeviceScreen::QrLinkDeviceScreen(AccountProvider &account, const Clock *clock,
                                       QrScreenTimings timings, QWidget *parent)
    : SignInPage(QString(), QStringLiteral("qr_link_device"), 400, parent)
    , m_state(new QrLinkDeviceScreenState(account, clock, timings, this))
    , m_explain(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_warning(new Label(QString(), Label::Style::bodySmall))
    , m_progress(new ProgressIndicator)
    , m_ready(new QWidget)
    , m_code(new QrCodeCard)
    , m_countdown(new QrCountdownRow)
    , m_status(new QrStatusView)
{
    column()->setSpacing(0);
    m_progress->setObjectName(QStringLiteral("link_device_progress"));
    column()->addSpacing(48);
    column()->addWidget(m_progress, 0, Qt::AlignHCenter);

    auto *ready = new QVBoxLayout(m_ready);
    ready->setContentsMargins(0, 0, 0, 0);
    ready->setSpacing(0);
    m_explain->setObjectName(QStringLiteral("link_device_explain"));
    m_explain->setAlignment(Qt::AlignCenter);
    m_explain->setWordWrap(true);
    ready->addWidget(m_explain);
    ready->addSpacing(12);
    ready->addWidget(m_code, 0, Qt::AlignHCenter);
    ready->addSpacing(4);
    ready->addWidget(m_countdown);
    ready->addSpacing(16);
    ready->addWidget(warningBox(m_warning));
    column()->addWidget(m_ready);
    column()->addWidget(m_status);
    column()->addStretch(1);

    // Connected before begin() below, so that the change to loading already reaches refresh.
    connect(m_state, &QrLinkDeviceScreenState::changed, this, &QrLinkDeviceScreen::refresh);
    // One button serves three views: expired and error ask for a new hand-off, unsupported leaves
    // the page.
    connect(m_status, &QrStatusView::activated, this, [this] {
        if (m_state->phase() == LinkState::unsupported)
            close();
        else
            m_state->begin();
    });
    // Called here because a virtual call in the base constructor cannot reach this override. It
    // has to follow the building above, since it writes to the labels and its refresh touches the
    // other widgets.
    retranslate();
    m_state->begin();
}

void QrLinkDeviceScreen::retranslate()
{
    SignInPage::retranslate();
    const auto l10n = AppLocalizations::current();
    appBar()->setTitle(l10n->linkDeviceTitle());
    m_explain->setText(l10n->linkDeviceExplain());
    m_warning->setText(l10n->linkDeviceWarning());
    refresh();
}

// Runs on phase changes, countdown ticks and language changes, so it has to be cheap to repeat;
// the card returns early while its text is the same.
void QrLinkDeviceScreen::refresh()
{
    const auto l10n = AppLocalizations::current();
    const LinkState phase = m_state->phase();
    m_progress->setVisible(phase == LinkState::loading);
    m_ready->setVisible(phase == LinkState::ready);
    // The state keeps the old hand-off while it loads the next one, so the phase is tested as well
    // as the value. With 59400 ms left the row shows 59.
    if (phase == LinkState::ready && m_state->handoff()) {
        m_code->setText(QrPayload::handoff(m_state->handoff()->nonce));
        m_countdown->setSeconds(QrCountdown::shownSeconds(m_state->remaining()));
    }
    switch (phase) {
    case LinkState::expired:
        m_status->showStatus(QStringLiteral("refresh"), Inks::muted, l10n->qrLoginExpiredTitle(),
                             l10n->linkDeviceExpiredBody(), l10n->qrLoginRefresh());
        break;
    case LinkState::error:
        m_status->showStatus(QStringLiteral("error"), Inks::error, l10n->qrLoginErrorTitle(),
                             l10n->qrLoginErrorBody(), l10n->retry());
        break;
    case LinkState::unsupported:
        m_status->showStatus(QStringLiteral("cloud_off"), Inks::muted,
                             l10n->qrLoginUnsupportedTitle(), l10n->qrLoginUnsupportedBody(),
                             l10n->qrLoginUnsupportedBack());
        break;
    case LinkState::loading:
    case LinkState::ready:
        m_status->hide();
        break;
    }
}
