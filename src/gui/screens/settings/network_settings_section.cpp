/*
 * Shows the tunnel's DNS and IPv6 settings in one card and passes the user's changes on to the
 * tunnel holder. The holder's change signal leads to refresh(), which reads the upstream, the IPv6
 * flag and the tunnel state afresh. The IPv6 row is locked while the tunnel is connecting or
 * connected. The DNS row opens a sheet that answers with an int for a preset or a string for a
 * typed resolver, and the type of the answer decides how the upstream is found.
 */
#include "screens/settings/network_settings_section.h"

#include "l10n/app_localizations.h"
#include "lock/lock_provider.h"
#include "routing/split_tunnel_provider.h"
#include "screens/settings/choice_sheet.h"
#include "screens/settings/settings_tile.h"
#include "screens/signin/reading_alignment.h"
#include "theme/theme.h"
#include "tunnel/dns_choice.h"
#include "tunnel/dns_presets.h"
#include "tunnel/tunnel_provider.h"
#include "util/async.h"
#include "widgets/bottom_sheet.h"
#include "widgets/card.h"
#include "widgets/divider.h"
#include "widgets/icon_button.h"
#include "widgets/icon_label.h"
#include "widgets/keyboard_focus.h"
#include "widgets/label.h"
#include "widgets/switch.h"
#include "widgets/text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The icon of each preset row, in the presets' order.
const QStringList kPresetIcons{QStringLiteral("flash"), QStringLiteral("globe"),
                               QStringLiteral("shield"), QStringLiteral("visibility_off")};

// The case numbers are positions in DnsPresets::all(), so that list, kPresetIcons and this switch
// have to keep the same order. An index without a case of its own falls to the last label: a fifth
// preset, at index 4, would need a case here and an entry in kPresetIcons, whose value(4) is an
// empty string.
QString presetRowLabel(const AppLocalizations &texts, int index)
{
    switch (index) {
    case 0:
        return texts.dnsCloudflare();
    case 1:
        return texts.dnsGoogle();
    case 2:
        return texts.dnsQuad9();
    default:
        return texts.dnsAdguard();
    }
}
} // namespace

// `tunnel` is kept by reference and must outlive the section. The tiles are created without a
// parent and adopted when the card's body takes them. Their texts and values first arrive through
// retranslate() near the end.
NetworkSettingsSection::NetworkSettingsSection(TunnelProvider &tunnel, QWidget *parent)
    : QFrame(parent)
    , m_tunnel(tunnel)
    , m_dns(new SettingsTile(SettingsTile::Kind::link, QStringLiteral("settings_dns"),
                             QStringLiteral("dns")))
    , m_ipv6(new SettingsTile(SettingsTile::Kind::toggle, QStringLiteral("settings_ipv6"),
                              QStringLiteral("cloud_off")))
{
    setObjectName(QStringLiteral("network_settings_section"));
    const Theme &theme = Theme::current();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The card is placed before its rows, so that they are styled once.
    auto *card = new Card;
    outer->addWidget(card);
    card->body()->setContentsMargins(0, theme.spacing.xs, 0, theme.spacing.xs);
    card->body()->setSpacing(0);
    card->body()->addWidget(m_dns);
    card->body()->addWidget(new Divider);
    card->body()->addWidget(m_ipv6);

    connect(m_dns, &SettingsTile::activated, this,
            [this] { startDetached(_showDnsPicker(), QStringLiteral("DNS picker")); });
    connect(m_ipv6, &SettingsTile::toggled, this, [this](bool on) {
        // The switch shows the holder; a change while the tunnel runs is refused.
        refresh();
        // The state is read again at the flip, because the row's enabled look dates from the last
        // refresh. `on` still holds the user's wish after refresh() has put the switch back to the
        // holder's value.
        const TunnelState state = m_tunnel.state();
        if (state == TunnelState::connected || state == TunnelState::connecting)
            return;
        startDetached(m_tunnel.setDisableIPv6(on), QStringLiteral("IPv6 switch"));
    });
    connect(&m_tunnel, &TunnelProvider::changed, this, &NetworkSettingsSection::refresh);
    retranslate();
    // The DNS row's stops go before the IPv6 row's, the order of the card from top to bottom.
    QList<QWidget *> stops = m_dns->focusStops();
    stops.append(m_ipv6->focusStops());
    ::orderFocus(stops);
}

// Only the texts that depend on the language alone are set here. The IPv6 row's description also
// depends on the tunnel state, so refresh() sets it.
void NetworkSettingsSection::retranslate()
{
    const auto texts = AppLocalizations::current();
    m_dns->setTexts(texts->dns(), texts->dnsDesc(), texts->helpDnsBody(), texts->helpDnsWhen());
    refresh();
}

void NetworkSettingsSection::refresh()
{
    const auto texts = AppLocalizations::current();
    m_dns->setValue(DnsChoice::label(m_tunnel.dnsUpstream()));
    const TunnelState state = m_tunnel.state();
    // Connecting counts as locked just like connected, the same condition the toggle handler
    // tests; a change to one has to be made in the other.
    const bool locked = state == TunnelState::connected || state == TunnelState::connecting;
    m_ipv6->setTexts(texts->disableIPv6(),
                     locked ? texts->disableIPv6LockedHint() : texts->disableIPv6Desc(),
                     texts->helpDisableIpv6Body(), texts->helpDisableIpv6When());
    m_ipv6->setChecked(m_tunnel.disableIPv6());
    m_ipv6->setToggleEnabled(!locked);
}

void NetworkSettingsSection::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Builds the sheet, waits until it closes, then maps the answer to an upstream. The sheet's
// widgets may be gone after the wait, so from there on only the answer, the preset list and `self`
// are used.
QCoro::Task<void> NetworkSettingsSection::_showDnsPicker()
{
    const auto texts = AppLocalizations::current();
    const Theme &theme = Theme::current();
    const QList<DnsPreset> &presets = DnsPresets::all();
    // A row is checked only when its position equals this index, so a value outside the list
    // leaves all presets unchecked.
    const int current = DnsChoice::presetIndex(m_tunnel.dnsUpstream());
    QList<ChoiceRow> rows;
    for (int i = 0; i < int(presets.size()); ++i)
        rows.append({presetRowLabel(*texts, i),
                     QStringLiteral("dns_preset_") + presets.at(i).key,
                     i == current,
                     kPresetIcons.value(i),
                     {}});
    QWidget *content = ChoiceSheet::content(QStringLiteral("dns_sheet"), texts->dns(), rows, this);
    QVBoxLayout *column = ChoiceSheet::column(content);
    column->addWidget(new Divider);

    // Placed before it is filled, so that its controls are styled once.
    auto *custom = new QWidget;
    column->addWidget(custom);
    custom->setObjectName(QStringLiteral("dns_custom_row"));
    auto *row = new QHBoxLayout(custom);
    row->setContentsMargins(theme.spacing.lg, theme.spacing.md, theme.spacing.lg, theme.spacing.md);
    row->setSpacing(theme.spacing.md);
    row->addWidget(new IconLabel(QStringLiteral("tag"), 22, Inks::muted), 0, Qt::AlignBottom);
    auto *fieldColumn = new QVBoxLayout;
    row->addLayout(fieldColumn, 1);
    fieldColumn->setSpacing(theme.spacing.xxs);
    auto *caption = new Label(texts->dnsCustom(), Label::Style::labelMedium, Label::Tone::muted);
    caption->setAlignment(readingAlignment());
    fieldColumn->addWidget(caption);
    auto *field = new TextField(texts->dnsCustomHint());
    field->setObjectName(QStringLiteral("dns_custom_field"));
    field->setAccessibleName(texts->dnsCustom());
    field->setAccessibleDescription(texts->dnsCustomHint());
    fieldColumn->addWidget(field);
    auto *apply = new IconButton(QStringLiteral("check"), texts->dnsCustom());
    apply->setObjectName(QStringLiteral("dns_custom_apply"));
    row->addWidget(apply, 0, Qt::AlignBottom);

    // Both submit the typed resolver; a blank field only closes the sheet.
    const auto submit = [content, field] {
        // The text goes out as a QString, which is how the code after the wait tells a typed
        // resolver from a preset's int.
        if (BottomSheet *sheet = BottomSheet::of(content))
            sheet->close(QVariant::fromValue(field->text()));
    };
    connect(field, &QLineEdit::returnPressed, content, submit);
    connect(apply, &QAbstractButton::clicked, content, submit);

    // The section can be destroyed while the sheet is open; the guarded pointer turns null then
    // and the answer is dropped.
    QPointer<NetworkSettingsSection> self(this);
    auto opened = BottomSheet::open(this, content);
    const QVariant answer = co_await std::move(opened);
    if (!self || !answer.isValid())
        co_return;
    // Stays empty when there is nothing to store: customUpstream() gave no resolver, or the index
    // lies outside the presets. The type is tested first because toInt() also converts text: a
    // typed "1" would otherwise pick the preset at index 1.
    std::optional<QString> upstream;
    if (answer.typeId() == QMetaType::QString)
        upstream = DnsChoice::customUpstream(answer.toString());
    else if (const int index = answer.toInt(); index >= 0 && index < presets.size())
        upstream = presets.at(index).address;
    // The store runs detached, so the picker's task ends without waiting for it.
    if (upstream)
        startDetached(self->m_tunnel.setDnsUpstream(*upstream), QStringLiteral("DNS upstream"));
}
