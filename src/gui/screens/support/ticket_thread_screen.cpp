/*
 * Loads one ticket with its messages, shows them, and posts replies. m_body holds three pages,
 * picked by refresh() from m_phase: spinner, failure notice, conversation. _load fetches the
 * thread into m_thread and has showThread fill the header, the bubbles and the bottom bar; a
 * generation counter discards results overtaken by a newer load. _send posts the composer's text
 * and then reloads, so the new message appears as the service returns it, not as a local guess.
 * _load and _send may outlive the screen and check a guarded pointer after each wait.
 */
#include "screens/support/ticket_thread_screen.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "screens/support/centered_state.h"
#include "screens/support/closed_banner.h"
#include "screens/support/composer.h"
#include "screens/support/message_bubble.h"
#include "screens/support/multi_line_field.h"
#include "screens/support/pull_to_refresh.h"
#include "screens/support/thread_header.h"
#include "support/support_service.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/content_box.h"
#include "widgets/filled_button.h"
#include "widgets/icon_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"
#include "widgets/snack_bar_host.h"

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int kColumn = 760;

// Gives the failure notice and the conversation the same scrolling frame. The scroll area takes
// ownership of the box around the content and stays out of the Tab order.
QScrollArea *scrollOver(QWidget *content, const QString &name)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(new ContentBox(content, kColumn));
    return scroll;
}
} // namespace

TicketThreadScreen::TicketThreadScreen(AppScope &scope, QString ticketId, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_ticketId(std::move(ticketId))
    , m_appBar(new AppBar(QString()))
    , m_reload(new IconButton(QStringLiteral("refresh"), QString(), 22))
    , m_body(new QStackedWidget)
    , m_progress(new ProgressIndicator(36))
    , m_failedScroll(nullptr)
    , m_state(new CenteredState)
    , m_conversationPage(new QWidget)
    , m_scroll(nullptr)
    , m_pull(nullptr)
    , m_failedPull(nullptr)
    , m_messages(nullptr)
{
    setObjectName(QStringLiteral("ticket_thread_screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    const Spacing &s = Theme::current().spacing;

    m_appBar->setObjectName(QStringLiteral("ticket_thread_app_bar"));
    m_appBar->setBackLabel(QString());
    m_reload->setObjectName(QStringLiteral("ticket_thread_reload"));
    m_appBar->addAction(m_reload);

    // Built from the top down, each part placed before it is filled: a control is then styled
    // once, under its final parent, instead of again each time its container is placed.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    outer->addWidget(m_body, 1);

    auto *loading = new QWidget;
    // Pages are added in the order refresh() counts on: 0 loading, 1 failed, 2 conversation.
    m_body->addWidget(loading);
    auto *loadingColumn = new QVBoxLayout(loading);
    m_progress->setObjectName(QStringLiteral("ticket_thread_progress"));
    loadingColumn->addWidget(m_progress, 0, Qt::AlignCenter);

    m_state->setObjectName(QStringLiteral("ticket_thread_state"));
    m_failedScroll = scrollOver(m_state, QStringLiteral("ticket_thread_failed_scroll"));
    // The failure page gets a pull gesture of its own, as m_pull sits on the conversation's scroll
    // area, which is hidden then.
    m_failedPull = new PullToRefresh(m_failedScroll);
    m_body->addWidget(m_failedScroll);

    m_body->addWidget(m_conversationPage);
    auto *conversation = new QWidget;
    auto *column = new QVBoxLayout(conversation);
    m_scroll = scrollOver(conversation, QStringLiteral("ticket_thread_scroll"));
    m_pull = new PullToRefresh(m_scroll);
    // The bottom bar stays in place under the scrolling conversation.
    auto *page = new QVBoxLayout(m_conversationPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_scroll, 1);
    // Composer and closed banner share the bottom of the page; showThread leaves just one of them
    // visible.
    m_composer = new Composer(m_conversationPage);
    page->addWidget(m_composer);
    m_closed = new ClosedBanner(m_conversationPage);
    page->addWidget(m_closed);

    column->setContentsMargins(s.lg, s.md, s.lg, s.xl);
    column->setSpacing(s.md);
    m_header = new ThreadHeader(conversation);
    column->addWidget(m_header);
    m_empty = new Label({}, Label::Style::bodyMedium, Label::Tone::muted, conversation);
    m_empty->setObjectName(QStringLiteral("ticket_thread_empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    column->addSpacing(s.xl);
    column->addWidget(m_empty);
    auto *messages = new QWidget(conversation);
    column->addWidget(messages);
    messages->setObjectName(QStringLiteral("ticket_thread_messages"));
    m_messages = new QVBoxLayout(messages);
    m_messages->setContentsMargins(0, 0, 0, 0);
    m_messages->setSpacing(s.sm + 2);
    column->addStretch(1);

    const auto reload = [this] {
        startDetached(_reload(), QStringLiteral("[support] thread reload"));
    };
    connect(m_reload, &IconButton::clicked, this, reload);
    connect(m_pull, &PullToRefresh::pulled, this, reload);
    connect(m_failedPull, &PullToRefresh::pulled, this, reload);
    connect(m_composer, &Composer::sendRequested, this,
            [this] { startDetached(_send(), QStringLiteral("[support] reply")); });
    // Reading order: the title bar, then the reply bar under the conversation.
    orderFocus({m_appBar, m_composer->field(), m_composer->sendButton()});
    // Focus given to the screen as a whole lands on the back button, when the title bar has one.
    if (QWidget *back = m_appBar->findChild<IconButton *>(QStringLiteral("back_button")))
        setFocusProxy(back);
    retranslate();
    refresh();
    startDetached(_load(), QStringLiteral("[support] thread load"));
}

TicketThreadScreen::~TicketThreadScreen() = default;

void TicketThreadScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_appBar->setTitle(texts->myTickets());
    m_appBar->setBackLabel(texts->wizardBack());
    m_reload->setLabel(texts->ticketsRefresh());
    m_progress->setAccessibleName(texts->myTickets());
    m_state->set(QStringLiteral("error"), CenteredState::Tone::error, texts->ticketsListError());
    m_empty->setText(texts->ticketsEmpty());
    m_closed->setText(texts->ticketClosedNotice());
}

// Brings the page, the reload button and the composer in line with m_phase and m_sending; call it
// after changing either.
void TicketThreadScreen::refresh()
{
    switch (m_phase) {
    case Phase::loading:
        m_body->setCurrentIndex(0);
        break;
    case Phase::failed:
        m_body->setCurrentIndex(1);
        break;
    case Phase::shown:
        m_body->setCurrentIndex(2);
        break;
    }
    m_reload->setEnabled(m_phase != Phase::loading);
    m_composer->setSending(m_sending);
}

// Requires m_thread to hold a value; _load calls it only after storing one.
void TicketThreadScreen::showThread()
{
    const SupportTicketThread &thread = *m_thread;
    m_header->setTicket(thread.ticket);
    m_empty->setVisible(thread.messages.isEmpty());
    // Bubbles are reused in place; only the count changes the tree.
    const QDateTime now = m_scope.clock().now();
    // From 8 bubbles to 6 messages the last two are deleted; from 6 to 8 two are appended and the
    // rest refilled.
    while (m_bubbles.size() > thread.messages.size())
        delete m_bubbles.takeLast();
    for (qsizetype i = 0; i < thread.messages.size(); ++i) {
        if (i == m_bubbles.size()) {
            auto *bubble = new MessageBubble;
            m_messages->addWidget(bubble);
            m_bubbles.append(bubble);
        }
        m_bubbles[i]->setMessage(thread.messages[i], now);
    }
    // A closed ticket takes no reply: the banner replaces the composer. Checked after each
    // successful load, since the ticket may have been closed in between.
    const bool closed = thread.isClosed();
    m_composer->setVisible(!closed);
    m_closed->setVisible(closed);
}

// Returns false only when this load itself failed. True means the thread is shown, or that the
// screen is gone or a newer load has taken over, which then decides what is shown.
QCoro::Task<bool> TicketThreadScreen::_load()
{
    const quint64 mine = ++m_generation;
    m_phase = Phase::loading;
    refresh();
    // Past the await `this` may be dangling, so nothing but self is used there.
    QPointer<TicketThreadScreen> self(this);
    SupportService service(m_scope.account());
    std::optional<SupportTicketThread> thread;
    try {
        auto asking = service.getTicket(m_ticketId);
        thread = co_await std::move(asking);
    } catch (...) {
        thread.reset();
    }
    if (!self || mine != self->m_generation)
        co_return true;
    // Decided before the move below. On failure m_thread and the bubbles keep the previous
    // conversation, out of sight behind the failure page.
    self->m_phase = thread ? Phase::shown : Phase::failed;
    if (thread) {
        self->m_thread = std::move(thread);
        // Filled before refresh() switches the page, so the spinner gives way to a complete
        // conversation.
        self->showThread();
    }
    self->refresh();
    co_return self->m_phase == Phase::shown;
}

QCoro::Task<bool> TicketThreadScreen::_reload()
{
    auto loading = _load();
    const bool shown = co_await std::move(loading);
    co_return shown;
}

// Sends at most one reply at a time: m_sending stays set through the post and the following
// reload, and is cleared on each path that leaves the screen alive.
QCoro::Task<void> TicketThreadScreen::_send()
{
    const QString text = m_composer->text().trimmed();
    // Blank text, such as spaces alone, is dropped silently, as is a second request while one is
    // running.
    if (text.isEmpty() || m_sending)
        co_return;
    m_sending = true;
    refresh();
    QPointer<TicketThreadScreen> self(this);
    SupportService service(m_scope.account());
    bool sent = true;
    try {
        auto posting = service.postMessage(m_ticketId, text);
        co_await std::move(posting);
    } catch (...) {
        sent = false;
    }
    if (!self)
        co_return;
    if (!sent) {
        // Nothing reached support: the text stays for another try.
        self->m_sending = false;
        self->refresh();
        if (const auto texts = AppLocalizations::of(self))
            self->notify(texts->ticketSendFailed());
        co_return;
    }
    // The reply went through: a reload that fails now shows its own error state, not a failed
    // send, so that nobody sends the same reply twice.
    self->m_composer->clear();
    auto reloading = self->_reload();
    co_await std::move(reloading);
    // The reload is a second wait, so the screen has to be checked again.
    if (!self)
        co_return;
    self->m_sending = false;
    self->refresh();
    // isVisible() is false while another page covers the conversation or when the ticket came back
    // closed. Checking the window too keeps a finished send from moving focus in a window the user
    // has left.
    if (self->m_phase == Phase::shown && self->m_composer->isVisible() && self->isActiveWindow())
        self->m_composer->field()->setFocus(Qt::OtherFocusReason);
}

void TicketThreadScreen::notify(const QString &text)
{
    // Without a host the message is dropped.
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->showMessage(text);
}

void TicketThreadScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
