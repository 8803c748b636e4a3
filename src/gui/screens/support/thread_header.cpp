/*
 * Lays out a ticket's title, status chip and divider in one column. The widgets are built once;
 * setTicket then only rewrites the title, composed by titleFor, and the chip's status, so the same
 * header can take a changed ticket after every reload.
 */
#include "screens/support/thread_header.h"

#include "screens/support/status_chip.h"
#include "theme/theme.h"
#include "widgets/divider.h"
#include "widgets/label.h"

#include <QVBoxLayout>

ThreadHeader::ThreadHeader(QWidget *parent)
    : QWidget(parent)
    , m_title(new Label({}, Label::Style::titleMedium))
    , m_chip(new StatusChip)
{
    setObjectName(QStringLiteral("thread_header"));
    QFont bold = m_title->font();
    bold.setWeight(QFont::Bold);
    m_title->setFont(bold);
    m_title->setObjectName(QStringLiteral("thread_header_title"));
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const Spacing &s = Theme::current().spacing;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.sm);
    column->addWidget(m_title);
    // Leading alignment keeps the chip from stretching across the column.
    column->addWidget(m_chip, 0, Qt::AlignLeading);
    column->addSpacing(s.xs);
    column->addWidget(new Divider);
}

QString ThreadHeader::titleFor(const SupportTicketSummary &ticket)
{
    // Ticket 42 with the subject "No connection" reads "#42 — No connection".
    return u'#' + QString::number(ticket.number) + QStringLiteral(" \u2014 ") + ticket.subject;
}

void ThreadHeader::setTicket(const SupportTicketSummary &ticket)
{
    m_title->setText(titleFor(ticket));
    m_chip->setStatus(ticket.status);
}
