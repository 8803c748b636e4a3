/*
 * Draws both PIN steps on one page and leaves it to a PinSetupFlow to decide which step and which
 * error apply. The two fields exist from the start, and refresh() shows the one of the current
 * step, marks an error and moves the focus. An entry passes from the field to the flow through
 * next() or confirm(), and a matching confirmation pops the page off its navigator with the PIN as
 * result. The texts depend on the step as well as the language, so refresh() runs retranslate()
 * too.
 */
#include "screens/settings/pin_setup_screen.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/app_bar.h"
#include "widgets/filled_button.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/navigator.h"
#include "widgets/text_field.h"

#include <QVBoxLayout>

namespace {
TextField *pinField(const QString &objectName)
{
    auto *field = new TextField;
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QStringLiteral("••••"));
    // Caps the entry at the longest PIN the format allows; one that is too short is found by the
    // flow when the step is submitted.
    field->setMaxLength(6);
    // The dots the PIN is hidden behind.
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    field->setAlignment(Qt::AlignCenter);
    // This is only a hint to input methods and does not stop letters from a hardware keyboard, so
    // the flow's format check is still needed.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont big = field->font();
    big.setPixelSize(24);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    field->setFont(big);
    field->setMinimumHeight(56);
    return field;
}
} // namespace

PinSetupScreen::PinSetupScreen(QWidget *parent)
    : QWidget(parent)
    , m_appBar(new AppBar(QString()))
    , m_hint(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_first(pinField(QStringLiteral("pin-setup-first")))
    , m_second(pinField(QStringLiteral("pin-setup-confirm")))
    , m_error(new Label(QString(), Label::Style::bodySmall, Label::Tone::error))
    , m_button(new FilledButton)
{
    setObjectName(QStringLiteral("pin-setup-screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    const Theme &theme = Theme::current();
    m_appBar->addBackButton(QString());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);

    // The body is placed before it is filled, so that each control is styled once.
    auto *centre = new QHBoxLayout;
    outer->addLayout(centre, 1);
    auto *body = new QWidget;
    // With stretches of 1, 1000 and 1 the body takes nearly the full width until it reaches its
    // maximum of 400. Beyond that the sides share the rest equally: at a width of 1000 each gets
    // 300, which centres the body.
    centre->addStretch(1);
    centre->addWidget(body, 1000);
    centre->addStretch(1);
    body->setMaximumWidth(400);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(theme.spacing.xl, theme.spacing.xxl, theme.spacing.xl,
                               theme.spacing.xl);
    column->setSpacing(theme.spacing.lg);
    column->addWidget(new IconLabel(QStringLiteral("lock"), 56, Inks::primary), 0,
                      Qt::AlignHCenter);
    m_hint->setObjectName(QStringLiteral("pin-setup-hint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    column->addWidget(m_first);
    column->addWidget(m_second);
    m_error->setObjectName(QStringLiteral("pin-setup-error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    m_button->setObjectName(QStringLiteral("pin-setup-button"));
    m_button->setMinimumHeight(48);
    column->addWidget(m_button);
    column->addStretch(1);

    connect(m_first, &QLineEdit::returnPressed, this, &PinSetupScreen::next);
    connect(m_second, &QLineEdit::returnPressed, this, &PinSetupScreen::confirm);
    // One button serves both steps, so the step is asked for at the click and not fixed when
    // connecting.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_flow.step() == PinSetupFlow::Step::enter)
            next();
        else
            confirm();
    });
    setFocusProxy(m_first);
    refresh();
}

void PinSetupScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void PinSetupScreen::retranslate()
{
    const auto l10n = AppLocalizations::current();
    const bool entering = m_flow.step() == PinSetupFlow::Step::enter;
    m_appBar->setTitle(entering ? l10n->lockPinSetTitle() : l10n->lockPinConfirmTitle());
    m_appBar->addBackButton(l10n->wizardBack());
    m_first->setAccessibleName(l10n->lockPinSetTitle());
    m_second->setAccessibleName(l10n->lockPinConfirmTitle());
    m_hint->setText(entering ? l10n->lockPinSetHint() : l10n->lockPinConfirmHint());
    m_button->setText(entering ? l10n->lockPinNext() : l10n->save());
    // The flow stores the kind of error and not its text, so a message already on screen is
    // translated when the language changes.
    QString error;
    if (m_flow.error() == PinSetupFlow::Error::format)
        error = l10n->lockPinFormatError();
    else if (m_flow.error() == PinSetupFlow::Error::mismatch)
        error = l10n->lockPinConfirmMismatch();
    m_error->setText(error);
    // A hidden label takes no room in the column, not even the spacing around it.
    m_error->setVisible(!error.isEmpty());
}

TextField *PinSetupScreen::field() const
{
    return m_flow.step() == PinSetupFlow::Step::enter ? m_first : m_second;
}

// isHidden() looks at the label's own flag, so the error is also reported while the page itself is
// not on screen; isVisible() would be false then.
QString PinSetupScreen::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

// On a format error the flow stays at the first step, and refresh() shows the error with the entry
// still in its field.
void PinSetupScreen::next()
{
    m_flow.next(m_first->text());
    refresh();
}

void PinSetupScreen::confirm()
{
    const std::optional<QString> pin = m_flow.confirm(m_second->text());
    // Covers a mismatch and also a call made before the confirm step, which leaves the flow's
    // error as it was. The first entry is kept, so only the second has to be typed again.
    if (!pin) {
        m_second->clear();
        refresh();
        return;
    }
    // The page pops only while it is the current one, so a repeated submit does not take away a
    // page that is not this one.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->currentPage() == this)
        navigator->pop(*pin);
}

// Brings the page in line with the flow after each step. The focus is set last, once the step's
// field has been made visible, because a hidden widget cannot take it at once.
void PinSetupScreen::refresh()
{
    retranslate();
    const bool entering = m_flow.step() == PinSetupFlow::Step::enter;
    m_first->setVisible(entering);
    m_second->setVisible(!entering);
    field()->setError(m_flow.error() != PinSetupFlow::Error::none);
    setFocusProxy(field());
    field()->setFocus();
}
