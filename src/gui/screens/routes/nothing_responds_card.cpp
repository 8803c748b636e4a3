/*
 * Shows an error-tinted card with a message and a refresh button, and passes the click on as
 * refreshRequested without refreshing anything itself. The owner reports progress through setBusy,
 * which swaps the button's icon and text for a busy mark; retranslate() then sets the texts to fit
 * that state.
 */
#include "screens/routes/nothing_responds_card.h"

#include "l10n/app_localizations.h"
#include "screens/routes/icon_mark.h"
#include "screens/support/button_busy_mark.h"
#include "theme/theme.h"
#include "widgets/filled_button.h"
#include "widgets/label.h"
#include "widgets/tinted_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

NothingRespondsCard::NothingRespondsCard(QWidget *parent)
    : QWidget(parent)
    , m_text(new Label({}, Label::Style::titleSmall, Label::Tone::error))
    , m_button(new FilledButton)
    , m_mark(nullptr)
{
    setObjectName(QStringLiteral("nothing_responds_card"));
    m_text->setObjectName(QStringLiteral("nothing_responds_text"));
    m_text->setWordWrap(true);
    m_button->setObjectName(QStringLiteral("nothing_responds_refresh"));
    m_button->setTone(KitButton::Tone::error);
    m_button->setIconName(QStringLiteral("refresh"));
    m_mark = new ButtonBusyMark(m_button);
    auto *icon = new IconMark(QStringLiteral("cloud_off"), 24);
    icon->setInk(Inks::error);

    const Spacing &s = Theme::current().spacing;
    auto *box = new TintedBox(Inks::error, 0.12, Theme::current().radii.card);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(s.lg, s.md, s.lg, s.md);
    column->setSpacing(s.md);
    auto *row = new QHBoxLayout;
    row->setSpacing(s.md);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    column->addLayout(row);
    column->addWidget(m_button, 0, Qt::AlignLeading);
    connect(m_button, &QPushButton::clicked, this, &NothingRespondsCard::refreshRequested);
    // Puts the button, the mark and the texts into their idle state through the same path later
    // changes take.
    setBusy(false);
}

void NothingRespondsCard::setBusy(bool busy)
{
    // Repeated calls with the same value are cheap, which matters as the owner calls this on each
    // rebuild. m_shownOnce lets the constructor's call through even though the value may not
    // differ.
    if (busy == m_busy && m_shownOnce)
        return;
    m_shownOnce = true;
    m_busy = busy;
    m_button->setEnabled(!busy);
    m_button->setIconName(busy ? QString() : QStringLiteral("refresh"));
    m_mark->setVisible(busy);
    retranslate();
}

void NothingRespondsCard::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_text->setText(texts->hmNoServerResponds());
    m_button->setText(m_busy ? QString() : texts->hmRefreshServers());
    // The accessible name stays while the visible text is empty, so a screen reader can still name
    // the busy button.
    m_button->setAccessibleName(texts->hmRefreshServers());
    // Without text and icon the button would shrink, so the mark's width is reserved while busy; 0
    // lifts that again.
    m_button->setMinimumWidth(m_busy ? m_mark->neededWidth() : 0);
}

void NothingRespondsCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
