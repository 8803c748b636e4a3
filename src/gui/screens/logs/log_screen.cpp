/*
 * Shows a log file through three stacked pages: a progress indicator, the text and an empty
 * notice. The widgets hold no state of their own: _loadLogs() and _clearLogs() write m_state and
 * then call refresh(), which picks the page and the visible buttons from it. Both are coroutines
 * that do the file work on a worker and come back to update the screen, so the screen may be gone
 * when they resume. The first show starts a load, and later loads come from the refresh button.
 * Translated texts are set apart from this, in retranslate().
 */
#include "screens/logs/log_screen.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/app_bar.h"
#include "widgets/icon_button.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"
#include "widgets/snack_bar_host.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// How long the copy and clear confirmations are asked to stay up.
constexpr auto kConfirmFor = std::chrono::seconds(1);
}

LogScreen::LogScreen(QWidget *parent)
    : QWidget(parent)
    , m_appBar(nullptr)
    , m_body(new QStackedWidget(this))
    , m_progress(new ProgressIndicator(36))
    , m_text(new QPlainTextEdit)
    , m_empty(new Label({}, Label::Style::bodyMedium, Label::Tone::muted))
{
    setObjectName(QStringLiteral("log_screen"));
    const Theme &theme = Theme::current();
    setAutoFillBackground(true);

    m_appBar = new AppBar(QString(), this);
    m_appBar->setBackLabel(QString());
    m_copy = new IconButton(QStringLiteral("copy"), QString(), 20);
    m_copy->setObjectName(QStringLiteral("log_copy"));
    m_clear = new IconButton(QStringLiteral("delete"), {}, 20);
    m_clear->setObjectName(QStringLiteral("log_clear"));
    m_refresh = new IconButton(QStringLiteral("refresh"), {}, 20);
    m_refresh->setObjectName(QStringLiteral("log_refresh"));
    m_appBar->addAction(m_copy);
    m_appBar->addAction(m_clear);
    m_appBar->addAction(m_refresh);

    // Loading: a centred indicator.
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    m_progress->setObjectName(QStringLiteral("log_progress"));
    loadingLayout->addWidget(m_progress, 0, Qt::AlignCenter);

    // The log: monospaced, selectable, in the on-surface colour, on the card surface.
    m_text->setObjectName(QStringLiteral("log_text"));
    m_text->setReadOnly(true);
    // setReadOnly() resets the interaction flags, so keyboard selection has to be added after it.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Breaks inside a word when it has no other choice, so a long path or token still fits the
    // width without scrolling sideways.
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setFont(theme.type.monospace);
    m_text->setFrameShape(QFrame::NoFrame);
    // Log lines read left to right in every language.
    m_text->setLayoutDirection(Qt::LeftToRight);
    // Its surface and border come from the style sheet (log_text).
    auto *textPage = new QWidget;
    auto *textLayout = new QVBoxLayout(textPage);
    const Spacing &s = theme.spacing;
    textLayout->setContentsMargins(s.lg, 0, s.lg, s.lg);
    textLayout->addWidget(m_text);

    // Nothing to show: the path, centred.
    m_empty->setObjectName(QStringLiteral("log_empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *emptyPage = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(s.xl, s.xl, s.xl, s.xl);
    emptyLayout->addWidget(m_empty, 0, Qt::AlignCenter);

    // The order of these calls fixes the indices that refresh() uses: 0 is loading, 1 the text and
    // 2 the empty notice. Adding the pages also gives them a parent, and the stack then owns them.
    m_body->addWidget(loading);
    m_body->addWidget(textPage);
    m_body->addWidget(emptyPage);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(m_body, 1);

    connect(m_copy, &IconButton::clicked, this, &LogScreen::copyLogs);
    connect(m_clear, &IconButton::clicked, this,
            [this] { startDetached(_clearLogs(), QStringLiteral("[logs] clear")); });
    connect(m_refresh, &IconButton::clicked, this,
            [this] { startDetached(_loadLogs(), QStringLiteral("[logs] refresh")); });
    // Both calls use the buttons without a null test, so they must come after the three buttons
    // are made. m_state starts with loading set and no text, so refresh() opens on the indicator
    // with copy and clear hidden.
    retranslate();
    refresh();
    // Reading order: the bar's back button and actions, then the log. The first focus: back.
    orderFocus({m_appBar, m_body});
    // The bar's back button is found by its object name; if there is none, the screen simply keeps
    // no focus proxy.
    if (QWidget *back = m_appBar->findChild<IconButton *>(QStringLiteral("back_button")))
        setFocusProxy(back);
}

// Runs once from the constructor and again on each language change. Without localizations it
// leaves the present labels alone. The empty notice is not set here because its text is the same
// in every language.
void LogScreen::retranslate()
{
    const auto l10n = AppLocalizations::of(this);
    if (!l10n)
        return;
    m_appBar->setTitle(l10n->logs());
    m_appBar->setBackLabel(l10n->wizardBack());
    m_copy->setLabel(l10n->shareConfig());
    // The clear button has no tool tip, only its name.
    m_clear->setAccessibleName(l10n->delete_());
    m_refresh->setLabel(l10n->logsRefresh());
    m_text->setAccessibleName(l10n->logs());
}

void LogScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void LogScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event comes again whenever the screen is hidden and shown. The flag is set before the
    // load starts, so a second show, even during that load, starts no other one.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    startDetached(_loadLogs(), QStringLiteral("[logs] load"));
}

// Resolves the path anew on each run, reads the file on a worker and then publishes text and state
// together. Without a path nothing is read, the text stays empty and refresh() ends on the empty
// notice.
QCoro::Task<void> LogScreen::_loadLogs()
{
    // The old text stays in m_state while loading, so on a repeated load the indicator covers the
    // log but copy and clear remain visible.
    m_state.loading = true;
    refresh();
    m_state.logPath = LogScreenState::resolveLogPath();
    QString text;
    if (m_state.logPath) {
        // The screen can be destroyed while the read is awaited. The guard and the path are
        // locals, so they live in the coroutine's frame, and the worker gets its own copy of the
        // path instead of reading m_state from another thread.
        QPointer<LogScreen> self(this);
        const QString path = *m_state.logPath;
        // Named first: g++ 12 mishandles a capturing lambda temporary in a co_await operand.
        auto read = [path] {
            return LogScreenState::readLog(path);
        };
        text = co_await onWorker(std::move(read));
        if (!self)
            co_return;
    }
    // Reached only while the screen still exists. Both fields are set before refresh(), which
    // would otherwise stay on the indicator page.
    m_state.logText = text;
    m_state.loading = false;
    refresh();
}

// Clears the file at the path found by the latest load and does not resolve it again. Before a
// load has found one there is nothing to clear, and it returns at once.
QCoro::Task<void> LogScreen::_clearLogs()
{
    if (!m_state.logPath)
        co_return;
    QPointer<LogScreen> self(this);
    const QString path = *m_state.logPath;
    auto clear = [path] {
        return LogScreenState::clearLog(path);
    };
    const bool cleared = co_await onWorker(std::move(clear));
    // A failure while clearing shows nothing.
    if (!self || !cleared)
        co_return;
    // The text is emptied in memory instead of reading the file again; refresh() then hides copy
    // and clear and leaves the text page.
    m_state.logText.clear();
    refresh();
    const auto l10n = AppLocalizations::of(this);
    // The screen may have been hidden while the worker ran, and then no message is shown.
    // copyLogs() needs no such test because it does not suspend.
    if (isVisible() && l10n)
        confirm(l10n->logsClearSuccess());
}

// Copies what the screen holds, not the whole file: at most the last 200 lines, or the error
// message if the read failed.
void LogScreen::copyLogs()
{
    QGuiApplication::clipboard()->setText(m_state.logText);
    if (const auto l10n = AppLocalizations::of(this))
        confirm(l10n->logsCopySuccess());
}

void LogScreen::confirm(const QString &message)
{
    // Hides the current message first, so that repeated clicks do not leave an older confirmation
    // in front. Without a host the action still happens, only unannounced.
    if (auto *host = SnackBarHost::of(this)) {
        host->hideCurrent();
        host->showMessage(message, kConfirmFor);
    }
}

// Loading wins over text, and text wins over the empty notice. A read error is stored as ordinary
// text, so it appears on the text page with copy and clear available.
void LogScreen::refresh()
{
    const bool hasText = !m_state.logText.isEmpty();
    m_copy->setVisible(hasText);
    m_clear->setVisible(hasText);
    if (m_state.loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (hasText) {
        // The text must be set before the scroll position below, because the scroll bar's maximum
        // depends on it.
        m_text->setPlainText(m_state.logText);
        m_body->setCurrentIndex(1);
        // The newest lines first: the view starts at its end.
        m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
        return;
    }
    m_empty->setText(m_state.emptyBody());
    m_body->setCurrentIndex(2);
}
