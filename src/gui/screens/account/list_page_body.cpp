/*
 * Switches one widget between a loading page and a scrolling column, as the phase says. setPhase
 * decides which page, centred state and Retry button are seen, and setState fills in the state for
 * that phase. Retry and the pull gesture both end in reloadRequested; nothing here changes the
 * phase in answer, so the owner loads, calls setPhase and fills the layout from list().
 */
#include "screens/account/list_page_body.h"

#include "screens/support/centered_state.h"
#include "screens/support/pull_to_refresh.h"
#include "theme/theme.h"
#include "widgets/content_box.h"
#include "widgets/outlined_button.h"
#include "widgets/progress_indicator.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int kColumn = 720;
} // namespace

// The name is the prefix of the parts' object names: "devices" gives "devices_progress",
// "devices_retry" and so on.
ListPageBody::ListPageBody(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget)
    , m_progress(new ProgressIndicator(36))
    , m_scroll(new QScrollArea)
    , m_pull(nullptr)
    , m_state(new CenteredState)
    , m_retry(new OutlinedButton)
    , m_list(nullptr)
{
    const Spacing &s = Theme::current().spacing;
    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    m_progress->setObjectName(name + QStringLiteral("_progress"));
    loadingColumn->addWidget(m_progress, 0, Qt::AlignCenter);

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(s.sm, s.sm, s.sm, s.xxl);
    columnLayout->setSpacing(0);
    m_state->setObjectName(name + QStringLiteral("_state"));
    columnLayout->addWidget(m_state);
    m_retry->setObjectName(name + QStringLiteral("_retry"));
    columnLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    auto *rows = new QWidget;
    rows->setObjectName(name + QStringLiteral("_list"));
    m_list = new QVBoxLayout(rows);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(s.xs);
    columnLayout->addWidget(rows);
    // Takes the height left over, so that a few tiles stay at the top instead of spreading out.
    columnLayout->addStretch(1);
    m_scroll->setObjectName(name + QStringLiteral("_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(new ContentBox(column, kColumn));
    m_pull = new PullToRefresh(m_scroll);

    // The order fixes the indexes setPhase relies on: 0 is the loading page, 1 the scrolling
    // column.
    m_stack->addWidget(loading);
    m_stack->addWidget(m_scroll);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);

    connect(m_retry, &QAbstractButton::clicked, this, &ListPageBody::reloadRequested);
    connect(m_pull, &PullToRefresh::pulled, this, &ListPageBody::reloadRequested);
    // Comes last, as it needs both pages in the stack and the pull gesture built.
    setPhase(Phase::loading);
}

void ListPageBody::setPhase(Phase phase)
{
    m_phase = phase;
    m_stack->setCurrentIndex(phase == Phase::loading ? 0 : 1);
    // Off while loading, so that the gesture cannot ask for a second load.
    m_pull->setEnabled(phase != Phase::loading);
    // The tile list is not touched here: tiles still in it stay visible below the state.
    m_state->setVisible(phase == Phase::failed || phase == Phase::empty);
    m_retry->setVisible(phase == Phase::failed);
}

// Call it after setPhase: the tone is taken from the phase of now and is not updated when the
// phase changes later.
void ListPageBody::setState(const QString &icon, const QString &text)
{
    m_state->set(icon,
                 m_phase == Phase::failed ? CenteredState::Tone::error : CenteredState::Tone::muted,
                 text);
}

void ListPageBody::setRetryLabel(const QString &label)
{
    m_retry->setText(label);
    m_retry->setAccessibleName(label);
}
