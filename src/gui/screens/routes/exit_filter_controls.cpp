/*
 * Edits an exit filter through a mode selector, a chip per country and a row for the home country.
 * Each edit takes the current filter, derives a changed copy and passes it to produce, which
 * stores it, refreshes the widgets and emits it. The widgets are thus set from the filter after
 * each edit, and m_filter stays the one source of what they show. setFilter takes the same path
 * without the signal, so an owner can hand a produced filter back without starting a loop.
 */
#include "screens/routes/exit_filter_controls.h"

#include "l10n/app_localizations.h"
#include "screens/routes/country_picker.h"
#include "screens/routes/icon_mark.h"
#include "screens/routes/route_colors.h"
#include "screens/routes/row_button.h"
#include "theme/theme.h"
#include "util/async.h"
#include "widgets/chip.h"
#include "widgets/divider.h"
#include "widgets/flow_layout.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/segmented_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The selector's segments, in order.
constexpr AutoExitFilterMode kModes[] = {AutoExitFilterMode::any, AutoExitFilterMode::allowlist,
                                         AutoExitFilterMode::blocklist};

// Maps a mode to its segment, the reverse of the lookup in the selectionChanged handler: allowlist
// gives 1. Both go through kModes, so the order of the labels in retranslate has to match that
// array. A mode not found there falls back to the first segment.
int indexOf(AutoExitFilterMode mode)
{
    for (int i = 0; i < 3; ++i)
        if (kModes[i] == mode)
            return i;
    return 0;
}
} // namespace

ExitFilterControls::ExitFilterControls(AutoRoutingPref filter, QList<LocationCountry> countries,
                                       QWidget *parent)
    : QWidget(parent)
    , m_filter(std::move(filter))
    , m_countries(std::move(countries))
    , m_subtitle(new Label({}, Label::Style::bodyMedium, Label::Tone::muted))
    , m_modes(new SegmentedButton({QString(), QString(), QString()}))
    , m_pickLabel(new Label({}, Label::Style::labelLarge))
    , m_chipBox(new QWidget)
    , m_homeRow(new RowButton)
    , m_homeTitle(new Label({}, Label::Style::bodyMedium))
    , m_homeHint(new Label({}, Label::Style::bodySmall, Label::Tone::muted))
    , m_homeValue(new Label({}, Label::Style::labelLarge))
{
    setObjectName(QStringLiteral("exit_filter_controls"));
    m_subtitle->setObjectName(QStringLiteral("exit_filter_subtitle"));
    m_subtitle->setWordWrap(true);
    m_modes->setObjectName(QStringLiteral("exit_filter_mode"));
    m_pickLabel->setObjectName(QStringLiteral("exit_filter_countries_label"));
    m_homeRow->setObjectName(QStringLiteral("exit_filter_home_row"));
    m_homeTitle->setObjectName(QStringLiteral("exit_filter_home_title"));
    m_homeTitle->setWordWrap(true);
    m_homeHint->setObjectName(QStringLiteral("exit_filter_home_hint"));
    m_homeHint->setWordWrap(true);
    m_homeValue->setObjectName(QStringLiteral("exit_filter_home_value"));

    const Spacing &s = Theme::current().spacing;
    auto *flow = new FlowLayout(m_chipBox, s.sm, s.sm);
    flow->setContentsMargins(0, 0, 0, 0);
    // Chips are appended in the order of m_countries, and refresh pairs the two lists by index.
    // Neither list may be reordered or resized alone afterwards.
    for (const LocationCountry &country : std::as_const(m_countries)) {
        auto *chip = new Chip(country.code.toUpper());
        chip->setObjectName(QStringLiteral("exit_filter_chip_") + country.code.toLower());
        chip->setCheckable(true);
        const QString code = country.code;
        // The handler reads m_filter at the time of the click, so successive clicks build on each
        // other. It listens to clicked rather than toggled because refresh calls setChecked, which
        // emits toggled and would feed back into produce.
        connect(chip, &QAbstractButton::clicked, this,
                [this, code] { produce(_toggleCountry(m_filter, code)); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }

    auto *entry = new IconMark(QStringLiteral("route"), 20);
    auto *chevron = new IconMark(QStringLiteral("chevron_right"), 20);
    auto *homeLine = new QHBoxLayout(m_homeRow);
    homeLine->setContentsMargins(s.sm, s.sm, s.xs, s.sm);
    homeLine->setSpacing(s.md);
    homeLine->addWidget(entry, 0, Qt::AlignVCenter);
    auto *homeTexts = new QVBoxLayout;
    homeTexts->setSpacing(s.xxs);
    homeTexts->addWidget(m_homeTitle);
    homeTexts->addWidget(m_homeHint);
    homeLine->addLayout(homeTexts, 1);
    homeLine->addWidget(m_homeValue, 0, Qt::AlignVCenter);
    homeLine->addWidget(chevron, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.md);
    column->addWidget(m_subtitle);
    column->addWidget(m_modes);
    column->addWidget(m_pickLabel);
    column->addWidget(m_chipBox);
    column->addWidget(new Divider);
    column->addWidget(m_homeRow);

    connect(m_modes, &SegmentedButton::selectionChanged, this, [this](int index) {
        AutoRoutingPref::Changes change;
        // The bound keeps the index inside the three entries of kModes: 1 gives allowlist, and an
        // index of -1 would be read as 0.
        change.mode = kModes[qBound(0, index, 2)];
        produce(m_filter.copyWith(change));
    });
    connect(m_homeRow, &QAbstractButton::clicked, this,
            [this] { startDetached(_pickHome(), QStringLiteral("[exit filter] home country")); });
    orderFocus({m_modes, m_chipBox, m_homeRow});
    retranslate();
    refresh();
}

AutoRoutingPref ExitFilterControls::_toggleCountry(const AutoRoutingPref &filter,
                                                   const QString &code)
{
    QStringList set = filter.countries();
    const QString lower = code.toLower();
    // With "de" and "fr" in the set, "FR" leaves "de", and "US" gives "de", "fr", "us". The code
    // is lower-cased first because the lookup is case-sensitive.
    if (set.contains(lower))
        set.removeAll(lower);
    else
        set.append(lower);
    AutoRoutingPref::Changes change;
    change.countries = set;
    return filter.copyWith(change);
}

QCoro::Task<void> ExitFilterControls::_pickHome()
{
    // The widget can be destroyed while the picker is open. The guarded pointer lives in the
    // coroutine's frame and has to be tested after the await, before any member is touched.
    QPointer<ExitFilterControls> self(this);
    QCoro::Task<std::optional<QString>> asking =
        showCountryPicker(this, m_countries, m_filter.homeCountry());
    const std::optional<QString> picked = co_await std::move(asking);
    if (!self || !picked)
        co_return;
    AutoRoutingPref::Changes change;
    // An empty code means the user chose "not set", which goes through its own flag; a null
    // result, the cancel, has already returned above.
    if (picked->isEmpty())
        change.clearHomeCountry = true;
    else
        change.overrideHomeCountry = *picked;
    // m_filter is read after the await, so the home country is applied to the filter as it stands
    // then, including edits that arrived while the picker was open.
    produce(m_filter.copyWith(change));
}

void ExitFilterControls::produce(const AutoRoutingPref &filter)
{
    // The new filter is stored before the signal goes out, so a receiver that calls filter()
    // already gets the new value.
    setFilter(filter);
    emit produced(filter);
}

void ExitFilterControls::setFilter(const AutoRoutingPref &filter)
{
    m_filter = filter;
    refresh();
}

void ExitFilterControls::refresh()
{
    m_modes->setSelectedIndex(indexOf(m_filter.mode()));
    const bool listed = m_filter.mode() != AutoExitFilterMode::any;
    m_pickLabel->setVisible(listed);
    // Mode any hides the chips but leaves the filter's countries alone, and the box also stays
    // hidden in the list modes when there are no countries to offer.
    m_chipBox->setVisible(listed && !m_chips.isEmpty());
    const QStringList &set = m_filter.countries();
    // The chips are set even while hidden, so they are right as soon as a list mode shows them. A
    // click has already flipped its own chip; this brings it in line with the filter.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(set.contains(m_countries.at(i).code.toLower()));
    const std::optional<QString> home = m_filter.homeCountry();
    m_homeValue->setTone(home ? Label::Tone::good : Label::Tone::muted);
    // The home value's text depends on the filter as well as the language, so a filter change has
    // to run this too.
    retranslate();
}

void ExitFilterControls::retranslate()
{
    const auto texts = AppLocalizations::of(this);
    if (!texts)
        return;
    m_subtitle->setText(texts->rtAutoFilterSubtitle());
    m_modes->setLabels(
        {texts->rtAutoFilterAny(), texts->rtAutoFilterAllow(), texts->rtAutoFilterBlock()});
    m_pickLabel->setText(texts->rtAutoFilterPickCountries());
    m_homeTitle->setText(texts->rtHomeCountryLabel());
    m_homeHint->setText(texts->rtHomeCountryHint());
    const std::optional<QString> home = m_filter.homeCountry();
    m_homeValue->setText(home ? home->toUpper() : texts->rtHomeCountryUnset());
    m_homeRow->setAccessibleName(texts->rtHomeCountryLabel());
    // The description reads the value label back, so that label's text has to be set first.
    m_homeRow->setAccessibleDescription(m_homeValue->text() + QStringLiteral(", ") +
                                        texts->rtHomeCountryHint());
}

void ExitFilterControls::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    retranslate();
}

void ExitFilterControls::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
