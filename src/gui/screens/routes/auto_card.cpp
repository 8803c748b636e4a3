/*
 * Draws one large button out of child labels and icons: the children show the texts, while
 * paintEvent draws the frame behind them from the selected, hover, pressed and focus state. Each
 * handler that changes such a state calls update, since the frame is read afresh at every paint. A
 * click does not select the card by itself; its owner calls setSelected. Texts are set by
 * retranslate, at construction and again on a language change.
 */
#include "screens/routes/auto_card.h"

#include "l10n/app_localizations.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/pick_frame.h"
#include "screens/routes/route_colors.h"
#include "theme/theme.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

AutoCard::AutoCard(QWidget *parent)
    : QAbstractButton(parent)
    , m_title(new Label({}, Label::Style::titleSmall))
    , m_recommended(new Label({}, Label::Style::labelMedium, Label::Tone::good))
    , m_subtitle(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_check(new IconMark(QStringLiteral("check"), 20))
{
    setObjectName(QStringLiteral("auto_card"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont bold = m_title->font();
    bold.setWeight(QFont::Bold);
    m_title->setFont(bold);
    m_title->setObjectName(QStringLiteral("auto_card_title"));
    m_recommended->setObjectName(QStringLiteral("auto_card_recommended"));
    m_subtitle->setObjectName(QStringLiteral("auto_card_subtitle"));
    m_subtitle->setWordWrap(true);
    m_check->setObjectName(QStringLiteral("auto_card_check"));
    m_check->setColor(RouteColors::selected());
    m_check->hide();
    auto *globe = new IconMark(QStringLiteral("globe"), 26);
    globe->setColor(RouteColors::selected());

    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.lg, s.md, s.lg, s.md);
    row->setSpacing(s.md);
    row->addWidget(globe, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(s.xxs);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(s.xs);
    heading->addWidget(m_title);
    heading->addWidget(m_recommended);
    heading->addStretch(1);
    column->addLayout(heading);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    // Mouse events must reach the button and not the labels over it. This runs after the nested
    // layouts are attached to the row, because only then are their widgets children of the card
    // and found here.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    retranslate();
}

void AutoCard::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_check->setVisible(selected);
    update();
}

void AutoCard::retranslate()
{
    // There may be no texts to be had for this widget; the labels then keep what they hold.
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_title->setText(texts->auto_());
    m_recommended->setText(texts->rtRecommended());
    m_subtitle->setText(texts->rtWePickFastest());
    // The button has no text of its own, as child labels draw it, so a screen reader needs the
    // name and description set here.
    setAccessibleName(texts->auto_() + u' ' + texts->rtRecommended());
    setAccessibleDescription(texts->rtWePickFastest());
}

void AutoCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PickFrame frame;
    frame.highlighted = m_selected;
    frame.tint = 0.06;
    frame.hover = m_hover;
    frame.pressed = isDown();
    // A dynamic property that was not set reads as false, so no focus ring is drawn by default.
    frame.keyboardFocus = property("keyboardFocus").toBool();
    frame.paint(p, QRectF(rect()));
}

void AutoCard::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void AutoCard::keyPressEvent(QKeyEvent *event)
{
    // Enter is tried first; what clickOnEnter does not take goes to the base class, which handles
    // Space.
    if (clickOnEnter(this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void AutoCard::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // The focus mark has to be brought up to date before the repaint, which reads it in
    // paintEvent.
    markKeyboardFocus(this, event);
    update();
}

void AutoCard::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    markKeyboardFocus(this, event);
    update();
}

void AutoCard::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void AutoCard::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}
