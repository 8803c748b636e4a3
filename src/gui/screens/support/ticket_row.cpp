/*
 * Draws one ticket as a clickable card whose child labels hold the texts, while the card, its
 * tints and the badge's background are painted by the row itself. setTicket stores the ticket and
 * the reference time, then fills badge, chip, time and title. The stored copies let a language
 * change reword the time and a resize cut the title anew without the caller's help. Hover and
 * focus handlers only record their state and request a repaint, and paintEvent turns it into
 * colours.
 */
#include "screens/support/ticket_row.h"

#include "l10n/app_localizations.h"
#include "l10n/human_delta.h"
#include "screens/support/status_chip.h"
#include "theme/theme.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {
constexpr int kBadge = 44;
constexpr int kTitleLines = 2;
} // namespace

TicketRow::TicketRow(QWidget *parent)
    : QAbstractButton(parent)
    , m_badge(new Label({}, Label::Style::labelSmall, Label::Tone::primary))
    , m_title(new Label({}, Label::Style::titleSmall))
    , m_chip(new StatusChip)
    , m_time(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
{
    setObjectName(QStringLiteral("ticket_row"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont bold = m_badge->font();
    bold.setWeight(QFont::Bold);
    m_badge->setFont(bold);
    m_badge->setObjectName(QStringLiteral("ticket_row_number"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumSize(kBadge, kBadge);
    m_title->setObjectName(QStringLiteral("ticket_row_title"));
    m_title->setWordWrap(true);
    m_time->setObjectName(QStringLiteral("ticket_row_time"));
    // Mouse events pass through the children, so a click or press on a label reaches the button
    // underneath.
    for (QWidget *child : std::initializer_list<QWidget *>{m_badge, m_title, m_chip, m_time})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    const Spacing &s = Theme::current().spacing;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.lg, s.md, s.lg, s.md);
    row->setSpacing(s.md);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(s.xs + 2);
    texts->addWidget(m_title);
    texts->addWidget(m_chip, 0, Qt::AlignLeading);
    row->addLayout(texts, 1);
    row->addWidget(m_time, 0, Qt::AlignTop);
}

QString TicketRow::titleFor(const SupportTicketSummary &ticket)
{
    if (!ticket.subject.isEmpty())
        return ticket.subject;
    return u'#' + QString::number(ticket.number);
}

QString TicketRow::elideToLines(const QString &text, const QFont &font, int width, int lines)
{
    if (width <= 0 || lines <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    int count = 0;
    bool more = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // One line beyond the limit proves that text is left over. With lines = 2, a text filling
        // exactly two lines ends at the invalid third line and is returned unchanged; a longer one
        // stops here with lastStart at the start of its second line.
        if (count == lines) {
            more = true;
            break;
        }
        line.setLineWidth(width);
        lastStart = line.textStart();
        ++count;
    }
    layout.endLayout();
    if (!more)
        return text;
    const QFontMetrics metrics(font);
    // The lines before the last are kept as they are; everything from lastStart on is squeezed
    // into a single line. The appended ellipsis shows the cut even if that remainder happens to
    // fit once its blanks are collapsed.
    const QString head = text.left(lastStart);
    const QString last = metrics.elidedText(
        text.mid(lastStart).simplified() + QStringLiteral(" \u2026"), Qt::ElideRight, width);
    return head + last;
}

void TicketRow::setTicket(const SupportTicketSummary &ticket, const QDateTime &now)
{
    m_ticket = ticket;
    m_now = now;
    m_badge->setText(u'#' + QString::number(ticket.number));
    // A number 20 px wide keeps the 44 px minimum, as 20 + 16 = 36; one 40 px wide widens the
    // badge to 56.
    m_badge->setMinimumWidth(
        qMax(kBadge, m_badge->fontMetrics().horizontalAdvance(m_badge->text()) + 16));
    m_chip->setStatus(ticket.status);
    // Runs after badge and chip are set, because the accessible description is read back from
    // them.
    retranslate();
    fitTitle();
}

void TicketRow::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    // Blank when no translations are at hand or the ticket has no time of change; the description
    // below then leaves the time out.
    m_time->setText(texts && m_ticket.updatedAt ? humanDelta(*texts, m_now, *m_ticket.updatedAt)
                                                : QString());
    setAccessibleName(titleFor(m_ticket));
    QStringList about{m_badge->text(), m_chip->text()};
    if (!m_time->text().isEmpty())
        about.append(m_time->text());
    setAccessibleDescription(about.join(QStringLiteral(", ")));
}

void TicketRow::fitTitle()
{
    const int width = m_title->width();
    const QString full = titleFor(m_ticket);
    // Cuts from the full title each time, never from the text on display, so a wider row regains
    // words lost in a narrower one.
    m_title->setText(width > 0 ? elideToLines(full, m_title->font(), width, kTitleLines) : full);
}

void TicketRow::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The title's width is known once the row's layout has run.
    QMetaObject::invokeMethod(this, &TicketRow::fitTitle, Qt::QueuedConnection);
}

void TicketRow::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool keyboard = property("keyboardFocus").toBool();
    // Half a pixel inwards, a 1 px outline falls on whole pixels and is not clipped at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(box, theme.radii.card, theme.radii.card);
    p.fillPath(card, theme.card);
    if (isDown())
        p.fillPath(card, theme.pressedTint);
    else if (m_hover)
        p.fillPath(card, theme.hoverTint);
    p.setPen(QPen(keyboard ? theme.colors.primary : theme.colors.outlineVariant, keyboard ? 2 : 1));
    p.drawPath(card);
    // The number's badge: a circle (a pill for long numbers) in primary at 12 %.
    const QRectF badge = QRectF(m_badge->geometry());
    QPainterPath pill;
    const qreal side = qMin(badge.width(), badge.height());
    pill.addRoundedRect(badge, side / 2, side / 2);
    // Children paint after their parent, so the number appears on top of this tint.
    p.fillPath(pill, theme.selectedTint);
}

void TicketRow::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void TicketRow::keyPressEvent(QKeyEvent *event)
{
    if (clickOnEnter(this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void TicketRow::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    markKeyboardFocus(this, event);
    update();
}

void TicketRow::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    markKeyboardFocus(this, event);
    update();
}

void TicketRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void TicketRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}
