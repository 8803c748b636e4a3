/*
 * Builds one settings row around a ListTile whose end is fixed at construction: a switch, or a
 * value label that starts hidden beside a chevron. User clicks leave as the row's own signals,
 * toggled() from the switch and activated() from the tile. The texts and the state come later
 * through the setters; a setter meant for the other kind of row does nothing, because its widget
 * pointer stays null.
 */
#include "screens/settings/settings_tile.h"

#include "theme/theme.h"
#include "widgets/help_button.h"
#include "widgets/helpful_title.h"
#include "widgets/icon_label.h"
#include "widgets/label.h"
#include "widgets/list_tile.h"
#include "widgets/switch.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

SettingsTile::SettingsTile(Kind kind, const QString &name, const QString &leadingIcon,
                           QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_tile(new ListTile(QString(), QString(), leadingIcon))
{
    setObjectName(name);
    m_tile->setObjectName(name + QStringLiteral("_tile"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tile);
    if (kind == Kind::toggle) {
        m_switch = new Switch;
        m_switch->setObjectName(name + QStringLiteral("_switch"));
        m_tile->setTrailing(m_switch);
        // clicked() carries the new position and is not emitted by setChecked(), so a value loaded
        // by code is not reported as the user's change.
        connect(m_switch, &QAbstractButton::clicked, this, &SettingsTile::toggled);
        return;
    }
    // Placed before it is filled, so that its parts are styled once.
    auto *trailing = new QWidget;
    m_tile->setTrailing(trailing);
    auto *row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::current().spacing.xs);
    m_value = new Label(QString(), Label::Style::bodyMedium, Label::Tone::muted);
    m_value->setObjectName(name + QStringLiteral("_value"));
    m_value->hide();
    row->addWidget(m_value);
    auto *chevron = new IconLabel(QStringLiteral("chevron_right"), 20, Inks::muted);
    chevron->setObjectName(QStringLiteral("chevron"));
    row->addWidget(chevron);
    m_tile->setClickable(true);
    connect(m_tile, &ListTile::clicked, this, &SettingsTile::activated);
}

void SettingsTile::setTexts(const QString &title, const QString &subtitle, const QString &helpBody,
                            const QString &helpWhen)
{
    // The help title is built on the first call that has a help text and reused afterwards, so
    // repeated calls do not create more widgets.
    if (!helpBody.isEmpty()) {
        if (!m_helpful) {
            m_helpful = new HelpfulTitle(title, helpBody, helpWhen);
            m_helpful->setObjectName(objectName() + QStringLiteral("_title"));
            m_tile->setTitleWidget(m_helpful);
        } else {
            m_helpful->setTexts(title, helpBody, helpWhen);
        }
    }
    m_tile->setTitle(title);
    m_tile->setSubtitle(subtitle);
}

QList<QWidget *> SettingsTile::focusStops() const
{
    QList<QWidget *> stops;
    if (m_helpful)
        stops.append(m_helpful->helpButton());
    // The cast gives both branches one type, as Switch * and ListTile * do not convert to each
    // other.
    stops.append(m_switch ? static_cast<QWidget *>(m_switch) : m_tile);
    return stops;
}

void SettingsTile::setValue(const QString &value)
{
    if (!m_value)
        return;
    m_value->setText(value);
    // An empty value hides the label, so it takes no room or spacing beside the chevron.
    m_value->setVisible(!value.isEmpty());
    // The row is the Tab stop: it says its value too.
    m_tile->setAccessibleDescription(value);
}

void SettingsTile::setChecked(bool on)
{
    if (!m_switch)
        return;
    // Holds off the switch's own signals, toggled() included, until the function returns.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(on);
}

void SettingsTile::setToggleEnabled(bool enabled)
{
    if (m_switch)
        m_switch->setEnabled(enabled);
}
