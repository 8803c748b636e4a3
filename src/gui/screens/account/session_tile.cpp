/*
 * Lays out one sign-in as a single row on a card. setSession() stores the session together with
 * the time it is given, sets the icon and leaves the texts to retranslate(), which a language
 * change runs again on the stored values. The end button just emits endRequested(); asking the
 * user and ending the session are left to the receiver.
 */
#include "screens/account/session_tile.h"

#include "account/session_platform.h"
#include "l10n/app_localizations.h"
#include "l10n/human_delta.h"
#include "screens/account/account_row.h"
#include "widgets/card.h"
#include "widgets/icon_button.h"
#include "widgets/icon_label.h"

#include <QEvent>
#include <QVBoxLayout>

SessionTile::SessionTile(QWidget *parent)
    : QWidget(parent)
    , m_row(new AccountRow(QStringLiteral("devices_other"), Inks::primary))
    , m_end(new IconButton(QStringLiteral("logout"), QString(), 22))
{
    setObjectName(QStringLiteral("session_tile"));
    m_end->setObjectName(QStringLiteral("session_end"));
    m_row->setTrailing(m_end);
    QFont semiBold = m_row->titleLabel()->font();
    semiBold.setWeight(QFont::DemiBold);
    m_row->titleLabel()->setFont(semiBold);
    // The user agent stays on one line.
    m_row->subtitleLabel()->setWordWrap(false);
    m_row->subtitleLabel()->setElided(true);
    auto *card = new Card;
    card->body()->setContentsMargins(0, 0, 0, 0);
    card->body()->addWidget(m_row);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    connect(m_end, &IconButton::clicked, this, &SessionTile::endRequested);
}

QString SessionTile::_platformIcon(const QString &userAgent)
{
    return sessionPlatformIcon(userAgent);
}

void SessionTile::setSession(const DeviceSession &session, const QDateTime &now)
{
    m_session = session;
    m_now = now;
    m_row->setIcon(_platformIcon(session.userAgent), Inks::primary);
    retranslate();
}

QString SessionTile::shownLabel() const
{
    if (!m_session.deviceLabel.isEmpty())
        return m_session.deviceLabel;
    const auto texts = AppLocalizations::of(this);
    return texts ? texts->sessionUnknown() : QString();
}

void SessionTile::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_row->setTitle(shownLabel());
    m_row->setSubtitle(m_session.userAgent);
    // A session without a last use is aged from its creation. The age is measured against the
    // stored m_now, so a change of language rewords it without moving it on.
    const QString age =
        humanDelta(*texts, m_now, m_session.lastUsedAt.value_or(m_session.createdAt));
    // Without an address the age stands alone, with no dot before it.
    m_row->setDetail(
        m_session.ipAddress.isEmpty() ? age : m_session.ipAddress + QStringLiteral(" · ") + age);
    // The session's label is part of the button's label, so the end buttons of several tiles can
    // be told apart.
    m_end->setLabel(texts->sessionRevokeConfirm() + QStringLiteral(": ") + shownLabel());
}

void SessionTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
