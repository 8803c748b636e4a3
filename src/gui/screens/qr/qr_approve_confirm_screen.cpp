#include "screens/qr/qr_approve_confirm_screen.h"

#include "account/account_provider.h"
#include "l10n/app_localizations.h"
#include "screens/lock/local_auth_gate.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/card.h"
#include "widgets/filled_button.h"
#include "widgets/icons.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"
#include "widgets/text_button.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

QrApproveConfirmScreen::QrApproveConfirmScreen(AccountProvider &account, LockProvider &lock,
                                               QString nonce, QWidget *parent)
    : SignInPage(AppLocalizations::current()->qrApproveLoginTitle(),
                 QStringLiteral("qr_approve_confirm"), 400, parent)
    , m_account(account)
    , m_lock(lock)
    , m_nonce(std::move(nonce))
    , m_confirm(new FilledButton(AppLocalizations::current()->qrApproveLoginConfirm()))
    , m_spinner(new ProgressIndicator(18))
    , m_cancel(new TextButton(AppLocalizations::current()->cancel()))
{
    const auto l10n = AppLocalizations::current();
    const ColorScheme &colors = Theme::current().colors;
    column()->addStretch(1);
    auto *shield = new QLabel;
    shield->setAlignment(Qt::AlignCenter);
    shield->setPixmap(Icons::pixmap(QStringLiteral("shield"), colors.primary, 64, 2.0));
    column()->addWidget(shield);
    auto *title = new Label(l10n->qrApproveLoginTitle(), Label::Style::headlineSmall);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column()->addWidget(title);
    auto *body =
        new Label(l10n->qrApproveLoginBody(), Label::Style::bodyMedium, Label::Tone::muted);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    column()->addWidget(body);

    auto *card = new Card;
    auto *hintRow = new QHBoxLayout;
    hintRow->setSpacing(10);
    auto *info = new QLabel;
    info->setPixmap(Icons::pixmap(QStringLiteral("info"), colors.onSurfaceVariant, 20, 2.0));
    hintRow->addWidget(info, 0, Qt::AlignTop);
    auto *hint = new Label(l10n->qrApproveNonceHint(), Label::Style::bodySmall);
    hint->setWordWrap(true);
    hintRow->addWidget(hint, 1);
    card->body()->addLayout(hintRow);
    column()->addWidget(card);

    m_confirm->setObjectName(QStringLiteral("qr_approve_confirm_button"));
    m_confirm->setIconName(QStringLiteral("check"));
    auto *spinnerRow = new QHBoxLayout(m_confirm);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_spinner->setColor(colors.onPrimary);
    m_spinner->hide();
    column()->addWidget(m_confirm);
    m_cancel->setObjectName(QStringLiteral("qr_approve_cancel"));
    column()->addWidget(m_cancel, 0, Qt::AlignHCenter);
    column()->addStretch(1);

    connect(m_confirm, &QPushButton::clicked, this,
            [this] { startDetached(_approve(), QStringLiteral("QR approval")); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(false); });
}

void QrApproveConfirmScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_confirm->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    // The spinner takes the place of the label and its check icon.
    m_confirm->setText(busy ? QString() : AppLocalizations::current()->qrApproveLoginConfirm());
    m_confirm->setIconName(busy ? QString() : QStringLiteral("check"));
    m_spinner->setVisible(busy);
}

QCoro::Task<void> QrApproveConfirmScreen::_approve()
{
    if (m_busy)
        co_return;
    QPointer<QrApproveConfirmScreen> self(this);
    const bool confirmed = co_await showLocalAuthGate(
        this, m_lock, AppLocalizations::current()->qrApproveLoginTitle());
    if (!self || !confirmed)
        co_return;
    setBusy(true);
    bool approved = false;
    try {
        approved = co_await m_account.approveQrLogin(_approverDeviceLabel(), m_nonce);
    } catch (...) {
        approved = false;
    }
    if (!self)
        co_return;
    close(approved);
}
