/*
 * Runs a tour as an index into a list of steps: showStep() fills the card, looks up the step's
 * target and lets placeCard() position card and spotlight. An application-wide event filter
 * notices layout changes and queues sync(), which looks the target up again and places the card
 * anew only if the rectangle changed. The target is kept in global coordinates and turned into
 * local ones by hole() at each use. The step list must not be empty, since showStep() and sync()
 * index it unchecked.
 */
#include "screens/onboarding/tour_view.h"

#include "l10n/app_localizations.h"
#include "screens/onboarding/card_slot.h"
#include "screens/onboarding/step_card.h"
#include "theme/theme.h"
#include "widgets/focus_within.h"
#include "widgets/navigator.h"
#include "widgets/onboarding_anchors.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

TourView::TourView(OnboardingAnchors *anchors, QList<OnboardingStepDefinition> steps, bool isNew,
                   QWidget *parent)
    : QWidget(parent)
    , m_anchors(anchors)
    , m_steps(std::move(steps))
    , m_isNew(isNew)
    , m_card(new StepCard(this))
{
    Q_ASSERT(!m_steps.isEmpty());
    setObjectName(QStringLiteral("tour_view"));
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_card);
    connect(m_card, &StepCard::nextRequested, this, &TourView::next);
    connect(m_card, &StepCard::backRequested, this, &TourView::back);
    connect(m_card, &StepCard::skipRequested, this, &TourView::leave);
    // The target may move with anything that moves, resizes, shows or hides: each such event
    // anywhere asks for one look at the registry after it, and nothing runs while nothing moves.
    qApp->installEventFilter(this);
    showStep();
}

TourView::~TourView()
{
    qApp->removeEventFilter(this);
}

std::optional<QRect> TourView::hole() const
{
    std::optional<QRect> local;
    if (m_rect)
        local = QRect(mapFromGlobal(m_rect->topLeft()), m_rect->size());
    return SpotlightPainter::holeAround(local, size());
}

void TourView::showStep()
{
    const OnboardingStepDefinition &step = m_steps.at(m_index);
    m_card->setStep(step, m_index, int(m_steps.size()), m_isNew, m_index > 0);
    setAccessibleName(step.title);
    // Without a registry there is no target rectangle, and the step is shown without one.
    m_rect = m_anchors ? m_anchors->rectOf(step.anchorId) : std::nullopt;
    placeCard();
}

void TourView::next()
{
    // With three steps, index 1 moves on to 2, while at index 2 the test 3 >= 3 holds and the tour
    // closes.
    if (m_index + 1 >= m_steps.size()) {
        leave();
        return;
    }
    ++m_index;
    showStep();
    // Focus is set here and in back() rather than in showStep(), so that a language change, which
    // also runs showStep(), does not move it.
    m_card->setFocus(Qt::OtherFocusReason);
}

void TourView::back()
{
    if (m_index <= 0)
        return;
    --m_index;
    showStep();
    m_card->setFocus(Qt::OtherFocusReason);
}

void TourView::leave()
{
    // Handlers run while the view is still in its navigator, and the lines below still use the
    // view, so a handler must not delete it directly.
    emit closeRequested();
    Navigator *navigator = Navigator::of(parentWidget());
    // Pops only while this view is the current page; otherwise pop() would remove some other page.
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

void TourView::placeCard()
{
    // The width comes first because the height of a card with wrapped text depends on it, and the
    // slot is chosen by that height.
    const int width = CardSlot::cardWidth(this->width());
    const int height =
        m_card->hasHeightForWidth() ? m_card->heightForWidth(width) : m_card->sizeHint().height();
    m_card->setGeometry(CardSlot::place(hole(), size(), height));
    const SpotlightPainter painter =
        SpotlightPainter::over(hole(), Theme::current().colors.primary);
    if (painter.shouldRepaint(m_painter)) {
        m_painter = painter;
        update();
    }
}

void TourView::scheduleSync()
{
    // A burst of events, such as one layout pass, leads to a single lookup: the zero timer runs
    // once control is back in the event loop, after the pending geometry changes.
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, &TourView::sync);
}

void TourView::sync()
{
    m_syncQueued = false;
    const std::optional<QRect> rect =
        m_anchors ? m_anchors->rectOf(m_steps.at(m_index).anchorId) : std::nullopt;
    if (rect == m_rect)
        return;
    m_rect = rect;
    placeCard();
}

void TourView::retranslate()
{
    const auto texts = AppLocalizations::current();
    if (!texts)
        return;
    QStringList ids;
    for (const OnboardingStepDefinition &step : std::as_const(m_steps))
        ids.append(step.id);
    // The steps are rebuilt from their ids in the new language. If the count differs, the old
    // texts stay, because m_index might no longer point at the same step.
    const QList<OnboardingStepDefinition> steps = buildOnboardingSteps(*texts, ids);
    if (steps.size() != m_steps.size())
        return;
    m_steps = steps;
    showStep();
}

bool TourView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        // Placing the card moves and resizes it, so its own events are left out; otherwise each
        // placement would queue another lookup.
        if (watched != this && watched != m_card)
            scheduleSync();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TourView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The outline follows the theme shown now.
    m_painter.outline = Theme::current().colors.primary;
    m_painter.paint(painter, size());
}

void TourView::mousePressEvent(QMouseEvent *event)
{
    // Taking the press keeps it from the parent and makes this view the receiver of the release,
    // on which the tour advances.
    event->accept();
}

void TourView::mouseReleaseEvent(QMouseEvent *event)
{
    // The target under the spotlight does not get the click: the tour goes on instead.
    if (event->button() == Qt::LeftButton)
        next();
    event->accept();
}

void TourView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sync();
    // sync() returns early when the target has not moved, but the card and the spotlight also
    // depend on this view's size, so they are placed in either case.
    placeCard();
}

void TourView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    sync();
    placeCard();
}

void TourView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::StyleChange)
        update();
}

bool TourView::focusNextPrevChild(bool next)
{
    // Round the card's buttons only: the window's chain runs through the screen below too.
    return moveFocusWithin(this, next);
}
