#pragma once

#include <QWidget>

class FilledButton;
class Label;
class QLabel;

// The status view of the QR pages: a 56 px icon, the title, the muted text and one full-width
// filled button, centred.
class QrStatusView final : public QWidget
{
    Q_OBJECT

public:
    explicit QrStatusView(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QrStatusView)

    // `iconColor` comes from the theme (muted or error).
    void showStatus(const QString &icon, const QColor &iconColor, const QString &title,
                    const QString &body, const QString &button);

    Label *title() const { return m_title; }
    Label *body() const { return m_body; }
    FilledButton *button() const { return m_button; }

signals:
    void activated();

private:
    QLabel *m_icon;
    Label *m_title;
    Label *m_body;
    FilledButton *m_button;
};
