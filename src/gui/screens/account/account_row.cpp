/*
 * Lays out a leading icon, a column of up to three texts and an optional trailing widget, and
 * makes the whole row act as a button when it is clickable. Mouse and keyboard both end in
 * clicked(). The event handlers record hover and press and ask for a repaint, and paintEvent()
 * draws the highlight from that state. refreshFocus() derives the tab stop and the accessible
 * name, so setters that change the title, the trailing widget or clickability call it.
 */
#include "screens/account/account_row.h"

#include "screens/signin/reading_alignment.h"
#include "theme/theme.h"
#include "widgets/icon_label.h"
#include "widgets/keyboard_focus.h"
#include "widgets/progress_indicator.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kIcon = 24;
constexpr int kRing = 20;
} // namespace

AccountRow::AccountRow(const QString &icon, Ink iconInk, QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
    , m_icon(new IconLabel(icon, kIcon, iconInk))
    , m_progress(new ProgressIndicator(kRing))
    , m_title(new Label(QString(), Label::Style::titleSmall))
    , m_subtitle(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
    , m_detail(new Label(QString(), Label::Style::bodySmall, Label::Tone::muted))
{
    const Spacing &s = Theme::current().spacing;
    m_row->setContentsMargins(s.lg, s.md, s.lg, s.md);
    m_row->setSpacing(s.lg);
    // Each part is placed before it is filled: a widget moved under a new parent is styled
    // again, all that is in it too.
    auto *lead = new QWidget;
    m_row->addWidget(lead, 0, Qt::AlignVCenter);
    // The fixed slot is as large as the icon and holds the smaller ring too, so the texts do not
    // shift when one replaces the other.
    lead->setFixedSize(kIcon, kIcon);
    auto *leadLayout = new QHBoxLayout(lead);
    leadLayout->setContentsMargins(0, 0, 0, 0);
    m_progress->hide();
    leadLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    leadLayout->addWidget(m_progress, 0, Qt::AlignCenter);

    auto *texts = new QWidget;
    m_row->addWidget(texts, 1);
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.xxs);
    m_title->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    m_detail->setWordWrap(true);
    m_subtitle->hide();
    m_detail->hide();
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    column->addWidget(m_detail);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    alignTexts();
}

void AccountRow::alignTexts()
{
    // Latin names, addresses and user agents stay on the reading side of a right-to-left
    // language.
    for (Label *label : {m_title, m_subtitle, m_detail})
        label->setAlignment(readingAlignment());
}

void AccountRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The alignment is worked out for one direction, so it must be set again when that changes.
    if (event->type() == QEvent::LayoutDirectionChange)
        alignTexts();
}

void AccountRow::setTitle(const QString &text)
{
    m_title->setText(text);
    // The title doubles as the accessible name.
    refreshFocus();
}

void AccountRow::setTitleTone(Label::Tone tone)
{
    m_title->setTone(tone);
}

void AccountRow::setSubtitle(const QString &text)
{
    m_subtitle->setText(text);
    m_subtitle->setVisible(!text.isEmpty());
}

void AccountRow::setDetail(const QString &text)
{
    m_detail->setText(text);
    m_detail->setVisible(!text.isEmpty());
}

void AccountRow::setTrailing(QWidget *widget)
{
    // The row disposes of its former trailing widget, so the one handed in must be a different
    // one, or null for none. Deferred deletion lets the old widget finish a signal it may be in
    // the middle of.
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = widget;
    if (widget)
        m_row->addWidget(widget, 0, Qt::AlignVCenter);
    refreshFocus();
}

void AccountRow::setChevron()
{
    auto *chevron = new IconLabel(QStringLiteral("chevron_right"), 20, Inks::muted);
    chevron->setObjectName(QStringLiteral("chevron"));
    setTrailing(chevron);
    setClickable(true);
}

void AccountRow::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    refreshFocus();
}

void AccountRow::setBusy(bool busy)
{
    m_busy = busy;
    // Icon and ring take turns in the slot. Being busy does not block clicks; the caller has to
    // disable the row for that.
    m_icon->setVisible(!busy);
    m_progress->setVisible(busy);
}

void AccountRow::setIcon(const QString &icon, Ink ink)
{
    m_icon->setIcon(icon, ink);
    m_progress->setInk(ink);
}

void AccountRow::refreshFocus()
{
    // A row with a button at its end leaves the tab stop and the name to that button, so that the
    // keyboard does not stop twice. With no trailing widget the cast gives null and a clickable
    // row is its own stop.
    const bool ownStop = m_clickable && !qobject_cast<QAbstractButton *>(m_trailing);
    setFocusPolicy(ownStop ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(ownStop ? m_title->text() : QString());
}

void AccountRow::paintEvent(QPaintEvent *)
{
    // The property alone is not enough: the row must hold the focus as well.
    const bool keyboardFocus = property("keyboardFocus").toBool() && hasFocus();
    if (!m_clickable || !isEnabled() || (!m_hover && !m_pressed && !keyboardFocus))
        return;
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (keyboardFocus) {
        p.setPen(QPen(theme.colors.primary, 2));
        p.setBrush(theme.hoverTint);
    } else {
        p.setPen(Qt::NoPen);
        // A press outranks hover, and the keyboard focus branch above outranks both.
        p.setBrush(m_pressed ? theme.pressedTint : theme.hoverTint);
    }
    // The inset keeps the 2 pixel outline inside the widget: the pen is centred on the edge and
    // reaches 1 pixel outwards. A row of 300 by 56 gets a shape of 296 by 52.
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), theme.radii.button,
                      theme.radii.button);
}

void AccountRow::mousePressEvent(QMouseEvent *event)
{
    if (m_clickable && isEnabled() && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void AccountRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is cleared before the signal, so a slot that opens a dialog does not leave the row
    // looking pressed.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // A click needs a press that began here and a release inside the row; dragging off cancels it.
    // The event is still passed on after the signal, so a slot must not delete the row on the
    // spot.
    if (wasPressed && isEnabled() && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void AccountRow::keyPressEvent(QKeyEvent *event)
{
    if (m_clickable && isEnabled() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter)) {
        emit clicked();
        // Returning without the base call keeps the key from travelling on to the parent widget.
        return;
    }
    QWidget::keyPressEvent(event);
}

void AccountRow::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void AccountRow::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void AccountRow::focusInEvent(QFocusEvent *event)
{
    // The mark is updated before the repaint is requested, as paintEvent() reads the property to
    // choose the outline.
    markKeyboardFocus(this, event);
    update();
    QWidget::focusInEvent(event);
}

void AccountRow::focusOutEvent(QFocusEvent *event)
{
    markKeyboardFocus(this, event);
    update();
    QWidget::focusOutEvent(event);
}
