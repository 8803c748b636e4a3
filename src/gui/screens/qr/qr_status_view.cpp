/*
 * Builds a fixed column of icon, title, body and button, which showStatus fills and shows; a
 * button click is passed on as the activated signal, so the owner decides what it does.
 */
#include "screens/qr/qr_status_view.h"

#include "widgets/filled_button.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"

#include <QVBoxLayout>

QrStatusView::QrStatusView(QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconLabel(QString(), 56, Inks::muted))
    , m_title(new Label(QString(), Label::Style::titleLarge))
    , m_body(new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted))
    , m_button(new FilledButton)
{
    setObjectName(QStringLiteral("qr_status"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The alignment keeps the icon at its own size in the middle; the texts and the button are
    // added without one and so take the full width of the column.
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_title->setObjectName(QStringLiteral("qr_status_title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    column->addSpacing(8);
    m_body->setObjectName(QStringLiteral("qr_status_body"));
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    column->addWidget(m_body);
    column->addSpacing(24);
    m_button->setObjectName(QStringLiteral("qr_status_button"));
    column->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &QrStatusView::activated);
}

void QrStatusView::showStatus(const QString &icon, Ink ink, const QString &title,
                              const QString &body, const QString &button)
{
    m_icon->setIcon(icon, ink);
    m_title->setText(title);
    m_body->setText(body);
    m_button->setText(button);
    // Clears the hidden flag, so a view its owner hid comes back with the new texts; it appears on
    // screen once its parents are shown too.
    QWidget::show();
}
