/*
 * Shows queued messages one at a time over the bottom of a window. showMessage enqueues, and
 * showNext moves the head of the queue into m_current, places the bar, fades it in and starts the
 * timer. The timer, the action button and hideCurrent all end in finishCurrent, which hides the
 * bar at once and calls showNext again. While m_current is set, new messages wait.
 */
#include "widgets/snack_bar_host.h"

#include "theme/theme.h"
#include "widgets/kit_timings.h"
#include "widgets/label.h"
#include "widgets/text_button.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;
} // namespace

SnackBarHost::SnackBarHost(QWidget *window)
    : QWidget(window)
    , m_window(window)
    , m_text(new Label({}, Label::Style::bodyMedium))
    , m_action(new TextButton)
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("snack_bar"));
    const Theme &theme = Theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(theme.spacing.lg, theme.spacing.md, theme.spacing.lg, theme.spacing.md);
    row->setSpacing(theme.spacing.sm);
    m_text->setObjectName(QStringLiteral("snack_bar_text"));
    // Snack bars keep their own colours in both themes (the style sheet's snack_bar_text).
    m_text->setWordWrap(true);
    m_action->setObjectName(QStringLiteral("snack_bar_action"));
    m_action->setCompact(true);
    m_action->hide();
    row->addWidget(m_text, 1);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    // The message is still current while its action runs, so a showMessage called from the action
    // joins the queue instead of replacing the bar.
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_current && m_current->action)
            m_current->action();
        hideCurrent();
    });
    // The effect covers the whole bar, its text and button included, so one opacity fades
    // everything.
    setGraphicsEffect(m_opacity);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SnackBarHost::finishCurrent);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_opacity->setOpacity(v.toReal()); });
    // A child gets no event of its own when its parent is resized, so the host watches the window.
    window->installEventFilter(this);
    hide();
}

SnackBarHost *SnackBarHost::of(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    // Looks only at direct children of the top-level window, so a host built on an inner widget is
    // not found.
    return widget->window()->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly);
}

void SnackBarHost::showMessage(const QString &text,
                               std::optional<std::chrono::milliseconds> duration,
                               const QString &actionLabel, std::function<void()> action)
{
    // The default duration is fixed here, when the message is queued, not when it appears.
    m_queue.enqueue({text, duration.value_or(KitTimings::current().snackBarDefault), actionLabel,
                     std::move(action)});
    if (!m_current)
        showNext();
}

void SnackBarHost::hideCurrent()
{
    if (!m_current)
        return;
    m_timer.stop();
    finishCurrent();
}

void SnackBarHost::clearAll()
{
    // The queue goes first, because hideCurrent ends in showNext, which would bring up the next
    // message.
    m_queue.clear();
    hideCurrent();
}

QString SnackBarHost::currentText() const
{
    return m_current ? m_current->text : QString();
}

void SnackBarHost::setBottomInset(int inset)
{
    m_bottomInset = inset;
    place();
}

void SnackBarHost::showNext()
{
    if (m_queue.isEmpty()) {
        hide();
        return;
    }
    m_current = m_queue.dequeue();
    m_text->setText(m_current->text);
    m_action->setText(m_current->actionLabel);
    m_action->setVisible(!m_current->actionLabel.isEmpty());
    // Comes after the text and button are set, since the height is measured from them.
    place();
    show();
    raise();
    // start() does nothing on a running animation, so a fade cut short by the previous message
    // must be stopped first.
    m_fade->stop();
    m_fade->setDuration(int(KitTimings::current().fade.count()));
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->start();
    m_timer.start(m_current->duration);
    emit messageShown(m_current->text);
}

void SnackBarHost::finishCurrent()
{
    if (!m_current)
        return;
    // Copied out because the reset destroys the message that the signal still has to name.
    const QString text = m_current->text;
    m_current.reset();
    hide();
    emit messageHidden(text);
    showNext();
}

void SnackBarHost::place()
{
    // Without a message there is nothing to measure; showNext places the bar before it shows.
    if (!m_window || !m_current)
        return;
    const int available = m_window->width() - 2 * kMargin;
    const int w = qMin(available, kMaxWidth);
    // Wrapped text makes the height depend on the width, so the width is settled first.
    const int h = qMax(48, layout()->heightForWidth(w));
    // In a window of 1000 by 700 with an inset of 56, a bar 48 high is 560 wide and sits at x 220,
    // y 580.
    setGeometry((m_window->width() - w) / 2, m_window->height() - m_bottomInset - kMargin - h, w,
                h);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        place();
    // The resize is only observed; the window still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void SnackBarHost::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.snackBar);
    p.drawRoundedRect(QRectF(rect()), theme.radii.snackBar, theme.radii.snackBar);
}
