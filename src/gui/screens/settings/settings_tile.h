#pragma once

#include <QWidget>

class HelpfulTitle;
class Label;
class ListTile;
class Switch;

// One row of a settings card: a title (with its help button when it has help), a subtitle,
// and at its end either a switch or a value with a chevron that opens something.
class SettingsTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsTile)

public:
    enum class Kind
    {
        toggle,
        link
    };

    SettingsTile(Kind kind, const QString &name, const QString &leadingIcon = {},
                 QWidget *parent = nullptr);

    // Help texts empty: a plain title.
    void setTexts(const QString &title, const QString &subtitle, const QString &helpBody = {},
                  const QString &helpWhen = {});
    // The value beside the chevron of a link row ("" for none).
    void setValue(const QString &value);
    // The switch's position, without reporting a change.
    void setChecked(bool on);
    void setToggleEnabled(bool enabled);

    // The row's Tab stops in reading order: the help button, then the switch or the row.
    QList<QWidget *> focusStops() const;
    ListTile *tile() const { return m_tile; }
    Switch *toggle() const { return m_switch; }
    Label *valueLabel() const { return m_value; }
    HelpfulTitle *helpfulTitle() const { return m_helpful; }

signals:
    // The user moved the switch.
    void toggled(bool on);
    // The user opened a link row.
    void activated();

private:
    Kind m_kind;
    ListTile *m_tile;
    HelpfulTitle *m_helpful = nullptr;
    Switch *m_switch = nullptr;
    Label *m_value = nullptr;
};
