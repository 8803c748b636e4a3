#pragma once

#include "routing/auto_routing_pref.h"

#include <QAbstractButton>

class AppLocalizations;
class IconMark;
class Label;

// A one-line summary of the exit-country filter: green while it limits anything, its mode and
// country count, and the home country's code. A tap asks for the filter dialog.
class ExitFilterButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ExitFilterButton(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ExitFilterButton)

    void setFilter(const AutoRoutingPref &filter);
    const AutoRoutingPref &filter() const { return m_filter; }
    bool active() const { return m_filter.mode() != AutoExitFilterMode::any; }
    Label *summaryLabel() const { return m_summary; }
    Label *homeLabel() const { return m_home; }

    static QString _summary(const AutoRoutingPref &filter, const AppLocalizations &texts);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void retranslate();

    AutoRoutingPref m_filter;
    bool m_set = false;
    IconMark *m_icon;
    Label *m_title;
    Label *m_summary;
    Label *m_home;
};
