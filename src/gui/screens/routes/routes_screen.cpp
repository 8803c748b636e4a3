/*
 * Lays out the routes tab and swaps its two views, which are built on demand and then kept in
 * m_views. The first view is put off through StagedBuild, or built at once when an accessor asks
 * for it; both ways end in buildView(), which does its work a single time. showView() picks the
 * view and placeSelector() rebuilds the column around it, so a newly built view needs both calls
 * in that order.
 */
#include "screens/routes/routes_screen.h"

#include "app/app_scope.h"
#include "l10n/app_localizations.h"
#include "screens/routes/locations_view.h"
#include "screens/routes/policies_view.h"
#include "theme/theme.h"
#include "theme/wide_layout.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/segmented_button.h"
#include "widgets/staged_build.h"

#include <QEvent>
#include <QVBoxLayout>

// The segment is clamped to 0 or 1, since it indexes m_views. placeSelector() already runs here,
// without a view, so that the title and the selector have their places before the first view is
// built.
RoutesScreen::RoutesScreen(AppScope &scope, int initialSegment, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_segment(qBound(0, initialSegment, 1))
    , m_title(new Label({}, Label::Style::headlineSmall))
    , m_selector(new SegmentedButton({QString(), QString()}))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("routes_screen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_title->setObjectName(QStringLiteral("routes_title"));
    m_selector->setObjectName(QStringLiteral("routes_segments"));
    m_selector->setSelectedIndex(m_segment);
    const Spacing &s = Theme::current().spacing;
    m_column->setContentsMargins(0, s.lg, 0, 0);
    m_column->setSpacing(s.sm);
    connect(m_selector, &SegmentedButton::selectionChanged, this, &RoutesScreen::setSegment);
    retranslate();
    placeSelector();
    buildViewLater();
}

void RoutesScreen::buildViewLater()
{
    // The view, with its own styling, layout and shaping, takes a turn of its own; a screen
    // hidden by then (another tab chosen at once) builds it once it shows again.
    m_build = StagedBuild::once({[this] {
                                    if (isVisible())
                                        buildView();
                                }},
                                this);
}

void RoutesScreen::buildView()
{
    // An accessor may have built the view before the staged turn came, and that turn must not
    // build it again.
    if (m_view)
        return;
    showView();
    // Without this reset placeSelector() would return early when the width class is unchanged, and
    // the new view would never enter the layout.
    m_placed = false;
    placeSelector();
}

// Const so that the accessors can call it; the cast is needed because building fills in the view
// members.
void RoutesScreen::finishBuild() const
{
    if (!m_view)
        const_cast<RoutesScreen *>(this)->buildView();
}

// Null while the policies are the segment shown, even if the locations view has been built before.
LocationsView *RoutesScreen::locations() const
{
    finishBuild();
    return qobject_cast<LocationsView *>(m_view);
}

void RoutesScreen::setSegment(int segment)
{
    segment = qBound(0, segment, 1);
    m_selector->setSelectedIndex(segment);
    if (segment == m_segment)
        return;
    m_segment = segment;
    // The first view, still to come, is this segment's.
    if (!m_view)
        return;
    // Has to be read before showView(), which fills the slot. A view built earlier is in the
    // layout already and needs no new placing.
    const bool built = m_views[segment] != nullptr;
    showView();
    if (!built) {
        m_placed = false;
        placeSelector();
    }
}

void RoutesScreen::showView()
{
    // A reference to the slot, so the view created below is stored in m_views as well.
    QWidget *&view = m_views[m_segment];
    if (m_view && m_view != view)
        m_view->hide();
    if (view) {
        view->show();
    } else if (m_segment == locationsSegment) {
        // Built inside the screen, so it is styled once where it stays.
        view = new LocationsView(m_scope, {}, this);
    } else {
        view = new PoliciesView(m_scope, this);
    }
    m_view = view;
    // The page's focus goes to the first control of its view.
    setFocusProxy(m_view);
}

// Rebuilds the column when the selector has to change sides or m_placed was reset; otherwise it
// returns at once, which keeps the call on every resize cheap.
void RoutesScreen::placeSelector()
{
    const bool onTop = isWideLayout(this);
    if (m_placed && onTop == m_selectorOnTop)
        return;
    m_placed = true;
    m_selectorOnTop = onTop;
    const Spacing &s = Theme::current().spacing;
    // Deleting the items takes away the row layouts and the stretch but not the widgets, which
    // remain children of the screen and are added again below.
    while (m_column->count() > 0)
        delete m_column->takeAt(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(s.lg, 0, s.lg, 0);
    titleRow->addWidget(m_title);
    auto *selectorRow = new QHBoxLayout;
    selectorRow->setContentsMargins(s.lg, 0, s.lg, onTop ? 0 : s.md);
    selectorRow->addWidget(m_selector);
    m_column->addLayout(titleRow);
    if (onTop)
        m_column->addLayout(selectorRow);
    for (QWidget *view : m_views) {
        if (view)
            m_column->addWidget(view, 1);
    }
    // Until the first view comes, the selector keeps its place at the bottom.
    if (!m_view)
        m_column->addStretch(1);
    if (!onTop)
        m_column->addLayout(selectorRow);
    // Only the shown view's stops are reached: the other one is hidden.
    const QList<QWidget *> views{m_views[0], m_views[1]};
    // The Tab order follows the eye: the selector comes first when it is on top and last when it
    // is at the bottom.
    if (onTop)
        orderFocus(QList<QWidget *>{m_selector} + views);
    else
        orderFocus(views + QList<QWidget *>{m_selector});
}

void RoutesScreen::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_title->setText(texts->rtTitle());
    m_selector->setLabels({texts->rtTabLocations(), texts->rtTabPolicies()});
}

void RoutesScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void RoutesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSelector();
}

void RoutesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeSelector();
    // Covers a staged turn that passed while the screen was hidden and so built nothing. A turn
    // still pending is left alone instead of being doubled.
    if (!m_view && (!m_build || m_build->isFinished()))
        buildViewLater();
}
