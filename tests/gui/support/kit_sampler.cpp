/*
 * Builds a single page that shows the widget kit's controls in several states, with texts from the
 * localizations and metrics and colours from the current theme. The constructor lays out the
 * frame, with navigation at the side when wide and at the bottom when narrow, and puts the result
 * of buildBody() into a scroll area between the app bar and the bottom edge. Both forms of
 * navigation take their entries from destinations(), and row() groups small controls in the body.
 * The states on show are set by hand while building; no signal is connected here.
 */
#include "support/kit_sampler.h"

#include "l10n/app_localizations.h"
#include "theme/theme.h"
#include "widgets/app_bar.h"
#include "widgets/card.h"
#include "widgets/chip.h"
#include "widgets/content_box.h"
#include "widgets/divider.h"
#include "widgets/filled_button.h"
#include "widgets/flow_layout.h"
#include "widgets/helpful_title.h"
#include "widgets/icon_button.h"
#include "widgets/icons.h"
#include "widgets/label.h"
#include "widgets/list_tile.h"
#include "widgets/navigation_bar.h"
#include "widgets/navigation_rail.h"
#include "widgets/outlined_button.h"
#include "widgets/progress_indicator.h"
#include "widgets/section_header.h"
#include "widgets/segmented_button.h"
#include "widgets/snack_bar_host.h"
#include "widgets/switch.h"
#include "widgets/text_button.h"
#include "widgets/text_field.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The order matters to the constructor, which selects by position: index 3 is the settings entry,
// matching the app bar's title. Moving an entry means changing that index too.
QList<NavigationDestination> destinations(const AppLocalizations &l)
{
    return {
        {QStringLiteral("server"), QStringLiteral("server_filled"), l.tabServers(),
         QStringLiteral("tab_servers")},
        {QStringLiteral("route"), QStringLiteral("route_filled"), l.tabRoutes(),
         QStringLiteral("tab_routes")},
        {QStringLiteral("person"), QStringLiteral("person_filled"), l.tabAccount(),
         QStringLiteral("tab_account")},
        {QStringLiteral("settings"), QStringLiteral("settings_filled"), l.tabSettings(),
         QStringLiteral("tab_settings")},
    };
}

// The box is returned without a parent, so the caller must put it in a layout or otherwise own it.
// A flow layout is used because the page has no horizontal scroll bar to reach controls that do
// not fit on one line.
QWidget *row(std::initializer_list<QWidget *> widgets, int spacing)
{
    auto *box = new QWidget;
    auto *layout = new FlowLayout(box, spacing, spacing);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return box;
}
} // namespace

KitSampler::KitSampler(bool wide, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("kit_sampler"));
    const auto l10n = AppLocalizations::of(this);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The rail is made only in the wide form and the bar only in the narrow one, so code using
    // m_rail or m_bar has to go by the same condition. The rail and its divider join the
    // horizontal layout before the column does, which puts them at the leading edge.
    if (wide) {
        m_rail = new NavigationRail(destinations(*l10n));
        m_rail->setObjectName(QStringLiteral("navigation_rail"));
        auto *brand = new Label(l10n->appTitle(), Label::Style::titleLarge);
        m_rail->setLeading(brand);
        m_rail->setBadgeCount(2, 3);
        outer->addWidget(m_rail);
        outer->addWidget(new Divider(Qt::Vertical));
    }
    // Stretch 1 gives the column the width left over by the rail; in the narrow form the column is
    // the sole item and fills the page.
    outer->addLayout(column, 1);

    auto *appBar = new AppBar(l10n->settings());
    appBar->addAction(new IconButton(QStringLiteral("qr_scanner"), l10n->scanQr()));
    appBar->addAction(
        new IconButton(QStringLiteral("magic_wand"), l10n->setupAssistantCardTitle()));
    column->addWidget(appBar);

    auto *scroll = new QScrollArea;
    // The body follows the viewport's width instead of keeping its own size hint. With the
    // horizontal bar off, content wider than the viewport could not be scrolled to with a bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the body. QScrollArea needs the widget's layout to be in
    // place before setWidget(), and buildBody() returns it already laid out.
    scroll->setWidget(buildBody());
    column->addWidget(scroll, 1);

    // The bar is added after the scroll area so that it lies below it. The scroll area's stretch
    // of 1 takes the spare height, and the bar stays at the bottom while the body scrolls.
    if (!wide) {
        m_bar = new NavigationBar(destinations(*l10n));
        m_bar->setObjectName(QStringLiteral("navigation_bar"));
        m_bar->setSelectedIndex(3);
        m_bar->setBadgeCount(2, 3);
        column->addWidget(m_bar);
    } else {
        m_rail->setSelectedIndex(3);
    }
    // The host is a child of the page but in no layout, so it takes no room from the content. The
    // inset is 80 in the narrow form, where the navigation bar occupies the bottom edge, and 0 in
    // the wide form, which has none there.
    m_snackBars = new SnackBarHost(this);
    m_snackBars->setBottomInset(wide ? 0 : 80);
}

// Runs in the middle of the constructor, before m_bar and m_snackBars are set, so it must not use
// them. The returned widget has no parent until the scroll area takes it.
QWidget *KitSampler::buildBody()
{
    const auto l10n = AppLocalizations::of(this);
    const Theme &theme = Theme::current();
    const Spacing &s = theme.spacing;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("kit_body"));
    auto *outer = new QHBoxLayout(body);
    outer->setContentsMargins(s.lg, 0, s.lg, s.xl);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.sm);
    // Wide windows keep the content to a readable column in the middle.
    auto *content = new QWidget;
    // The column is installed on `content` before it is filled, so each widget added below becomes
    // a child of `content` at once and is deleted with it.
    content->setLayout(column);
    outer->addWidget(new ContentBox(content, 720));

    // Settings-like tiles in a card: switches, help titles, a chevron.
    column->addWidget(new SectionHeader(l10n->connection()));
    auto *card = new Card;
    card->setObjectName(QStringLiteral("sample_card"));
    card->body()->setContentsMargins(0, s.xs, 0, s.xs);
    // With no spacing the dividers touch the tiles on both sides; the small top and bottom margins
    // keep the first and last tile off the card's edge.
    card->body()->setSpacing(0);
    // The title text is left empty because setTitleWidget() supplies a title with help attached.
    // The logs tile below has no help and passes its title as plain text.
    auto *killSwitch = new ListTile({}, l10n->killSwitchDesc(), QStringLiteral("shield"));
    killSwitch->setTitleWidget(new HelpfulTitle(l10n->killSwitch(), l10n->helpKillSwitchBody(),
                                                l10n->helpKillSwitchWhen()));
    auto *on = new Switch;
    on->setObjectName(QStringLiteral("sample_switch_on"));
    on->setChecked(true);
    killSwitch->setTrailing(on);
    card->body()->addWidget(killSwitch);
    card->body()->addWidget(new Divider);
    auto *autoConnect = new ListTile({}, l10n->autoConnectDesc(), QStringLiteral("power"));
    autoConnect->setTitleWidget(new HelpfulTitle(l10n->autoConnect(), l10n->helpAutoConnectBody(),
                                                 l10n->helpAutoConnectWhen()));
    auto *off = new Switch;
    off->setObjectName(QStringLiteral("sample_switch_off"));
    autoConnect->setTrailing(off);
    card->body()->addWidget(autoConnect);
    card->body()->addWidget(new Divider);
    auto *logs = new ListTile(l10n->logs(), l10n->logsDesc(), QStringLiteral("info"));
    logs->setChevron();
    card->body()->addWidget(logs);
    column->addWidget(card);

    // Choices: a segmented button and chips.
    column->addWidget(new SectionHeader(l10n->theme()));
    auto *segments =
        new SegmentedButton({l10n->themeAuto(), l10n->themeLight(), l10n->themeDark()});
    segments->setObjectName(QStringLiteral("sample_segments"));
    // The index follows the order of the labels above: 0 is automatic, 1 light, 2 dark. A dark
    // theme selects 2 and any other selects 1, so the automatic segment is never the selected one
    // here.
    segments->setSelectedIndex(theme.isDark() ? 2 : 1);
    column->addWidget(segments);
    // Three chips for three cases: checkable and checked, checkable and left unchecked, and one
    // with an icon that is not made checkable.
    auto *filter = new Chip(l10n->dnsCloudflare());
    filter->setObjectName(QStringLiteral("sample_chip_selected"));
    filter->setCheckable(true);
    filter->setChecked(true);
    auto *plain = new Chip(l10n->dnsGoogle());
    plain->setCheckable(true);
    auto *action = new Chip(l10n->referralTitle(), QStringLiteral("gift"));
    action->setObjectName(QStringLiteral("sample_chip_action"));
    column->addSpacing(s.xs);
    column->addWidget(row({filter, plain, action}, s.sm));

    // Text input.
    column->addWidget(new SectionHeader(l10n->dns()));
    auto *field = new TextField(l10n->dnsCustomHint());
    field->setObjectName(QStringLiteral("sample_field"));
    column->addWidget(field);
    auto *wrong = new TextField;
    wrong->setObjectName(QStringLiteral("sample_field_error"));
    // Three of an IPv4 address's four parts, to go with the error look. The error is switched on
    // explicitly on the next line, not worked out from this text.
    wrong->setText(QStringLiteral("1.1.1"));
    wrong->setError(true);
    column->addWidget(wrong);

    // Buttons.
    column->addWidget(new SectionHeader(l10n->advanced()));
    auto *filled = new FilledButton(l10n->save());
    filled->setObjectName(QStringLiteral("sample_filled"));
    auto *outlined = new OutlinedButton(l10n->retry());
    outlined->setIconName(QStringLiteral("refresh"));
    auto *text = new TextButton(l10n->cancel());
    column->addWidget(row({filled, outlined, text}, s.sm));
    auto *danger = new FilledButton(l10n->killSwitchDisable());
    danger->setTone(KitButton::Tone::error);
    auto *disabled = new FilledButton(l10n->signOut());
    disabled->setEnabled(false);
    auto *errorText = new TextButton(l10n->killSwitchTemporaryDisable());
    errorText->setTone(KitButton::Tone::error);
    column->addWidget(row({danger, disabled}, s.sm));
    column->addWidget(row({errorText}, s.sm));

    // Progress and texts in every tone.
    column->addWidget(new SectionHeader(l10n->diagnostics()));
    // No value is set on this one, while the next is given 0.62, so the page shows the indicator
    // both without and with a known amount.
    auto *busy = new ProgressIndicator(32);
    busy->setObjectName(QStringLiteral("sample_progress"));
    auto *half = new ProgressIndicator(32);
    half->setValue(0.62);
    auto *connected = new Label(l10n->connected(), Label::Style::titleSmall, Label::Tone::good);
    auto *connecting =
        new Label(l10n->connecting(), Label::Style::titleSmall, Label::Tone::warning);
    auto *failed = new Label(l10n->statusError(), Label::Style::titleSmall, Label::Tone::error);
    column->addWidget(row({busy, half, connected, connecting, failed}, s.lg));

    // The icon set.
    auto *icons = new QWidget;
    icons->setObjectName(QStringLiteral("sample_icons"));
    auto *grid = new QGridLayout(icons);
    grid->setContentsMargins(0, s.sm, 0, 0);
    grid->setHorizontalSpacing(s.lg);
    grid->setVerticalSpacing(s.md);
    const QStringList names{QStringLiteral("server"),        QStringLiteral("route"),
                            QStringLiteral("person"),        QStringLiteral("settings"),
                            QStringLiteral("qr_scanner"),    QStringLiteral("qr_code"),
                            QStringLiteral("magic_wand"),    QStringLiteral("copy"),
                            QStringLiteral("delete"),        QStringLiteral("refresh"),
                            QStringLiteral("help"),          QStringLiteral("clock"),
                            QStringLiteral("globe"),         QStringLiteral("gift"),
                            QStringLiteral("shield"),        QStringLiteral("shield_off"),
                            QStringLiteral("close"),         QStringLiteral("power"),
                            QStringLiteral("arrow_back"),    QStringLiteral("chevron_right"),
                            QStringLiteral("check"),         QStringLiteral("info"),
                            QStringLiteral("warning"),       QStringLiteral("error"),
                            QStringLiteral("server_filled"), QStringLiteral("route_filled"),
                            QStringLiteral("person_filled"), QStringLiteral("settings_filled")};
    const int perRow = 7;
    // Fills the grid row by row: with 7 to a row, index 9 (refresh) lands in row 1, column 2, and
    // the 28 names make four full rows. Each tooltip carries the icon's name, so a picture can be
    // traced back to it.
    for (int i = 0; i < names.size(); ++i) {
        auto *cell = new QLabel;
        cell->setFixedSize(24, 24);
        cell->setToolTip(names.at(i));
        // The label holds a finished pixmap, so its colour, pixel ratio and direction are those in
        // force while the page is being built.
        cell->setPixmap(Icons::pixmap(names.at(i), theme.colors.onSurfaceVariant, 24,
                                      devicePixelRatioF(), layoutDirection()));
        grid->addWidget(cell, i / perRow, i % perRow);
    }
    // Column 7 is one past the last icon column and stays empty; it takes the spare width so that
    // the icons keep together at the leading edge.
    grid->setColumnStretch(perRow, 1);
    column->addWidget(icons);
    // Takes the spare height in a tall window, so that the sections stay at the top instead of
    // being spread apart.
    column->addStretch(1);
    return body;
}
