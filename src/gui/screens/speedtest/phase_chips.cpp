/*
 * Shows three chips in a row, for latency, download and upload, each with a spinner, a check mark
 * and a text. The constructor builds them, then fills in the texts and the first states. After
 * that setStates() changes only the look and retranslate() only the words, so neither undoes the
 * other. Names, states and labels are matched by index, so their order must stay the same
 * everywhere.
 */
#include "screens/speedtest/phase_chips.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/progress_indicator.h"
#include "widgets/tinted_box.h"

#include <QEvent>
#include <QHBoxLayout>

namespace {
// Must have an entry for each element of m_items, as the constructor indexes it with the same
// counter.
const std::array<const char *, 3> kNames{"chip_latency", "chip_download", "chip_upload"};
}

PhaseChips::PhaseChips(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("phase_chips"));
    const Theme &theme = Theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme.spacing.sm);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        auto *box = new TintedBox(Inks::muted, 0.10, 16);
        box->setObjectName(QString::fromLatin1(kNames[i]));
        auto *inner = new QHBoxLayout(box);
        inner->setContentsMargins(theme.spacing.md, theme.spacing.xs, theme.spacing.md,
                                  theme.spacing.xs);
        inner->setSpacing(theme.spacing.xs);
        item.box = box;
        item.spinner = new ProgressIndicator(14);
        item.check = new IconLabel(QStringLiteral("check"), 16, Inks::primary);
        item.text = new Label(QString(), Label::Style::labelMedium, Label::Tone::muted);
        // The text takes its name from its box, as in "chip_latency_text".
        item.text->setObjectName(box->objectName() + QStringLiteral("_text"));
        inner->addWidget(item.spinner);
        inner->addWidget(item.check);
        inner->addWidget(item.text);
        row->addWidget(box);
    }
    // The stretch takes the spare width, so the chips stay together at the leading edge.
    row->addStretch(1);
    retranslate();
    // The empty braces give each chip the zero value of the enum. The call is needed because the
    // spinner and the check mark are both unhidden after construction.
    setStates({});
}

void PhaseChips::setStates(const std::array<SpeedTestScreenRules::Chip, 3> &states)
{
    using Chip = SpeedTestScreenRules::Chip;
    m_states = states;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        const Chip state = states[i];
        // The spinner and the check mark exclude each other, and an idle chip shows neither.
        // Active and done share the primary colour, so only the icon tells them apart.
        item.spinner->setVisible(state == Chip::active);
        item.check->setVisible(state == Chip::done);
        item.text->setTone(state == Chip::idle ? Label::Tone::muted : Label::Tone::primary);
        // The cast holds because the constructor puts nothing but a TintedBox into item.box;
        // another kind of box there would break it.
        static_cast<TintedBox *>(item.box)->setInk(state == Chip::idle ? Inks::muted
                                                                       : Inks::primary);
        // Leaves the state readable from outside as a plain number under the name "chipState".
        item.box->setProperty("chipState", int(state));
    }
}

void PhaseChips::retranslate()
{
    const auto texts = AppLocalizations::current();
    // Same order as kNames: latency, download, upload.
    const std::array<QString, 3> labels{texts->speedTestLatency(), texts->speedTestDownload(),
                                        texts->speedTestUpload()};
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i].text->setText(labels[i]);
}

void PhaseChips::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
