#pragma once

#include "widgets/icon_button.h"

// The small help button beside a setting's title: the outlined help icon in on-surface-variant,
// the title as tool tip. Pressing it opens a bottom sheet with the title, the explanation, the
// "when to enable" heading and the advice, and a Close button at the right edge.
class HelpButton final : public IconButton
{
    Q_OBJECT

public:
    HelpButton(const QString &title, const QString &body, const QString &whenToUse,
               int iconSize = 18, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(HelpButton)

    QString title() const { return m_title; }
    QString body() const { return m_body; }
    QString whenToUse() const { return m_whenToUse; }

    // Opens the sheet; it returns nothing however it is closed.
    void showSheet();
    // The sheet's content, for the sheet and for tests.
    QWidget *buildSheetContent() const;

private:
    QString m_title;
    QString m_body;
    QString m_whenToUse;
};
