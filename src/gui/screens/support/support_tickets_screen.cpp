/*
 * Loads the user's tickets asynchronously and shows one of two pages, a spinner or a scrollable
 * column with the rows and a failed or empty notice. A load sets m_phase, waits for the service,
 * fills the rows through showTickets and ends in refresh, which derives page, buttons and notice
 * from m_phase and m_rows. A generation counter lets the newest load win when several overlap.
 * Opening a ticket pushes its conversation onto the navigator and loads the list again once that
 * page is done.
 */
#include "screens/support/support_tickets_screen.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "screens/support/centered_state.h"
#include "screens/support/pull_to_refresh.h"
#include "screens/support/ticket_row.h"
#include "screens/support/ticket_thread_screen.h"
#include "support/support_service.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/content_box.h"
#include "widgets/icon_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/navigator.h"
#include "widgets/progress_indicator.h"

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int kColumn = 720;
} // namespace

SupportTicketsScreen::SupportTicketsScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_appBar(new AppBar(QString()))
    , m_reload(new IconButton(QStringLiteral("refresh"), QString(), 22))
    , m_body(new QStackedWidget)
    , m_progress(new ProgressIndicator(36))
    , m_scroll(new QScrollArea)
    , m_pull(nullptr)
    , m_state(new CenteredState)
    , m_list(nullptr)
{
    setObjectName(QStringLiteral("support_tickets_screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    const Spacing &s = Theme::current().spacing;

    m_appBar->setObjectName(QStringLiteral("support_tickets_app_bar"));
    m_appBar->setBackLabel(QString());
    m_reload->setObjectName(QStringLiteral("support_tickets_reload"));
    m_appBar->addAction(m_reload);

    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    m_progress->setObjectName(QStringLiteral("support_tickets_progress"));
    loadingColumn->addWidget(m_progress, 0, Qt::AlignCenter);

    // The failed and empty states and the list all sit in one scrollable column, so that the pull
    // gesture works on each.
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(s.lg, s.sm, s.lg, s.xxl);
    columnLayout->setSpacing(0);
    m_state->setObjectName(QStringLiteral("support_tickets_state"));
    columnLayout->addWidget(m_state);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("support_tickets_list"));
    m_list = new QVBoxLayout(rows);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(s.sm);
    columnLayout->addWidget(rows);
    columnLayout->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("support_tickets_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(new ContentBox(column, kColumn));
    m_pull = new PullToRefresh(m_scroll);

    // The order fixes the page numbers refresh() switches between: 0 is the spinner, 1 the
    // scrollable column.
    m_body->addWidget(loading);
    m_body->addWidget(m_scroll);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_appBar);
    outer->addWidget(m_body, 1);

    connect(m_reload, &IconButton::clicked, this,
            [this] { startDetached(_refresh(), QStringLiteral("[support] tickets reload")); });
    connect(m_pull, &PullToRefresh::pulled, this,
            [this] { startDetached(_refresh(), QStringLiteral("[support] tickets pull")); });
    orderFocus({m_appBar});
    if (QWidget *back = m_appBar->findChild<IconButton *>(QStringLiteral("back_button")))
        setFocusProxy(back);
    retranslate();
    refresh();
    startDetached(_load(), QStringLiteral("[support] tickets load"));
}

SupportTicketsScreen::~SupportTicketsScreen() = default;

void SupportTicketsScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_appBar->setTitle(texts->myTickets());
    m_appBar->setBackLabel(texts->wizardBack());
    m_reload->setLabel(texts->ticketsRefresh());
    m_progress->setAccessibleName(texts->myTickets());
    // Only the notice on display is worded: a failure, or a finished load without tickets. With
    // rows present it stays hidden and keeps its old text.
    if (m_phase == Phase::failed)
        m_state->set(QStringLiteral("error"), CenteredState::Tone::error,
                     texts->ticketsListError());
    else if (m_phase == Phase::shown && m_rows.isEmpty())
        m_state->set(QStringLiteral("forum"), CenteredState::Tone::muted, texts->ticketsEmpty());
}

// Must run after each change of m_phase or of the row count, since neither updates the widgets by
// itself. Reloading is disabled while a load runs.
void SupportTicketsScreen::refresh()
{
    m_body->setCurrentIndex(m_phase == Phase::loading ? 0 : 1);
    m_pull->setEnabled(m_phase != Phase::loading);
    m_reload->setEnabled(m_phase != Phase::loading);
    m_state->setVisible(m_phase == Phase::failed || (m_phase == Phase::shown && m_rows.isEmpty()));
    retranslate();
}

void SupportTicketsScreen::showTickets(const QList<SupportTicketSummary> &tickets)
{
    // Rows are reused in place; only the count changes the tree.
    const QDateTime now = m_scope.clock().now();
    // With 5 rows and 3 tickets the last two rows go; with 3 rows and 5 tickets the loop below
    // adds two. Deleting a widget also takes it out of its layout.
    while (m_rows.size() > tickets.size())
        delete m_rows.takeLast();
    for (qsizetype i = 0; i < tickets.size(); ++i) {
        if (i == m_rows.size()) {
            auto *row = new TicketRow;
            connect(row, &QAbstractButton::clicked, this, [this, row] {
                // The id is read from the row at click time, because a reused row may by then hold
                // another ticket than when it was connected.
                startDetached(_open(row->ticket().id), QStringLiteral("[support] open ticket"));
            });
            m_list->addWidget(row);
            m_rows.append(row);
        }
        m_rows[i]->setTicket(tickets[i], now);
    }
    // Tab follows the title bar, then the list from the top.
    QList<QWidget *> order{m_appBar};
    for (TicketRow *row : std::as_const(m_rows))
        order.append(row);
    orderFocus(order);
}

QCoro::Task<void> SupportTicketsScreen::_load()
{
    // Stamps this load: if load 2 begins while load 1 waits, load 1 later finds 1 != 2 and drops
    // its result.
    const quint64 mine = ++m_generation;
    m_phase = Phase::loading;
    refresh();
    // The screen can be destroyed during the await, so afterwards members are reached only through
    // this pointer, once it is known to be non-null.
    QPointer<SupportTicketsScreen> self(this);
    SupportService service(m_scope.account());
    QList<SupportTicketSummary> tickets;
    bool ok = true;
    try {
        auto listing = service.listMyTickets();
        tickets = co_await std::move(listing);
    } catch (...) {
        // Any exception counts as a failed load; it is turned into the failed phase instead of
        // leaving the coroutine.
        ok = false;
    }
    if (!self || mine != self->m_generation)
        co_return;
    self->m_phase = ok ? Phase::shown : Phase::failed;
    // A failure clears the rows, so the error notice never stands above an outdated list. The rows
    // must be settled before refresh() checks whether they are empty.
    self->showTickets(ok ? tickets : QList<SupportTicketSummary>{});
    self->refresh();
}

QCoro::Task<void> SupportTicketsScreen::_refresh()
{
    auto loading = _load();
    co_await std::move(loading);
}

// The id is taken by value, so the coroutine keeps its own copy while the row it came from is
// refilled or deleted.
QCoro::Task<void> SupportTicketsScreen::_open(QString ticketId)
{
    QPointer<SupportTicketsScreen> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // Built inside the stack, the page is styled once instead of again when it is pushed.
    auto pushed = navigator->push(new TicketThreadScreen(m_scope, ticketId, navigator));
    co_await std::move(pushed);
    // The conversation may outlast this screen; then there is no list left to reload.
    if (!self)
        co_return;
    auto reloading = self->_refresh();
    co_await std::move(reloading);
}

void SupportTicketsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
