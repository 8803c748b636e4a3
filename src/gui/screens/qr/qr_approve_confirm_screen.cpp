/*
 * Builds a page that asks the owner to approve a sign-in and carries the approval out. A click on
 * the confirm button starts a coroutine that first waits for the local authentication gate and
 * then for the account's answer. setBusy() guards that whole span: it disables both buttons and
 * shows a spinner. The page may be destroyed during either wait, so the coroutine checks a guarded
 * pointer before it touches the page again.
 */
#include "screens/qr/qr_approve_confirm_screen.h"

#include "account/account_provider.h"
#include "l10n/app_localizations.h"
#include "screens/lock/local_auth_gate.h"
#include "screens/qr/qr_approve_error_text.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/card.h"
#include "widgets/filled_button.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"
#include "widgets/snack_bar_host.h"
#include "widgets/text_button.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

QrApproveConfirmScreen::QrApproveConfirmScreen(AccountProvider &account, LockProvider &lock,
                                               QString nonce, QWidget *parent)
    : SignInPage(QString(), QStringLiteral("qr_approve_confirm"), 400, parent)
    , m_account(account)
    , m_lock(lock)
    , m_nonce(std::move(nonce))
    , m_title(new Label(QString(), Label::Style::headlineSmall))
    , m_body(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_hint(new Label(QString(), Label::Style::bodySmall))
    , m_confirm(new FilledButton)
    , m_spinner(new ProgressIndicator(18))
    , m_cancel(new TextButton)
{
    // This stretch and the equal one at the end keep the content vertically centred.
    column()->addStretch(1);
    column()->addWidget(new IconLabel(QStringLiteral("shield"), 64, Inks::primary), 0,
                        Qt::AlignHCenter);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column()->addWidget(m_title);
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    column()->addWidget(m_body);

    auto *card = new Card;
    auto *hintRow = new QHBoxLayout;
    hintRow->setSpacing(10);
    hintRow->addWidget(new IconLabel(QStringLiteral("info"), 20, Inks::muted), 0, Qt::AlignTop);
    m_hint->setWordWrap(true);
    hintRow->addWidget(m_hint, 1);
    card->body()->addLayout(hintRow);
    column()->addWidget(card);

    m_confirm->setObjectName(QStringLiteral("qr_approve_confirm_button"));
    m_confirm->setIconName(QStringLiteral("check"));
    // The spinner sits in a layout inside the button, so it appears centred in place of the text
    // that setBusy() clears.
    auto *spinnerRow = new QHBoxLayout(m_confirm);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_spinner->setInk(Inks::onPrimary);
    m_spinner->hide();
    column()->addWidget(m_confirm);
    m_cancel->setObjectName(QStringLiteral("qr_approve_cancel"));
    column()->addWidget(m_cancel, 0, Qt::AlignHCenter);
    column()->addStretch(1);

    connect(m_confirm, &QPushButton::clicked, this,
            [this] { startDetached(_approve(), QStringLiteral("QR approval")); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(false); });
    // The labels were created empty; this call fills them and, through setBusy(), the confirm
    // button as well.
    retranslate();
    setFocusProxy(m_confirm);
}

void QrApproveConfirmScreen::retranslate()
{
    SignInPage::retranslate();
    const auto l10n = AppLocalizations::current();
    appBar()->setTitle(l10n->qrApproveLoginTitle());
    m_title->setText(l10n->qrApproveLoginTitle());
    m_body->setText(l10n->qrApproveLoginBody());
    m_hint->setText(l10n->qrApproveNonceHint());
    m_cancel->setText(l10n->cancel());
    // Sets the confirm button's text in the new language while keeping the current state, so a
    // language change during an approval does not enable the buttons again.
    setBusy(m_busy);
}

void QrApproveConfirmScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_confirm->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    // The spinner takes the place of the label and its check icon.
    m_confirm->setText(busy ? QString() : AppLocalizations::current()->qrApproveLoginConfirm());
    // The visible text is empty while busy, so the accessible name keeps the button recognisable
    // to a screen reader.
    m_confirm->setAccessibleName(AppLocalizations::current()->qrApproveLoginConfirm());
    m_confirm->setIconName(busy ? QString() : QStringLiteral("check"));
    m_spinner->setVisible(busy);
}

QCoro::Task<void> QrApproveConfirmScreen::_approve()
{
    // Busy from the first click on: a second one while the owner is confirmed would send a
    // second approval.
    if (m_busy)
        co_return;
    setBusy(true);
    // Becomes null when the page is destroyed, which can happen while the coroutine is suspended.
    QPointer<QrApproveConfirmScreen> self(this);
    const QString reason = AppLocalizations::current()->qrApproveLoginTitle();
    auto confirming = showLocalAuthGate(this, m_lock, reason);
    const bool confirmed = co_await std::move(confirming);
    if (!self)
        co_return;
    // Without local confirmation nothing is sent; the page stays open and can be tried again.
    if (!confirmed) {
        setBusy(false);
        co_return;
    }
    // Empty means the approval was accepted; otherwise it holds the failure code that is turned
    // into a message below.
    std::optional<QString> failure;
    try {
        auto approving = m_account.approveQrLoginFailure(_approverDeviceLabel(), m_nonce);
        failure = co_await std::move(approving);
    } catch (...) {
        // An exception becomes an ordinary failure code, so it takes the same path as a refused
        // approval: a message, then closing with false.
        failure = QStringLiteral("unexpected_error");
    }
    if (!self)
        co_return;
    // The window's message outlives the page, so the failure is still read after it closes.
    if (failure) {
        if (SnackBarHost *snacks = SnackBarHost::of(this))
            snacks->showMessage(
                QrApproveErrorText::forCode(*AppLocalizations::current(), *failure));
    }
    // Closing comes last, because the message host is looked up from this page while it is still
    // in its window.
    close(!failure);
}
