#include "theme/theme_restyler.h"

#include "theme/staged_turn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {
const char *const kLook = "themeLook";
const QString kDark = QStringLiteral("dark");
// The share of a turn a restyle over several turns takes, so input and timers still run.
constexpr qint64 kStepNs = 4'000'000;
// What is hidden has no frame waiting for it: a smaller share, so that a turn that also takes
// input (a tab opened just after the switch) stays short.
constexpr qint64 kHiddenStepNs = 1'500'000;
} // namespace

ThemeRestyler &ThemeRestyler::instance()
{
    static ThemeRestyler restyler;
    return restyler;
}

QString ThemeRestyler::current()
{
    return instance().m_current;
}

bool ThemeRestyler::isShowing()
{
    return !instance().m_queue.isEmpty();
}

bool ThemeRestyler::isCurrent(const QWidget *widget)
{
    return widget->property(kLook).toString() == instance().m_current;
}

QString ThemeRestyler::scoped(const QString &sheet, const QString &look)
{
    const QString attribute = QStringLiteral("[themeLook=\"%1\"]").arg(look);
    QString out;
    out.reserve(sheet.size() * 2);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = sheet.indexOf(u'{', pos);
        const qsizetype close = open < 0 ? -1 : sheet.indexOf(u'}', open);
        if (close < 0)
            break;
        QStringList selectors;
        for (const QString &part : sheet.mid(pos, open - pos).split(u',')) {
            QString selector = part.trimmed();
            if (selector.isEmpty())
                continue;
            // The attribute goes on the widget the rule styles: the last compound, before its
            // pseudo-states and sub-controls.
            const qsizetype last = qMax(selector.lastIndexOf(u' '), selector.lastIndexOf(u'>')) + 1;
            const qsizetype pseudo = selector.indexOf(u':', last);
            selector.insert(pseudo < 0 ? selector.size() : pseudo, attribute);
            selectors.append(selector);
        }
        out += selectors.join(QStringLiteral(", "));
        out += u' ';
        out += QStringView(sheet).mid(open, close - open + 1);
        out += u'\n';
        pos = close + 1;
    }
    return out;
}

void ThemeRestyler::prepare(const QString &look, const QString &sheet)
{
    ThemeRestyler &self = instance();
    Look &kept = look == kDark ? self.m_dark : self.m_light;
    kept.later = nullptr;
    // Scoping walks the whole sheet: once per new sheet, not on every switch.
    if (kept.sheet == sheet)
        return;
    kept.sheet = sheet;
    kept.scoped = scoped(sheet, look == kDark ? kDark : QStringLiteral("light"));
}

void ThemeRestyler::prepareLater(const QString &look, std::function<QString()> sheet)
{
    ThemeRestyler &self = instance();
    (look == kDark ? self.m_dark : self.m_light).later = std::move(sheet);
}

void ThemeRestyler::showLater(const QString &look, const QString &sheet)
{
    prepare(look, sheet);
    instance().m_due = look;
}

void ThemeRestyler::showDue()
{
    ThemeRestyler &self = instance();
    if (self.m_due.isEmpty())
        return;
    const QString look = self.m_due;
    // A look kept for later joins in the same sheet: widgets built after this are styled once
    // with both, not again when it is added.
    for (const QString &other : {kDark, QStringLiteral("light")}) {
        Look &kept = other == kDark ? self.m_dark : self.m_light;
        if (const auto later = std::exchange(kept.later, nullptr))
            prepare(other, later());
    }
    show(look, look == kDark ? self.m_dark.sheet : self.m_light.sheet);
}

bool ThemeRestyler::takeSheet(const QString &look)
{
    ThemeRestyler &self = instance();
    self.m_current = look;
    self.m_due.clear();
    self.m_queue.clear();
    self.m_hidden.clear();
    self.m_hiddenWalk.clear();
    // A restyle still under way ends here; what waited for it need not wait longer.
    if (auto dropped = std::exchange(self.m_done, nullptr))
        dropped();
    if (!qApp)
        return true;
    if (!self.m_filtering) {
        qApp->installEventFilter(&self);
        self.m_filtering = true;
    }
    const QString all = self.m_light.scoped + self.m_dark.scoped;
    if (all == qApp->styleSheet())
        return false;
    // Qt restyles every widget for a new sheet: each in the look shown.
    const QList<QWidget *> widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets)
        widget->setProperty(kLook, look);
    qApp->setStyleSheet(all);
    return true;
}

void ThemeRestyler::show(const QString &look, const QString &sheet)
{
    prepare(look, sheet);
    if (takeSheet(look))
        return;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        restyleShown(window);
}

void ThemeRestyler::showInSteps(const QString &look, const QString &sheet,
                                std::function<void()> done)
{
    prepare(look, sheet);
    if (takeSheet(look)) {
        if (done)
            done();
        return;
    }
    ThemeRestyler &self = instance();
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible())
            self.m_queue.append(window);
    }
    std::reverse(self.m_queue.begin(), self.m_queue.end());
    self.m_done = std::move(done);
    self.scheduleStep();
}

void ThemeRestyler::restyleStep()
{
    m_stepDue = false;
    if (!StagedTurn::mayRun(StagedTurn::Owner::look)) {
        scheduleStep();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (!m_queue.isEmpty() && clock.nsecsElapsed() < kStepNs) {
        QWidget *widget = m_queue.takeLast();
        if (!widget)
            continue;
        // A hidden widget hides all it holds: the subtree comes after everything shown.
        if (!widget->isVisible()) {
            m_hidden.append(widget);
            continue;
        }
        if (!isCurrent(widget))
            restyle(widget);
        const QObjectList &children = widget->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            QObject *child = *it;
            if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
                m_queue.append(static_cast<QWidget *>(child));
        }
    }
    if (!m_queue.isEmpty()) {
        StagedTurn::ran(StagedTurn::Owner::look);
        scheduleStep();
        return;
    }
    if (auto done = std::exchange(m_done, nullptr))
        done();
    restyleHidden(clock);
    StagedTurn::ran(StagedTurn::Owner::look);
}

void ThemeRestyler::scheduleStep()
{
    if (m_stepDue || !qApp)
        return;
    m_stepDue = true;
    if (!m_stepTimer) {
        // A zero timer, not a posted call: it runs after the events and timers already due (the
        // layouts and paints of the last step, a click), so a step does not share their turn.
        m_stepTimer = new QTimer(qApp);
        m_stepTimer->setSingleShot(true);
        m_stepTimer->setInterval(0);
        connect(m_stepTimer, &QTimer::timeout, this, &ThemeRestyler::restyleStep);
    }
    m_stepTimer->start();
}

void ThemeRestyler::restyleHidden(const QElapsedTimer &clock)
{
    // What is kept hidden (a tab not selected, a page under another) takes the look on later
    // turns too, so that showing it again does not restyle all of it in the turn of the show.
    // The subtrees in the order they stand in the window, so a kept tab built early (the first)
    // comes before what was hidden inside the page just shown. A widget never polished takes the
    // current look when it is.
    while (m_queue.isEmpty() && (!m_hiddenWalk.isEmpty() || !m_hidden.isEmpty()) &&
           clock.nsecsElapsed() < kHiddenStepNs) {
        if (m_hiddenWalk.isEmpty()) {
            m_hiddenWalk.append(m_hidden.takeFirst());
            continue;
        }
        QWidget *widget = m_hiddenWalk.takeLast();
        if (!widget)
            continue;
        if (widget->testAttribute(Qt::WA_WState_Polished) && !isCurrent(widget))
            restyle(widget);
        const QObjectList &children = widget->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            QObject *child = *it;
            if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
                m_hiddenWalk.append(static_cast<QWidget *>(child));
        }
    }
    if (!m_queue.isEmpty() || !m_hidden.isEmpty() || !m_hiddenWalk.isEmpty())
        scheduleStep();
}

void ThemeRestyler::restyle(QWidget *widget)
{
    widget->setProperty(kLook, instance().m_current);
    QStyle *style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(widget, &change);
    widget->update();
}

void ThemeRestyler::restyleShown(QWidget *widget)
{
    // A hidden widget hides all it holds: the subtree is restyled on later turns.
    if (!widget->isVisible()) {
        ThemeRestyler &self = instance();
        self.m_hidden.append(widget);
        self.scheduleStep();
        return;
    }
    if (!isCurrent(widget))
        restyle(widget);
    const QObjectList children = widget->children();
    for (QObject *child : children) {
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
            restyleShown(static_cast<QWidget *>(child));
    }
}

bool ThemeRestyler::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Polish || type == QEvent::Show) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (!isCurrent(widget)) {
            // A new widget is polished by the style next, in the look it is given here; one
            // that missed a switch while hidden is restyled before it is drawn.
            if (type == QEvent::Polish)
                widget->setProperty(kLook, m_current);
            else
                restyle(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}
