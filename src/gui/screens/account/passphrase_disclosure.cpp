/*
 * Shows a passphrase inside a modal question and lets the user copy it. The static show wraps the
 * widget in a KitDialog with one action and waits for the dialog to end. Once on screen, showEvent
 * puts the widget's event filter on that dialog, and eventFilter swallows Escape there. The
 * passphrase label is the only place the widget keeps the text, and copy reads it from there.
 */
#include "screens/account/passphrase_disclosure.h"

#include "l10n/app_localizations.h"
#include "screens/signin/reading_alignment.h"
#include "theme/theme.h"
#include "widgets/kit_dialog.h"
#include "widgets/label.h"
#include "widgets/snack_bar_host.h"
#include "widgets/text_button.h"
#include "widgets/tinted_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
constexpr qreal kBoxTint = 0.08;
constexpr int kBoxRadius = 8;
} // namespace

PassphraseDisclosure::PassphraseDisclosure(const QString &passphrase, QWidget *parent)
    : QWidget(parent)
    , m_passphrase(new Label(passphrase, Label::Style::monospace))
    , m_copy(new TextButton)
{
    setObjectName(QStringLiteral("passphrase_disclosure"));
    const Spacing &s = Theme::current().spacing;
    auto *box = new TintedBox(Inks::onSurface, kBoxTint, kBoxRadius);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(s.md, s.md, s.md, s.md);
    m_passphrase->setObjectName(QStringLiteral("passphrase_value"));
    // Size and weight come from the title style and only the font families from the monospace one,
    // so the passphrase is large and still has even letters.
    QFont font = Label::fontFor(Label::Style::titleMedium);
    font.setFamilies(Label::fontFor(Label::Style::monospace).families());
    m_passphrase->setFont(font);
    // A long passphrase wraps instead of widening the dialog.
    m_passphrase->setWordWrap(true);
    m_passphrase->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The Latin passphrase stays on the reading side.
    m_passphrase->setAlignment(readingAlignment());
    boxLayout->addWidget(m_passphrase);

    const auto texts = AppLocalizations::current();
    m_copy->setObjectName(QStringLiteral("passphrase_copy"));
    m_copy->setIconName(QStringLiteral("copy"));
    m_copy->setText(texts->copy());
    m_copy->setAccessibleName(texts->copy());

    m_body = new Label(texts->amPassphraseDisclosureBody(), Label::Style::bodyMedium,
                       Label::Tone::muted);
    m_body->setObjectName(QStringLiteral("passphrase_disclosure_body"));
    m_body->setWordWrap(true);
    // Room for the tail of a Persian letter that draws past the end of its line.
    m_body->setContentsMargins(2, 0, 2, 0);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.sm);
    column->addWidget(m_body);
    column->addSpacing(s.sm);
    column->addWidget(box);
    // Qt mirrors a layout's alignment, so in a right-to-left interface the button sits at the
    // left.
    column->addWidget(m_copy, 0, Qt::AlignRight);
    connect(m_copy, &QAbstractButton::clicked, this, &PassphraseDisclosure::copy);
}

// The passphrase is taken by value: a coroutine keeps its own copy of such a parameter, whereas a
// reference could outlive the caller's string once the coroutine is suspended.
QCoro::Task<void> PassphraseDisclosure::show(QWidget *parent, QString passphrase)
{
    const auto texts = AppLocalizations::current();
    // A single action, so the answer carries no information and is dropped after the wait.
    const QList<DialogAction> actions{
        {texts->amIveSaved(),
         true,
         DialogAction::Kind::filled,
         QStringLiteral("passphrase_saved"),
         false,
         {}},
    };
    auto showing = KitDialog::ask(parent, texts->amSavePassphraseTitle(), QString(), actions,
                                  new PassphraseDisclosure(passphrase));
    co_await std::move(showing);
}

void PassphraseDisclosure::copy()
{
    const QString text = m_passphrase->text();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    // Reads the clipboard back, since the system can refuse the write; "copied" is announced only
    // when the text really is there.
    if (clipboard->text() != text)
        return;
    // The dialog is a window of its own; the snack bar is its parent window's.
    KitDialog *dialog = KitDialog::of(this);
    if (SnackBarHost *snacks = SnackBarHost::of(dialog ? dialog->parentWidget() : nullptr))
        snacks->showMessage(AppLocalizations::current()->copied());
}

// The filter is set here and not in the constructor, because the widget is made before it is
// placed in a dialog. Showing it again does no harm: Qt keeps one entry for the same filter
// object.
void PassphraseDisclosure::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    KitDialog *dialog = KitDialog::of(this);
    if (!dialog)
        return;
    dialog->installEventFilter(this);
}

bool PassphraseDisclosure::eventFilter(QObject *watched, QEvent *event)
{
    // Only "I've saved it" closes the dialog.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    return QWidget::eventFilter(watched, event);
}
