#pragma once

#include "widgets/icon_button.h"

#include <QPointer>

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

    // The three texts anew; an open sheet shows them at once.
    void setTexts(const QString &title, const QString &body, const QString &whenToUse);
    QString title() const { return m_title; }
    QString body() const { return m_body; }
    QString whenToUse() const { return m_whenToUse; }

    // Opens the sheet; it returns nothing however it is closed.
    void showSheet();
    // The sheet's content, for the sheet and for tests.
    QWidget *buildSheetContent() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Puts the texts, and the catalogue's heading and Close, into the sheet's content.
    void fill(QWidget *content) const;

    QString m_title;
    QString m_body;
    QString m_whenToUse;
    QPointer<QWidget> m_openSheet;
};
