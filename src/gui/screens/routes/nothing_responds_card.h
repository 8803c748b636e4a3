#pragma once

#include <QWidget>

class ButtonBusyMark;
class FilledButton;
class Label;

// Shown when a finished probe reached no server: a no-network mark, "No server is responding"
// and the button that refreshes the servers, busy while a refresh or a probe runs.
class NothingRespondsCard final : public QWidget
{
    Q_OBJECT

public:
    explicit NothingRespondsCard(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(NothingRespondsCard)

    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    FilledButton *button() const { return m_button; }
    Label *text() const { return m_text; }

signals:
    void refreshRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Label *m_text;
    FilledButton *m_button;
    ButtonBusyMark *m_mark;
    bool m_busy = false;
    bool m_shownOnce = false;
};
