/*
 * Draws a ticket status as a coloured pill. setStatus() stores the raw status key, and
 * retranslate() derives the visible label from it, so a language change can rebuild the label
 * without the caller. The colour is looked up from the same key at paint time and therefore
 * follows the current theme.
 */
#include "screens/support/status_chip.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/label.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kPadX = 10;
constexpr int kHeight = 22;
} // namespace

StatusChip::StatusChip(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("status_chip"));
    QFont bold = Label::fontFor(Label::Style::labelSmall);
    bold.setWeight(QFont::Bold);
    setFont(bold);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusChip::setStatus(const QString &status)
{
    // An equal status is skipped only when a label is already showing; with an empty text the
    // label is built again.
    if (status == m_status && !text().isEmpty())
        return;
    m_status = status;
    retranslate();
}

QString StatusChip::labelFor(const QString &status, const AppLocalizations &texts)
{
    if (status == u"open")
        return texts.ticketStatusOpen();
    if (status == u"pending")
        return texts.ticketStatusPending();
    if (status == u"resolved")
        return texts.ticketStatusResolved();
    if (status == u"closed")
        return texts.ticketStatusClosed();
    return status;
}

QColor StatusChip::colorFor(const QString &status, const Theme &theme)
{
    if (status == u"open")
        return theme.colors.primary;
    // A theme may leave tertiary unset; pending then shares the secondary colour with resolved.
    if (status == u"pending")
        return theme.colors.tertiary.isValid() ? theme.colors.tertiary : theme.colors.secondary;
    if (status == u"resolved")
        return theme.colors.secondary;
    // Closed tickets and unknown statuses both end here.
    return theme.muted();
}

void StatusChip::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    // Without localizations the raw key is shown.
    setText(texts ? labelFor(m_status, *texts) : m_status);
    updateGeometry();
    update();
}

QSize StatusChip::sizeHint() const
{
    // A label 40 pixels wide gives a chip of 60 by 22.
    return {fontMetrics().horizontalAdvance(text()) + 2 * kPadX, kHeight};
}

void StatusChip::paintEvent(QPaintEvent *)
{
    const QColor color = colorFor(m_status, Theme::current());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes the ends full half circles: at 22 pixels the inset box is
    // 21 high and the radius 10.5.
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(pill, withOpacity(color, 0.12));
    p.setPen(color);
    p.setFont(font());
    // The label is drawn here because QLabel's own painting is not called.
    p.drawText(rect(), Qt::AlignCenter, text());
}

void StatusChip::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
