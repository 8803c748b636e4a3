/*
 * Takes a promo code, redeems it through the account holder and closes the surrounding dialog on
 * success. ask() makes the widget the content of a KitDialog; Enter in the field and a click on
 * Apply both start _apply(), which locks the controls, waits for the answer and then either
 * unlocks them with the refusal shown or finishes the dialog. m_busy keeps a second run out, and
 * since the widget can be deleted during the wait, _apply() checks for that before it touches a
 * member again.
 */
#include "banners/promo_dialog.h"

#include "account/account_provider.h"
#include "controlplane/api_exception.h"
#include "l10n/app_localizations.h"
#include "l10n/promo_error_text.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"
#include "widgets/snack_bar_host.h"
#include "widgets/text_button.h"
#include "widgets/text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

PromoDialog::PromoDialog(AccountProvider &account, SnackBarHost *messages, QWidget *parent)
    : QWidget(parent)
    , m_account(&account)
    , m_messages(messages)
    , m_code(new TextField)
    , m_error(new Label(QString(), Label::Style::bodySmall, Label::Tone::error))
    , m_cancel(new TextButton)
    , m_apply(new TextButton)
    , m_progress(new ProgressIndicator(18))
{
    setObjectName(QStringLiteral("promo_dialog"));
    m_code->setObjectName(QStringLiteral("promo_code_field"));
    m_code->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    m_error->setObjectName(QStringLiteral("promo_error"));
    m_error->setWordWrap(true);
    m_error->hide();
    m_cancel->setObjectName(QStringLiteral("promo_cancel"));
    m_apply->setObjectName(QStringLiteral("promo_apply"));
    // An auto-default button in a QDialog is clicked by Enter; with this off, Enter in the field
    // is left to the returnPressed connection above.
    m_cancel->setAutoDefault(false);
    m_apply->setAutoDefault(false);
    m_progress->setObjectName(QStringLiteral("promo_progress"));
    m_progress->hide();

    connect(m_code, &QLineEdit::returnPressed, this,
            [this] { startDetached(_apply(), QStringLiteral("[promo] apply")); });
    connect(m_apply, &QAbstractButton::clicked, this,
            [this] { startDetached(_apply(), QStringLiteral("[promo] apply")); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        // Looked up at the click, because the content is constructed before it is put into a
        // dialog.
        if (KitDialog *dialog = KitDialog::of(this))
            dialog->finish(false);
    });

    const Spacing &s = Theme::current().spacing;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.xs);
    column->addWidget(m_code);
    column->addWidget(m_error);
    column->addSpacing(s.sm);
    auto *row = new QHBoxLayout;
    row->setSpacing(s.sm);
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(m_progress, 0, Qt::AlignCenter);
    row->addWidget(m_apply);
    column->addLayout(row);
    setTabOrder(m_code, m_cancel);
    setTabOrder(m_cancel, m_apply);
    setFocusProxy(m_code);
    retranslate();
}

QCoro::Task<void> PromoDialog::ask(QWidget *parent, AccountProvider &account)
{
    const auto texts = AppLocalizations::of(parent);
    const QString title = texts ? texts->trialPromoDialogTitle() : QString();
    // The message host comes from the asking widget, not from the dialog, as the success message
    // is shown after the dialog has finished.
    auto *content = new PromoDialog(account, SnackBarHost::of(parent));
    QCoro::Task<QVariant> dialog = KitDialog::ask(parent, title, QString(), {}, content);
    co_await std::move(dialog);
}

void PromoDialog::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_code->setPlaceholderText(texts->trialPromoCode());
    m_code->setAccessibleName(texts->trialPromoCode());
    m_cancel->setText(texts->cancel());
    m_cancel->setAccessibleName(texts->cancel());
    m_apply->setText(texts->trialPromoApply());
    m_apply->setAccessibleName(texts->trialPromoApply());
    m_progress->setAccessibleName(texts->trialPromoApply());
}

void PromoDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_code->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_apply->setEnabled(!busy);
    // The progress indicator takes the Apply button's place while the code is checked.
    m_apply->setVisible(!busy);
    m_progress->setVisible(busy);
    // Disabling the field took the focus from it. It is given back only now, after the field is
    // enabled again, since a disabled widget cannot take it.
    if (!busy)
        m_code->setFocus();
}

void PromoDialog::setError(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_code->setError(!error.isEmpty());
    // The error line has just appeared, changed or gone, so the dialog is fitted to its content
    // again.
    if (KitDialog *dialog = KitDialog::of(this))
        dialog->adjustSize();
}

QCoro::Task<void> PromoDialog::_apply()
{
    QPointer<PromoDialog> self(this);
    const QString code = m_code->text().trimmed();
    // A code of blanks only is trimmed to nothing and ends here without a request or an error. The
    // busy test is needed besides the disabled controls because _apply() is public.
    if (code.isEmpty() || m_busy || !m_account)
        co_return;
    AccountProvider &account = *m_account;
    setBusy(true);
    setError(QString());
    // Three outcomes in one value: unset means redeemed, a text is the refusal from the service,
    // and an empty text is any other failure.
    std::optional<QString> error;
    qint64 days = 0;
    try {
        QCoro::Task<PromoRedemption> request = account.redeemPromo(code);
        const PromoRedemption redemption = co_await std::move(request);
        days = redemption.benefitDays;
    } catch (const ApiException &refused) {
        error = refused.message();
    } catch (...) {
        error = QString();
    }
    // Done before the check for a deleted dialog: the code is redeemed by now, so the account data
    // has to be fetched again even if nobody is left to tell. Both run detached, so closing does
    // not wait for them.
    if (!error) {
        startDetached(account.refreshMe(), QStringLiteral("[promo] account refresh"));
        startDetached(account.refreshConfig(), QStringLiteral("[promo] configuration refresh"));
    }
    if (!self)
        co_return;
    const auto texts = AppLocalizations::of(this);
    if (error) {
        setBusy(false);
        if (texts)
            setError(promoErrorText(*error, *texts));
        co_return;
    }
    // With 14 days the message names the number; with 0 it is the generic one. Without texts it
    // stays empty and is not shown.
    const QString done = !texts      ? QString()
                         : days >= 1 ? texts->promoSuccessDays(int(days))
                                     : texts->promoSuccessGeneric();
    // Copied to a local because finishing the dialog may delete this widget; no member is read
    // after that call.
    QPointer<SnackBarHost> messages = m_messages;
    if (KitDialog *dialog = KitDialog::of(this))
        dialog->finish(true);
    if (messages && !done.isEmpty())
        messages->showMessage(done);
}

void PromoDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_code->setFocus();
}

void PromoDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
