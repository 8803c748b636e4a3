#pragma once

#include "widgets/ink.h"

#include <QWidget>

class IconLabel;
class Label;

// The first line of a card of the subscription page: an icon and the card's title.
class CardHeading final : public QWidget
{
    Q_OBJECT

public:
    CardHeading(const QString &icon, Ink ink, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(CardHeading)

    void setTitle(const QString &title);
    Label *title() const { return m_title; }
    IconLabel *icon() const { return m_icon; }

private:
    IconLabel *m_icon;
    Label *m_title;
};
