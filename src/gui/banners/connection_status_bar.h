#pragma once

#include "banners/connection_status_bar_content.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>

class TextButton;
class TunnelProvider;

// The thin bar over the other tabs while a connection is being made, torn down or has failed:
// a dot, one line of text cut with an ellipsis, and Cancel or Retry. Tapping the bar (or Enter
// or Space while it has the focus) runs `onTap` (back to the connect tab); the action takes its
// own taps. It is a button to screen readers, named by what it shows. While the tunnel is
// disconnected or connected it is hidden and takes no space; its owner may also keep it hidden
// where it has no place (setAllowed).
class ConnectionStatusBar final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionStatusBar)

public:
    static constexpr int barHeight = 40;

    ConnectionStatusBar(TunnelProvider &tunnel, std::function<void()> onTap,
                        QWidget *parent = nullptr);

    const std::optional<ConnectionStatusBarContent> &content() const { return m_content; }
    TextButton *actionButton() const { return m_action; }
    // Whether the bar may show at all (the owner's say); it shows only with something to show.
    void setAllowed(bool allowed);
    bool allowed() const { return m_allowed; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void runAction();
    QColor textColor() const;

    QPointer<TunnelProvider> m_tunnel;
    std::function<void()> m_onTap;
    TextButton *m_action;
    std::optional<ConnectionStatusBarContent> m_content;
    bool m_allowed = true;
};
