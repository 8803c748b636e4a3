/*
 * Builds a list row from a leading icon, a title box and a trailing widget, and turns mouse and
 * key input into one activation. Presses, releases and keys lead to activate(), which clicks a
 * checkable trailing button and then emits clicked(). m_clickable, m_hover and m_pressed decide
 * the highlight that paintEvent() draws. The title text also supplies accessible names, so changes
 * of the title, the trailing widget or clickability end in refreshFocus().
 */
#include "widgets/list_tile.h"

#include "theme/theme.h"
#include "widgets/helpful_title.h"
#include "widgets/icon_label.h"
#include "widgets/icons.h"
#include "widgets/label.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

ListTile::ListTile(const QString &title, const QString &subtitle, const QString &leadingIcon,
                   QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
    , m_leadingIcon(leadingIcon)
    , m_titleBox(new QWidget(this))
    , m_title(new Label(title, Label::Style::titleSmall))
    , m_subtitle(new Label(subtitle, Label::Style::bodySmall, Label::Tone::muted))
{
    const Spacing &s = Theme::current().spacing;
    m_row->setContentsMargins(s.lg, s.md, s.lg, s.md);
    m_row->setSpacing(s.lg);
    if (!leadingIcon.isEmpty()) {
        m_leading = new QLabel(this);
        m_leading->setFixedSize(24, 24);
        m_row->addWidget(m_leading, 0, Qt::AlignVCenter);
        refreshLeading();
    }
    auto *texts = new QVBoxLayout(m_titleBox);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(s.xxs);
    m_title->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    m_subtitle->setVisible(!subtitle.isEmpty());
    // Both labels were made without a parent; adding them to this layout gives them to m_titleBox.
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addWidget(m_titleBox, 1);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void ListTile::setTrailing(QWidget *widget)
{
    // Deletion waits for the event loop, so a slot running on the old widget's signal can replace
    // it.
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = widget;
    if (widget)
        m_row->addWidget(widget, 0, Qt::AlignVCenter);
    // The cast also gives null for a null widget, so clearing the trailing widget skips this block
    // and leaves m_clickable as it was.
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        // A switch or check at the end is announced with the tile's title.
        m_trailingNamedByTitle = button->accessibleName().isEmpty();
        if (m_trailingNamedByTitle)
            button->setAccessibleName(m_title->text());
        setClickable(true);
    }
    // Needed for widgets that are not buttons too: when a label replaces a switch, a clickable
    // tile has to take the keyboard focus back.
    refreshFocus();
}

void ListTile::setChevron()
{
    auto *chevron = new IconLabel(QStringLiteral("chevron_right"), 20, Inks::muted, this);
    chevron->setObjectName(QStringLiteral("chevron"));
    setTrailing(chevron);
    setClickable(true);
}

void ListTile::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    refreshFocus();
}

// Gives a clickable row one keyboard stop. With a trailing button the tile refuses focus and
// clears its own name, so that the title is not announced twice; otherwise it takes both itself.
void ListTile::refreshFocus()
{
    const bool hasButton = qobject_cast<QAbstractButton *>(m_trailing) != nullptr;
    setFocusPolicy(m_clickable && !hasButton ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(m_clickable && !hasButton ? m_title->text() : QString());
}

void ListTile::setTitleWidget(QWidget *widget)
{
    auto *texts = static_cast<QVBoxLayout *>(m_titleBox->layout());
    // The hidden title still names the tile's trailing control for accessibility.
    if (const QVariant title = widget->property("title"); title.isValid())
        setTitle(title.toString());
    // With the tile as context object the connection ends when either side is destroyed, so the
    // lambda's pointers stay valid whenever it runs.
    if (auto *helpful = qobject_cast<HelpfulTitle *>(widget))
        connect(helpful, &HelpfulTitle::textsChanged, this,
                [this, helpful] { setTitle(helpful->title()); });
    m_title->hide();
    // Index 0 puts the widget above the subtitle; the hidden label takes no room in the layout.
    texts->insertWidget(0, widget);
}

void ListTile::setTitle(const QString &text)
{
    m_title->setText(text);
    if (auto *button = qobject_cast<QAbstractButton *>(m_trailing);
        button && m_trailingNamedByTitle)
        button->setAccessibleName(text);
    refreshFocus();
}

void ListTile::setSubtitle(const QString &text)
{
    m_subtitle->setText(text);
    m_subtitle->setVisible(!text.isEmpty());
}

void ListTile::refreshLeading()
{
    if (!m_leading)
        return;
    m_leading->setPixmap(Icons::pixmap(m_leadingIcon, Theme::current().colors.onSurfaceVariant, 24,
                                       devicePixelRatioF(), layoutDirection()));
}

// A checkable button is clicked first, so slots of clicked() already see its new state. A button
// that is not checkable is left alone, and a disabled one ignores click(), yet clicked() is still
// emitted.
void ListTile::activate()
{
    if (auto *button = qobject_cast<QAbstractButton *>(m_trailing); button && button->isCheckable())
        button->click();
    emit clicked();
}

void ListTile::paintEvent(QPaintEvent *)
{
    // Qt sets this attribute on the window once the keyboard has moved the focus, so a tile
    // focused by a mouse click keeps no highlight.
    const bool keyboardFocus = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
    if (!m_clickable || (!m_hover && !m_pressed && !keyboardFocus))
        return;
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_pressed ? theme.pressedTint : theme.hoverTint);
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), theme.radii.button,
                      theme.radii.button);
}

void ListTile::mousePressEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void ListTile::mouseReleaseEvent(QMouseEvent *event)
{
    // m_pressed was set by a left press on a clickable tile. It is cleared before activate() runs,
    // and a release outside the tile cancels the click.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (wasPressed && rect().contains(event->position().toPoint()))
        activate();
    QWidget::mouseReleaseEvent(event);
}

void ListTile::keyPressEvent(QKeyEvent *event)
{
    // Returning without the base class keeps the event accepted, so the key does not travel on to
    // the parent. Keys that a trailing button ignores also arrive here, since the tile is its
    // parent.
    if (m_clickable && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                        event->key() == Qt::Key_Enter)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ListTile::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void ListTile::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void ListTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icon's pixmap has the theme colour and reading direction baked in, so either change
    // needs a new one.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange)
        refreshLeading();
}
