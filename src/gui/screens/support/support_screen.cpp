/*
 * Builds the support form and files a ticket from it. The controls write the user's choices into
 * m_state, while the description is read from its field at submit. _onSubmit() validates, locks
 * the form, awaits the service and then either reports a failure or shows a confirmation and
 * closes the page. refresh() brings the controls in line with m_state.submitting and m_tooShort,
 * so it has to follow a change to either, and it ends in retranslate(), which sets the texts for
 * that state.
 */
#include "screens/support/support_screen.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "screens/support/button_busy_mark.h"
#include "screens/support/check_tile.h"
#include "screens/support/drop_down_field.h"
#include "screens/support/multi_line_field.h"
#include "screens/support/support_tickets_screen.h"
#include "support/support_service.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/content_box.h"
#include "widgets/dialogs.h"
#include "widgets/filled_button.h"
#include "widgets/icon_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kColumn = 640;

// The label starts without text; retranslate() fills it in.
Label *fieldLabel(const QString &name, QWidget *parent)
{
    auto *label = new Label({}, Label::Style::labelLarge, Label::Tone::normal, parent);
    label->setObjectName(name);
    return label;
}
} // namespace

SupportScreen::SupportScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_appBar(new AppBar(QString(), this))
    , m_tickets(new IconButton(QStringLiteral("forum"), QString(), 22))
{
    setObjectName(QStringLiteral("support_screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    const Spacing &s = Theme::current().spacing;

    m_appBar->setObjectName(QStringLiteral("support_app_bar"));
    m_appBar->setBackLabel(QString());
    m_tickets->setObjectName(QStringLiteral("support_my_tickets"));
    m_appBar->addAction(m_tickets);

    // The page is placed and takes its scroll area before the form is built in it: each
    // control is then styled once, under its final parent.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    auto *scroll = new QScrollArea(this);
    outer->addWidget(scroll, 1);
    scroll->setObjectName(QStringLiteral("support_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area itself takes no focus, so Tab does not stop on it on the way to the form's
    // controls.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *column = new QWidget;
    scroll->setWidget(new ContentBox(column, kColumn));
    auto *form = new QVBoxLayout(column);

    m_intro = new Label({}, Label::Style::bodyMedium, Label::Tone::muted, column);
    m_typeLabel = fieldLabel(QStringLiteral("support_type_label"), column);
    m_type = new DropDownField(column);
    m_descriptionLabel = fieldLabel(QStringLiteral("support_description_label"), column);
    // The same constant limits the field and appears in the counter, so the two agree on the
    // maximum.
    m_description = new MultiLineField(5, 10, SupportScreenState::descriptionMaxLength, column);
    m_error = new Label({}, Label::Style::bodySmall, Label::Tone::error, column);
    m_counter = new Label({}, Label::Style::bodySmall, Label::Tone::muted, column);
    m_attachLogs = new CheckTile(column);
    m_anonymous = new CheckTile(column);
    m_submit = new FilledButton(QString(), column);

    m_intro->setObjectName(QStringLiteral("support_intro"));
    m_intro->setWordWrap(true);
    m_type->setObjectName(QStringLiteral("support_type"));
    // The label names the drop-down for screen readers that read labels by relation.
    m_typeLabel->setBuddy(m_type);
    m_descriptionLabel->setBuddy(m_description);
    // The order matters: retranslate() sets the entry texts by index 0, 1 and 2. The type itself
    // travels as item data, so the handler does not depend on the position. The first entry
    // becomes current here, before that handler is connected, so m_state.type keeps its initial
    // value until the choice changes.
    for (SupportType type : {SupportType::connection, SupportType::billing, SupportType::other})
        m_type->addItem(QString(), int(type));
    m_description->setObjectName(QStringLiteral("support_description"));
    m_error->setObjectName(QStringLiteral("support_description_error"));
    m_error->setWordWrap(true);
    m_counter->setObjectName(QStringLiteral("support_description_counter"));
    // While the error beside it is hidden, the counter can receive the whole row; the trailing
    // alignment keeps the figures at the end.
    m_counter->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_attachLogs->setObjectName(QStringLiteral("support_attach_logs"));
    m_attachLogs->setChecked(m_state.attachLogs);
    m_anonymous->setObjectName(QStringLiteral("support_anonymous"));
    m_anonymous->setChecked(m_state.anonymous);
    m_submit->setObjectName(QStringLiteral("support_submit"));
    m_submit->setIconName(QStringLiteral("send"));
    m_busy = new ButtonBusyMark(m_submit);

    form->setContentsMargins(s.lg, s.sm, s.lg, s.xxl);
    form->setSpacing(0);
    form->addWidget(m_intro);
    form->addSpacing(s.xl);
    form->addWidget(m_typeLabel);
    form->addSpacing(s.sm);
    form->addWidget(m_type);
    form->addSpacing(s.lg);
    form->addWidget(m_descriptionLabel);
    form->addSpacing(s.sm);
    form->addWidget(m_description);
    auto *under = new QHBoxLayout;
    under->setContentsMargins(s.xs, s.xs, s.xs, 0);
    under->setSpacing(s.md);
    under->addWidget(m_error, 1);
    under->addWidget(m_counter, 0, Qt::AlignTop);
    form->addLayout(under);
    form->addSpacing(s.md);
    form->addWidget(m_attachLogs);
    form->addSpacing(s.xs);
    form->addWidget(m_anonymous);
    form->addSpacing(s.xl);
    form->addWidget(m_submit);
    // The stretch takes the spare height on a tall window, so the form stays together at the top.
    form->addStretch(1);

    // Reading order: the title bar, then the form top to bottom; the form's first field takes
    // the first focus.
    orderFocus({m_appBar, m_type, m_description, m_attachLogs, m_anonymous, m_submit});
    setFocusProxy(m_type);

    // A signal handler cannot await, so the coroutine is handed to startDetached() with a tag
    // naming the action.
    connect(m_tickets, &IconButton::clicked, this,
            [this] { startDetached(openTickets(), QStringLiteral("[support] my tickets")); });
    // The index is -1 when no entry is current; the last chosen type is then kept.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_state.type = SupportType(m_type->itemData(index).toInt());
    });
    connect(m_description, &QPlainTextEdit::textChanged, this, &SupportScreen::updateCounter);
    connect(m_attachLogs, &QAbstractButton::toggled, this,
            [this](bool on) { m_state.attachLogs = on; });
    connect(m_anonymous, &QAbstractButton::toggled, this,
            [this](bool on) { m_state.anonymous = on; });
    connect(m_submit, &QAbstractButton::clicked, this,
            [this] { startDetached(_onSubmit(), QStringLiteral("[support] submit")); });
    retranslate();
    refresh();
}

SupportScreen::~SupportScreen() = default;

// Can run at any time, since it rewrites texts from the current state and leaves the user's input
// alone. Without localizations it returns early and the texts stay as they were. A new entry in
// the drop-down needs its own setItemText() line here.
void SupportScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_appBar->setTitle(texts->supportFormTitle());
    m_appBar->setBackLabel(texts->wizardBack());
    m_tickets->setLabel(texts->myTickets());
    m_intro->setText(texts->supportFormDesc());
    m_typeLabel->setText(texts->supportTypeLabel());
    m_type->setItemText(0, texts->supportTypeConnection());
    m_type->setItemText(1, texts->supportTypeBilling());
    m_type->setItemText(2, texts->supportTypeOther());
    m_type->setAccessibleName(texts->supportTypeLabel());
    m_descriptionLabel->setText(texts->supportDescriptionLabel());
    m_description->setPlaceholderText(texts->supportDescriptionHint());
    m_description->setAccessibleName(texts->supportDescriptionLabel());
    // The accessible description switches to the error, so a screen reader can report the problem
    // on the field itself and not just in the label below it.
    m_description->setAccessibleDescription(m_tooShort ? texts->supportDescriptionTooShort()
                                                       : texts->supportDescriptionHint());
    m_error->setText(texts->supportDescriptionTooShort());
    m_attachLogs->setTexts(texts->supportAttachLogs(), texts->supportAttachLogsDescDesktop());
    m_anonymous->setTexts(texts->supportAnonymous(), texts->supportAnonymousDesc());
    // While a ticket is being sent the button's own text is emptied and the busy mark carries the
    // wording; the accessible name still tells what the button is doing.
    m_submit->setText(m_state.submitting ? QString() : texts->supportSubmit());
    m_submit->setAccessibleName(m_state.submitting ? texts->supportSubmitting()
                                                   : texts->supportSubmit());
    m_busy->setText(texts->supportSubmitting());
    updateCounter();
}

// Locks or unlocks the whole form at once. The controls' values are not touched, so what the user
// entered is still there when the form is unlocked.
void SupportScreen::refresh()
{
    const bool editing = !m_state.submitting;
    m_type->setEnabled(editing);
    m_description->setEnabled(editing);
    m_attachLogs->setEnabled(editing);
    m_anonymous->setEnabled(editing);
    m_submit->setEnabled(editing);
    m_submit->setIconName(editing ? QStringLiteral("send") : QString());
    m_busy->setVisible(!editing);
    m_description->setError(m_tooShort);
    m_error->setVisible(m_tooShort);
    retranslate();
}

void SupportScreen::updateCounter()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Counts the text as typed, in UTF-16 units like the field's limit, whereas submitting trims
    // it first: ten spaces count as 10 here but leave an empty description. Group separators are
    // left out, so 1234 does not become 1,234.
    m_counter->setText(locale.toString(m_description->toPlainText().size()) + u'/' +
                       locale.toString(SupportScreenState::descriptionMaxLength));
}

// Runs from the click to the closing of the page, suspending twice: for the service's answer and
// for the confirmation dialog. The screen can be destroyed during either wait, so each is followed
// by a check of `self` before a member is used.
QCoro::Task<void> SupportScreen::_onSubmit()
{
    // No suspension lies between this test and setting the flag below, so a second click cannot
    // start a second ticket while the first is being sent.
    if (m_state.submitting)
        co_return;
    const QString description = m_description->toPlainText().trimmed();
    // The flag is decided at submit; typing updates the counter but leaves the error showing until
    // the next attempt.
    m_tooShort = SupportScreenState::descriptionTooShort(description);
    if (m_tooShort) {
        refresh();
        // Moves the focus to the field to be corrected, after refresh() has marked it.
        m_description->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    // Gathered before the wait, together with the trimmed description, so the ticket is built from
    // what held when the user submitted.
    const SupportContext context =
        SupportScreenState::context(m_scope.tunnel(), m_scope.account(), m_state.anonymous);
    m_state.submitting = true;
    refresh();
    QPointer<SupportScreen> self(this);
    // The service lives in the coroutine's frame, so it lasts through the wait even if the screen
    // is destroyed meanwhile.
    SupportService service(m_scope.account());
    auto filing = service.submitTicket(m_state.anonymous, m_state.attachLogs, context, description,
                                       m_state.type);
    const SupportSubmitResult result = co_await std::move(filing);
    if (!self)
        co_return;
    // Unlocks the form before looking at the outcome, so success, failure and a missing
    // localization all leave it usable.
    self->m_state.submitting = false;
    self->refresh();
    const auto texts = AppLocalizations::of(self);
    if (!texts)
        co_return;
    // After a failure the page stays open with its input, and the user can submit again. Without a
    // snack bar host the failure is not announced.
    if (!result.ok) {
        if (SnackBarHost *snacks = SnackBarHost::of(self))
            snacks->showMessage(texts->supportFailure());
        co_return;
    }
    // The ticket number is optional; the confirmation mentions it only when the service returned
    // one.
    const QString body = result.number ? texts->supportSuccessBodyWithNumber(int(*result.number))
                                       : texts->supportSuccessBody();
    auto telling = alertDialog(self, texts->supportSuccessTitle(), body, texts->close());
    // The page closes only after the dialog has finished, so the confirmation is not cut off by
    // its parent going away.
    co_await std::move(telling);
    if (self)
        self->closeSelf();
}

// Does nothing without a navigator, or when the form is the root page and has no page beneath it
// to return to.
void SupportScreen::closeSelf()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Only while the form is the page on top: a page opened over it is not the form's to close.
    if (navigator->currentPage() == this && navigator->rootPage() != this)
        navigator->pop();
}

// Nothing of the screen is used after the await, so unlike _onSubmit() this needs no guarded
// pointer.
QCoro::Task<void> SupportScreen::openTickets()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // Built inside the stack, the page is styled once instead of again when it is pushed.
    auto pushed = navigator->push(new SupportTicketsScreen(m_scope, navigator));
    co_await std::move(pushed);
}

// A language change replaces the texts in place; the typed description, the choices and a
// submission in progress carry on.
void SupportScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
