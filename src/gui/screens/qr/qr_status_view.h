#pragma once

#include <QWidget>

#include "widgets/ink.h"

class FilledButton;
class IconLabel;
class Label;

// The status view of the QR pages: a 56 px icon, the title, the muted text and one full-width
// filled button, centred.
class QrStatusView final : public QWidget
{
    Q_OBJECT

public:
    explicit QrStatusView(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QrStatusView)

    // `ink`: the icon's colour role (muted or error).
    void showStatus(const QString &icon, Ink ink, const QString &title, const QString &body,
                    const QString &button);

    Label *title() const { return m_title; }
    Label *body() const { return m_body; }
    FilledButton *button() const { return m_button; }

signals:
    void activated();

private:
    IconLabel *m_icon;
    Label *m_title;
    Label *m_body;
    FilledButton *m_button;
};
