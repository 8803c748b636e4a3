/*
 * Shows the tunnel's progress or failure as a clickable bar with one action. A tunnel, language or
 * style change runs refresh, which rebuilds m_content; the size hints, visibility, painting and
 * action all read that one optional, so an empty one means no height and nothing drawn. A click on
 * the bar goes to the owner's callback, while a click on the action goes to the tunnel, whose next
 * change comes back through refresh.
 */
#include "banners/connection_status_bar.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h" // completes the tunnel holder's inline setters
#include "routing/split_tunnel_provider.h"
#include "theme/theme.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "widgets/keyboard_focus.h"
#include "widgets/text_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int sidePadding = 16;
constexpr int dotSize = 8;
constexpr int dotGap = 10;

QFont barFont()
{
    QFont font = Theme::current().type.bodyMedium;
    font.setWeight(QFont::Medium);
    return font;
}
} // namespace

ConnectionStatusBar::ConnectionStatusBar(TunnelProvider &tunnel, std::function<void()> onTap,
                                         QWidget *parent)
    : QAbstractButton(parent)
    , m_tunnel(&tunnel)
    , m_onTap(std::move(onTap))
    , m_action(new TextButton)
{
    setObjectName(QStringLiteral("connection_status_bar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // paintEvent both measures and draws with this font, so the ellipsis falls where the drawn
    // text ends.
    setFont(barFont());
    m_action->setObjectName(QStringLiteral("connection_status_action"));
    m_action->setCompact(true);
    connect(m_action, &QAbstractButton::clicked, this, &ConnectionStatusBar::runAction);
    auto *row = new QHBoxLayout(this);
    // The right margin is 16 / 2 = 8; paintEvent leaves the same 8 px between the text and the
    // action.
    row->setContentsMargins(sidePadding, 0, sidePadding / 2, 0);
    row->addStretch(1); // the dot and the text are painted in the free space
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    connect(&tunnel, &TunnelProvider::changed, this, &ConnectionStatusBar::refresh);
    // The signal reports later changes only, so the present state is read once here.
    refresh();
}

void ConnectionStatusBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The text and the action's colour come from the catalogue and the theme shown.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::StyleChange)
        refresh();
}

QSize ConnectionStatusBar::sizeHint() const
{
    // The vertical policy is Fixed, so this height is the one the layout gives: 40 with content, 0
    // without.
    return QSize(QWidget::sizeHint().width(), m_content ? barHeight : 0);
}

QSize ConnectionStatusBar::minimumSizeHint() const
{
    // The zero width lets a narrow window squeeze the bar; the text is then elided.
    return QSize(0, m_content ? barHeight : 0);
}

void ConnectionStatusBar::setAllowed(bool allowed)
{
    if (allowed == m_allowed)
        return;
    m_allowed = allowed;
    // refresh keeps the content current even while the bar is not allowed, so allowing it again
    // shows the present state at once.
    setVisible(m_allowed && m_content.has_value());
}

void ConnectionStatusBar::refresh()
{
    const auto texts = AppLocalizations::of(this);
    // If the tunnel is gone or no catalogue is found, the last content stays as it is.
    if (!m_tunnel || !texts)
        return;
    const std::optional<TunnelConfig> selected = m_tunnel->activeConfig();
    const QString label = selected ? TunnelProvider::configLabel(*selected) : QString();
    m_content = ConnectionStatusBarContent::forState(m_tunnel->state(), m_tunnel->lastError(),
                                                     label, *texts);
    // Both size hints depend on m_content, so the layout has to ask for them again after it
    // changes.
    updateGeometry();
    setVisible(m_allowed && m_content.has_value());
    // Everything below dereferences the content, so an empty one ends here, with the old
    // accessible name cleared.
    if (!m_content) {
        setAccessibleName(QString());
        return;
    }
    setAccessibleName(m_content->text);
    setToolTip(m_content->text); // the whole text, however much of it fits
    const bool hasAction = m_content->action != ConnectionStatusBarContent::Action::none;
    m_action->setVisible(hasAction);
    m_action->setText(m_content->actionLabel);
    // The action is drawn in the bar's text colour.
    m_action->setTone(KitButton::Tone::onSurface);
    // Only an error needs a colour over the tone; the empty sheet removes it again when the next
    // state is not an error. textColor reads m_content, so this must come after its assignment.
    // The sheet is set on the button alone, so the bar gets no StyleChange from it and refresh
    // does not call itself.
    m_action->setStyleSheet(
        m_content->tone == ConnectionStatusBarContent::Tone::error
            ? QStringLiteral("TextButton { color: %1; }").arg(textColor().name(QColor::HexArgb))
            : QString());
    update();
}

void ConnectionStatusBar::runAction()
{
    if (!m_tunnel || !m_content)
        return;
    // The action is the one last shown by refresh. Neither call is waited for here; the outcome
    // reaches the bar through the tunnel's changed signal.
    switch (m_content->action) {
    case ConnectionStatusBarContent::Action::cancel:
        startDetached(m_tunnel->disconnect(), QStringLiteral("status bar cancel"));
        break;
    case ConnectionStatusBarContent::Action::retry:
        startDetached(m_tunnel->connect(), QStringLiteral("status bar retry"));
        break;
    case ConnectionStatusBarContent::Action::none:
        break;
    }
}

QColor ConnectionStatusBar::textColor() const
{
    // The text, the focus frame and the error action share this colour. Without content it is the
    // normal surface text colour.
    const ColorScheme &c = Theme::current().colors;
    const bool error = m_content && m_content->tone == ConnectionStatusBarContent::Tone::error;
    return error ? c.onErrorContainer() : c.onSurface;
}

void ConnectionStatusBar::paintEvent(QPaintEvent *)
{
    if (!m_content)
        return;
    const Theme &theme = Theme::current();
    const bool error = m_content->tone == ConnectionStatusBarContent::Tone::error;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The progress tint is 12 % opaque, so what lies behind the bar shows through it.
    const QColor background =
        error ? theme.colors.errorContainer() : withOpacity(Theme::warning(), 0.12);
    painter.fillRect(rect(), background);
    // Qt sets this window attribute when the focus was moved by keyboard, so a mouse click alone
    // draws no frame. The 1 px inset keeps the 2 px pen inside the bar.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(textColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

    // The text takes the width between the dot and the action, on the reading side.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The text starts at 16 + 8 + 10 = 34. All positions are worked out for left-to-right first
    // and mirrored below. In a 400 px bar with an 80 px action at x = 312, end is 312 - 8 = 304
    // and the text is 270 px wide; without an action, end is 384 and the width 350.
    const int start = sidePadding + dotSize + dotGap;
    int end = width() - sidePadding;
    if (m_action->isVisible())
        end = rtl ? width() - m_action->geometry().right() - 1 - sidePadding / 2
                  : m_action->geometry().left() - sidePadding / 2;
    // A bar too narrow for any text gets a width of 0, not a negative one.
    QRect textRect(start, 0, qMax(0, end - start), height());
    QRectF dot(sidePadding, (height() - dotSize) / 2.0, dotSize, dotSize);
    if (rtl) {
        // QRect::right() is the last pixel inside, hence the - 1, while QRectF::right() is the
        // edge itself. In the 400 px example the text moves from 34 to 400 - 303 - 1 = 96, and the
        // dot from 16 to 400 - 24 = 376.
        textRect.moveLeft(width() - textRect.right() - 1);
        dot.moveLeft(width() - dot.right());
    }
    painter.setPen(Qt::NoPen);
    // A theme without an error container paints the error bar in the error colour itself;
    // the dot then takes the text colour so that it stays visible.
    QColor dotColor = error ? theme.colors.error : Theme::warning();
    if (dotColor == background)
        dotColor = textColor();
    painter.setBrush(dotColor);
    painter.drawEllipse(dot);

    painter.setPen(textColor());
    painter.setFont(font());
    // A line break would not fit the single line; the tooltip keeps it.
    const QString line = QString(m_content->text).replace(u'\n', u' ');
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, textRect.width());
    // The side is already chosen from the layout direction; AlignAbsolute stops Qt from mirroring
    // it a second time.
    painter.drawText(textRect,
                     Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                     shown);
}

void ConnectionStatusBar::keyPressEvent(QKeyEvent *event)
{
    // A key that clickOnEnter does not take goes to the base class, which handles Space.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}
