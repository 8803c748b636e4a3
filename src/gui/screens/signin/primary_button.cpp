/*
 * Lays a spinner over a filled button and keeps both in step with two flags, busy and enabled. The
 * setters store their value and call refresh(), which works out the look from all the stored
 * state, so they may come in any order. A press of the inner button leaves as clicked() only when
 * the flags allow it.
 */
#include "screens/signin/primary_button.h"

#include "theme/theme.h"
#include "widgets/filled_button.h"
#include "widgets/progress_indicator.h"

#include <QVBoxLayout>

PrimaryButton::PrimaryButton(const QString &objectName, const QString &label, int height,
                             QWidget *parent)
    : QWidget(parent)
    , m_button(new FilledButton(label))
    , m_spinner(new ProgressIndicator(20, this))
    , m_label(label)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_button);
    m_button->setObjectName(objectName);
    m_button->setFixedHeight(height);
    m_button->setAccessibleName(label);
    m_spinner->hide();
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (!m_busy && m_enabled)
            emit clicked();
    });
}

void PrimaryButton::setLabel(const QString &label)
{
    m_label = label;
    m_button->setAccessibleName(label);
    refresh();
}

void PrimaryButton::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void PrimaryButton::setActionEnabled(bool enabled)
{
    m_enabled = enabled;
    refresh();
}

void PrimaryButton::refresh()
{
    // The text is only blanked here; m_label keeps it for the end of the busy state.
    m_button->setText(m_busy ? QString() : m_label);
    m_button->setEnabled(m_enabled && !m_busy);
    m_spinner->setVisible(m_busy);
    m_spinner->raise();
}

void PrimaryButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize size = m_spinner->sizeHint();
    // The spinner is in no layout, so it is centred by hand: a hint of 20 by 20 starts 10 left of
    // and 10 above the centre.
    m_spinner->setGeometry(
        QRect(rect().center() - QPoint(size.width() / 2, size.height() / 2), size));
}
