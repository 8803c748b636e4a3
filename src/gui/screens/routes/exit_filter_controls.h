#pragma once

#include "controlplane/records/location_country.h"
#include "routing/auto_routing_pref.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class Chip;
class FlowLayout;
class Label;
class RowButton;
class SegmentedButton;

// What the filter dialog edits: the mode, the countries of a list mode and the home country.
// Every edit produces a whole new filter at once; the owner stores it and shows it back.
class ExitFilterControls final : public QWidget
{
    Q_OBJECT

public:
    ExitFilterControls(AutoRoutingPref filter, QList<LocationCountry> countries,
                       QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ExitFilterControls)

    void setFilter(const AutoRoutingPref &filter);
    const AutoRoutingPref &filter() const { return m_filter; }
    SegmentedButton *modes() const { return m_modes; }
    QList<Chip *> chips() const { return m_chips; }
    RowButton *homeRow() const { return m_homeRow; }
    Label *homeValue() const { return m_homeValue; }

    // The filter with `code` (lower-cased) taken out of its set, or put in.
    static AutoRoutingPref _toggleCountry(const AutoRoutingPref &filter, const QString &code);
    // Asks for the home country and produces the filter it gives; nothing when cancelled.
    QCoro::Task<void> _pickHome();

signals:
    void produced(const AutoRoutingPref &filter);

protected:
    void changeEvent(QEvent *event) override;
    // Built before it has a dialog around it: the texts of the dialog's language once shown.
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void refresh();
    void produce(const AutoRoutingPref &filter);

    AutoRoutingPref m_filter;
    QList<LocationCountry> m_countries;
    Label *m_subtitle;
    SegmentedButton *m_modes;
    Label *m_pickLabel;
    QWidget *m_chipBox;
    QList<Chip *> m_chips;
    RowButton *m_homeRow;
    Label *m_homeTitle;
    Label *m_homeHint;
    Label *m_homeValue;
};
