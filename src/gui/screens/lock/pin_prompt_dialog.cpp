/*
 * Asks for the PIN inside a KitDialog and gives the result through a coroutine. show() builds the
 * content, opens the dialog and waits; its Next action runs onNext(), which starts check() and
 * itself returns false on every path. A matching PIN makes check() finish the dialog with true,
 * which is what show() then returns.
 */
#include "screens/lock/pin_prompt_dialog.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"
#include "widgets/text_field.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// show() gives these names to the dialog's buttons and setBusy() finds the buttons by them, so
// both have to use the same constants.
const QString kNext = QStringLiteral("pin-prompt-next");
const QString kCancel = QStringLiteral("pin-prompt-cancel");
} // namespace

PinPromptDialog::PinPromptDialog(LockProvider &lock)
    : m_lock(lock)
    , m_field(new TextField)
    , m_error(new Label(QString(), Label::Style::bodySmall, Label::Tone::error))
{
    const auto l10n = AppLocalizations::current();
    setObjectName(QStringLiteral("pin-prompt"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::current().spacing.xs + 2);
    auto *label = new Label(l10n->lockEnterPin(), Label::Style::labelMedium, Label::Tone::muted);
    label->setBuddy(m_field);
    column->addWidget(label);
    m_field->setObjectName(QStringLiteral("pin-prompt-field"));
    m_field->setAccessibleName(l10n->lockEnterPin());
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    m_field->setMaxLength(6);
    // A validator judges the text while it is being typed, so the pattern has to allow short and
    // empty entries. The lower limit of four is tested in onNext().
    m_field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_field));
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_field);
    m_error->setObjectName(QStringLiteral("pin-prompt-error"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    setMinimumWidth(280);
}

QCoro::Task<bool> PinPromptDialog::show(QWidget *context, LockProvider &lock)
{
    const auto l10n = AppLocalizations::current();
    auto *prompt = new PinPromptDialog(lock);
    DialogAction next{l10n->lockPinNext(), true, DialogAction::Kind::filled, kNext, true};
    // The action's closure may outlive the prompt, so it holds a guarded pointer and answers false
    // once the prompt is gone.
    QPointer<PinPromptDialog> guard(prompt);
    next.accepts = [guard] {
        return guard && guard->onNext();
    };
    auto asked = KitDialog::ask(
        context, l10n->lockEnterPin(), QString(),
        {{l10n->cancel(), false, DialogAction::Kind::text, kCancel, false}, next}, prompt);
    // Done before the wait, because the lines after co_await run only when the dialog has been
    // answered.
    if (guard)
        guard->m_field->setFocus();
    const QVariant answer = co_await std::move(asked);
    co_return answer.toBool();
}

bool PinPromptDialog::onNext()
{
    if (m_busy)
        return false;
    const QString pin = m_field->text();
    if (pin.size() < 4 || pin.size() > 6) {
        setError(AppLocalizations::current()->lockPinFormatError());
        return false;
    }
    // The answer to `accepts` is due now but the check takes time, so it runs on its own and
    // closes the dialog later if the PIN matches.
    startDetached(check(pin), QStringLiteral("PIN check"));
    return false;
}

QCoro::Task<void> PinPromptDialog::check(QString pin)
{
    QPointer<PinPromptDialog> self(this);
    setBusy(true);
    auto attempt = m_lock.tryUnlockWithPin(pin);
    const bool matched = co_await std::move(attempt);
    if (!self)
        co_return;
    if (matched) {
        if (KitDialog *dialog = KitDialog::of(self))
            dialog->finish(true);
        // The busy state is left on after a match, so that the buttons stay disabled while the
        // dialog goes away.
        co_return;
    }
    self->setBusy(false);
    self->setError(AppLocalizations::current()->lockWrongPin());
    self->m_field->clear();
    self->m_field->setFocus();
}

void PinPromptDialog::setBusy(bool busy)
{
    m_busy = busy;
    KitDialog *dialog = KitDialog::of(this);
    if (!dialog)
        return;
    auto *next = dialog->findChild<QAbstractButton *>(kNext);
    if (auto *cancel = dialog->findChild<QAbstractButton *>(kCancel))
        cancel->setEnabled(!busy);
    if (!next)
        return;
    next->setEnabled(!busy);
    auto *spinner = next->findChild<ProgressIndicator *>();
    if (busy && !spinner) {
        // Made at the first check, then kept as a child of the button and found again by its type.
        // The place comes from the button's size at this moment, with its text still on: 100 by 36
        // px gives 41 and 9.
        spinner = new ProgressIndicator(18, next);
        spinner->move((next->width() - 18) / 2, (next->height() - 18) / 2);
    }
    if (spinner)
        spinner->setVisible(busy);
    // The text makes room for the spinner and comes back when the check ends.
    next->setText(busy ? QString() : AppLocalizations::current()->lockPinNext());
}

void PinPromptDialog::setError(const QString &error)
{
    // An empty string takes away both the field's error mark and the line under it.
    m_field->setError(!error.isEmpty());
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}
